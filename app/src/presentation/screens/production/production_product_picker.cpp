/*
 * Lets the user pick one product from a searchable list, or create one when the list comes up
 * empty. Search edits and catalogue changes both lead to rebuild, which redraws the rows and
 * refills actions_ and texts_ in the same order. A tapped row or a newly stored product goes to
 * closeDialog, and showProductPickerDialog hands it to the awaiting caller. Row actions and the
 * create coroutine hold the picker through a QPointer, because it can be gone by the time they
 * continue.
 */
#include "presentation/screens/production/production_product_picker.h"

#include "core/async/detach.h"
#include "core/design/app_theme.h"
#include "presentation/providers/catalog/products_provider.h"
#include "presentation/providers/production/production_order_entry.h"
#include "presentation/screens/production/production_entry_dialogs.h"
#include "presentation/screens/products/product_modal.h"
#include "presentation/ui/dialogs.h"
#include "presentation/widgets/common/app_icons.h"
#include "presentation/widgets/common/css_color.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kPickerWidth = 392;  // 440 with the margins

// Stores the form's values and leaves the product in the shared slot, where openCreateProduct
// reads it once the form has closed. The slot is written after the store has finished, so an
// exception there leaves it empty.
QCoro::Task<void> storeNewProduct(Ref ref, QVariantMap values, std::shared_ptr<std::optional<domain::Product>> created) {
  auto adding = addProductFromForm(ref, std::move(values));
  domain::Product product = co_await std::move(adding);
  *created = product;
}

}  // namespace

ProductionProductPicker::ProductionProductPicker(Ref ref, QSet<qint64> excludeIds, QWidget* parent)
    : ProductionDialogSurface(kPickerWidth, parent), ref_(ref), excludeIds_(std::move(excludeIds)) {
  setObjectName(QStringLiteral("productionProductPicker"));
  const AppTheme& t = AppTheme::current();
  QVBoxLayout* column = this->column();
  column->addLayout(productionDialogHeader(this, AppIcon::inventory, QStringLiteral("Seleccionar producto"),
                                           QStringLiteral("Elegí un producto del catálogo para esta masa")));
  column->addSpacing(14);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("pickerSearch"));
  search_->setPlaceholderText(QStringLiteral("Buscar por nombre o #ID..."));
  search_->addAction(appIcon(AppIcon::search, t.semantic.muted, 18), QLineEdit::LeadingPosition);
  search_->setMinimumHeight(42);
  column->addWidget(search_);
  column->addSpacing(12);
  auto* scroll = productionScrollArea(this);
  scroll->setFixedHeight(340);  // the picker stays within 560 high
  // Made without a parent: setWidget below gives ownership to the scroll area.
  listHost_ = new QWidget;
  list_ = new QVBoxLayout(listHost_);
  list_->setContentsMargins(0, 0, 4, 0);
  list_->setSpacing(8);
  scroll->setWidget(listHost_);
  column->addWidget(scroll, 1);

  connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
  // search_ and list_ must exist by now, since rebuild reads one and clears the other. The direct
  // call fills the list the first time.
  products_ = ref_.listen<ProductsNotifier>(productsProvider, [this](auto&) { rebuild(); });
  rebuild();
}

void ProductionProductPicker::showEvent(QShowEvent* event) {
  ProductionDialogSurface::showEvent(event);
  // Focus is taken on the first show only, so a later show leaves it alone. The zero timer waits
  // until control is back in the event loop, after this show has been handled.
  if (focused_) return;
  focused_ = true;
  QTimer::singleShot(0, search_, [s = QPointer<QLineEdit>(search_)] {
    if (s) s->setFocus();
  });
}

