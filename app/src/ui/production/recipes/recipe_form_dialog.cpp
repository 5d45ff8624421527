/*
 * Builds the dialog that creates or edits a recipe, together with the small dialogs it opens for
 * an ingredient, a step or a linked mass type. The working state lives in form_: an action changes
 * it, then a rebuild function clears the matching host widget and fills it again from form_. The
 * name and observations fields are the exception, as their text stays in the widgets until form()
 * reads it. Sub-dialogs are awaited in coroutines, which must check that this dialog still exists
 * before using their result. Nothing is stored here: the finished recipe goes to whoever awaits
 * showRecipeFormDialog().
 */
#include "ui/production/recipes/recipe_form_dialog.h"
#include "ui/widgets/clear_layout.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/time/time_source.h"
#include "domain/production/production_display.h"
#include "domain/production/recipe_display.h"
#include "state/catalog/products_provider.h"
#include "state/production/production_calibration_providers.h"
#include "ui/production/production_product_picker.h"
#include "ui/production/calibration/production_controls.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The sheet selects by object name, so background and border apply to this frame alone; bare
// declarations would also reach the labels inside it. The name therefore has to be usable as a
// style sheet id, without spaces.
QFrame* framedRow(const QString& name, QWidget* parent) {
  auto* row = new QFrame(parent);
  row->setObjectName(name);
  row->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                         .arg(name, AppTheme::current().scheme.surface.name(QColor::HexArgb),
                              AppTheme::current().semantic.hairline.name(QColor::HexArgb)));
  return row;
}

// Stands in for the rows when a list has no entries. It is added to the same host layout as the
// rows, so the next rebuild clears it like any of them.
QFrame* emptyBox(const QString& text, QWidget* parent) {
  QFrame* box = framedRow(QStringLiteral("recipeEmptyBox"), parent);
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(12, 14, 12, 14);
  line->addWidget(textLabel(text, {AppTheme::current().semantic.muted, 13, 400}, box), 1, Qt::AlignCenter);
  return box;
}

// Surfaces with their button rows: the small dialogs of the form.
class SmallDialog : public ProductionDialogSurface {
public:
  // Takes no parent; the caller hands the new dialog straight to showDialog(). The using line
  // below makes column() public, so code outside the class hierarchy can fill the surface as well.
  explicit SmallDialog(int width) : ProductionDialogSurface(width) {}
  using ProductionDialogSurface::column;
};

// Asks for the text of one step. "Agregar" closes with the text, "Cancelar" closes with no value,
// and addInstruction() tells the two apart by the optional it gets back.
class StepDialog : public SmallDialog {
public:
  StepDialog() : SmallDialog(360) {
    setObjectName(QStringLiteral("recipeStepDialog"));
    const AppTheme& t = AppTheme::current();
    column()->addWidget(textLabel(QStringLiteral("Paso"), {t.scheme.onSurface, 18, 700}, this));
    column()->addSpacing(10);
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("recipeStepField"));
    // Room for three lines of text plus 16 pixels for the frame and margins, taken from the font
    // so that it follows the font size.
    field_->setFixedHeight(field_->fontMetrics().lineSpacing() * 3 + 16);
    column()->addWidget(field_);
    column()->addSpacing(14);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::tertiary, this);
    cancel->setOnPressed([this] { closeDialog(this); });
    auto* add = new AppButton(QStringLiteral("Agregar"), AppButtonVariant::primary, this);
    add->setObjectName(QStringLiteral("recipeStepAdd"));
    // Blank input is not refused here: "   " is trimmed to an empty string, the dialog closes, and
    // addInstruction() drops the empty result.
    add->setOnPressed([this] { closeDialog(this, field_->toPlainText().trimmed()); });
    actions->addWidget(cancel);
    actions->addWidget(add);
    column()->addLayout(actions);
    field_->setFocus();
  }

private:
  QPlainTextEdit* field_;
};

// Lists the mass types as rows and closes with the id of the tapped one, not its name. The form
// keeps that id, and rebuildLink() looks the name up again whenever it draws the link. An empty
// list would leave just the title and "Cancelar", which is why chooseLink() does not open the
// dialog then.
class MassTypePickerDialog : public SmallDialog {
public:
  explicit MassTypePickerDialog(const QList<ProductionMassTypeCalibration>& massTypes) : SmallDialog(312) {
    setObjectName(QStringLiteral("recipeMassTypePicker"));
    const AppTheme& t = AppTheme::current();
    column()->addWidget(textLabel(QStringLiteral("Elegir tipo de masa"), {t.scheme.onSurface, 18, 700}, this));
    column()->addSpacing(10);
    for (const ProductionMassTypeCalibration& m : massTypes) {
      // The tap handler runs long after this loop, so it captures its own copy of the id and not
      // the loop's reference into massTypes.
      const QString id = m.id;
      auto* row = new TapFrame([this, id] { closeDialog(this, id); }, this);
      row->setObjectName(QStringLiteral("massTypeChoice"));
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(8, 8, 8, 8);
      auto* icon = new QLabel(row);
      icon->setPixmap(appIconPixmap(AppIcon::bakery, t.scheme.primary, 18, devicePixelRatioF()));
      line->addWidget(icon);
      line->addWidget(textLabel(m.name, {t.scheme.onSurface, 14, 500}, row), 1);
      column()->addWidget(row);
    }
    column()->addSpacing(10);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::tertiary, this);
    cancel->setOnPressed([this] { closeDialog(this); });
    actions->addWidget(cancel);
    column()->addLayout(actions);
  }
};

