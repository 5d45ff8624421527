/*
 * Implements the sales counter's port by reading the current state of the session, settings,
 * billing and print design providers at the time of each call. Settings that have no record yet
 * come back as an empty optional, so a caller can tell "not loaded" from "switched off". Printing
 * copies what it needs, turns the variant rows into JSON records and hands everything to the
 * invoice printer. Messages share one slot: the sink installed there receives them, and the
 * console does when the slot is empty.
 */
#include "state/sale/sales_port.h"

#include "base/console/console.h"
#include "base/state/provider_container.h"
#include "domain/printing/billing_preview_model.h"
#include "domain/settings/billing_settings_model.h"
#include "domain/register/closing_preview_model.h"
#include "domain/settings/general_settings_model.h"
#include "services/sale/billing_printer_helper.h"
#include "state/access/auth_provider.h"
#include "state/printing/billing_preview_provider.h"
#include "state/settings/billing_settings_provider.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"
#include "state/printing/print_output_provider.h"

#include <memory>
#include <nlohmann/json.hpp>

namespace {

// Turns each variant map into a JSON object with the same keys, in list order. The type held by
// the variant decides the JSON type: a quantity stored as int 2 becomes the number 2, while one
// stored as the text "2" stays text.
PrintRecords toRecords(const QVariantList& list) {
  PrintRecords out;
  for (const QVariant& v : list) {
    PrintRecord record = PrintRecord::object();
    const QVariantMap map = v.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
      const std::string key = it.key().toStdString();
      switch (it.value().typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
          record[key] = it.value().toDouble();
          break;
        case QMetaType::Int:
        case QMetaType::LongLong:
          record[key] = it.value().toLongLong();
          break;
        // Types not named above travel as text: a bool arrives as "true" or "false", and an
        // unsigned integer as its digits.
        default:
          record[key] = it.value().toString().toStdString();
      }
    }
    out.push_back(std::move(record));
  }
  return out;
}

// The application's port over the session (authProvider), the settings
// holders and the invoice printer. The screen messages go to the sales
// screen's sink while it is up, else to the console.
class AppSalesPort : public SalesPort {
public:
  // The slot is copied once here, but copies share one place, so a sink installed or cleared later
  // is still seen through messages_.
  explicit AppSalesPort(Ref ref) : ref_(ref), messages_(ref.read(salesMessageSlotProvider)) {}

  std::optional<SessionUser> signedInUser() const override {
    const auto& user = ref_.read(authProvider).state().currentUser;
    if (!user) return std::nullopt;
    return SessionUser{user->id, user->username};
  }
  bool temporaryAdminSessionOpen() const override {
    // Open means that an end time is set; the clock is not consulted here.
    return ref_.read(authProvider).state().adminSessionUntil.has_value();
  }

  std::optional<SalesSettings> generalSettings() const override {
    // The record is read anew on each call and copied field by field, so the caller's
    // SalesSettings does not follow later changes.
    const GeneralSettingsModel* record = ref_.read(generalSettingsProvider).record();
    if (!record) return std::nullopt;
    SalesSettings s;
    s.enableInventory = record->enableInventory;
    s.blockSaleWhenOutOfStock = record->blockSaleWhenOutOfStock;
    s.cloudSyncEnabled = record->cloudSyncEnabled;
    s.cloudBusinessId = record->cloudBusinessId;
    s.currencyCode = record->currencyCode;
    return s;
  }
  QCoro::Task<void> storeCloudBusinessId(QString businessId) override {
    auto store = ref_.read(generalSettingsProvider).updateCloudBusinessId(businessId);
    co_await std::move(store);
  }
  std::optional<QString> closingBusinessName() const override {
    const ClosingPreviewModel* record = ref_.read(closingSettingsProvider).record();
    if (!record) return std::nullopt;
    return record->businessName;
  }

  std::optional<bool> billingAutoPrint() const override {
    const BillingSettingsModel* settings = ref_.read(billingSettingsProvider).record();
    if (!settings) return std::nullopt;
    return settings->autoPrint;
  }
  bool printDesignLoaded() const override { return ref_.read(billingPreviewProvider).record() != nullptr; }
  QCoro::Task<void> printInvoice(QPointer<QObject> view, ReceiptPrintJob job) override {
    const BillingSettingsModel* heldSettings = ref_.read(billingSettingsProvider).record();
    const BillingPreviewModel* heldDesign = ref_.read(billingPreviewProvider).record();
    // Without either record the task ends quietly: nothing is printed and no message is shown. A
    // caller that wants to tell the user has to ask billingAutoPrint() or printDesignLoaded()
    // beforehand.
    if (!heldSettings || !heldDesign) co_return;
    // Copies: the holders may publish new records while the print runs.
    const BillingSettingsModel settings = *heldSettings;
    const BillingPreviewModel design = *heldDesign;
    // The callback owns copies of the job's showError and of the slot, so it needs neither the job
    // nor this port when a failure is reported. The job's own handler comes first. Otherwise the
    // sink is looked up when the message arrives, not when the print starts, so a sales screen
    // closed in the meantime is not called and the text goes to the console.
    PrintContext context =
        PrintContext::of(view.data(), [showError = job.showError, slot = messages_](const QString& message) {
          if (showError)
            showError(message);
          else if (SalesMessageSink* sink = slot.current())
            sink->redSnackBar(message);
          else
            Console::print(message);
        });
    context.output = ref_.read(printOutputProvider);
    auto print = BillingPrinterHelper::printInvoice(context, job.currencySymbol, job.invoice, toRecords(job.items),
                                                    toRecords(job.payments), design, settings);
    co_await std::move(print);
  }

  // On the sales screen's sink while it is up, else on the console.
  void showErrorBar(QPointer<QObject> view, QString message) override {
    // With the calling view gone the message is dropped altogether; the console fallback is for a
    // live view without an installed sink.
    if (!view) return;
    if (SalesMessageSink* sink = messages_.current())
      sink->errorBar(message);
    else
      Console::print(message);
  }
  void showErrorDialog(QPointer<QObject> view, QString title, QString detail) override {
    if (!view) return;
    if (SalesMessageSink* sink = messages_.current())
      sink->errorDialog(title, detail);
    else
      Console::print(title + QStringLiteral(": ") + detail);
  }
  void showErrorSnackBar(QPointer<QObject> view, QString message) override {
    if (!view) return;
    if (SalesMessageSink* sink = messages_.current())
      sink->errorSnackBar(message);
    else
      Console::print(message);
  }

private:
  Ref ref_;
  SalesMessageSlot messages_;  // the sales screen's sink while it is up
};

}  // namespace

// One slot per container, created empty; the sales screen and the port meet through it.
const Provider<SalesMessageSlot> salesMessageSlotProvider("salesMessageSlotProvider",
                                                          [](Ref&) { return SalesMessageSlot(); });

const Provider<SalesPort> salesPortProvider("salesPortProvider",
                                            [](Ref& ref) { return std::make_unique<AppSalesPort>(ref); });
