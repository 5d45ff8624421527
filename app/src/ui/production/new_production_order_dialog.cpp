/*
 * Runs the dialog that creates or edits a production order: choose a dough type, search products,
 * enter quantities, register. State lives in massTypeId_, items_, query_ and the active
 * calibration, and refresh() redraws the dialog from it, so a method that changes the type or the
 * items ends there. Search results float in a frame owned by the window, which the dialog must
 * place, hide and destroy itself. Questions to the user, prefilling and registering are
 * coroutines; after a co_await they check a QPointer before touching the dialog, which may be gone
 * by then.
 */
#include "ui/production/new_production_order_dialog.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/format/date_format.h"
#include "domain/production/production_display.h"
#include "state/catalog/products_provider.h"
#include "state/production/production_calibration_providers.h"
#include "state/settings/settings_holder.h"
#include "ui/production/production_entry_dialogs.h"
#include "ui/catalog/product_modal.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/async_page.h"
#include "ui/widgets/css_color.h"
#include "services/log/user_error_text.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Space between the search field and the results list under it.
constexpr int kResultsGap = 6;
// Tallest the floating list gets; longer lists scroll inside it.
constexpr int kResultsMaxHeight = 260;

QLabel* sectionLabel(const QString& text, QWidget* parent) {
  auto* label = styledLabel(text, {AppTheme::current().semantic.muted, 12, 700}, parent);
  // Appended, because setStyleSheet() would otherwise drop what styledLabel() has set.
  label->setStyleSheet(label->styleSheet() + QStringLiteral(" letter-spacing: 0.5px;"));
  return label;
}

// Set on the whole dialog, so it reaches the line edits inside it by inheritance. The results
// frame hangs from the window and has its own sheet.
QString inputStyle() {
  const AppTheme& t = AppTheme::current();
  return QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 10px; "
                        "padding: 8px 10px; font-size: 14px; }"
                        "QLineEdit:focus { border: 2px solid %3; }")
      .arg(cssColor(t.scheme.surface), cssColor(t.semantic.hairline), cssColor(t.scheme.primary));
}

// The flag turns true once addProductFromForm() has finished; if that throws, the line is skipped
// and the flag stays false. The arguments are taken by value so that they live in the coroutine's
// frame across the await.
QCoro::Task<void> storeCreatedProduct(Ref ref, catalogue::ProductFormResult values, std::shared_ptr<bool> created) {
  auto adding = addProductFromForm(ref, std::move(values));
  co_await std::move(adding);
  *created = true;
}

}  // namespace

