#pragma once
// Choosing one catalogue product (the calibration screen adds it to a dough
// type, the recipe form links a recipe to it). The search matches names and
// the start of ids, never barcodes, and needs no calibration; when nothing
// matches, the one row left creates the product through the catalogue's
// product form and returns it.
//
//   std::optional<domain::Product> p = co_await showProductPickerDialog(ref, {1, 2});
//
// The rows are painted over a model of positions in the held catalogue, so a
// catalogue of any size opens and filters without a widget per product. A
// click on a row takes it; so does Enter on the list's current row.

#include "base/state/provider_container.h"
#include "domain/catalog/catalog_product.h"
#include "ui/production/production_dialog_parts.h"
#include "ui/widgets/painted_item.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>

#include <optional>
#include <vector>

class QLineEdit;
class QListView;

QCoro::Task<std::optional<domain::Product>> showProductPickerDialog(Ref ref, QSet<qint64> excludeIds = {});

// The catalogue as the picker searches it, built once per catalogue change
// (never per keystroke): the lower-cased names in one text, the ids and which
// products are left out.
class ProductPickerIndex {
public:
  ProductPickerIndex() = default;
  ProductPickerIndex(const QList<domain::Product>& products, const QSet<qint64>& excludeIds);

  // The positions of the offered products, in list order: not left out, and
  // with a blank query every one, else those whose lower-cased name contains
  // the trimmed, lower-cased query or whose id in decimal begins with it.
  QList<qsizetype> offered(const QString& query) const;

private:
  QString names_;            // per product: its lower-cased name, then U+0000
  QList<qsizetype> starts_;  // where each name begins, and one past the last
  QList<qint64> ids_;
  std::vector<bool> excluded_;
};

// The picker's rows: the offered products, or the one create row when none is.
class ProductPickerModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { NameRole = Qt::UserRole + 1, IdTextRole, CreateRole };
  using QAbstractListModel::QAbstractListModel;

  void setCatalogue(QList<domain::Product> products, const QSet<qint64>& excludeIds);
  void setQuery(const QString& query);

  bool isCreateRow(int row) const { return offered_.isEmpty() && row == 0; }
  const domain::Product& productAt(int row) const { return products_.at(offered_.at(row)); }
  // "Rollo #1", or the create row's text.
  QString rowText(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : offered_.isEmpty() ? 1 : int(offered_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override;

private:
  QList<domain::Product> products_;
  ProductPickerIndex index_;
  QString query_;
  QList<qsizetype> offered_;
};

class ProductPickerRowDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  using ClickableItemDelegate::ClickableItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class ProductionProductPicker : public ProductionDialogSurface {
  Q_OBJECT
public:
  ProductionProductPicker(Ref ref, QSet<qint64> excludeIds, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  QListView* listView() const { return list_; }
  ProductPickerModel* rows() const { return model_; }
  // The texts of the listed rows, in order ("Rollo #1", or the create row's text).
  QStringList rowTexts() const;
  // What a tap on row `index` does.
  void tapRow(int index);
  // The create row's action: the product form, then the new product as the pick.
  QCoro::Task<void> openCreateProduct();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void reloadCatalogue();

  Ref ref_;
  QSet<qint64> excludeIds_;
  QLineEdit* search_;
  QListView* list_;
  ProductPickerModel* model_;
  ProductPickerRowDelegate* delegate_;
  bool focused_ = false;
  ProviderSubscription products_;
};