// Two things can be absent: the provider may have no value yet, and a value may hold no active
// calibration. Both give an empty list, so callers cannot tell "still loading" from "none
// defined". It reads the current state once; following later changes is the job of the listener
// set up in the constructor of the form dialog.
QList<ProductionMassTypeCalibration> activeMassTypes(Ref ref) {
  const auto* value = ref.read(activeProductionCalibrationProvider).state().valueOrNull();
  if (!value || !*value) return {};
  return (*value)->calibration.massTypes;
}

QLineEdit* formField(const QString& hint, AppIcon icon, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setPlaceholderText(hint);
  field->addAction(appIcon(icon, AppTheme::current().semantic.muted, 18), QLineEdit::LeadingPosition);
  return field;
}

}  // namespace

// ---- small controls ----------------------------------------------------------------------

RadioChoiceTile::RadioChoiceTile(const QString& value, const QString& label, AppIcon icon, bool selected,
                                 std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), value_(value), selected_(selected), onTap_(std::move(onTap)) {
  // The look is fixed at construction from `selected`. A tap does not restyle the tile; it reports
  // to the owner, which changes the form and builds new tiles.
  setObjectName(QStringLiteral("radioChoiceTile"));
  setCursor(Qt::PointingHandCursor);
  const AppTheme& t = AppTheme::current();
  const QColor primary = t.scheme.primary;
  const QColor muted = t.semantic.muted;
  setStyleSheet(choiceTileSheet(QStringLiteral("radioChoiceTile"), selected));
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(10, 8, 10, 8);
  line->setSpacing(6);
  line->addWidget(
      textLabel(selected ? QStringLiteral("◉") : QStringLiteral("○"), {selected ? primary : muted, 15, 400}, this));
  auto* glyph = new QLabel(this);
  glyph->setPixmap(appIconPixmap(icon, selected ? primary : muted, 15, devicePixelRatioF()));
  glyph->setStyleSheet(QStringLiteral("background: transparent;"));
  line->addWidget(glyph);
  QLabel* text = textLabel(label, {selected ? primary : t.scheme.onSurface, 12.5, 600}, this);
  // With the Ignored policy the label's text does not widen the tile: the label takes whatever
  // width the layout leaves, and a long text is cut off.
  text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  line->addWidget(text, 1);
}

// A release outside the tile does nothing, so a press can be called off by dragging away. The
// callback stays the last action, because it can lead to rebuild(), which clears the layout this
// tile sits in.
void RadioChoiceTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

IngredientFlagChip::IngredientFlagChip(const QString& label, bool value, std::function<void(bool)> onChange,
                                       QWidget* parent)
    : QFrame(parent), value_(onChange ? value : false), onChange_(std::move(onChange)) {
  // An empty onChange means disabled, and a disabled chip is drawn unchecked whatever value was
  // passed. For example, an ingredient that is both approximate and to taste gets value = true
  // with no callback, so "Aproximado" shows an empty, greyed box while the form's own flag is left
  // alone.
  setObjectName(QStringLiteral("ingredientFlagChip"));
  const AppTheme& t = AppTheme::current();
  const QColor primary = t.scheme.primary;
  const bool enabled = bool(onChange_);
  const bool on = enabled && value_;
  if (enabled) setCursor(Qt::PointingHandCursor);
  setStyleSheet(choiceTileSheet(QStringLiteral("ingredientFlagChip"), on));
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(10, 8, 10, 8);
  line->setSpacing(6);
  const QColor boxColor = !enabled ? t.semantic.hairline : (on ? primary : t.semantic.muted);
  line->addWidget(textLabel(on ? QStringLiteral("☑") : QStringLiteral("☐"), {boxColor, 16, 400}, this));
  QColor labelColor = !enabled ? t.semantic.muted : (on ? primary : t.scheme.onSurface);
  if (!enabled) labelColor.setAlphaF(0.5);
  auto* text = new QLabel(label, this);
  text->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600; background: transparent;")
                          .arg(rgbaCss(labelColor)));
  line->addWidget(text, 1);
}

// Reports the opposite of the value it was built with and does not flip value_ itself; the owner
// is expected to replace the chip with one showing the new state. The callback can clear the
// layout holding this chip, so nothing should follow it.
void IngredientFlagChip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onChange_)
    onChange_(!value_);
}

// Turns mouse input into press, move and release signals and knows nothing of rows or indexes;
// rebuildIngredients() binds those when it connects the signals. The handlers do not ignore their
// events, so a drag on the handle is not passed up to the row, where a tap opens the editor.
IngredientDragHandle::IngredientDragHandle(QWidget* parent) : QLabel(QStringLiteral("⠿"), parent) {
  setObjectName(QStringLiteral("ingredientDragHandle"));
  setCursor(Qt::OpenHandCursor);
  setToolTip(QStringLiteral("Arrastre para cambiar el orden de impresión"));
  setStyleSheet(QStringLiteral("color: %1; font-size: 18px; background: transparent; padding: 0 4px;")
                    .arg(AppTheme::current().semantic.muted.name(QColor::HexArgb)));
}

void IngredientDragHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setCursor(Qt::ClosedHandCursor);
  // Global coordinates are needed because the row, and this handle with it, moves under the
  // pointer during a drag; local positions would shift along with it.
  emit pressed(event->globalPosition().toPoint());
}