// Builds the widgets first, then subscribes to the providers, then starts the prefill, and calls
// refresh() last, because refresh() touches nearly every widget made here.
NewProductionOrderDialog::NewProductionOrderDialog(Ref ref, std::optional<ProductionOrderWithItems> editing,
                                                   QWidget* parent)
    : ProductionDialogSurface(kContentWidth, parent), ref_(ref), editing_(std::move(editing)) {
  setObjectName(QStringLiteral("newProductionOrderDialog"));
  const AppTheme& t = AppTheme::current();
  setStyleSheet(inputStyle());
  QVBoxLayout* column = this->column();
  // The stack swaps between spinner, message and form; refresh() decides which one shows.
  stack_ = new AsyncPage(32, 3, this);
  column->addWidget(stack_);
  stack_->loadingPage()->setFixedHeight(140);
  QLabel* message = stack_->messageLabel();
  applyLabelStyle(message, {t.semantic.muted, 14});
  message->setObjectName(QStringLiteral("orderMessage"));
  message->setMinimumHeight(120);

  auto* content = new QWidget;
  auto* body = new QVBoxLayout(content);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  body->addLayout(productionDialogHeader(
      this, AppIcon::bakery, isEditing() ? QStringLiteral("Editar producción") : QStringLiteral("Nueva producción"),
      isEditing() ? QStringLiteral("Corrija los productos y guarde los cambios")
                  : QStringLiteral("Elegí la masa y agregá los productos del pedido")));
  body->addSpacing(18);
  body->addWidget(sectionLabel(QStringLiteral("TIPO DE MASA"), content));
  body->addSpacing(6);
  massTypes_ = new QComboBox(content);
  massTypes_->setObjectName(QStringLiteral("massTypeBox"));
  massTypes_->setPlaceholderText(QStringLiteral("Seleccionar..."));
  massTypes_->setMinimumHeight(42);
  body->addWidget(massTypes_);
  // activated is sent for a choice by the user and not for setCurrentIndex(), so the selection
  // made by fillMassTypes() cannot come back here and empty the items.
  connect(massTypes_, &QComboBox::activated, this,
          [this](int index) { selectMassType(massTypes_->itemData(index).toString()); });

  // Everything below the dough type sits in this section, which refresh() hides until a type of
  // the active calibration is chosen.
  section_ = new QWidget(content);
  auto* sectionColumn = new QVBoxLayout(section_);
  sectionColumn->setContentsMargins(0, 16, 0, 0);
  sectionColumn->setSpacing(6);
  sectionColumn->addWidget(sectionLabel(QStringLiteral("AGREGAR PRODUCTOS"), section_));
  search_ = new QLineEdit(section_);
  search_->setObjectName(QStringLiteral("orderSearch"));
  search_->setPlaceholderText(QStringLiteral("Buscar producto por nombre o #ID..."));
  search_->addAction(appIcon(AppIcon::search, t.semantic.muted, 18), QLineEdit::LeadingPosition);
  search_->setMinimumHeight(42);
  // eventFilter() takes the arrow keys and Enter from the field to drive the results list.
  search_->installEventFilter(this);
  sectionColumn->addWidget(search_);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { onQueryChanged(text); });
  sectionColumn->addSpacing(10);
  sectionColumn->addWidget(sectionLabel(QStringLiteral("PRODUCTOS AGREGADOS"), section_));
  auto* itemsScroll = new QScrollArea(section_);
  itemsScroll->setObjectName(QStringLiteral("orderItems"));
  itemsScroll->setWidgetResizable(true);
  itemsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  itemsScroll->setStyleSheet(QStringLiteral("#orderItems { background: %1; border: 1px solid %2; border-radius: 12px; }"
                                            "#orderItems > QWidget > QWidget { background: transparent; }")
                                 .arg(cssColor(t.scheme.surface), cssColor(t.semantic.hairline)));
  itemsHost_ = new QWidget;
  itemsList_ = new QVBoxLayout(itemsHost_);
  itemsList_->setContentsMargins(8, 8, 8, 8);
  itemsList_->setSpacing(6);
  itemsScroll->setWidget(itemsHost_);
  // A fixed height lets a long order scroll instead of making the dialog taller with each product.
  itemsScroll->setFixedHeight(220);
  sectionColumn->addWidget(itemsScroll);
  sectionColumn->addSpacing(10);

  auto* card = new QFrame(section_);
  card->setObjectName(QStringLiteral("orderResult"));
  QColor tint = t.scheme.primary;
  tint.setAlphaF(0.08f);
  card->setStyleSheet(QStringLiteral("#orderResult { background: %1; border: 1px solid %2; border-radius: 12px; }")
                          .arg(cssColor(tint), cssColor(t.semantic.hairline)));
  auto* cardRow = new QHBoxLayout(card);
  cardRow->setContentsMargins(16, 12, 16, 12);
  cardRow->addWidget(styledLabel(QStringLiteral("Masa recomendada"), {t.semantic.muted, 14, 600}, card), 1);
  // Left empty here; refresh() writes the amount.
  recommended_ = styledLabel(QString(), {t.scheme.primary, 22, 800}, card);
  recommended_->setObjectName(QStringLiteral("orderRecommended"));
  cardRow->addWidget(recommended_);
  sectionColumn->addWidget(card);
  sectionColumn->addSpacing(14);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  auto* cancel = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::secondary, section_);
  cancel->setOnPressed([this] { closeDialog(this); });
  // The button gets no action here. refresh() gives it one while there is a result to register and
  // takes it away otherwise.
  register_ = new AppButton(isEditing() ? QStringLiteral("Guardar cambios") : QStringLiteral("Registrar producción"),
                            AppButtonVariant::primary, section_);
  register_->setObjectName(QStringLiteral("orderRegister"));
  buttons->addWidget(cancel, 1);
  buttons->addWidget(register_, 2);
  sectionColumn->addLayout(buttons);
  body->addWidget(section_);
  stack_->setContent(content);

  // The dialog filters its own events so that the floating list follows it when it moves or
  // changes size.
  installEventFilter(this);
  calibration_ =
      ref_.listen<StreamNotifier<std::optional<ActiveProductionCalibration>>>(activeProductionCalibrationProvider,
                                                                              [this](auto&) { refresh(); });
  // A product change matters here just while the list is open; with it closed, the next keystroke
  // reads the products afresh.
  products_ = ref_.listen<ProductsNotifier>(productsProvider, [this](auto&) {
    if (results_) showOrUpdateResults();
  });
  if (editing_) {
    massTypeId_ = editing_->order.massTypeId;
    // Must be set before the prefill starts. With the calibration already loaded, the coroutine
    // can run to its end inside this call, and setting the flag afterwards would leave the dialog
    // on the spinner.
    prefilling_ = true;
    detach(prefillFromOrder(*editing_), QStringLiteral("production order prefill"));
  }
  refresh();
}

