// A print whose viewer failed, as the cashier sees it: the red message with
// the saved path and "Abrir carpeta", which opens the PDF's folder.

#include "support/test_engine.h"

#include "base/state/provider_container.h"
#include "base/time/virtual_time_source.h"
#include "services/printing/print_context.h"
#include "state/printing/print_output_provider.h"
#include "ui/printing/kept_pdf_notice.h"
#include "ui/shell/snack_bar_host.h"

#include <engine/channels.h>

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QUrl>

namespace {

class KeptPdfNoticeTest : public ::testing::Test {
protected:
  void SetUp() override {
    TimeSource::setCurrent(&time_);
    window_.resize(1000, 700);
    host_ = new SnackBarHost(&window_);
    window_.show();
    installKeptPdfNotice(container_.ref(), &window_);
  }
  void TearDown() override { TimeSource::setCurrent(nullptr); }
  // A screen's context as the container's state code hands it to a printer helper.
  PrintContext contextOf(QObject* screen, QStringList* plain) {
    return PrintContext::of(screen, [plain](const QString& m) { *plain << m; })
        .to(container_.read(printOutputProvider));
  }
  bool showing(const QString& message) const { return host_->isShowing() && host_->currentBar()->message == message; }

  testing_support::TestEngine platform;
  ProviderContainer container_;
  VirtualTimeSource time_;
  QWidget window_;
  SnackBarHost* host_ = nullptr;
};

TEST_F(KeptPdfNoticeTest, TheMessageOffersTheFolderOfTheKeptPdf) {
  QObject screen;
  QStringList plain;
  const PrintContext context = contextOf(&screen, &plain);
  const QString kept = QStringLiteral("/tmp/tallora-print-a1b2c3/documento.pdf");
  const QString message =
      QStringLiteral("Error al imprimir: no se pudo abrir el visor de PDF. El PDF quedó guardado en ") + kept;

  // Nothing written: the screen's own message, no button.
  EXPECT_TRUE(context.showError(QStringLiteral("Error al imprimir: no se pudo escribir"), QString()));
  EXPECT_EQ(plain, QStringList{QStringLiteral("Error al imprimir: no se pudo escribir")});
  EXPECT_FALSE(host_->isShowing());

  EXPECT_TRUE(context.showError(message, kept));
  ASSERT_TRUE(showing(message));
  EXPECT_EQ(host_->currentBar()->role, SnackBarRole::red);
  ASSERT_TRUE(host_->actionButton()->isVisible());
  EXPECT_EQ(host_->actionButton()->text(), QString::fromUtf16(kOpenFolderAction));
  QTest::mouseClick(host_->actionButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !platform.launchedUrls().isEmpty(); }));
  EXPECT_EQ(platform.launchedUrls(),
            QStringList{QUrl::fromLocalFile(QStringLiteral("/tmp/tallora-print-a1b2c3")).toString()});
  EXPECT_FALSE(host_->isShowing());

  // A folder the system will not open says so; a plain message has no button.
  platform.answerError(engine::channels::kUrlLauncher, QStringLiteral("launch"), QStringLiteral("failed"),
                       QStringLiteral("sin gestor de archivos"));
  EXPECT_TRUE(context.showError(message, kept));
  QTest::mouseClick(host_->actionButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return showing(QStringLiteral("No se pudo abrir la carpeta /tmp/tallora-print-a1b2c3")); }));
  EXPECT_FALSE(host_->actionButton()->isVisible());
  EXPECT_EQ(plain.size(), 1);
}

TEST_F(KeptPdfNoticeTest, AScreenThatIsGoneOrNoWindowFallsBack) {
  QStringList plain;
  auto screen = std::make_unique<QObject>();
  const PrintContext context = contextOf(screen.get(), &plain);
  const QString kept = QStringLiteral("/tmp/x/documento.pdf");

  delete host_;  // before the window exists: the screen's own message
  host_ = nullptr;
  EXPECT_TRUE(context.showError(QStringLiteral("uno"), kept));
  EXPECT_EQ(plain, QStringList{QStringLiteral("uno")});

  screen.reset();
  EXPECT_FALSE(context.showError(QStringLiteral("dos"), kept));
  EXPECT_EQ(plain.size(), 1);
}

// The notice is the container's: a print of another application root, whose
// window installed none, shows that screen's plain message.
TEST_F(KeptPdfNoticeTest, AnotherContainerHasItsOwnNotice) {
  ProviderContainer other;
  QObject screen;
  QStringList plain;
  const PrintContext context =
      PrintContext::of(&screen, [&plain](const QString& m) { plain << m; }).to(other.read(printOutputProvider));
  EXPECT_TRUE(context.showError(QStringLiteral("uno"), QStringLiteral("/tmp/x/documento.pdf")));
  EXPECT_EQ(plain, QStringList{QStringLiteral("uno")});
  EXPECT_FALSE(host_->isShowing());
  installKeptPdfNotice(other.ref(), &window_);
  EXPECT_TRUE(context.to(other.read(printOutputProvider))
                  .showError(QStringLiteral("dos"), QStringLiteral("/tmp/x/documento.pdf")));
  EXPECT_TRUE(showing(QStringLiteral("dos")));
  EXPECT_EQ(plain.size(), 1);
}

}  // namespace