void IngredientDragHandle::mouseMoveEvent(QMouseEvent* event) {
  // Qt keeps sending moves to the widget that was pressed until the button is released, so the
  // drag goes on when the pointer leaves the small handle.
  if (event->buttons() & Qt::LeftButton) emit moved(event->globalPosition().toPoint());
}

void IngredientDragHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setCursor(Qt::OpenHandCursor);
  // Keep this last: the connected dragTo() ends in rebuildIngredients(), which clears the rows,
  // the one holding this handle among them. The cursor is therefore reset before the signal.
  emit released(event->globalPosition().toPoint());
}

// ---- ingredient dialog -------------------------------------------------------------------

IngredientDialog::IngredientDialog(std::optional<RecipeIngredient> existing, const QString& scaleMode, QWidget* parent)
    : ProductionDialogSurface(352, parent), form_(existing, scaleMode) {
  // The same dialog adds and edits: `existing` decides the title and the button text, while form_
  // already carries the starting values. The scale mode, by way of form_.perKilo, decides whether
  // a unit can be chosen. Flags and unit are written to form_ as they change; name and quantity
  // are read from their fields in confirm().
  setObjectName(QStringLiteral("recipeIngredientDialog"));
  const AppTheme& t = AppTheme::current();
  QVBoxLayout* col = column();
  col->setSpacing(10);
  col->addWidget(textLabel(existing ? QStringLiteral("Editar ingrediente") : QStringLiteral("Ingrediente"),
                           {t.scheme.onSurface, 18, 700}, this));
  name_ = formField(QStringLiteral("Ej: Harina"), AppIcon::bakery, this);
  name_->setObjectName(QStringLiteral("ingredientName"));
  name_->setText(form_.name);
  col->addWidget(name_);
  quantityRow_ = new QWidget(this);
  auto* q = new QHBoxLayout(quantityRow_);
  q->setContentsMargins(0, 0, 0, 0);
  q->setSpacing(8);
  quantity_ = formField(form_.perKilo ? QStringLiteral("Cantidad por kg de masa") : QStringLiteral("Cantidad"),
                        AppIcon::tune, quantityRow_);
  quantity_->setObjectName(QStringLiteral("ingredientQuantity"));
  quantity_->setText(form_.quantityText);
  quantity_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  q->addWidget(quantity_, 1);
  // Per-kilo quantities get a fixed "x KG" label and no unit box. unit_ is set just in the other
  // branch, so code added later must not use it without checking the mode.
  if (form_.perKilo) {
    q->addWidget(textLabel(QStringLiteral("x KG"), {t.semantic.muted, 13, 600}, quantityRow_));
  } else {
    unit_ = new QComboBox(quantityRow_);
    unit_->setObjectName(QStringLiteral("ingredientUnit"));
    unit_->addItems({QStringLiteral("kg"), QStringLiteral("g"), QStringLiteral("l"), QStringLiteral("ml"),
                     QStringLiteral("unidad")});
    // A unit outside the five offered, say "taza" in an existing recipe, is appended first.
    // Without that, setCurrentText() would find no match in this non-editable box and leave "kg"
    // displayed while form_.unit still said "taza".
    if (unit_->findText(form_.unit) < 0) unit_->addItem(form_.unit);
    unit_->setCurrentText(form_.unit);
    // Connected after the initial selection, so filling the box does not write back to form_.
    connect(unit_, &QComboBox::currentTextChanged, this, [this](const QString& u) { form_.unit = u; });
    q->addWidget(unit_);
  }
  col->addWidget(quantityRow_);
  flags_ = new QWidget(this);
  new QHBoxLayout(flags_);
  flags_->layout()->setContentsMargins(0, 0, 0, 0);
  flags_->layout()->setSpacing(8);
  col->addWidget(flags_);
  // Needs quantityRow_ and flags_ to exist already, as it fills the one and shows or hides the
  // other.
  rebuildFlags();
  col->addSpacing(8);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* cancel = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::tertiary, this);
  cancel->setOnPressed([this] { closeDialog(this); });
  confirm_ = new AppButton(existing ? QStringLiteral("Guardar") : QStringLiteral("Agregar"), AppButtonVariant::primary,
                           appIcon(AppIcon::check, t.scheme.onPrimary, 18), this);
  confirm_->setObjectName(QStringLiteral("ingredientConfirm"));
  confirm_->setOnPressed([this] { confirm(); });
  actions->addWidget(cancel);
  actions->addWidget(confirm_);
  col->addLayout(actions);
  name_->setFocus();
}

// Redraws both chips from form_, since a chip cannot change its look after construction. With "A
// gusto" on, "Aproximado" receives an empty callback and so becomes disabled, and the quantity row
// is hidden. The quantity field itself is not cleared here, so its text is back when "A gusto" is
// switched off.
void IngredientDialog::rebuildFlags() {
  clearLayout(flags_->layout());
  approx_ = new IngredientFlagChip(
      QStringLiteral("Aproximado"), form_.isApproximate,
      form_.toTaste ? std::function<void(bool)>() : [this](bool on) { setApproximate(on); }, flags_);
  toTaste_ = new IngredientFlagChip(
      QStringLiteral("A gusto"), form_.toTaste, [this](bool on) { setToTaste(on); }, flags_);
  flags_->layout()->addWidget(approx_);
  flags_->layout()->addWidget(toTaste_);
  quantityRow_->setVisible(!form_.toTaste);
}

void IngredientDialog::setToTaste(bool on) {
  form_.setToTaste(on);
  rebuildFlags();
}