// The results frame is a child of the window, so destroying the dialog would leave it on screen.
NewProductionOrderDialog::~NewProductionOrderDialog() { hideResults(); }

void NewProductionOrderDialog::showEvent(QShowEvent* event) {
  ProductionDialogSurface::showEvent(event);
  // focused_ is set just when the section is visible, so a dialog first shown while loading does
  // not use up its one turn here; refresh() then gives the focus when the section appears.
  if (focused_ || !section_->isVisibleTo(this)) return;
  focused_ = true;
  // Waits for the event loop so that showing is finished before the field takes the focus. The
  // QPointer covers a field deleted in between.
  QTimer::singleShot(0, search_, [s = QPointer<QLineEdit>(search_)] {
    if (s && s->isVisible()) s->setFocus();
  });
}

// Null while nothing is loaded, after an error without a value, and when the loaded value is
// empty. The pointer reaches into the provider's state, so fetch it again after a co_await instead
// of keeping it.
const ProductionCalibration* NewProductionOrderDialog::calibration() const {
  const auto* value = ref_.read(activeProductionCalibrationProvider).state().valueOrNull();
  return value && *value ? &(*value)->calibration : nullptr;
}

// Null when there is no calibration, when no type is chosen, or when the lookup finds no type for
// the chosen id. The last can follow a change of calibration while the dialog is open. As with
// calibration(), do not hold the pointer across a co_await.
const ProductionMassTypeCalibration* NewProductionOrderDialog::massType() const {
  const ProductionCalibration* c = calibration();
  return c && massTypeId_ ? c->massType(*massTypeId_) : nullptr;
}

// Without a result the total reads 0.00 kg and registering is off.
std::optional<ProductionCalculationResult> NewProductionOrderDialog::calculation() const {
  if (!massType()) return std::nullopt;
  return production_entry::calculate(calibration(), massTypeId_, items_);
}

// The order of the checks matters. Prefilling counts as loading even when the calibration is
// there, because the items are not in place yet, and "empty" can be told from a failure just
// because the error is checked first. "ready" guarantees a calibration with at least one dough
// type, which fillMassTypes() relies on.
QString NewProductionOrderDialog::mode() const {
  const auto& state = ref_.read(activeProductionCalibrationProvider).state();
  if (state.isLoading() || prefilling_) return QStringLiteral("loading");
  if (state.errorOrNull()) return QStringLiteral("error");
  const ProductionCalibration* c = calibration();
  if (!c || c->massTypes.isEmpty()) return QStringLiteral("empty");
  return QStringLiteral("ready");
}

QString NewProductionOrderDialog::messageText() const { return stack_->messageLabel()->text(); }

// Safe to repeat: it derives the whole view from the current state. In the three states without a
// form it also hides the results, since they lie outside the dialog and would stay floating over
// the spinner or message.
void NewProductionOrderDialog::refresh() {
  const QString now = mode();
  if (now == QLatin1String("loading")) {
    stack_->showLoading();
    hideResults();
    return;
  }
  if (now == QLatin1String("error")) {
    stack_->showMessage(QStringLiteral("Error: ") +
                        userErrorText(*ref_.read(activeProductionCalibrationProvider).state().errorOrNull()));
    hideResults();
    return;
  }
  if (now == QLatin1String("empty")) {
    stack_->showMessage(QStringLiteral("No hay ninguna calibración configurada todavía."));
    hideResults();
    return;
  }
  stack_->showContent();
  fillMassTypes();
  const bool chosen = massType() != nullptr;
  // Read before setVisible() to notice the moment the section appears. isVisibleTo() answers for
  // the section inside the dialog even while the dialog itself is still hidden, where isVisible()
  // would be false.
  const bool wasShown = section_->isVisibleTo(this);
  section_->setVisible(chosen);
  // Focus moves to the search field just when the section has newly appeared, so refreshing after
  // a quantity change does not pull it there. Before the dialog is shown, showEvent() does this
  // job.
  if (chosen && !wasShown && isVisible()) {
    QTimer::singleShot(0, search_, [s = QPointer<QLineEdit>(search_)] {
      if (s && s->isVisible()) s->setFocus();
    });
  }
  rebuildItems();
  const std::optional<ProductionCalculationResult> result = calculation();
  // Two decimals: 12.5 reads "12.50 kg".
  recommended_->setText(QString::number(result ? result->recommendedKg : 0.0, 'f', 2) + QStringLiteral(" kg"));
  // While an order is being registered the action is removed, which keeps a second press from
  // starting another.
  if (result && !busy_)
    register_->setOnPressed([this] { detach(registerOrder(), QStringLiteral("production order register")); });
  else
    register_->setOnPressed({});
  // Items are part of the filter, so an open list is worked out again after they change.
  if (results_) showOrUpdateResults();
  // The section may just have appeared or gone, so the dialog takes its new size hint.
  adjustSize();
}