void ProductionProductPicker::rebuild() {
  const AppTheme& t = AppTheme::current();
  // All three are emptied together: entry i of actions_ and texts_ has to belong to row i.
  clearLayout(list_);
  actions_.clear();
  texts_.clear();
  const QList<domain::Product> offered =
      production_entry::pickerProducts(ref_.read(productsProvider).state(), excludeIds_, search_->text());
  for (const domain::Product& product : offered) {
    QPointer<ProductionProductPicker> self(this);
    // The product is copied into the action, as the offered list ends with this call. The row and
    // actions_ get the same closure, so tapRow does what a tap does.
    auto action = [self, product] {
      if (self) closeDialog(self.data(), product);
    };
    auto* row = new ProductionTapFrame(action, listHost_);
    row->setObjectName(QStringLiteral("pickerProductRow"));
    row->setStyleSheet(QStringLiteral("#pickerProductRow { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(cssColor(t.scheme.surface), cssColor(t.semantic.hairline)));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    auto* name = styledLabel(QString(), {t.scheme.onSurface, 14, 600}, row);
    name->setWordWrap(false);
    // Only the label is shortened, to 280 pixels; texts_ keeps the full name.
    name->setText(name->fontMetrics().elidedText(product.name, Qt::ElideRight, 280));
    line->addWidget(name, 1);
    line->addWidget(styledLabel(QStringLiteral("#") + QString::number(product.id), {t.semantic.muted, 13}, row));
    list_->addWidget(row);
    actions_ << action;
    texts_ << product.name + QStringLiteral(" #") + QString::number(product.id);
  }
  // Only the result counts here, so an empty catalogue brings up the create row even with nothing
  // typed.
  if (offered.isEmpty()) {
    QPointer<ProductionProductPicker> self(this);
    auto action = [self] {
      if (self) detach(self->openCreateProduct(), QStringLiteral("production picker create"));
    };
    auto* row = new ProductionTapFrame(action, listHost_);
    row->setObjectName(QStringLiteral("pickerCreateRow"));
    QColor tint = t.scheme.error;
    tint.setAlphaF(0.08f);
    row->setStyleSheet(QStringLiteral("#pickerCreateRow { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(cssColor(tint), cssColor(t.scheme.error)));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    auto* icon = new QLabel(row);
    icon->setPixmap(appIconPixmap(AppIcon::warning, t.scheme.error, 18, devicePixelRatioF()));
    line->addWidget(icon);
    const QString text = production_entry::createRowText(search_->text());
    line->addWidget(styledLabel(text, {t.scheme.error, 13, 600}, row), 1);
    list_->addWidget(row);
    actions_ << action;
    texts_ << text;
  }
  list_->addStretch(1);
}

QStringList ProductionProductPicker::rowTexts() const { return texts_; }

void ProductionProductPicker::tapRow(int index) {
  // An index outside the list is ignored; the create row, when shown, is index 0.
  if (index >= 0 && index < actions_.size()) actions_[index]();
}

// What the form needs is read before the wait, since the picker may be destroyed while the form is
// open; afterwards self tells whether there is still a dialog to close. A cancelled form leaves
// the slot empty and the picker open.
QCoro::Task<void> ProductionProductPicker::openCreateProduct() {
  QPointer<ProductionProductPicker> self(this);
  const Ref ref = ref_;
  const QString name = search_->text().trimmed();
  QList<qint64> ids;
  for (const domain::Product& p : ref.read(productsProvider).state()) ids << p.id;
  std::optional<QVariantMap> initial;
  // Typing "  Rollo " opens the form with the name "Rollo"; blanks alone leave initial unset.
  if (!name.isEmpty()) initial = QVariantMap{{QStringLiteral("name"), name}};
  auto created = std::make_shared<std::optional<domain::Product>>();
  auto form = catalogue::showProductModal(
      ref, ids, [ref, created](QVariantMap values) { return storeNewProduct(ref, std::move(values), created); },
      initial);
  co_await std::move(form);
  if (!self || !*created) co_return;
  closeDialog(self.data(), **created);
}

QCoro::Task<std::optional<domain::Product>> showProductPickerDialog(Ref ref, QSet<qint64> excludeIds) {
  auto showing = showDialog<domain::Product>(ref, new ProductionProductPicker(ref, std::move(excludeIds)));
  std::optional<domain::Product> product = co_await std::move(showing);
  co_return product;
}
