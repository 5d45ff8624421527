/*
 * Supplies the gallery entries for products, categories, debts and customers. Most wait 150 ms
 * through later() for the lists to load, then open a dialog with callbacks that save nothing.
 * Entries that show a filled or refused form add a zero-delay timer, which finds the open dialog
 * and operates its fields. The order is therefore load, open, fill, and a step that finds nothing
 * to work on quietly does nothing.
 */
#include "gallery_dialogs.h"

#include "base/async/detach.h"
#include "state/catalog/products_provider.h"
#include "state/sale/invoice_provider.h"
#include "state/sale/payment_method_provider.h"
#include "ui/receivables/debtor_details.h"
#include "ui/receivables/invoice_payment_dialog.h"
#include "ui/customers/customer_modal.h"
#include "ui/catalog/categories_panel.h"
#include "ui/catalog/product_modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

namespace {

// Finishes at once without storing the result, so saving in a gallery form leaves the data as it
// was.
QCoro::Task<void> acceptEverything(catalogue::ProductFormResult) { co_return; }

// Returns the first widget of the type, or null. It doesn't test visibility, and with two such
// widgets alive either may come back.
template <class T>
T* shown() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* t = dynamic_cast<T*>(w)) return t;
  return nullptr;
}

// Once the lists are loaded (a few turns of the event loop), `then`.
void later(std::function<void()> then) { QTimer::singleShot(150, std::move(then)); }

void openProductForm(Ref ref, bool edit, bool refused) {
  later([ref, edit, refused] {
    const ProductList& products = ref.read(productsProvider).state();
    QList<qint64> ids;
    for (const domain::Product& p : products) ids << p.id;
    std::optional<domain::Product> values;
    // With no products loaded, the edit case opens without values instead of reading front() of an
    // empty list.
    if (edit && !products.isEmpty()) values = products.front();
    // Only the edit case passes a delete callback, one that does nothing; a new product gets an
    // empty function.
    detach(catalogue::showProductModal(ref, ids, acceptEverything, values, edit ? [] {} : catalogue::ProductDelete{}),
           QStringLiteral("gallery product form"));
    if (!refused) return;
    // Runs on a later turn of the event loop, once the form has been opened and can be found.
    QTimer::singleShot(0, [] {
      auto* panel = shown<catalogue::ProductModalContainer>();
      if (!panel) return;
      panel->fields()->priceField()->setText(QStringLiteral("12.5"));
      panel->fields()->autoIdBox()->setChecked(false);
      // The form was given the ids of the loaded products, so the refusal relies on one of them
      // having id 1.
      panel->fields()->idField()->setText(QStringLiteral("1"));
      detach(panel->saveProduct(), QStringLiteral("gallery refused save"));
    });
  });
}

void openDebtPayment(Ref ref) {
  later([ref] {
    for (const InvoiceModel& inv : ref.read(invoiceProvider).state().invoices) {
      // Only a credit sale with something left to pay can take a payment. The first match is used
      // and the loop ends there; without one, no dialog opens.
      if (!inv.isCredit || inv.balance <= 0) continue;
      detach(receivables::InvoicePaymentDialog::open(ref, inv, QStringLiteral("María Fernanda Rojas")),
             QStringLiteral("gallery debt payment"));
      QTimer::singleShot(0, [] {
        if (auto* d = shown<receivables::InvoicePaymentDialog>()) {
          d->amountField()->setText(QStringLiteral("2,500"));
          d->methodBox()->setCurrentIndex(0);
        }
      });
      return;
    }
  });
}

}  // namespace

QList<GalleryDialog> catalogueDialogs() {
  return {
      {QStringLiteral("product-form"), nullptr, [](Ref ref) { openProductForm(ref, false, false); }},
      {QStringLiteral("product-form:edit"), nullptr, [](Ref ref) { openProductForm(ref, true, false); }},
      {QStringLiteral("product-form:refused"), nullptr, [](Ref ref) { openProductForm(ref, false, true); }},
      {QStringLiteral("categories"), nullptr,
       [](Ref ref) {
         detach(catalogue::showCategoryModal(ref, [](catalogue::CategoryFormResult) {}),
                QStringLiteral("gallery categories"));
       }},
      {QStringLiteral("debtor-details"), nullptr,
       [](Ref ref) {
         later([ref] {
           detach(receivables::showDebtorDetails(ref, 2, QStringLiteral("María Fernanda Rojas"), 15300),
                  QStringLiteral("gallery debtor details"));
         });
       }},
      {QStringLiteral("debt-payment"), nullptr, [](Ref ref) { openDebtPayment(ref); }},
      {QStringLiteral("customer-form"), nullptr,
       [](Ref ref) {
         later([ref] {
           CustomerModalForm* form = showCustomerModal(
               nullptr, [](CustomerModel) { return acceptEverything({}); }, std::nullopt, ref);
           // The form is the timer's context object, so if it is destroyed first the call is
           // dropped and the captured pointer is never used.
           QTimer::singleShot(0, form, [form] { detach(form->saveCustomer(), QStringLiteral("gallery blank name")); });
         });
       }},
  };
}
