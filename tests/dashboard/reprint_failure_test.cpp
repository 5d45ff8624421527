// A reprint asked for from the dashboard, through the application's own sales
// port: the printer's red message comes back to the dashboard, not to a sales
// screen that is not there.

#include "../print_design/print_db_fixture.h"

#include "store/engine/database_records.h"
#include "state/sale/checkout_processor.h"
#include "state/sale/sales_port.h"
#include "state/printing/billing_preview_provider.h"
#include "state/settings/billing_settings_provider.h"
#include "state/settings/settings_holder.h"
#include "state/sale/invoice_reprint_service.h"

#include <QFile>

namespace {

using testing_support::runTask;

class ReprintFailureTest : public print_design_test::PrintDbTest {
protected:
  void SetUp() override {
    PrintDbTest::SetUp();
    runTask(untilLoaded(&ref().read(billingSettingsProvider)));
    runTask(untilLoaded(&ref().read(billingPreviewProvider)));
  }
};

TEST_F(ReprintFailureTest, TheFailedPrintIsSaidWhereTheReprintWasAskedFor) {
  // A temporary folder under a plain file cannot be created: both PDF attempts fail.
  const QString blocker = platform.root() + QStringLiteral("/no-es-carpeta");
  QFile f(blocker);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  platform.answer(engine::channels::kPathProvider, QStringLiteral("getTemporaryDirectory"),
                  QCborValue(blocker + "/tmp"));
  InvoiceModel sale;
  sale.customerId = 1;
  sale.date = QDateTime(QDate(2026, 1, 15), QTime(9, 0));
  sale.subtotal = sale.total = 1500;
  // A stored sale; who sold it and to whom do not matter to the print.
  const qint64 id = runTask(db().run([sale](AppDatabase& d) {
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = OFF"));
    const qint64 stored = CheckoutProcessor::storeInvoice(d, sale, {}, 1).id;
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = ON"));
    return stored;
  }));

  QObject dashboard;
  QStringList shown;
  drive([](QObject* view, qint64 invoiceId, Ref ref, QStringList* out) -> QCoro::Task<int> {
    auto reprinting = InvoiceReprintService::reprint(view, invoiceId, ref, [out](QString m) { *out << m; });
    co_await std::move(reprinting);
    co_return 0;
  }(&dashboard, id, ref(), &shown));
  ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
  EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Error impresión: "))) << shown[0].toStdString();
  EXPECT_TRUE(viewer->calls.empty());
}

}  // namespace