// Needs a calibration; refresh() calls it after mode() has answered "ready".
void NewProductionOrderDialog::fillMassTypes() {
  const ProductionCalibration* c = calibration();
  QStringList key;
  // The key joins id and name with separators, so "ab" + "c" and "a" + "bc" do not look alike.
  // refresh() runs on item changes too, and comparing keys spares the box a refill when the types
  // are the same.
  for (const auto& m : c->massTypes) key << m.id + u'\x1f' + m.name;
  const QString listed = key.join(u'\x1e');
  if (listed != filledFor_) {
    filledFor_ = listed;
    // Keeps clear() and addItem() from announcing index changes halfway through the refill.
    QSignalBlocker block(massTypes_);
    massTypes_->clear();
    for (const ProductionMassTypeCalibration& m : c->massTypes) massTypes_->addItem(m.name, m.id);
  }
  QSignalBlocker block(massTypes_);
  // Restores the choice after a refill. findData() gives -1 for an id that is not listed, which
  // leaves the box without a selection, as with no type chosen.
  massTypes_->setCurrentIndex(massTypeId_ ? massTypes_->findData(*massTypeId_) : -1);
}

// Discards the rows and builds them again from items_, so no row holds state of its own. Row
// actions carry the product id and not the index, which would go stale when an item is removed.
void NewProductionOrderDialog::rebuildItems() {
  const AppTheme& t = AppTheme::current();
  clearLayout(itemsList_);
  if (items_.isEmpty()) {
    auto* none = styledLabel(QStringLiteral("Sin productos agregados todavía."), {t.semantic.muted, 13}, itemsHost_);
    none->setAlignment(Qt::AlignCenter);
    none->setMinimumHeight(60);
    itemsList_->addWidget(none);
  }
  for (const SelectedProductionItem& item : items_) {
    const qint64 id = item.productId;
    // The tap starts a detached coroutine, so the action checks that the dialog still exists
    // before calling it.
    QPointer<NewProductionOrderDialog> self(this);
    auto* row = new ProductionTapFrame(
        [self, id] {
          if (self) detach(self->editQuantity(id), QStringLiteral("production order quantity"));
        },
        itemsHost_);
    row->setObjectName(QStringLiteral("selectedItemRow"));
    row->setStyleSheet(QStringLiteral("#selectedItemRow { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(cssColor(t.semantic.surfaceRaised), cssColor(t.semantic.hairline)));
    auto* rowColumn = new QVBoxLayout(row);
    rowColumn->setContentsMargins(10, 8, 6, 8);
    rowColumn->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* icon = new QLabel(row);
    // The unit decides the icon: "lata" gets the inventory one, any other unit the bakery one.
    icon->setPixmap(appIconPixmap(item.coefficient.unit == QLatin1String("lata") ? AppIcon::inventory : AppIcon::bakery,
                                  t.scheme.primary, 18, devicePixelRatioF()));
    line->addWidget(icon);
    auto* name = styledLabel(capitalizeFirst(item.name), {t.scheme.onSurface, 14, 600}, row);
    name->setObjectName(QStringLiteral("itemName"));
    line->addWidget(name, 1);
    QColor chipTint = t.scheme.primary;
    chipTint.setAlphaF(0.12f);
    auto* chip = styledLabel(formatProductionQuantity(item.quantity) + u' ' + item.coefficient.unit,
                             {t.scheme.primary, 13, 700}, row);
    chip->setObjectName(QStringLiteral("itemQuantity"));
    chip->setWordWrap(false);
    // Adds to the chip's text style rather than replacing it.
    chip->setStyleSheet(
        chip->styleSheet() +
        QStringLiteral(" background: %1; border-radius: 8px; padding: 2px 8px;").arg(cssColor(chipTint)));
    line->addWidget(chip);
    auto* remove = productionIconButton(AppIcon::close, t.scheme.error, 30, row);
    remove->setObjectName(QStringLiteral("itemRemove"));
    remove->setToolTip(QStringLiteral("Quitar"));
    // The button takes its own clicks, so removing an item does not also open the quantity editor
    // of the row around it.
    connect(remove, &QPushButton::clicked, this, [this, id] { removeItem(id); });
    line->addWidget(remove);
    rowColumn->addLayout(line);
    const QString parts = production_entry::breakdownLine(item.breakdown);
    if (!parts.isEmpty()) {
      auto* sub = styledLabel(parts, {t.semantic.muted, 12}, row);
      sub->setObjectName(QStringLiteral("itemBreakdown"));
      // Lines the breakdown up with the name above: 18 for the icon plus 8 of spacing make 26.
      sub->setContentsMargins(26, 0, 0, 0);
      rowColumn->addWidget(sub);
    }
    itemsList_->addWidget(row);
  }
  // Takes up the spare height so that a few rows stay at the top at their own size.
  itemsList_->addStretch(1);
}

// Built from items_ and not from the labels, so a change to the row's wording in rebuildItems()
// must be repeated here.
QStringList NewProductionOrderDialog::itemRowTexts() const {
  QStringList out;
  for (const SelectedProductionItem& item : items_) {
    QString text = capitalizeFirst(item.name) + QStringLiteral(" · ") + formatProductionQuantity(item.quantity) + u' ' +
                   item.coefficient.unit;
    const QString parts = production_entry::breakdownLine(item.breakdown);
    if (!parts.isEmpty()) text += QStringLiteral(" | ") + parts;
    out << text;
  }
  return out;
}

QString NewProductionOrderDialog::recommendedText() const { return recommended_->text(); }

// ---- mass type and search ------------------------------------------------------------------

void NewProductionOrderDialog::clearQuery() {
  query_.clear();
  highlighted_ = 0;
  offered_.clear();
  // clear() would otherwise send textChanged and run onQueryChanged(), which rebuilds the results
  // in the middle of the reset.
  QSignalBlocker block(search_);
  search_->clear();
}

void NewProductionOrderDialog::selectMassType(const QString& id) {
  hideResults();
  massTypeId_ = id;
  // Each item carries the coefficient of the dough type it was added under, so the items cannot be
  // kept for another type.
  items_.clear();
  clearQuery();
  refresh();
}

void NewProductionOrderDialog::onQueryChanged(const QString& text) {
  query_ = text;
  // A new query brings a new list, and the old position would mark an unrelated product, so the
  // mark returns to the first row.
  highlighted_ = 0;
  showOrUpdateResults();
}

void NewProductionOrderDialog::showOrUpdateResults() {
  // Worked out before the early return below, so that offered_, which Enter and the arrow keys
  // use, agrees with the query even when the list is closed.
  offered_ = production_entry::filteredProducts(ref_.read(productsProvider).state(), items_, massType(), query_);
  const ProductionMassTypeCalibration* type = massType();
  // A query of spaces counts as empty and closes the list.
  if (query_.trimmed().isEmpty() || !type) {
    hideResults();
    return;
  }
  const AppTheme& t = AppTheme::current();
  // The frame is made once per opening and kept while the user types; the rows inside it are
  // replaced on each call.
  if (!results_) {
    // Above the dialog, in the window's own layer, so the list is not cut by the dialog's edge.
    results_ = new QFrame(window());
    results_->setObjectName(QStringLiteral("orderResults"));
    results_->setStyleSheet(
        QStringLiteral("#orderResults { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(cssColor(t.semantic.surfaceRaised), cssColor(t.semantic.hairline)));
    auto* scroll = productionScrollArea(results_);
    scroll->setObjectName(QStringLiteral("orderResultsScroll"));
    auto* frameColumn = new QVBoxLayout(results_);
    frameColumn->setContentsMargins(1, 1, 1, 1);
    frameColumn->addWidget(scroll);
  }
  auto* scroll = results_->findChild<QScrollArea*>(QStringLiteral("orderResultsScroll"));
  auto* host = new QWidget;
  auto* rows = new QVBoxLayout(host);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  QPointer<NewProductionOrderDialog> self(this);
  // With no match, one row offers to create the product under the typed name.
  if (offered_.isEmpty()) {
    auto* row = new ProductionTapFrame(
        [self] {
          if (self) detach(self->openCreateProduct(), QStringLiteral("production order create product"));
        },
        host);
    row->setObjectName(QStringLiteral("resultCreateRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 12, 12, 12);
    auto* icon = new QLabel(row);
    icon->setPixmap(appIconPixmap(AppIcon::add, t.scheme.primary, 18, devicePixelRatioF()));
    line->addWidget(icon);
    auto* text = new QLabel(row);
    text->setTextFormat(Qt::RichText);
    // The label is rich text, so the query is escaped: a typed "<b>" is shown and not applied.
    // Both arguments go in through one arg() call, so a "%1" inside the query is not taken for a
    // placeholder.
    text->setText(QStringLiteral("No existe. <b style=\"color:%1\">Crear producto &quot;%2&quot;</b>")
                      .arg(t.scheme.primary.name(), query_.trimmed().toHtmlEscaped()));
    text->setStyleSheet(QStringLiteral("font-size: 13px; background: transparent;"));
    line->addWidget(text, 1);
    rows->addWidget(row);
  }
  for (int i = 0; i < offered_.size(); ++i) {
    // A copy, because the row's action keeps it and offered_ is replaced on the next keystroke.
    const domain::Product product = offered_[i];
    // Dereferenced for the subtitle below, so a product that filteredProducts() offers must have
    // an entry in this dough type.
    const ProductionCoefficient* c = type->coefficientFor(product.id);
    const bool marked = i == highlighted_;
    // The rule goes above a row, except the first: three rows get two rules.
    if (i > 0) {
      auto* rule = new QFrame(host);
      rule->setFixedHeight(1);
      rule->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(t.semantic.hairline)));
      rows->addWidget(rule);
    }
    auto* row = new ProductionTapFrame(
        [self, product] {
          if (self) detach(self->selectProduct(product), QStringLiteral("production order add"));
        },
        host);
    row->setObjectName(QStringLiteral("resultRow"));
    QColor tint = t.scheme.primary;
    tint.setAlphaF(0.12f);
    row->setStyleSheet(
        QStringLiteral("#resultRow { background: %1; }").arg(marked ? cssColor(tint) : QStringLiteral("transparent")));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 6, 12, 6);
    line->setSpacing(10);
    auto* bar = new QFrame(row);
    bar->setFixedSize(4, 32);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                           .arg(cssColor(marked ? t.scheme.primary : t.semantic.hairline)));
    line->addWidget(bar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = new QLabel(row);
    title->setTextFormat(Qt::RichText);
    // The name is escaped because the bold id next to it needs rich text.
    title->setText(product.name.toHtmlEscaped() + QStringLiteral(" <b>· #") + QString::number(product.id) +
                   QStringLiteral("</b>"));
    title->setStyleSheet(QStringLiteral("font-size: 14px; background: transparent;"));
    texts->addWidget(title);
    texts->addWidget(styledLabel(production_entry::resultSubtitle(*c), {t.semantic.muted, 12}, row));
    line->addLayout(texts, 1);
    auto* add = new QLabel(row);
    add->setPixmap(appIconPixmap(AppIcon::add, marked ? t.scheme.primary : t.semantic.muted, 20, devicePixelRatioF()));
    line->addWidget(add);
    rows->addWidget(row);
  }
  rows->addStretch(1);
  // QScrollArea deletes the widget it held before, and the old rows go with it.
  scroll->setWidget(host);
  // Must follow setWidget(), since the height is measured from the new rows.
  placeResults();
  results_->show();
  // The frame and the dialog share the window's layer, so the list has to be brought to the front.
  results_->raise();
}

void NewProductionOrderDialog::placeResults() {
  if (!results_) return;
  if (!search_->isVisible()) {
    results_->hide();
    return;
  }
  // Before the field has been laid out, 300 × 48.
  const QSize field = search_->width() > 0 && search_->height() > 0 ? search_->size() : QSize(300, 48);
  // The frame is a child of the window, so the point is mapped to window coordinates. A field 42
  // high puts the list 48 below the field's top edge.
  const QPoint at = search_->mapTo(window(), QPoint(0, field.height() + kResultsGap));
  QWidget* content = results_->findChild<QScrollArea*>()->widget();
  // The 2 covers the frame's margins of 1 above and below. Rows needing 150 give a list of 152;
  // rows needing 400 give 402, cut to 260.
  const int wanted = content ? content->sizeHint().height() + 2 : kResultsMaxHeight;
  results_->setGeometry(at.x(), at.y(), field.width(), std::min(wanted, kResultsMaxHeight));
}

void NewProductionOrderDialog::hideResults() {
  // Deleted later and not at once, because a tap on one of its own rows can lead here through
  // selectProduct(). The pointer is cleared right away, so the next search makes a new frame.
  if (results_) results_->deleteLater();
  results_ = nullptr;
}

// Follows offered_ and the query, not the labels; empty when the list is closed.
QStringList NewProductionOrderDialog::resultsTexts() const {
  QStringList out;
  if (!results_) return out;
  if (offered_.isEmpty()) return {QStringLiteral("No existe. Crear producto \"") + query_.trimmed() + u'"'};
  for (const domain::Product& p : offered_) out << production_entry::resultTitle(p);
  return out;
}

bool NewProductionOrderDialog::eventFilter(QObject* watched, QEvent* event) {
  // Moving or resizing the dialog moves the search field, and the list does not follow by itself.
  if (watched == this && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) placeResults();
  if (watched == search_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
      // moveHighlight() works out the new row from the count of offers; the list is then rebuilt
      // to draw the mark.
      highlighted_ =
          production_entry::moveHighlight(highlighted_, key->key() == Qt::Key_Down ? 1 : -1, int(offered_.size()));
      showOrUpdateResults();
      // Returning true keeps the key from the field and from the dialog's own handling.
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (!offered_.isEmpty()) {
        // Falls back to the first offer when the marked position is outside the list. The copy is
        // needed because selectProduct() clears offered_.
        const domain::Product chosen = offered_.value(highlighted_, offered_.front());
        detach(selectProduct(chosen), QStringLiteral("production order add"));
      } else if (!query_.trimmed().isEmpty()) {
        detach(openCreateProduct(), QStringLiteral("production order create product"));
      }
      // Enter is consumed even when there is nothing to choose, so it goes no further than this
      // field.
      return true;
    }
  }
  return ProductionDialogSurface::eventFilter(watched, event);
}

// ---- items --------------------------------------------------------------------------------

QCoro::Task<void> NewProductionOrderDialog::selectProduct(domain::Product product) {
  // `this` may be deleted while the question below is open, so the code after the await works
  // through `self`.
  QPointer<NewProductionOrderDialog> self(this);
  const Ref ref = ref_;
  const ProductionMassTypeCalibration* type = massType();
  const ProductionCoefficient* found = type ? type->coefficientFor(product.id) : nullptr;
  // A product can be listed without a calibrated coefficient. It is turned down before the query
  // is cleared, so the user keeps the search.
  if (!found || !found->coefficientKg) {
    showSnackBar(this,
                 QStringLiteral("Ese producto no tiene coeficiente calibrado para esta masa todavía — configuralo en "
                                "Calibraciones."),
                 SnackBarRole::neutral, 4000);
    co_return;
  }
  // Copied because `found` points into the calibration, which may be replaced while the user types
  // a quantity.
  const ProductionCoefficient coefficient = *found;
  hideResults();
  clearQuery();
  // A product with sub-products is asked for part by part, and its quantity is the sum: parts of 2
  // and 3.5 give 5.5. Others get one quantity and no breakdown.
  if (!coefficient.subProducts.isEmpty()) {
    auto asking =
        showProductionSubProductBreakdownDialog(ref, coefficient.allowFraction, product.name, coefficient.subProducts);
    const std::optional<ProductionBreakdown> breakdown = co_await std::move(asking);
    // An empty answer means the question was dismissed; nothing is added.
    if (!self || !breakdown) co_return;
    double total = 0;
    for (const auto& part : *breakdown) total += part.second;
    self->items_ << SelectedProductionItem{product.id, product.name, coefficient, total, breakdown};
  } else {
    auto asking = showProductionQuantityDialog(ref, coefficient.allowFraction, product.name);
    const std::optional<double> quantity = co_await std::move(asking);
    if (!self || !quantity) co_return;
    self->items_ << SelectedProductionItem{product.id, product.name, coefficient, *quantity, std::nullopt};
  }
  self->refresh();
}

QCoro::Task<void> NewProductionOrderDialog::editQuantity(qint64 productId) {
  QPointer<NewProductionOrderDialog> self(this);
  const Ref ref = ref_;
  // Works on a copy, since items_ may change while the quantity dialog is open.
  SelectedProductionItem item;
  bool found = false;
  for (const SelectedProductionItem& i : items_)
    if (i.productId == productId) {
      item = i;
      found = true;
    }
  if (!found) co_return;
  // Finds the item again by id after the await. If it has been removed meanwhile, nothing is
  // changed and the dialog is just refreshed.
  auto apply = [productId](NewProductionOrderDialog* d, auto change) {
    for (SelectedProductionItem& i : d->items_)
      if (i.productId == productId) change(i);
    d->refresh();
  };
  if (!item.coefficient.subProducts.isEmpty()) {
    auto asking = showProductionSubProductBreakdownDialog(ref, item.coefficient.allowFraction, item.name,
                                                          item.coefficient.subProducts, item.breakdown);
    const std::optional<ProductionBreakdown> breakdown = co_await std::move(asking);
    if (!self || !breakdown) co_return;
    apply(self.data(), [&breakdown](SelectedProductionItem& i) {
      i.breakdown = breakdown;
      // Starts the sum again from zero: an old quantity of 4 with new parts 1 and 2 must give 3,
      // not 7.
      i.quantity = 0;
      for (const auto& part : *breakdown) i.quantity += part.second;
    });
  } else {
    auto asking = showProductionQuantityDialog(ref, item.coefficient.allowFraction, item.name, item.quantity);
    const std::optional<double> quantity = co_await std::move(asking);
    if (!self || !quantity) co_return;
    apply(self.data(), [&quantity](SelectedProductionItem& i) { i.quantity = *quantity; });
  }
}

// An id that is not in the list changes nothing. The loop stops after the removal, because the
// later items have moved down by one.
void NewProductionOrderDialog::removeItem(qint64 productId) {
  for (qsizetype i = 0; i < items_.size(); ++i)
    if (items_[i].productId == productId) {
      items_.removeAt(i);
      break;
    }
  refresh();
}

QCoro::Task<void> NewProductionOrderDialog::openCreateProduct() {
  QPointer<NewProductionOrderDialog> self(this);
  const Ref ref = ref_;
  hideResults();
  QList<qint64> ids;
  for (const domain::Product& p : ref.read(productsProvider).state()) ids << p.id;
  // Shared with the form's callback, so it stays valid for the callback and for this coroutine
  // whichever finishes first.
  auto created = std::make_shared<bool>(false);
  auto form = catalogue::showProductModal(ref, ids, [ref, created](catalogue::ProductFormResult values) {
    return storeCreatedProduct(ref, std::move(values), created);
  });
  co_await std::move(form);
  // Closing the form without storing a product leaves the flag false, and no message is shown.
  if (!self || !*created) co_return;
  showSnackBar(this,
               QStringLiteral("Producto creado — ahora enlazalo en Calibraciones para poder usarlo en producción."),
               SnackBarRole::neutral, 4000);
}

// ---- register -----------------------------------------------------------------------------

QCoro::Task<void> NewProductionOrderDialog::registerOrder() {
  // Stops a press that arrives before refresh() has taken the button's action away.
  if (busy_) co_return;
  const ProductionCalibration* c = calibration();
  const ProductionMassTypeCalibration* type = massType();
  const std::optional<ProductionCalculationResult> result = calculation();
  if (!c || !type || !result) co_return;
  QPointer<NewProductionOrderDialog> self(this);
  // Taken before the await, because after it the dialog may no longer be there to find the host
  // from.
  const QPointer<SnackBarHost> host = SnackBarHost::of(this);
  const Ref ref = ref_;
  // The draft holds copies of the version, dough type, result and items as they are at the press,
  // so a calibration arriving during the await does not alter the order being stored.
  ProductionOrderDraft draft;
  // Set just when editing; otherwise the draft keeps its default, as for a new order.
  if (editing_) draft.editingOrderId = editing_->order.id;
  draft.calibrationVersion = c->calibrationVersion;
  draft.massType = *type;
  draft.result = *result;
  draft.items = items_;
  const bool editing = isEditing();
  // Set before refresh(), which reads it to remove the button's action.
  busy_ = true;
  refresh();
  PrintOutcome outcome;
  try {
    auto registering = registerProductionOrder(ref, draft);
    outcome = co_await std::move(registering);
  } catch (...) {
    // Not stored: the dialog stays as it was, and the failure goes to the log.
    if (self) {
      // Cleared before refresh() so that the button gets its action back and the user can try
      // again.
      self->busy_ = false;
      self->refresh();
    }
    throw;
  }
  // Stored: the outcome is told even when the dialog was dismissed meanwhile.
  if (self) closeDialog(self.data());
  // Storing and printing are told apart: an order that was stored but not handed over for printing
  // closes the dialog too, with its message in the error role.
  showSnackBar(host, productionRegistrationMessage(editing, outcome.handedOver()),
               outcome.handedOver() ? SnackBarRole::neutral : SnackBarRole::error, 4000);
}

QCoro::Task<void> NewProductionOrderDialog::prefillFromOrder(ProductionOrderWithItems order) {
  QPointer<NewProductionOrderDialog> self(this);
  const Ref ref = ref_;
  auto& active = ref.read(activeProductionCalibrationProvider);
  // The order can be matched just once the calibration has loaded, so mode() reports loading until
  // then.
  auto loading = untilLoaded(&active);
  co_await std::move(loading);
  if (!self) co_return;
  QHash<qint64, QString> names;
  // Product names as the provider has them at this moment, keyed by id for prefill().
  for (const domain::Product& p : ref.read(productsProvider).state()) names.insert(p.id, p.name);
  const production_entry::Prefill filled = production_entry::prefill(order, self->calibration(), names);
  // Replaces the type taken from the order in the constructor with the one prefill() settled on.
  self->massTypeId_ = filled.massTypeId;
  self->items_ = filled.items;
  // Must come before refresh(), which would otherwise see "loading" and keep the spinner.
  self->prefilling_ = false;
  self->refresh();
  // With the calibration already loaded this runs inside the constructor, before
  // showDialog puts the dialog on the root navigator: the note goes to that root.
  if (filled.dropped > 0)
    showSnackBar(self->parentWidget() ? static_cast<const QWidget*>(self.data()) : appNavigatorKey.currentState(),
                 production_entry::droppedMessage(filled.dropped), SnackBarRole::neutral, 4000);
}

// Completes when the dialog closes. Its answer is dropped, so the caller is not told whether the
// order was registered or cancelled.
QCoro::Task<void> showNewProductionOrderDialog(Ref ref, std::optional<ProductionOrderWithItems> editing) {
  auto showing = showDialog<bool>(ref, new NewProductionOrderDialog(ref, std::move(editing)));
  co_await std::move(showing);
}

#include "moc_new_production_order_dialog.cpp"
