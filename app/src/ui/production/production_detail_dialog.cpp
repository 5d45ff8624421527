/*
 * Builds the detail view of one production order and the form that closes its review, and runs the
 * steps between them. The detail dialog works on its own copy of the order; the product rows alone
 * are rebuilt later, when the catalogue changes. A review runs as one coroutine: it awaits the
 * form, stores the answer through the order notifier, closes the detail, and for a result other
 * than "justa" opens the calibration adjustment. Since the dialog can disappear during an await,
 * the coroutines copy what they need beforehand and reach the dialog again only through a
 * QPointer.
 */
#include "ui/production/production_detail_dialog.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/format/date_format.h"
#include "base/format/shortest_double.h"
#include "domain/production/production_display.h"
#include "domain/production/production_order_review_status.h"
#include "state/catalog/products_provider.h"
#include "state/production/production_order_provider.h"
#include "ui/production/new_production_order_dialog.h"
#include "ui/production/production_calibration_adjust_dialog.h"
#include "ui/production/production_entry_dialogs.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/css_color.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Maps the stored key to its display text. A key it does not know comes back unchanged, so an
// unexpected value is shown raw instead of leaving the row blank.
QString resultLabel(const QString& result) {
  if (result == QLatin1String("justa")) return QStringLiteral("Justa");
  if (result == QLatin1String("sobro")) return QStringLiteral("Sobró");
  if (result == QLatin1String("falto")) return QStringLiteral("Faltó");
  return result;
}

// The colour is read from the theme once, when the line is created.
QFrame* hairline(QWidget* parent) {
  auto* rule = new QFrame(parent);
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(AppTheme::current().semantic.hairline)));
  return rule;
}

// A figure: the label on the left, the value in bold on the right.
QHBoxLayout* figureRow(const QString& label, const QString& value, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* row = new QHBoxLayout;
  // The stretch of 1 gives the label all the spare width, which pushes the value to the right
  // edge. A long label wraps, while the value is kept on one line below.
  row->addWidget(styledLabel(label, {t.semantic.muted, 14}, parent), 1);
  auto* shown = styledLabel(value, {t.scheme.onSurface, 14, 700}, parent);
  shown->setWordWrap(false);
  row->addWidget(shown);
  // The row has no parent yet: the labels already belong to the given widget, but the caller must
  // add the layout to one of that widget's layouts.
  return row;
}

}  // namespace

