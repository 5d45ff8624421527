// What the update host sends is bounded while it arrives: a body longer than
// announced, a body that drips, a disk that fills up, headers without end or
// that come slowly. Each is stopped at once, says why in Spanish, leaves
// nothing in the temporary folder, and never holds the window.

#include "update_fixture.h"

#include "base/io/atomic_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <memory>

using namespace update_test;
using fake_cloud::Fault;
using fake_cloud::FakeCloudServer;
using testing_support::runTask;

namespace {


// The longest time the UI thread went without turning its event loop, seen by
// a timer that ticks as often as it can.
class LongestBlock {
public:
  LongestBlock() {
    clock_.start();
    QObject::connect(&tick_, &QTimer::timeout, [this] { sample(); });
    tick_.start(2);
  }
  qint64 ms() {
    sample();
    return longest_;
  }

private:
  void sample() {
    const qint64 now = clock_.elapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  QElapsedTimer clock_;
  QTimer tick_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

class DownloadLimitsTest : public UpdateTest {
protected:
  QStringList leftInTemp() const {
    return QDir(platform.tempDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
};

TEST_F(DownloadLimitsTest, ABodyLongerThanAnnouncedIsStoppedAsItArrives) {
  // A 2 MB installer in the manifest, a gigabyte from the server: declared
  // in advance, or only seen as it comes (no length).
  const QByteArray installer = installerBytes(2 * 1024 * 1024);
  const AvailableUpdate u = offer(QStringLiteral("2.0.0"), installer);
  for (const bool declared : {true, false}) {
    SCOPED_TRACE(declared ? "length declared" : "no length");
    auto served = std::make_shared<qint64>(0);
    server.serveGeneratedDownload(
        QString::fromLatin1(kInstallerPath), qint64(1) << 30,
        [served](qint64 offset, qint64 length) {
          *served = std::max(*served, offset + length);
          return QByteArray(int(length), 'x');
        },
        FakeCloudServer::DownloadOptions{declared, -1, -1});
    const auto run = std::make_shared<DownloadRun>();
    runTask(runDownload(run, u));
    EXPECT_EQ(run->error, VerifiedDownload::kLargerThanAnnounced);
    EXPECT_LE(run->received(), installer.size()) << "nothing past the announced size is written";
    if (declared) {
      EXPECT_EQ(run->received(), 0);
    }
    // What the sockets' buffers hold at most, not the gigabyte.
    EXPECT_LT(*served, 64 * 1024 * 1024);
    EXPECT_EQ(leftInTemp(), QStringList());
  }
}

TEST_F(DownloadLimitsTest, ADownloadThatDripsIsGivenUpAfterAMinute) {
  const QByteArray installer = installerBytes();
  const AvailableUpdate u = offer(QStringLiteral("2.0.0"), installer);
  FakeCloudServer::DownloadOptions drip;
  drip.dripEveryMs = 1000;
  server.serveDownload(QString::fromLatin1(kInstallerPath), installer, drip);
  const auto run = std::make_shared<DownloadRun>();
  QCoro::Task<void> running = runDownload(run, u);
  ASSERT_TRUE(waitUntil([&] { return !leftInTemp().isEmpty(); })) << "the body has begun";
  // A byte a second keeps coming; each one is taken, and none is enough.
  for (int second = 1; second < 60; ++second) {
    clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return run->received() == second; })) << second;
  }
  testing_support::pumpEvents();
  EXPECT_FALSE(run->done);
  clock.advance(1000);
  ASSERT_TRUE(waitUntil([&] { return run->done; }));
  EXPECT_EQ(run->error, VerifiedDownload::kTimedOut);
  EXPECT_EQ(leftInTemp(), QStringList());
}

TEST_F(DownloadLimitsTest, AFailedWriteStopsTheDownloadAndSaysWhyInSpanish) {
  const QByteArray installer = installerBytes();
  const AvailableUpdate u = offer(QStringLiteral("2.0.0"), installer);
  const QString cannotSave = QStringLiteral("No se pudo guardar el archivo en este equipo (");
  const std::vector<std::pair<int, QString>> cases = {
      {ENOSPC, VerifiedDownload::kDiskFull},
      {EDQUOT, VerifiedDownload::kDiskFull},
      {EIO, cannotSave + QStringLiteral("El disco no respondió: revise que siga conectado e intente de nuevo)")},
  };
  for (const auto& [error, expected] : cases) {
    SCOPED_TRACE(error);
    const ScopedFileWriteFault fault(100'000, error);
    const auto run = std::make_shared<DownloadRun>();
    runTask(runDownload(run, u));
    ASSERT_TRUE(run->error.has_value());
    EXPECT_TRUE(run->error->startsWith(expected)) << run->error->toStdString();
    EXPECT_FALSE(run->error->contains(QStringLiteral("Unknown error")));
    EXPECT_LT(run->received(), installer.size()) << "stopped at the failed write";
    EXPECT_EQ(leftInTemp(), QStringList());
  }
  // Space again: the same download goes through.
  const auto run = std::make_shared<DownloadRun>();
  runTask(runDownload(run, u));
  EXPECT_TRUE(run->file.has_value()) << run->error.value_or(QString()).toStdString();
}

TEST_F(DownloadLimitsTest, HeadersWithoutEndAreCutOffAndNeverHoldTheWindow) {
  const QByteArray installer = installerBytes();
  const AvailableUpdate u = offer(QStringLiteral("2.0.0"), installer);
  server.setFault(QStringLiteral("/version.json"), Fault::endlessHeaders());
  server.setFault(QString::fromLatin1(kInstallerPath), Fault::endlessHeaders());
  LongestBlock block;
  EXPECT_FALSE(runTask(AppUpdateService::find()).has_value());
  EXPECT_TRUE(logText().contains(QStringLiteral("No se pudo revisar si hay versión nueva")));
  const auto run = std::make_shared<DownloadRun>();
  runTask(runDownload(run, u));
  EXPECT_EQ(run->error, VerifiedDownload::kBadAnswer);
  EXPECT_EQ(leftInTemp(), QStringList());
  // The connections are gone and their sockets deleted, and the window kept answering.
  testing_support::pumpEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_LT(block.ms(), 1500);
}

TEST_F(DownloadLimitsTest, SlowHeadersEndAtTheHeaderLimit) {
  const QByteArray installer = installerBytes();
  const AvailableUpdate u = offer(QStringLiteral("2.0.0"), installer);
  server.setFault(QString::fromLatin1(kInstallerPath), Fault::endlessHeaders(1000));
  const auto run = std::make_shared<DownloadRun>();
  QCoro::Task<void> running = runDownload(run, u);
  ASSERT_TRUE(server.waitForRequests(server.requests().size() + 1));
  testing_support::pumpEvents();
  clock.advance(VerifiedDownload::kHeadersLimitMs - 1);
  testing_support::pumpEvents();
  EXPECT_FALSE(run->done);
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return run->done; }));
  EXPECT_EQ(run->error, VerifiedDownload::kTimedOut);
}

