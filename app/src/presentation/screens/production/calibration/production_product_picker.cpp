/*
 * Asks the user for one catalogue product and hands it back through a coroutine. A picker
 * installed for the whole program takes the request if there is one; otherwise a built-in dialog
 * lists the products that match the search text and are not excluded. Typing refills the list, and
 * a chosen row closes the dialog with its product.
 */
#include "presentation/screens/production/calibration/production_product_picker.h"

#include "core/design/app_theme.h"
#include "presentation/providers/catalog/products_provider.h"
#include "presentation/screens/production/production_dialog_parts.h"
#include "presentation/ui/dialogs.h"
#include "presentation/widgets/common/app_button.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// The function-local static is created on first use, so it is ready however early a caller
// installs a picker. It starts empty, which selects the built-in list.
ProductionProductPicker& installedPicker() {
  static ProductionProductPicker picker;
  return picker;
}

class PickerSurface : public ProductionDialogSurface {
 public:
  PickerSurface() : ProductionDialogSurface(380) {}
  QVBoxLayout* body() const { return column(); }
};

}  // namespace

void setProductionProductPicker(ProductionProductPicker picker) { installedPicker() = std::move(picker); }

QCoro::Task<std::optional<domain::Product>> pickProductionProduct(Ref ref, QSet<qint64> excludeIds) {
  // Works on a copy held in the coroutine frame: installing another picker during the wait cannot
  // destroy the callable, or its captures, while its task is still running.
  if (const ProductionProductPicker picker = installedPicker()) {
    auto picking = picker(ref, excludeIds);
    std::optional<domain::Product> chosen = co_await std::move(picking);
    co_return chosen;
  }
  auto showing = showDialog<domain::Product>(ref, new ProductionProductListDialog(ref, excludeIds));
  std::optional<domain::Product> chosen = co_await std::move(showing);
  co_return chosen;
}

ProductionProductListDialog::ProductionProductListDialog(Ref ref, QSet<qint64> excludeIds, QWidget* parent)
    : QWidget(parent), ref_(ref), exclude_(std::move(excludeIds)) {
  setObjectName(QStringLiteral("productionProductListDialog"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* surface = new PickerSurface;
  outer->addWidget(surface);
  const AppTheme& t = AppTheme::current();
  QVBoxLayout* column = surface->body();
  column->setSpacing(10);
  column->addWidget(styledLabel(QStringLiteral("Elegir producto"), {t.scheme.onSurface, 18, 700}, surface));
  search_ = new QLineEdit(surface);
  search_->setPlaceholderText(QStringLiteral("Buscar producto por nombre o #ID..."));
  column->addWidget(search_);
  list_ = new QListWidget(surface);
  list_->setFixedHeight(320);
  column->addWidget(list_);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* cancel = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::tertiary, surface);
  cancel->setOnPressed([this] { closeDialog(this); });
  actions->addWidget(cancel);
  column->addLayout(actions);
  connect(search_, &QLineEdit::textChanged, this, [this] { refill(); });
  // Enter in the search field takes the first match; with no match, choose() ignores row 0.
  connect(search_, &QLineEdit::returnPressed, this, [this] { choose(0); });
  connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
  refill();
}

// Fills shown_ and list_ in step, skipping excluded products in both, so a list row is also an
// index into shown_. Sorting or filtering one alone would return the wrong product. The catalogue
// is read afresh on each call but not watched, so a change to it appears at the next edit of the
// search text.
void ProductionProductListDialog::refill() {
  shown_.clear();
  list_->clear();
  for (const domain::Product& p : ref_.read(productsProvider).search(search_->text())) {
    if (exclude_.contains(p.id)) continue;
    shown_ << p;
    list_->addItem(p.name + QStringLiteral("  #") + QString::number(p.id));
  }
}

void ProductionProductListDialog::choose(int row) {
  // Covers Enter on an empty list, where row 0 is not below size 0, and a row of -1 for an item no
  // longer in the list.
  if (row < 0 || row >= shown_.size()) return;
  closeDialog(this, shown_.at(row));
}