// The disabled chip already has no callback; this check keeps the same rule for direct calls, so
// the approximate flag cannot be changed while the ingredient is to taste.
void IngredientDialog::setApproximate(bool on) {
  if (form_.toTaste) return;
  form_.isApproximate = on;
  rebuildFlags();
}

// Copies the two text fields into form_, then lets form_.confirm() decide. If it yields no
// ingredient the dialog simply stays open with the input intact, and no message is shown from
// here. The quantity text is copied even when its row is hidden.
void IngredientDialog::confirm() {
  form_.name = name_->text();
  form_.quantityText = quantity_->text();
  if (const std::optional<RecipeIngredient> ingredient = form_.confirm()) closeDialog(this, *ingredient);
}

// ---- recipe form -------------------------------------------------------------------------

RecipeFormDialog::RecipeFormDialog(Ref ref, std::optional<Recipe> existing, QWidget* parent)
    : ProductionDialogSurface(kContentWidth, parent), ref_(ref), form_(std::move(existing)) {
  // Widgets are created from top to bottom, but the hosts for choices, ingredients and steps stay
  // empty until rebuild() at the end. Header and footer are added outside the scroll area, so they
  // stay in view while a long recipe scrolls between them.
  setObjectName(QStringLiteral("recipeFormDialog"));
  setMaximumHeight(760);
  const AppTheme& t = AppTheme::current();
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(iconTile(AppIcon::receiptLong, t.scheme.primary, 40, 22, false, this));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(textLabel(form_.existing() ? QStringLiteral("Editar receta") : QStringLiteral("Nueva receta"),
                              {t.scheme.onSurface, 18, 700}, this));
  titles->addWidget(
      textLabel(QStringLiteral("Ingredientes, procedimiento y observaciones"), {t.semantic.muted, 13, 400}, this));
  header->addLayout(titles, 1);
  close_ = flatIconButton(AppIcon::close, t.semantic.muted, 20, this);
  close_->setObjectName(QStringLiteral("recipeFormClose"));
  connect(close_, &QPushButton::clicked, this, [this] { closeDialog(this); });
  header->addWidget(close_, 0, Qt::AlignTop);
  column()->addLayout(header);
  column()->addSpacing(14);

  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 8, 0);
  col->setSpacing(8);
  col->addWidget(sectionCaption(QStringLiteral("NOMBRE"), body));
  name_ = formField(QStringLiteral("Ej: Masa Danesa"), AppIcon::badge, body);
  name_->setObjectName(QStringLiteral("recipeName"));
  name_->setText(form_.name);
  col->addWidget(name_);
  col->addSpacing(6);
  // Name and observations lie outside the three hosts that rebuilds clear. Moving either field
  // into a host would lose its typed text and focus at the next change of type or mode.
  choicesHost_ = new QWidget(body);
  new QVBoxLayout(choicesHost_);
  choicesHost_->layout()->setContentsMargins(0, 0, 0, 0);
  col->addWidget(choicesHost_);
  // The tap handler cannot await, so the coroutine is started and detached, with a label naming
  // the task. The ingredient and step actions below follow the same pattern.
  linkRow_ = new TapFrame([this] { detach(chooseLink(), QStringLiteral("recipe link")); }, body);
  linkRow_->setObjectName(QStringLiteral("recipeLinkRow"));
  linkRow_->setStyleSheet(QStringLiteral("#recipeLinkRow { border: 1px solid %1; border-radius: 10px; }")
                              .arg(t.semantic.hairline.name(QColor::HexArgb)));
  auto* linkLine = new QHBoxLayout(linkRow_);
  linkLine->setContentsMargins(12, 8, 6, 8);
  linkLine->setSpacing(8);
  auto* linkIcon = new QLabel(linkRow_);
  linkIcon->setObjectName(QStringLiteral("recipeLinkIcon"));
  linkLine->addWidget(linkIcon);
  linkText_ = new QLabel(linkRow_);
  linkText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  linkLine->addWidget(linkText_, 1);
  linkClear_ = flatIconButton(AppIcon::close, t.semantic.muted, 16, linkRow_);
  linkClear_->setObjectName(QStringLiteral("recipeLinkClear"));
  // Clears both ids whichever link mode is active, and leaves the mode itself as it is. A redraw
  // of the link row is enough, since no tile depends on the ids.
  connect(linkClear_, &QPushButton::clicked, this, [this] {
    form_.productId.reset();
    form_.massTypeId.reset();
    rebuildLink();
  });
  linkLine->addWidget(linkClear_);
  col->addWidget(linkRow_);
  col->addSpacing(6);

  // Captures locals by reference, which holds because it is called just within this constructor.
  // The `add` callback outlives it and is moved into the connection, so callers must capture
  // `this` there and not constructor locals. The button's object name includes the title, for
  // example "recipeAddINGREDIENTES".
  const auto sectionHeader = [&](const QString& title, const QString& addLabel, std::function<void()> add) {
    auto* line = new QHBoxLayout;
    line->addWidget(sectionCaption(title, body), 1);
    auto* button = new QPushButton(appIcon(AppIcon::add, t.scheme.primary, 16), addLabel, body);
    button->setObjectName(QStringLiteral("recipeAdd") + title);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 4px 8px; }")
                              .arg(t.scheme.primary.name(QColor::HexArgb)));
    connect(button, &QPushButton::clicked, this, std::move(add));
    line->addWidget(button);
    col->addLayout(line);
  };
  sectionHeader(QStringLiteral("INGREDIENTES"), QStringLiteral("Agregar"),
                [this] { detach(addIngredient(), QStringLiteral("recipe ingredient")); });
  ingredientsHost_ = new QWidget(body);
  new QVBoxLayout(ingredientsHost_);
  ingredientsHost_->layout()->setContentsMargins(0, 0, 0, 0);
  ingredientsHost_->layout()->setSpacing(6);
  col->addWidget(ingredientsHost_);
  col->addSpacing(6);
  sectionHeader(QStringLiteral("PROCEDIMIENTO"), QStringLiteral("Agregar paso"),
                [this] { detach(addInstruction(), QStringLiteral("recipe step")); });
  stepsHost_ = new QWidget(body);
  new QVBoxLayout(stepsHost_);
  stepsHost_->layout()->setContentsMargins(0, 0, 0, 0);
  stepsHost_->layout()->setSpacing(6);
  col->addWidget(stepsHost_);
  col->addSpacing(6);
  col->addWidget(sectionCaption(QStringLiteral("OBSERVACIONES"), body));
  observations_ = new QPlainTextEdit(body);
  observations_->setObjectName(QStringLiteral("recipeObservations"));
  observations_->setPlaceholderText(QStringLiteral("Notas adicionales (opcional)"));
  observations_->setPlainText(form_.observations);
  observations_->setFixedHeight(observations_->fontMetrics().lineSpacing() * 2 + 18);
  col->addWidget(observations_);
  col->addStretch(1);
  column()->addWidget(transparentScroll(body, this), 1);
  column()->addSpacing(14);

  auto* footer = new QHBoxLayout;
  footer->addStretch(1);
  cancel_ = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::secondary, this);
  cancel_->setObjectName(QStringLiteral("recipeFormCancel"));
  cancel_->setOnPressed([this] { closeDialog(this); });
  save_ = new AppButton(QStringLiteral("Guardar"), AppButtonVariant::primary,
                        appIcon(AppIcon::check, t.scheme.onPrimary, 18), this);
  save_->setObjectName(QStringLiteral("recipeFormSave"));
  save_->setOnPressed([this] { save(); });
  footer->addWidget(cancel_);
  footer->addWidget(save_);
  column()->addLayout(footer);
  setMinimumHeight(700);

  // The link names follow the catalogue and the calibration while the dialog is open.
  products_ = ref_.listen<ProductsNotifier>(productsProvider, [this](auto&) { rebuildLink(); });
  // Both listeners ignore the value they are given and call rebuildLink(), which reads the current
  // names through ref_. They are set up after the link row exists, because rebuildLink() uses
  // linkRow_, linkText_ and linkClear_ without checking them.
  calibration_ =
      ref_.listen<StreamNotifier<std::optional<ActiveProductionCalibration>>>(activeProductionCalibrationProvider,
                                                                              [this](auto&) { rebuildLink(); });
  // First fill of the choices, link row, ingredients and steps. It has to follow the creation of
  // all their hosts.
  rebuild();
  name_->setFocus();
}