// Everything except the product rows is laid out once from the order as it was passed in. The rows
// get an empty container here and are filled by rebuildProducts at the end, once that container
// exists.
ProductionDetailDialog::ProductionDetailDialog(Ref ref, ProductionOrderWithItems order, QWidget* parent)
    : ProductionDialogSurface(412, parent), ref_(ref), order_(std::move(order)) {
  setObjectName(QStringLiteral("productionDetailDialog"));
  const AppTheme& t = AppTheme::current();
  // Refers to the member, because the parameter was moved from in the initializer list and must
  // not be read here.
  const ProductionOrderRow& o = order_.order;
  QVBoxLayout* column = this->column();
  auto* header = productionDialogHeader(
      this, AppIcon::bakery,
      massTypeDisplayName(o.massTypeId) + QStringLiteral(" — ") + formatProductionDate(o.createdAt), QString());
  column->addLayout(header);
  column->addSpacing(10);

  auto* scroll = productionScrollArea(this);
  auto* body = new QWidget(this);  // under the dialog from the start: its labels take the root's scale
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 6, 0);
  bodyColumn->setSpacing(8);
  if (isPendingReview(o)) {
    QColor tint = t.semantic.warning;
    tint.setAlphaF(0.14f);
    auto* badge = new QFrame(body);
    badge->setObjectName(QStringLiteral("pendingBadge"));
    // The object name in the selector limits the background and radius to the badge itself; a bare
    // rule would also cascade to the icon and text inside it.
    badge->setStyleSheet(QStringLiteral("#pendingBadge { background: %1; border-radius: 10px; }").arg(cssColor(tint)));
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(10, 6, 12, 6);
    auto* icon = new QLabel(badge);
    icon->setPixmap(appIconPixmap(AppIcon::schedule, t.semantic.warning, 16, devicePixelRatioF()));
    badgeRow->addWidget(icon);
    badgeRow->addWidget(styledLabel(QStringLiteral("Pendiente de revisión"), {t.semantic.warning, 13, 700}, badge));
    // The trailing stretch keeps the badge as wide as its content instead of letting it fill the
    // column.
    auto* holder = new QHBoxLayout;
    holder->addWidget(badge);
    holder->addStretch(1);
    bodyColumn->addLayout(holder);
  }
  bodyColumn->addWidget(styledLabel(QStringLiteral("Productos"), {t.scheme.onSurface, 15, 700}, body));
  products_ = new QWidget(body);
  productsList_ = new QVBoxLayout(products_);
  productsList_->setContentsMargins(0, 0, 0, 0);
  productsList_->setSpacing(6);
  bodyColumn->addWidget(products_);
  bodyColumn->addWidget(hairline(body));

  // Fixed decimals here, three for the calculated mass and two for the recommended one: 11.5 reads
  // "11.500 kg" and 12 reads "12.00 kg". The optional amounts below go through shortestDouble
  // instead.
  bodyColumn->addLayout(figureRow(QStringLiteral("Masa calculada"),
                                  QString::number(o.calculatedKg, 'f', 3) + QStringLiteral(" kg"), body));
  bodyColumn->addLayout(figureRow(QStringLiteral("Masa recomendada"),
                                  QString::number(o.recommendedKg, 'f', 2) + QStringLiteral(" kg"), body));
  // The figures from here to the notes are optional, and each gets a row only when it holds a
  // value, so an order without them shows just the two masses.
  if (o.preparedKg)
    bodyColumn->addLayout(
        figureRow(QStringLiteral("Masa preparada"), shortestDouble(*o.preparedKg) + QStringLiteral(" kg"), body));
  if (o.result) bodyColumn->addLayout(figureRow(QStringLiteral("Resultado"), resultLabel(*o.result), body));
  if (o.leftoverKg)
    bodyColumn->addLayout(
        figureRow(QStringLiteral("Sobrante aprox."), shortestDouble(*o.leftoverKg) + QStringLiteral(" kg"), body));
  if (o.shortageKg)
    bodyColumn->addLayout(
        figureRow(QStringLiteral("Faltante aprox."), shortestDouble(*o.shortageKg) + QStringLiteral(" kg"), body));
  // Trimming serves only to detect notes made of blanks, which get no heading; the text itself is
  // shown as stored.
  if (o.notes && !o.notes->trimmed().isEmpty()) {
    bodyColumn->addWidget(styledLabel(QStringLiteral("Observaciones"), {t.semantic.muted, 14}, body));
    bodyColumn->addWidget(styledLabel(*o.notes, {t.scheme.onSurface, 14}, body));
  }
  bodyColumn->addSpacing(4);
  bodyColumn->addWidget(
      styledLabel(QStringLiteral("Calibración usada: v") + o.calibrationVersion, {t.semantic.muted, 12}, body));
  if (o.createdBy)
    bodyColumn->addWidget(styledLabel(QStringLiteral("Registrado por: ") + *o.createdBy, {t.semantic.muted, 12}, body));
  bodyColumn->addStretch(1);
  scroll->setWidget(body);
  // Only the middle part takes the stretch and scrolls; header and footer are added to the outer
  // column, so the buttons stay in reach however many products there are.
  column->addWidget(scroll, 1);
  column->addSpacing(14);

  auto* footer = new QHBoxLayout;
  footer->setSpacing(10);
  footer->addStretch(1);
  // Appends to the footer and to buttons_ in the same step, so the order of the calls is both the
  // order on screen and the order buttonLabels reports. It captures by reference and may be used
  // only inside this constructor.
  auto addButton = [&](const QString& label, AppButtonVariant variant, std::function<void()> action) {
    auto* b = new AppButton(label, variant, this);
    b->setOnPressed(std::move(action));
    footer->addWidget(b);
    buttons_ << b;
  };
  // The button actions hold this guarded pointer instead of a raw one, and do nothing if the
  // dialog is already gone.
  QPointer<ProductionDetailDialog> self(this);
  addButton(QStringLiteral("Reimprimir"), AppButtonVariant::secondary, [self] {
    if (self) detach(self->reprint(), QStringLiteral("production order reprint"));
  });
  // Same condition as the badge above: an order that is no longer pending offers only the reprint.
  if (isPendingReview(o)) {
    addButton(QStringLiteral("Editar"), AppButtonVariant::secondary, [self] {
      if (self) self->edit();
    });
    addButton(QStringLiteral("Revisar resultado"), AppButtonVariant::primary, [self] {
      if (self) detach(self->reviewResult(), QStringLiteral("production order review"));
    });
  }
  column->addLayout(footer);

  // Product names come from the catalogue, which may change while the dialog is open, so each
  // change redraws the rows. The direct call that follows does the first fill without waiting for
  // a change.
  catalogue_ = ref_.listen<ProductsNotifier>(productsProvider, [this](auto&) { rebuildProducts(); });
  rebuildProducts();
  // At most 640 high: the middle scrolls.
  scroll->setMinimumHeight(std::min(body->sizeHint().height(), 640 - 200));
}

