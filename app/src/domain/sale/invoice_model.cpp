/*
 * Builds invoice models from stored rows and makes changed copies of them, leaving the source
 * model untouched.
 */
#include "domain/sale/invoice_model.h"

#include "store/sale/invoices_table.h"

InvoiceModel InvoiceModel::copyWith(std::optional<QString> customerName, std::optional<qint64> fiscalCloseId,
                                    std::optional<bool> isSynced, std::optional<qint64> userId,
                                    std::optional<QString> userName, std::optional<qint64> workShiftId) const {
  InvoiceModel copy = *this;
  // The parameters hide the fields of the same name, hence the access through copy. Presence alone
  // decides: a given empty name or a given 0 still replaces the old value.
  if (customerName) copy.customerName = std::move(customerName);
  if (fiscalCloseId) copy.fiscalCloseId = *fiscalCloseId;
  if (isSynced) copy.isSynced = *isSynced;
  if (userId) copy.userId = *userId;
  if (userName) copy.userName = std::move(userName);
  // The field is itself optional, so the whole optional is assigned after the check; passing none
  // keeps the current shift.
  if (workShiftId) copy.workShiftId = workShiftId;
  return copy;
}

InvoiceModel InvoiceModel::fromRow(const Invoice& row) {
  InvoiceModel m;
  m.id = row.id;
  m.customerId = row.customerId;
  m.date = row.date;
  m.subtotal = row.subtotal;
  m.tax = row.tax;
  m.total = row.total;
  m.fiscalCloseId = row.fiscalCloseId;
  m.userId = row.userId;
  m.isSynced = row.isSynced;
  m.workShiftId = row.workShiftId;
  m.isCredit = row.isCredit;
  m.balance = row.balance;
  m.status = row.status;
  return m;
}