// The complete current state. Typing in the name or observations field does not update form_,
// whose copies of these two keep their initial text, so anything that needs the whole recipe must
// call this and not read form_ directly.
RecipeForm RecipeFormDialog::form() const {
  RecipeForm f = form_;
  f.name = name_->text();
  f.observations = observations_->toPlainText();
  return f;
}

// Builds one captioned column of tiles and marks the tile whose value equals `selected`; if none
// matches, none is marked. The `group` property is what choices() later filters by.
QWidget* RecipeFormDialog::radioGroup(const QString& group, const QString& label, const QString& selected,
                                      const QList<std::tuple<QString, QString, AppIcon>>& choices,
                                      std::function<void(const QString&)> onChange) {
  auto* box = new QWidget(choicesHost_);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  if (!label.isEmpty()) col->addWidget(sectionCaption(label, box));
  for (const auto& [value, text, icon] : choices) {
    // `value` refers into the `choices` list, which is gone by the time a tile is tapped, so the
    // handler captures a copy.
    const QString v = value;
    auto* tile = new RadioChoiceTile(
        value, text, icon, value == selected, [onChange, v] { onChange(v); }, box);
    tile->setProperty("group", group);
    col->addWidget(tile);
  }
  return box;
}

// Redraws everything that depends on the type, scale or link mode, not just the tiles: the scale
// mode also changes how ingredient quantities are written, and the link mode changes the link row.
// It reads form_ alone, so callers change form_ first.
void RecipeFormDialog::rebuild() {
  QLayout* host = choicesHost_->layout();
  clearLayout(host);
  const AppTheme& t = AppTheme::current();
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(radioGroup(QStringLiteral("type"), QStringLiteral("TIPO"), form_.type,
                            {{QStringLiteral("masa"), QStringLiteral("Masa"), AppIcon::bakery},
                             {QStringLiteral("producto"), QStringLiteral("Producto"), AppIcon::inventory}},
                            [this](const QString& v) { setType(v); }),
                 1);
  row->addWidget(textLabel(QStringLiteral("|"), {t.semantic.hairline, 28, 300}, choicesHost_));
  row->addWidget(radioGroup(QStringLiteral("scale"), QStringLiteral("TIPO DE RECETA"), form_.scaleMode,
                            {{QStringLiteral("porKilo"), QStringLiteral("Por kilo"), AppIcon::tune},
                             {QStringLiteral("personalizada"), QStringLiteral("Personalizada"), AppIcon::autoFix}},
                            [this](const QString& v) { setScaleMode(v); }),
                 1);
  // The casts rely on the constructor having given choicesHost_ a QVBoxLayout; plain QLayout has
  // neither addLayout() nor addSpacing(). Changing that layout's type means changing these lines
  // too.
  static_cast<QVBoxLayout*>(host)->addLayout(row);
  static_cast<QVBoxLayout*>(host)->addSpacing(6);
  host->addWidget(sectionCaption(QStringLiteral("VINCULACIÓN (OPCIONAL)"), choicesHost_));
  auto* links = new QHBoxLayout;
  links->setSpacing(8);
  for (const auto& [value, text, icon] : QList<std::tuple<QString, QString, AppIcon>>{
           {QStringLiteral("producto"), QStringLiteral("Producto"), AppIcon::inventory},
           {QStringLiteral("masa"), QStringLiteral("Tipo de masa"), AppIcon::bakery}}) {
    const QString v = value;
    // Built directly and not through radioGroup(), because these two tiles sit side by side, while
    // radioGroup() stacks its tiles in a column.
    auto* tile = new RadioChoiceTile(
        value, text, icon, value == form_.linkMode, [this, v] { setLinkMode(v); }, choicesHost_);
    tile->setProperty("group", QStringLiteral("link"));
    links->addWidget(tile, 1);
  }
  static_cast<QVBoxLayout*>(host)->addLayout(links);
  rebuildLink();
  rebuildIngredients();
  rebuildSteps();
}