// Redraws all product rows from the stored order, taking only the names from the current
// catalogue. Quantities, coefficients and units are those recorded in the order's items, so a
// catalogue change can alter a name here but not a figure.
void ProductionDetailDialog::rebuildProducts() {
  const AppTheme& t = AppTheme::current();
  // Without this, every catalogue change would add a second set of rows below the first.
  clearLayout(productsList_);
  QHash<qint64, QString> names;
  for (const domain::Product& p : ref_.read(productsProvider).state()) names.insert(p.id, p.name);
  for (const ProductionOrderItemRow& item : order_.items) {
    auto* row = new QHBoxLayout;
    row->addWidget(styledLabel(formatProductionQuantity(item.quantity) + QStringLiteral(" × ") +
                                   capitalizeFirst(productionProductName(names, item.productId)),
                               {t.scheme.onSurface, 14}, products_),
                   1);
    // The coefficient recorded with the item, as kilograms per unit: 0.05 with the unit "u" would
    // read "0.05 kg/u". Wrapping is switched off so the figure stays in one piece and the product
    // name gives way instead.
    auto* coefficient = styledLabel(shortestDouble(item.coefficientUsedKg) + QStringLiteral(" kg/") + item.unit,
                                    {t.semantic.muted, 13}, products_);
    coefficient->setWordWrap(false);
    row->addWidget(coefficient);
    productsList_->addLayout(row);
    // An item whose breakdown does not decode to a value simply gets no sub-lines; its main row is
    // already in place.
    if (const auto breakdown = production_entry::decodeBreakdown(item.subProductBreakdownJson)) {
      for (const auto& [name, quantity] : *breakdown) {
        auto* sub = styledLabel(QStringLiteral("• ") + capitalizeFirst(name) + QStringLiteral(": ") +
                                    formatProductionQuantity(quantity),
                                {t.semantic.muted, 12}, products_);
        // The left margin of 14 indents the line under its product.
        sub->setContentsMargins(14, 0, 0, 0);
        productsList_->addWidget(sub);
      }
    }
  }
}

// Collects the labels by searching the whole widget tree. Labels with no text, such as the badge's
// icon, are left out, and so are those sitting directly inside a push button, which buttonLabels
// covers.
QStringList ProductionDetailDialog::texts() const {
  QStringList out;
  for (QLabel* l : findChildren<QLabel*>())
    if (!l->text().isEmpty() && !l->parent()->inherits("QPushButton")) out << l->text();
  return out;
}

QStringList ProductionDetailDialog::buttonLabels() const {
  QStringList out;
  for (AppButton* b : buttons_) out << b->text();
  return out;
}

// Matches the exact visible text and returns null when there is no such button, as with "Editar"
// on an order that is not pending.
AppButton* ProductionDetailDialog::button(const QString& label) const {
  for (AppButton* b : buttons_)
    if (b->text() == label) return b;
  return nullptr;
}

void ProductionDetailDialog::edit() {
  // Both copies are taken before closing, so that opening the editor does not depend on members of
  // a dialog that is on its way out.
  const Ref ref = ref_;
  const ProductionOrderWithItems order = order_;
  closeDialog(this);
  detach(showNewProductionOrderDialog(ref, order), QStringLiteral("production order edit"));
}

