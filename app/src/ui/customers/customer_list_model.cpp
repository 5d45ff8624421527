/*
 * Holds the customers and the positions of those whose name contains the search text, ignoring
 * case. A new list or a changed search rebuilds the positions inside a model reset.
 */
#include "ui/customers/customer_list_model.h"

void CustomerListModel::setCustomers(QList<CustomerModel> customers) {
  all_ = std::move(customers);
  lowered_.clear();
  lowered_.reserve(all_.size());
  // Lowered once per list, in the same order as all_, so an index found here also fits there.
  for (const CustomerModel& c : all_) lowered_ << c.name.toLower();
  refilter();
}

void CustomerListModel::setSearch(const QString& search) {
  const QString needle = search.toLower();
  if (needle == needle_) return;
  needle_ = needle;
  refilter();
}

void CustomerListModel::refilter() {
  beginResetModel();
  shown_.clear();
  // An empty search matches every name. With Ana, Luis and Mariana, "AN" becomes "an" and keeps
  // positions 0 and 2.
  for (qsizetype i = 0; i < lowered_.size(); ++i)
    if (lowered_[i].contains(needle_)) shown_.push_back(i);
  endResetModel();
}

QVariant CustomerListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const CustomerModel& c = customerAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return c.name;
    case TypeRole:
      // The default customer's stored kind is a code; the badge says it in words.
      return c.customerType == QLatin1String("consumer_final") ? QStringLiteral("Consumidor final") : c.customerType;
    case IdRole:
      return c.id;
    case ShadedRole:
      return index.row() % 2 == 1;
    default:
      return {};
  }
}

#include "moc_customer_list_model.cpp"