// Searches at every depth, as the type and scale tiles sit in a box inside the host while the link
// tiles are its direct children. An unknown group gives an empty list.
QList<RadioChoiceTile*> RecipeFormDialog::choices(const QString& group) const {
  QList<RadioChoiceTile*> out;
  for (RadioChoiceTile* tile : choicesHost_->findChildren<RadioChoiceTile*>())
    if (tile->property("group").toString() == group) out << tile;
  return out;
}

// Draws the link row for the current link mode: the linked name in strong text with a clear
// button, or a muted hint. It is called on each rebuild, after a choice or a clear, and when the
// catalogue or the calibration changes.
void RecipeFormDialog::rebuildLink() {
  const AppTheme& t = AppTheme::current();
  QString text;
  bool set = false;
  AppIcon icon = AppIcon::inventory;
  if (form_.linkMode == u"masa") {
    icon = AppIcon::bakery;
    if (form_.massTypeId) {
      set = true;
      // The id is the fallback text. If the calibration is not loaded, or no longer contains this
      // mass type, the row shows the raw id and still counts as linked, so it can be cleared. Once
      // a calibration with a matching id arrives, the listener redraws the row with its name.
      text = *form_.massTypeId;
      for (const ProductionMassTypeCalibration& m : activeMassTypes(ref_))
        if (m.id == *form_.massTypeId) text = m.name;
    } else {
      text = QStringLiteral("Sin tipo de masa vinculado — tocá para elegir uno");
    }
  } else if (form_.productId) {
    set = true;
    text = productionProductName(productionCatalogueNames(ref_), *form_.productId);
  } else {
    text = QStringLiteral("Sin producto vinculado — tocá para elegir uno");
  }
  if (auto* glyph = linkRow_->findChild<QLabel*>(QStringLiteral("recipeLinkIcon")))
    glyph->setPixmap(appIconPixmap(icon, t.semantic.muted, 18, devicePixelRatioF()));
  linkText_->setText(text);
  linkText_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: %2; background: transparent;")
                               .arg((set ? t.scheme.onSurface : t.semantic.muted).name(QColor::HexArgb))
                               .arg(set ? 600 : 400));
  linkClear_->setVisible(set);
}

QString RecipeFormDialog::linkText() const { return linkText_->text(); }