QCoro::Task<void> ProductionDetailDialog::reprint() {
  // A second press while a print is still awaited returns at once, so one dialog does not send the
  // same order twice in parallel.
  if (printing_) co_return;
  QPointer<ProductionDetailDialog> self(this);
  // A failed reprint is said even when the dialog was closed meanwhile.
  const QPointer<SnackBarHost> host = SnackBarHost::of(this);
  printing_ = true;
  auto printing = reprintProductionOrder(ref_, order_);
  const PrintOutcome outcome = co_await std::move(printing);
  // The dialog may have been closed during the await, so the flag is reset only if it still
  // exists. The message below uses the host looked up beforehand and does not need the dialog.
  if (self) self->printing_ = false;
  if (!outcome.handedOver()) showSnackBar(host, QString::fromUtf8(kProductionReprintFailed), SnackBarRole::error, 4000);
}

// Runs the review from question to adjustment. The order matters: the result is stored first, the
// detail closes only after that succeeded, and the adjustment opens last, working from the copies
// taken here because the dialog may no longer exist by then.
QCoro::Task<void> ProductionDetailDialog::reviewResult() {
  QPointer<ProductionDetailDialog> self(this);
  const Ref ref = ref_;
  const ProductionOrderWithItems order = order_;
  auto asking = showProductionCloseDialog(ref, order.order.calculatedKg, order.order.recommendedKg);
  const std::optional<ProductionCloseResult> review = co_await std::move(asking);
  // No value means the form was closed without an answer; nothing is stored and the detail stays
  // as it was.
  if (!review) co_return;
  // A failed store passes on: the detail stays open and nothing more opens.
  auto storing = ref.read(productionOrderNotifierProvider)
                     .closeOrder(order.order.id, review->preparedKg, review->result, review->leftoverKg,
                                 review->shortageKg, review->notes);
  co_await std::move(storing);
  if (self) closeDialog(self.data());
  // Dough that came out right leaves nothing to adjust, so the flow ends here.
  if (review->result == QLatin1String("justa")) co_return;
  // The leftover wins if present, otherwise the shortage is taken: no leftover and a shortage of
  // 0.3 gives 0.3. With neither typed it stays empty and the adjustment opens without an
  // approximate amount. The direction is not in this number but in the result passed beside it.
  const std::optional<double> approx = review->leftoverKg ? review->leftoverKg : review->shortageKg;
  auto adjusting = showProductionCalibrationAdjustDialog(ref, approx, order, review->result);
  co_await std::move(adjusting);
}

// Finishes when the dialog closes. Its answer is dropped, as the dialog carries out its own
// actions.
QCoro::Task<void> showProductionDetailDialog(Ref ref, ProductionOrderWithItems order) {
  auto showing = showDialog<bool>(ref, new ProductionDetailDialog(ref, std::move(order)));
  co_await std::move(showing);
}

// ---- review -------------------------------------------------------------------------------

namespace {

// A line edit with "kg" drawn inside its right edge. The unit is a separate child label, so it
// never becomes part of text() and the user cannot delete it. The field does no checking of its
// own; that happens in confirm.
QLineEdit* kgField(const QString& text, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* field = new QLineEdit(text, parent);
  field->setMinimumHeight(42);
  auto* suffix = new QLabel(QStringLiteral("kg"), field);
  suffix->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(t.semantic.muted)));
  // Reserves room on the right so that long input does not run underneath the unit.
  field->setTextMargins(0, 0, 28, 0);
  auto* layout = new QHBoxLayout(field);
  layout->setContentsMargins(0, 0, 10, 0);
  layout->addStretch(1);
  layout->addWidget(suffix);
  return field;
}

}  // namespace

