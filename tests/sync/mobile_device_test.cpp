// The device collection: how a device document reads, the answer with its
// retries, and the approval switch.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloud/cloud_test_support.h"
#include "services/cloud/mobile_device_access_service.h"

using fake_cloud::Fault;
using nlohmann::ordered_json;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// Joins the gtest lifecycle to the cloud fixture that supplies store, server, clock and firestore.
// Signing up is left to each test, because the approval-switch test has to begin without an
// identity.
class MobileDeviceTest : public ::testing::Test, public cloud_test::CloudFixture {};

}  // namespace

TEST_F(MobileDeviceTest, ADeviceDocumentReadsWithItsDefaults) {
  struct Case {
    const char* name;
    CloudMap data;
    MobileDevice expected;
  };
  const QDateTime asked(QDate(2026, 1, 15), QTime(9, 0));
  // Each row pins a fallback. A missing or null nombre becomes "Celular", while the number 5 is
  // kept as the text "5". The flag previo is true only for a real boolean, so the text "true"
  // reads as false, and "ayer" is no timestamp, so the request time stays empty.
  const std::vector<Case> cases = {
      {"empty", CloudMap{}, {"d", "Celular", "", "pendiente", false, std::nullopt}},
      {"previo as text",
       CloudMap{{"previo", "true"}, {"nombre", nullptr}},
       {"d", "Celular", "", "pendiente", false, std::nullopt}},
      {"full",
       CloudMap{{"nombre", "Moto"},
                {"plataforma", "ios"},
                {"estado", "aprobado"},
                {"previo", true},
                {"solicitadoEn", CloudTimestamp::fromDateTime(asked)}},
       {"d", "Moto", "ios", "aprobado", true, asked}},
      {"numbers as text",
       CloudMap{{"nombre", 5}, {"solicitadoEn", "ayer"}},
       {"d", "5", "", "pendiente", false, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MobileDevice::fromData(QStringLiteral("d"), c.data), c.expected);
  }
}

TEST_F(MobileDeviceTest, WatchAllListsNewestFirstAndPendingFilters) {
  signedUp();
  // Builds the REST form of a timestamp. The UTC spec makes Qt append the Z, so at(8) gives
  // 2026-01-15T08:00:00Z.
  auto at = [](int hour) {
    return ordered_json{
        {"timestampValue", QDateTime(QDate(2026, 1, 15), QTime(hour, 0), Qt::UTC).toString(Qt::ISODate).toStdString()}};
  };
  // The documents go in as viejo, sin_hora, nuevo, which is neither the expected order nor its
  // reverse, so the result depends on sorting by request time. Only viejo has an estado; the other
  // two must pass the pending filter through the default.
  store->put("negocios/b1/dispositivos/viejo", {{"solicitadoEn", at(8)}, {"estado", {{"stringValue", "aprobado"}}}});
  store->put("negocios/b1/dispositivos/sin_hora", ordered_json::object());
  store->put("negocios/b1/dispositivos/nuevo", {{"solicitadoEn", at(10)}});
  QObject context;
  std::vector<QString> all;
  std::vector<QString> pending;
  auto allStream = MobileDeviceAccessService::watchAll(firestore, QStringLiteral("b1"));
  auto pendingStream = MobileDeviceAccessService::watchPending(firestore, QStringLiteral("b1"));
  // Each delivery appends to the vector, so a second poll would duplicate the ids. The clock
  // stands still until the checks are done.
  allStream->listen(&context, [&all](const std::vector<MobileDevice>& devices) {
    for (const auto& d : devices) all.push_back(d.id);
  });
  pendingStream->listen(&context, [&pending](const std::vector<MobileDevice>& devices) {
    for (const auto& d : devices) pending.push_back(d.id);
  });
  ASSERT_TRUE(waitUntil([&] { return !all.empty() && !pending.empty(); }));
  // A device without a request time sorts after the dated ones: 10:00, 8:00, then none.
  EXPECT_EQ(all, (std::vector<QString>{"nuevo", "viejo", "sin_hora"}));
  EXPECT_EQ(pending, (std::vector<QString>{"nuevo", "sin_hora"}));
  // Cancelling comes before the advance, so the poll timers wake up to a stream that is already
  // ended.
  allStream->cancel();
  pendingStream->cancel();
  clock.advance(MobileDeviceAccessService::kPollInterval.count());  // the loops see it and end
}

TEST_F(MobileDeviceTest, AnswersRetryAndADeletedDeviceCountsAsAnswered) {
  signedUp();
  store->put("negocios/b1/dispositivos/d1", {{"estado", {{"stringValue", "pendiente"}}}});
  EXPECT_TRUE(runTask(MobileDeviceAccessService::setStatus(firestore, "b1", "d1", "aprobado")));
  EXPECT_EQ(store->field("negocios/b1/dispositivos/d1", "estado")["stringValue"], "aprobado");
  EXPECT_TRUE(store->field("negocios/b1/dispositivos/d1", "respondidoEn").contains("timestampValue"));
  // No device "borrado" was stored, yet the answer is true: there is nothing left to answer, so it
  // is not retried as a failure.
  EXPECT_TRUE(runTask(MobileDeviceAccessService::setStatus(firestore, "b1", "borrado", "aprobado")));

  // Network down: three attempts, waits of 2, 4 and 6 seconds, then false.
  server.setPrefixFault(store->basePath(), Fault::drop());
  // Started without blocking, because this thread must move the virtual clock for the retries to
  // go on.
  auto answer = cloud_test::start(MobileDeviceAccessService::setStatus(firestore, "b1", "d1", "rechazado"));
  // The timer must be armed before the clock moves, so each round first waits for the exact delay.
  // The 6-second wait follows the third failure too, so false arrives only after 12 virtual
  // seconds.
  for (const qint64 wait : {2000, 4000, 6000}) {
    ASSERT_TRUE(waitUntil([&] { return clock.msUntilNextTimer() == wait; })) << wait;
    EXPECT_FALSE(answer->done);
    clock.advance(wait);
  }
  ASSERT_TRUE(waitUntil([&] { return answer->done; }));
  EXPECT_FALSE(*answer->value);
  // One log line per failed attempt, not one for the whole answer.
  EXPECT_EQ(logText().count(MobileDeviceAccessService::kAnswerFailed + "d1"), 3);
}

TEST_F(MobileDeviceTest, TheApprovalSwitchNeedsAnIdentity) {
  runTask(MobileDeviceAccessService::enableApproval(firestore, "b1"));
  // Without an identity the call ends before any request, not merely before the write.
  EXPECT_TRUE(server.requests().empty());
  signedUp();
  runTask(MobileDeviceAccessService::enableApproval(firestore, "b1"));
  EXPECT_EQ(store->field("negocios/b1", "aprobacionDispositivos"), ordered_json::parse(R"({"booleanValue":true})"));
  EXPECT_EQ(store->field("negocios/b1", "ownerUid")["stringValue"], "uid-1");
}
