#pragma once
// The customers screen's rows: the held customer list (shared, not copied)
// and the positions of those whose name contains the search text, ignoring
// case. A search change only refilters positions; nothing per row is built.

#include "domain/customers/customer_model.h"

#include <QAbstractListModel>
#include <QList>
#include <vector>

class CustomerListModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { TypeRole = Qt::UserRole + 1, IdRole, ShadedRole };
  using QAbstractListModel::QAbstractListModel;

  void setCustomers(QList<CustomerModel> customers);
  void setSearch(const QString& search);

  const CustomerModel& customerAt(int row) const { return all_[shown_[size_t(row)]]; }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(shown_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;

private:
  void refilter();

  QList<CustomerModel> all_;
  QStringList lowered_;
  QString needle_;
  std::vector<qsizetype> shown_;
};