// Builds the whole form with both result-dependent parts, the chips and the amount block, and
// leaves their state to choose, called last.
ProductionCloseDialog::ProductionCloseDialog(double calculatedKg, double recommendedKg, QWidget* parent)
    : ProductionDialogSurface(420, parent) {
  setObjectName(QStringLiteral("productionCloseDialog"));
  const AppTheme& t = AppTheme::current();
  setStyleSheet(QStringLiteral("QLineEdit, QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 10px; "
                               "padding: 6px 10px; font-size: 14px; }"
                               "QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid %3; }")
                    .arg(cssColor(t.scheme.surface), cssColor(t.semantic.hairline), cssColor(t.scheme.primary)));
  QVBoxLayout* column = this->column();
  auto* title = styledLabel(QStringLiteral("Cerrar producción"), {t.scheme.onSurface, 20, 700}, this);
  title->setObjectName(QStringLiteral("dialogTitle"));
  column->addWidget(title);
  column->addSpacing(14);

  auto* stats = new QHBoxLayout;
  stats->setSpacing(12);
  const QList<QPair<QString, QString>> figures = {
      {QStringLiteral("Masa calculada"), QString::number(calculatedKg, 'f', 3) + QStringLiteral(" kg")},
      {QStringLiteral("Masa recomendada"), QString::number(recommendedKg, 'f', 2) + QStringLiteral(" kg")}};
  for (const auto& [label, value] : figures) {
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("readOnlyStat"));
    box->setStyleSheet(QStringLiteral("#readOnlyStat { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(cssColor(t.scheme.surface), cssColor(t.semantic.hairline)));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 8, 12, 8);
    boxColumn->setSpacing(2);
    boxColumn->addWidget(styledLabel(label, {t.semantic.muted, 12}, box));
    auto* shown = styledLabel(value, {t.scheme.onSurface, 16, 700}, box);
    boxColumn->addWidget(shown);
    stats_ << shown;
    stats->addWidget(box, 1);
  }
  column->addLayout(stats);
  column->addSpacing(16);

  column->addWidget(
      styledLabel(QStringLiteral("¿Cuánta masa preparó realmente?"), {t.scheme.onSurface, 14, 600}, this));
  column->addSpacing(6);
  // Starts with the recommended mass, so a user who prepared exactly that amount has nothing to
  // type.
  prepared_ = kgField(production_entry::kgText(recommendedKg), this);
  prepared_->setObjectName(QStringLiteral("preparedField"));
  column->addWidget(prepared_);
  column->addSpacing(14);

  column->addWidget(styledLabel(QStringLiteral("¿Cómo salió la masa?"), {t.scheme.onSurface, 14, 600}, this));
  column->addSpacing(6);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(8);
  // The first of each pair is the key kept in result_ and compared in code; the second is only the
  // caption. Changing a caption is harmless, while a changed key must also change in choose,
  // resultLabel and reviewResult.
  const QList<QPair<QString, QString>> choices = {{QStringLiteral("justa"), QStringLiteral("Justa")},
                                                  {QStringLiteral("sobro"), QStringLiteral("Sobró")},
                                                  {QStringLiteral("falto"), QStringLiteral("Faltó")}};
  QColor tint = t.scheme.primary;
  tint.setAlphaF(0.14f);
  for (const auto& [value, label] : choices) {
    auto* chip = new QPushButton(label, this);
    // The key travels with the button, which lets chip and choose find it without relying on the
    // caption or position.
    chip->setProperty("result", value);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    // Clicking a chip leaves the keyboard focus in the field being typed in.
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; border: 1px solid %2; border-radius: 16px; "
            "padding: 0 16px; font-size: 13px; font-weight: 600; color: %3; min-height: 32px; max-height: 32px; }"
            "QPushButton:checked { background: %4; border: 2px solid %5; color: %5; }")
            .arg(cssColor(t.scheme.surface), cssColor(t.semantic.hairline), cssColor(t.scheme.onSurface),
                 cssColor(tint), cssColor(t.scheme.primary)));
    // The init-capture copies the key into the handler; the loop variable refers to a list that is
    // gone once the constructor returns.
    connect(chip, &QPushButton::clicked, this, [this, v = value] { choose(v); });
    chips->addWidget(chip);
    chips_ << chip;
  }
  chips->addStretch(1);
  column->addLayout(chips);

  amountBlock_ = new QWidget(this);
  auto* amountColumn = new QVBoxLayout(amountBlock_);
  amountColumn->setContentsMargins(0, 14, 0, 0);
  amountColumn->setSpacing(6);
  amountQuestion_ = styledLabel(QString(), {t.scheme.onSurface, 14, 600}, amountBlock_);
  amountColumn->addWidget(amountQuestion_);
  amount_ = kgField(QString(), amountBlock_);
  amount_->setObjectName(QStringLiteral("amountField"));
  amountColumn->addWidget(amount_);
  column->addWidget(amountBlock_);
  column->addSpacing(14);

  column->addWidget(styledLabel(QStringLiteral("Observaciones"), {t.scheme.onSurface, 14, 600}, this));
  column->addSpacing(6);
  notes_ = new QPlainTextEdit(this);
  notes_->setObjectName(QStringLiteral("notesField"));
  notes_->setPlaceholderText(QStringLiteral("Ej: faltó 1 francés"));
  // Room for two lines of text plus 24 pixels for padding and frame: a line spacing of 17 gives
  // 58.
  notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 2 + 24);
  // Tab moves on to the next control instead of inserting a tab character into the notes.
  notes_->setTabChangesFocus(true);
  column->addWidget(notes_);
  column->addSpacing(18);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::tertiary, this);
  // Closes without passing a value, which reviewResult receives as an empty answer.
  cancel->setOnPressed([this] { closeDialog(this); });
  auto* save = new AppButton(QStringLiteral("Guardar cierre"), AppButtonVariant::primary, this);
  save->setObjectName(QStringLiteral("saveClose"));
  save->setOnPressed([this] { confirm(); });
  buttons->addWidget(cancel);
  buttons->addWidget(save);
  column->addLayout(buttons);
  // Must come after the chips, the amount block and its question exist, since choose touches all
  // three. result_ starts as "justa", so the form opens with the amount hidden.
  choose(result_);
}

