#pragma once
// Chooses several catalogue products: type part of a name, barcode or id,
// pick matches, see the choice as removable chips. The owner keeps the chosen
// ids, passes them in with setSelectedProductIds and receives each new list.

#include "base/state/provider_container.h"

#include <QWidget>
#include <functional>
#include <vector>

class QLineEdit;
class QVBoxLayout;
class QGridLayout;
class QFrame;

class ProductMultiSearchField : public QWidget {
  Q_OBJECT
public:
  using OnChanged = std::function<void(std::vector<qint64>)>;
  ProductMultiSearchField(Ref ref, std::vector<qint64> selectedProductIds, OnChanged onChanged, QString hintText,
                          QWidget* parent = nullptr);

  void setSelectedProductIds(std::vector<qint64> ids);

  // The id list after choosing or removing `id`: removed when present, else
  // appended.
  static std::vector<qint64> toggled(std::vector<qint64> ids, qint64 id);

  QLineEdit* queryField() const { return query_; }
  // The ids of the result rows and of the chips as shown.
  std::vector<qint64> resultIds() const { return resultIds_; }
  std::vector<qint64> chipIds() const { return chipIds_; }
  void toggleProduct(qint64 id);

private:
  void rebuild();
  void rebuildResults();
  void rebuildChips();
  bool chosen(qint64 id) const;

  Ref ref_;
  std::vector<qint64> selected_;
  OnChanged onChanged_;
  QLineEdit* query_;
  QFrame* results_;
  QVBoxLayout* resultRows_;
  QWidget* chips_;
  QGridLayout* chipGrid_;
  bool showResults_ = false;
  std::vector<qint64> resultIds_, chipIds_;
  ProviderSubscription products_;
};