TEST_F(DownloadLimitsTest, ChunkedAnswersAndRedirectsToAsSafeAnAddressAreRead) {
  const QByteArray installer = installerBytes();
  const ordered_json manifest = manifestFor(QStringLiteral("2.0.0"), installer);
  // The manifest in chunks of 1, 100 and the rest, with an extension and a trailer.
  const QByteArray json = QByteArray::fromStdString(manifest.dump());
  const QByteArray chunked = "1;nombre=valor\r\n" + json.left(1) + "\r\n" + QByteArray::number(100, 16) + "\r\n" +
                             json.mid(1, 100) + "\r\n" + QByteArray::number(json.size() - 101, 16) + "\r\n" +
                             json.mid(101) + "\r\n0\r\nX-Final: si\r\n\r\n";
  ASSERT_GT(json.size(), 101);
  fake_cloud::StreamedBody body;
  body.size = chunked.size();
  body.bytesAt = [chunked](qint64 offset, qint64 length) { return chunked.mid(offset, length); };
  body.declareLength = false;
  server.route(QStringLiteral("/real/version.json"), [body](const fake_cloud::HttpRequest&) {
    return fake_cloud::HttpResponse::stream(body, "application/json").withHeader("Transfer-Encoding", "chunked");
  });
  const auto redirect = [](QByteArray location) {
    return [location](const fake_cloud::HttpRequest&) {
      return fake_cloud::HttpResponse::text("movido", 302).withHeader("Location", location);
    };
  };
  server.route(QStringLiteral("/version.json"), redirect("/real/version.json"));
  server.serveDownload(QString::fromLatin1(kInstallerPath), installer);
  const std::optional<AvailableUpdate> found = runTask(AppUpdateService::find());
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->version, QStringLiteral("2.0.0"));
  EXPECT_EQ(server.requestCount(QStringLiteral("/real/version.json")), 1);

  // From a loopback address to another host over plain http: refused, nothing asked there.
  server.route(QStringLiteral("/version.json"), redirect("http://192.0.2.1/version.json"));
  EXPECT_FALSE(runTask(AppUpdateService::find()).has_value());
  const auto run = std::make_shared<DownloadRun>();
  server.route(QString::fromLatin1(kInstallerPath), redirect("http://192.0.2.1/TalloraPOS.dmg"));
  runTask(runDownload(run, *found));
  EXPECT_EQ(run->error, VerifiedDownload::kNotSecure);
  EXPECT_EQ(leftInTemp(), QStringList());
}

}  // namespace