// Looks up by key, not caption: "sobro" finds the chip that reads "Sobró". Any other text gives
// null.
QPushButton* ProductionCloseDialog::chip(const QString& result) const {
  for (QPushButton* c : chips_)
    if (c->property("result").toString() == result) return c;
  return nullptr;
}

// Asks for the block's own hidden flag. isVisible would also be false while the dialog itself is
// not on screen yet.
bool ProductionCloseDialog::isAmountShown() const { return !amountBlock_->isHidden(); }
QString ProductionCloseDialog::amountQuestion() const { return amountQuestion_->text(); }

QStringList ProductionCloseDialog::statTexts() const {
  QStringList out;
  for (QLabel* l : stats_) out << l->text();
  return out;
}

// The single place that brings chips, amount block and question in line with result_. It unchecks
// the other chips, and because a click toggles a checkable button first, it also checks the
// current one again when that is clicked twice. Text already typed as an amount is kept when the
// choice changes; only the block around it is hidden.
void ProductionCloseDialog::choose(const QString& result) {
  result_ = result;
  for (QPushButton* c : chips_) c->setChecked(c->property("result").toString() == result);
  amountBlock_->setHidden(result == QLatin1String("justa"));
  amountQuestion_->setText(result == QLatin1String("falto") ? QStringLiteral("¿Cuánto aproximadamente faltó?")
                                                            : QStringLiteral("¿Cuánto aproximadamente sobró?"));
  // Showing or hiding the amount block changes the height needed, so the dialog is fitted to its
  // content again.
  adjustSize();
}

// Hands the raw texts and the chosen key to readClose and closes with the parsed answer. When that
// yields no value, nothing happens and the input stays for correction.
void ProductionCloseDialog::confirm() {
  if (const auto read = production_entry::readClose(prepared_->text(), result_, amount_->text(), notes_->toPlainText()))
    closeDialog(this, *read);
}

// Resolves to the confirmed answer, or to an empty optional when the form was closed without one.
QCoro::Task<std::optional<ProductionCloseResult>> showProductionCloseDialog(Ref ref, double calculatedKg,
                                                                            double recommendedKg) {
  auto showing = showDialog<ProductionCloseResult>(ref, new ProductionCloseDialog(calculatedKg, recommendedKg));
  std::optional<ProductionCloseResult> result = co_await std::move(showing);
  co_return result;
}

#include "moc_production_detail_dialog.cpp"