// Creates one row per ingredient and keeps ingredientRows_ parallel to form_.ingredients: row i
// shows ingredient i. The handlers capture that index, so any change to the list must be followed
// by this call, or a tap, drag or delete would act on the wrong entry.
void RecipeFormDialog::rebuildIngredients() {
  QLayout* host = ingredientsHost_->layout();
  clearLayout(host);
  // Emptied together with the layout so that no pointer to a cleared row remains, also when the
  // early return below leaves the list without rows.
  ingredientRows_.clear();
  if (form_.ingredients.isEmpty()) {
    host->addWidget(emptyBox(QStringLiteral("Sin ingredientes agregados todavía."), ingredientsHost_));
    return;
  }
  const AppTheme& t = AppTheme::current();
  for (int i = 0; i < form_.ingredients.size(); ++i) {
    const RecipeIngredient& ingredient = form_.ingredients[i];
    auto* row = new TapFrame([this, i] { detach(editIngredient(i), QStringLiteral("recipe ingredient edit")); },
                             ingredientsHost_);
    row->setObjectName(QStringLiteral("ingredientRow"));
    row->setStyleSheet(QStringLiteral("#ingredientRow { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(t.scheme.surface.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb)));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 6, 6, 6);
    line->setSpacing(8);
    auto* handle = new IngredientDragHandle(row);
    // Moves merely shift the row on screen; the release is what changes the order. Both pass the
    // row's index from before the drag.
    connect(handle, &IngredientDragHandle::moved, this, [this, i](QPoint g) { dragTo(i, g, false); });
    connect(handle, &IngredientDragHandle::released, this, [this, i](QPoint g) { dragTo(i, g, true); });
    line->addWidget(handle);
    line->addWidget(iconTile(AppIcon::bakery, t.scheme.primary, 28, 16, false, row));
    QLabel* name = textLabel(ingredient.name, {t.scheme.onSurface, 13, 600}, row);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setObjectName(QStringLiteral("ingredientRowName"));
    line->addWidget(name, 1);
    // The text depends on the scale mode as well as on the ingredient, which is why setScaleMode()
    // has to redraw these rows.
    QLabel* quantity =
        textLabel(formatRecipeIngredientQuantity(ingredient, form_.scaleMode), {t.scheme.primary, 12.5, 600}, row);
    quantity->setObjectName(QStringLiteral("ingredientRowQuantity"));
    line->addWidget(quantity);
    QPushButton* remove = flatIconButton(AppIcon::trash, t.scheme.error, 18, row);
    remove->setObjectName(QStringLiteral("ingredientRowDelete"));
    connect(remove, &QPushButton::clicked, this, [this, i] { removeIngredient(i); });
    line->addWidget(remove);
    host->addWidget(row);
    ingredientRows_ << row;
  }
}

// As with ingredients, the delete handlers capture the index, so each change to the steps redraws
// them all. That also renumbers them: after removing step 2 of 3, the old step 3 is drawn with i =
// 1 and the number 2.
void RecipeFormDialog::rebuildSteps() {
  QLayout* host = stepsHost_->layout();
  clearLayout(host);
  if (form_.instructions.isEmpty()) {
    host->addWidget(emptyBox(QStringLiteral("Sin pasos agregados todavía."), stepsHost_));
    return;
  }
  const AppTheme& t = AppTheme::current();
  for (int i = 0; i < form_.instructions.size(); ++i) {
    QFrame* row = framedRow(QStringLiteral("stepRow"), stepsHost_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 6, 6, 6);
    line->setSpacing(10);
    QLabel* number = textLabel(QString::number(i + 1), {t.scheme.primary, 12, 700}, row);
    number->setFixedSize(24, 24);
    number->setAlignment(Qt::AlignCenter);
    // Appended to the label's existing sheet, because setStyleSheet() replaces the whole sheet and
    // would drop its text colour and font. A radius of 12 on a 24 by 24 label gives a circle.
    number->setStyleSheet(number->styleSheet() +
                          QStringLiteral(" background: %1; border-radius: 12px;").arg(rgbaCss(t.scheme.primary, 0.12)));
    line->addWidget(number);
    QLabel* text = textLabel(form_.instructions[i], {t.scheme.onSurface, 13, 400}, row);
    text->setObjectName(QStringLiteral("stepRowText"));
    text->setWordWrap(true);
    line->addWidget(text, 1);
    QPushButton* remove = flatIconButton(AppIcon::trash, t.scheme.error, 18, row);
    connect(remove, &QPushButton::clicked, this, [this, i] { removeStep(i); });
    line->addWidget(remove);
    host->addWidget(row);
  }
}

// Reads the text back from the row widgets, so it reports what is displayed, in the form "name ·
// quantity", in list order. It relies on the two object names set in rebuildIngredients();
// renaming either there makes findChild() return null here.
QStringList RecipeFormDialog::ingredientTexts() const {
  QStringList out;
  for (QWidget* row : ingredientRows_)
    out << row->findChild<QLabel*>(QStringLiteral("ingredientRowName"))->text() + QStringLiteral(" · ") +
               row->findChild<QLabel*>(QStringLiteral("ingredientRowQuantity"))->text();
  return out;
}

QList<IngredientDragHandle*> RecipeFormDialog::dragHandles() const {
  QList<IngredientDragHandle*> out;
  for (QWidget* row : ingredientRows_) out << row->findChild<IngredientDragHandle*>();
  return out;
}

QStringList RecipeFormDialog::stepTexts() const {
  QStringList out;
  for (QLabel* l : stepsHost_->findChildren<QLabel*>(QStringLiteral("stepRowText"))) out << l->text();
  return out;
}

void RecipeFormDialog::setType(const QString& type) {
  form_.type = type;
  rebuild();
}

// Only the mode changes here; the ingredients keep their stored quantity and unit, and rebuild()
// writes them out again for the new mode. Ingredient dialogs opened afterwards receive the new
// mode too.
void RecipeFormDialog::setScaleMode(const QString& mode) {
  form_.scaleMode = mode;
  rebuild();
}

// Goes through the form's own setter, unlike type and scale mode, which are assigned directly.
void RecipeFormDialog::setLinkMode(const QString& mode) {
  form_.setLinkMode(mode);
  rebuild();
}

// `to` is the index the ingredient has after the move: with A, B, C, moving 0 to 2 gives B, C, A.
// An invalid `from` is ignored, whereas `to` is clamped into the list.
void RecipeFormDialog::moveIngredient(int from, int to) {
  if (from < 0 || from >= form_.ingredients.size()) return;
  // The check on `from` has already ruled out an empty list, so the upper bound cannot fall below
  // 0, which std::clamp requires.
  to = std::clamp(to, 0, int(form_.ingredients.size()) - 1);
  if (from != to) form_.ingredients.move(from, to);
  // Needed even when the position is unchanged: dragTo() has moved the row by hand, and the redraw
  // puts it back in its place.
  rebuildIngredients();
}

// Handles both halves of a drag. While the button is down it shifts the row widget and leaves
// form_ untouched; on release it works out the target index and passes it to moveIngredient().
void RecipeFormDialog::dragTo(int from, QPoint global, bool drop) {
  if (from < 0 || from >= ingredientRows_.size()) return;
  QWidget* dragged = ingredientRows_[from];
  // Row geometry is relative to ingredientsHost_, so the pointer is mapped into the same
  // coordinates before the two are compared.
  const int y = ingredientsHost_->mapFromGlobal(global).y();
  if (!drop) {
    // Lifted: drawn above the others, following the pointer.
    dragged->raise();
    // Centres the row on the pointer vertically and keeps its x, so it travels straight up and
    // down.
    dragged->move(dragged->x(), y - dragged->height() / 2);
    return;
  }
  // The final index: the other rows whose middle lies above the drop point.
  int to = 0;
  // Take rows 40 high and 6 apart, with middles at 20, 66 and 112. Dropping row 0 at y = 70 counts
  // row 1 (66 < 70) but not row 2, so `to` is 1 and A, B, C becomes B, A, C. The dragged row is
  // skipped because its geometry follows the pointer. A drop above all rows gives 0, one below all
  // gives the last index.
  for (int i = 0; i < ingredientRows_.size(); ++i) {
    if (i == from) continue;
    const QRect r = ingredientRows_[i]->geometry();
    const int middle = (i < from ? r.top() : r.top()) + r.height() / 2;
    if (middle < y) ++to;
  }
  moveIngredient(from, to);
}

void RecipeFormDialog::removeIngredient(int index) {
  if (index < 0 || index >= form_.ingredients.size()) return;
  form_.ingredients.removeAt(index);
  rebuildIngredients();
}

void RecipeFormDialog::removeStep(int index) {
  if (index < 0 || index >= form_.instructions.size()) return;
  form_.instructions.removeAt(index);
  rebuildSteps();
}

// Awaits the ingredient dialog and appends its result. The form dialog may be destroyed during the
// wait, so the QPointer is tested before any member is touched; an empty result means the user
// cancelled.
QCoro::Task<void> RecipeFormDialog::addIngredient() {
  QPointer<RecipeFormDialog> self(this);
  auto showing = showDialog<RecipeIngredient>(ref_, new IngredientDialog(std::nullopt, form_.scaleMode));
  const std::optional<RecipeIngredient> added = co_await std::move(showing);
  if (!self || !added) co_return;
  form_.ingredients.append(*added);
  rebuildIngredients();
}

QCoro::Task<void> RecipeFormDialog::editIngredient(int index) {
  QPointer<RecipeFormDialog> self(this);
  if (index < 0 || index >= form_.ingredients.size()) co_return;
  // A copy, not a reference: the list can change or reallocate during the wait, and the old value
  // is what identifies the entry afterwards.
  const RecipeIngredient before = form_.ingredients[index];
  auto showing = showDialog<RecipeIngredient>(ref_, new IngredientDialog(before, form_.scaleMode));
  const std::optional<RecipeIngredient> edited = co_await std::move(showing);
  if (!self || !edited) co_return;
  // The list may have changed meanwhile: the edited one is found again.
  const qsizetype at = index < form_.ingredients.size() && form_.ingredients[index] == before
                           ? index
                           : form_.ingredients.indexOf(before);
  // If the ingredient was removed in the meantime, the edit is dropped. If it only moved, it is
  // still found: when entry 2 is edited and entry 0 is removed, the value turns up at index 1.
  // Between equal entries, indexOf() picks the first.
  if (at < 0) co_return;
  form_.ingredients[at] = *edited;
  rebuildIngredients();
}

QCoro::Task<void> RecipeFormDialog::addInstruction() {
  QPointer<RecipeFormDialog> self(this);
  auto showing = showDialog<QString>(ref_, new StepDialog);
  const std::optional<QString> step = co_await std::move(showing);
  if (!self || !step || step->isEmpty()) co_return;
  form_.instructions.append(*step);
  rebuildSteps();
}

// The link mode at the time of the tap selects the picker, and also which id is written once it
// closes. A cancelled picker leaves the present link unchanged.
QCoro::Task<void> RecipeFormDialog::chooseLink() {
  QPointer<RecipeFormDialog> self(this);
  if (form_.linkMode == u"masa") {
    const QList<ProductionMassTypeCalibration> massTypes = activeMassTypes(ref_);
    if (massTypes.isEmpty()) co_return;  // nothing to choose from: the row does not react
    auto showing = showDialog<QString>(ref_, new MassTypePickerDialog(massTypes));
    const std::optional<QString> id = co_await std::move(showing);
    if (!self || !id) co_return;
    form_.massTypeId = *id;
  } else {
    auto picking = showProductPickerDialog(ref_, {});
    const std::optional<domain::Product> product = co_await std::move(picking);
    if (!self || !product) co_return;
    form_.productId = product->id;
  }
  rebuildLink();
}

// Uses form() so that the typed name and observations are included. If the form yields no recipe,
// the dialog stays open with all input kept; otherwise it closes with the recipe, which was given
// the current local time.
void RecipeFormDialog::save() {
  if (const std::optional<Recipe> recipe = form().save(TimeSource::current().localNow())) closeDialog(this, *recipe);
}

// Pass no `existing` to create a recipe, or one to edit it. The result is empty when the user
// closes or cancels; otherwise the caller receives the recipe and decides what to do with it.
// `existing` is taken by value, so the coroutine owns it.
QCoro::Task<std::optional<Recipe>> showRecipeFormDialog(Ref ref, std::optional<Recipe> existing) {
  auto showing = showDialog<Recipe>(ref, new RecipeFormDialog(ref, std::move(existing)));
  std::optional<Recipe> recipe = co_await std::move(showing);
  co_return recipe;
}

#include "moc_recipe_form_dialog.cpp"
