/*
 * Builds the widgets shared by the production dialogs and the two modal entry dialogs, one for a
 * single quantity and one for a quantity per sub-product. The arithmetic and the acceptance rules
 * sit in entry_ (QuantityEntry or BreakdownEntry); the dialogs pass it input, show what it gives
 * back and close with its result. A show function creates the dialog, hands it to showDialog and
 * awaits an optional value. That value comes from closeDialog(this, value) in confirm(), while
 * cancel and the head's close button call closeDialog with no value. Widgets are created before
 * redraw() or a signal handler can touch them.
 */
#include "ui/production/production_entry_dialogs.h"

#include "ui/design/app_theme.h"
#include "base/format/date_format.h"
#include "domain/production/production_display.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/css_color.h"
#include "ui/widgets/icon_badge.h"
#include "ui/widgets/key_focus.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

// The fixed size is repeated as min and max in the style sheet, so the size holds there as well as
// on the widget, and a radius of half the diameter makes the square a circle: 52 gives a radius of
// 26. The glyph has two sizes: the 52 px steppers get 26, the 32 px ones in the breakdown tiles
// get 18.
QPushButton* productionRoundButton(AppIcon icon, const QColor& color, int diameter, QWidget* parent) {
  auto* button = new QPushButton(parent);
  const int glyph = diameter >= 48 ? 26 : 18;
  button->setIcon(appIcon(icon, Qt::white, glyph));
  button->setIconSize(QSize(glyph, glyph));
  button->setFixedSize(diameter, diameter);
  button->setCursor(Qt::PointingHandCursor);
  // Without focus of its own, a click on the button leaves the keyboard where it was, so typing in
  // the quantity field can go on after a step.
  button->setFocusPolicy(Qt::NoFocus);
  // The disabled look is the same colour at 40 % opacity; the white glyph comes from the icon, not
  // from this rule.
  QColor faded = color;
  faded.setAlphaF(0.4f);
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: %2px; padding: 0; "
                                       "min-width: %3px; max-width: %3px; min-height: %3px; max-height: %3px; }"
                                       "QPushButton:disabled { background: %4; }")
                            .arg(cssColor(color))
                            .arg(diameter / 2)
                            .arg(diameter)
                            .arg(cssColor(faded)));
  return button;
}

// The glyph stays at 20 px whatever `size` is, so `size` sets just the click area and the round
// hover patch. A close button of 36 has 8 px around its glyph and a hover radius of 18.
QPushButton* productionIconButton(AppIcon icon, const QColor& color, int size, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setIcon(appIcon(icon, color, 20));
  button->setIconSize(QSize(20, 20));
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::NoFocus);
  button->setFixedSize(size, size);
  button->setStyleSheet(
      QStringLiteral("QPushButton { border: none; background: transparent; border-radius: %1px; padding: 0; "
                     "min-width: %2px; max-width: %2px; min-height: %2px; max-height: %2px; }"
                     "QPushButton:hover { background: %3; }")
          .arg(size / 2)
          .arg(size)
          .arg(cssColor(AppTheme::current().semantic.subtleFill)));
  return button;
}

// The scroll area takes ownership of `content` through setWidget. Being resizable, it stretches
// the content to the viewport's width, which is why the horizontal bar can be off.
QScrollArea* productionScrollArea(QWidget* parent, QWidget* content) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The second selector reaches the content widget, which is a child of the viewport and so a
  // grandchild of the scroll area.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  if (content) scroll->setWidget(content);
  return scroll;
}

// The widgets belong to `dialog`, but the returned layout has no parent yet: the caller must add
// it to a layout of the same dialog, which then owns it.
QHBoxLayout* productionDialogHeader(QWidget* dialog, AppIcon icon, const QString& title, const QString& subtitle) {
  const AppTheme& t = AppTheme::current();
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(new IconBadge(icon, t.scheme.primary, 22, 10, dialog, 0.12), 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* heading = styledLabel(title, {t.scheme.onSurface, 18, 700}, dialog);
  heading->setObjectName(QStringLiteral("dialogTitle"));
  heading->setWordWrap(false);
  titles->addWidget(heading);
  if (!subtitle.isEmpty()) titles->addWidget(styledLabel(subtitle, {t.semantic.muted, 13}, dialog));
  // The titles take all the spare width, which pushes the close button to the right edge.
  header->addLayout(titles, 1);
  auto* close = productionIconButton(AppIcon::close, t.semantic.muted, 36, dialog);
  close->setObjectName(QStringLiteral("dialogClose"));
  // `dialog` is also the connection's context, so the connection ends with the dialog and the
  // captured pointer is not used after it.
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { closeDialog(dialog); });
  header->addWidget(close, 0, Qt::AlignTop);
  return header;
}

ProductionTapFrame::ProductionTapFrame(std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
}

// A release counts if it still lies inside the frame, so a press can be called off by dragging out
// before letting go. The action runs last, and nothing here uses the frame after it.
void ProductionTapFrame::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
}

// ---- quantity ---------------------------------------------------------------------------

ProductionQuantityDialog::ProductionQuantityDialog(bool allowFraction, const QString& productName,
                                                   double initialQuantity, QWidget* parent)
    : ProductionDialogSurface(320, parent), entry_{allowFraction, initialQuantity} {
  // The row needs 52 + 14 + 100 + 14 + 52 = 232 px of the 320 px content width; the stretches at
  // both ends centre it.
  setObjectName(QStringLiteral("productionQuantityDialog"));
  setAccessibleName(QStringLiteral("Cantidad"));
  const AppTheme& t = AppTheme::current();
  QVBoxLayout* column = this->column();
  auto* header = productionDialogHeader(this, AppIcon::bakery, QStringLiteral("Cantidad"), QString());
  column->addLayout(header);
  // The label starts empty because eliding measures with the label's own font, which exists once
  // the label does. The name is cut at 300 px, inside the 320 px column, and the tooltip keeps it
  // whole.
  auto* name = styledLabel(QString(), {t.semantic.muted, 14}, this);
  name->setObjectName(QStringLiteral("quantityProductName"));
  name->setWordWrap(false);
  name->setText(name->fontMetrics().elidedText(productName, Qt::ElideRight, 300));
  name->setToolTip(productName);
  column->addWidget(name);
  column->addSpacing(20);

  auto* row = new QHBoxLayout;
  row->setSpacing(14);
  row->addStretch(1);
  minus_ = productionRoundButton(AppIcon::remove, t.scheme.error, 52, this);
  minus_->setObjectName(QStringLiteral("quantityMinus"));
  row->addWidget(minus_);
  field_ = new QLineEdit(entry_.initialText(), this);
  field_->setObjectName(QStringLiteral("quantityField"));
  field_->setAccessibleName(QStringLiteral("Cantidad"));
  field_->setAlignment(Qt::AlignCenter);
  field_->setFixedSize(100, 52);
  field_->setStyleSheet(
      QStringLiteral("QLineEdit { font-size: 24px; font-weight: 700; border: 1px solid %1; "
                     "border-radius: 12px; background: %2; }"
                     "QLineEdit:focus { border: 2px solid %3; }")
          .arg(cssColor(t.semantic.hairline), cssColor(t.scheme.surface), cssColor(t.scheme.primary)));
  // Routes the field's events through eventFilter() first, which is where a tap is noticed.
  field_->installEventFilter(this);
  row->addWidget(field_);
  plus_ = productionRoundButton(AppIcon::add, t.semantic.success, 52, this);
  plus_->setObjectName(QStringLiteral("quantityPlus"));
  row->addWidget(plus_);
  row->addStretch(1);
  column->addLayout(row);
  column->addSpacing(24);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  cancel_ = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::secondary, this);
  add_ = new AppButton(QStringLiteral("Agregar"), AppButtonVariant::primary, this);
  buttons->addWidget(cancel_, 1);
  buttons->addWidget(add_, 1);
  column->addLayout(buttons);

  // textEdited fires for the user's typing and not for setText, so writing the filtered text back
  // does not call this handler again. The text is replaced just when the filter changed something,
  // because setText moves the cursor to the end.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString kept = entry_.filter(text);
    if (kept != text) field_->setText(kept);
  });
  connect(field_, &QLineEdit::returnPressed, this, [this] { confirm(); });
  connect(minus_, &QPushButton::clicked, this, [this] { step(-1); });
  connect(plus_, &QPushButton::clicked, this, [this] { step(+1); });
  cancel_->setOnPressed([this] { closeDialog(this); });
  add_->setOnPressed([this] { confirm(); });
}

// Focus is given once, on the first show; focused_ keeps a later show from selecting the text
// again and losing the user's place.
void ProductionQuantityDialog::showEvent(QShowEvent* event) {
  ProductionDialogSurface::showEvent(event);
  if (focused_) return;
  focused_ = true;
  QPointer<ProductionQuantityDialog> self(this);
  // The zero timer waits for the event loop, so the focus is set after the show has been handled.
  // A field that already holds the focus is left alone. Selecting the text lets the first key
  // typed replace the initial quantity.
  QTimer::singleShot(0, this, [self] {
    if (!self || holdsKeyFocus(self->field_)) return;
    self->field_->setFocus();
    if (!self->field_->text().isEmpty()) self->field_->selectAll();
  });
}

// Steps from the text now in the field, so a typed value is the base and not the initial quantity.
// `sign` is just the direction; the step size belongs to entry_. No result leaves the field as it
// is.
void ProductionQuantityDialog::step(int sign) {
  if (const std::optional<QString> next = entry_.stepped(field_->text(), sign)) {
    field_->setText(*next);
    field_->selectAll();
  }
}

// The value is read from the field at this moment; entry_ decides whether it is acceptable, and no
// value means the dialog stays open.
void ProductionQuantityDialog::confirm() {
  if (const std::optional<double> quantity = entry_.confirm(field_->text())) closeDialog(this, *quantity);
}

// Key_Enter is the keypad's key, so both are tested. The base class does not see them; other keys
// go on to it.
void ProductionQuantityDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    confirm();
    return;
  }
  ProductionDialogSurface::keyPressEvent(event);
}

bool ProductionQuantityDialog::eventFilter(QObject* watched, QEvent* event) {
  // A tap on the field selects its whole text, so typing replaces it.
  if (watched == field_ && event->type() == QEvent::MouseButtonRelease && !field_->text().isEmpty()) {
    // The filter runs before the field has handled the release, and that handling could still
    // change the selection, so selecting waits for the next turn of the event loop. The QPointer
    // covers a field destroyed in between.
    QTimer::singleShot(0, field_, [f = QPointer<QLineEdit>(field_)] {
      if (f) f->selectAll();
    });
  }
  // The release is not swallowed: the field still receives it and behaves as usual.
  return ProductionDialogSurface::eventFilter(watched, event);
}

// The name is taken by value because a coroutine can outlive the caller's expression; a reference
// to a temporary could dangle across the co_await.
QCoro::Task<std::optional<double>> showProductionQuantityDialog(Ref ref, bool allowFraction, QString productName,
                                                                double initialQuantity) {
  PopupOptions options = dialogOptions();
  options.name = QStringLiteral("Cantidad");
  // Alpha 138 of 255 dims what lies behind by about 54 %.
  options.barrierColor = QColor(0, 0, 0, 138);
  auto showing =
      showDialog<double>(ref, new ProductionQuantityDialog(allowFraction, productName, initialQuantity), options);
  std::optional<double> quantity = co_await std::move(showing);
  co_return quantity;
}

// ---- breakdown --------------------------------------------------------------------------

namespace {

// Content width handed to the surface. Two columns with a gap of 12 leave (512 - 12) / 2 = 250 px
// a tile.
constexpr int kBreakdownWidth = 512;
constexpr int kTileHeight = 84;
constexpr int kEntryTileGap = 12;

}  // namespace

// entry_ owns the names and quantities, and the grid is built from entry_.names(). One pass fills
// tiles_, values_, minus_ and plus_, so index i means the same sub-product in all four lists and
// in entry_. Keep them in step when changing the loop.
ProductionBreakdownDialog::ProductionBreakdownDialog(bool allowFraction, const QString& productName,
                                                     QStringList subProducts,
                                                     const std::optional<ProductionBreakdown>& initial, QWidget* parent)
    : ProductionDialogSurface(kBreakdownWidth, parent), entry_(std::move(subProducts), allowFraction, initial) {
  setObjectName(QStringLiteral("productionBreakdownDialog"));
  setAccessibleName(QStringLiteral("Desglose de sub-productos"));
  const AppTheme& t = AppTheme::current();
  QVBoxLayout* column = this->column();
  column->addLayout(productionDialogHeader(this, AppIcon::category, capitalizeFirst(productName),
                                           QStringLiteral("Ajustá la cantidad de cada sub-producto")));
  column->addSpacing(18);

  // Two columns when the grid has more than 460 to itself.
  const int columns = kBreakdownWidth > 460 ? 2 : 1;
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(kEntryTileGap);
  grid->setVerticalSpacing(kEntryTileGap);
  for (int i = 0; i < entry_.names().size(); ++i) {
    auto* tile = new QFrame(this);
    // redraw() styles the tile by this name, so the border and background do not spread to the
    // labels and buttons inside.
    tile->setObjectName(QStringLiteral("subProductStepper"));
    tile->setFixedHeight(kTileHeight);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 8, 10, 8);
    row->setSpacing(8);
    auto* name = styledLabel(capitalizeFirst(entry_.names()[i]), {t.scheme.onSurface, 14, 600}, tile);
    // The tile has 84 - 8 - 8 = 68 px of height inside its margins; the cap of 40 keeps a long
    // name from filling it.
    name->setMaximumHeight(40);
    row->addWidget(name, 1);
    auto* minus = productionRoundButton(AppIcon::remove, t.scheme.error, 32, tile);
    auto* value = styledLabel(QString(), {t.scheme.onSurface, 16, 700}, tile);
    value->setFixedWidth(40);
    value->setAlignment(Qt::AlignCenter);
    auto* plus = productionRoundButton(AppIcon::add, t.semantic.success, 32, tile);
    row->addWidget(minus);
    row->addWidget(value);
    row->addWidget(plus);
    // `i` is captured by value, since the loop variable is gone when a click comes. The step is
    // asked for at the click and passed as a signed amount.
    connect(minus, &QPushButton::clicked, this, [this, i] { change(i, -entry_.step()); });
    connect(plus, &QPushButton::clicked, this, [this, i] { change(i, entry_.step()); });
    // Fills row by row: with two columns, i = 3 lands in row 1, column 1, and i = 4 starts row 2.
    grid->addWidget(tile, i / columns, i % columns);
    tiles_ << tile;
    values_ << value;
    minus_ << minus;
    plus_ << plus;
  }
  column->addLayout(grid);
  column->addSpacing(18);

  auto* footer = new QHBoxLayout;
  footer->setSpacing(12);
  footer->addWidget(styledLabel(QStringLiteral("Total"), {t.semantic.muted, 14, 600}, this));
  total_ = styledLabel(QString(), {t.scheme.onSurface, 20, 800}, this);
  total_->setObjectName(QStringLiteral("breakdownTotal"));
  footer->addWidget(total_);
  footer->addStretch(1);
  auto* cancel = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::secondary, this);
  cancel->setOnPressed([this] { closeDialog(this); });
  confirm_ = new AppButton(QStringLiteral("Confirmar"), AppButtonVariant::primary, this);
  footer->addWidget(cancel);
  footer->addWidget(confirm_);
  column->addLayout(footer);
  // Must come last: redraw() writes to total_ and confirm_ as well as to the tiles, and gives the
  // empty labels their first text.
  redraw();
}

// `index` must be below stepperCount(), as the label found is used directly.
QString ProductionBreakdownDialog::valueText(int index) const { return values_.value(index)->text(); }
QString ProductionBreakdownDialog::totalText() const { return total_->text(); }

// entry_ decides whether the change is accepted; when update() returns false, the screen is
// already right and stays untouched.
void ProductionBreakdownDialog::change(int index, double delta) {
  if (entry_.update(index, delta)) redraw();
}

// Brings the whole dialog in line with entry_: numbers, tile styles, total and the confirm button.
// A quantity above 0 gets a 2 px primary border over an 8 % tint, and 0 gets a 1 px hairline on
// the plain surface.
void ProductionBreakdownDialog::redraw() {
  const AppTheme& t = AppTheme::current();
  QColor tint = t.scheme.primary;
  tint.setAlphaF(0.08f);
  for (int i = 0; i < values_.size(); ++i) {
    values_[i]->setText(formatProductionQuantity(entry_.quantity(i)));
    const bool active = entry_.quantity(i) > 0;
    tiles_[i]->setStyleSheet(
        QStringLiteral("#subProductStepper { background: %1; border: %2px solid %3; border-radius: 12px; }")
            .arg(active ? cssColor(tint) : cssColor(t.scheme.surface))
            .arg(active ? 2 : 1)
            .arg(active ? cssColor(t.scheme.primary) : cssColor(t.semantic.hairline)));
  }
  total_->setText(formatProductionQuantity(entry_.total()));
  // With a total of 0 the button is given an empty callback, so a press has nothing to run; the
  // real one returns as soon as a sub-product is above 0.
  if (entry_.total() > 0)
    confirm_->setOnPressed([this] { confirm(); });
  else
    confirm_->setOnPressed({});
}

// Can be called without the button, so it relies on entry_.confirm() and not on the button's
// state; an empty result keeps the dialog open.
void ProductionBreakdownDialog::confirm() {
  if (const std::optional<ProductionBreakdown> breakdown = entry_.confirm()) closeDialog(this, *breakdown);
}

// Arguments are by value for the same reason as in showProductionQuantityDialog: they must last
// while the coroutine is suspended.
QCoro::Task<std::optional<ProductionBreakdown>> showProductionSubProductBreakdownDialog(
    Ref ref, bool allowFraction, QString productName, QStringList subProducts,
    std::optional<ProductionBreakdown> initialBreakdown) {
  PopupOptions options = dialogOptions();
  options.name = QStringLiteral("Desglose de sub-productos");
  options.entranceMs = 220;
  auto showing = showDialog<ProductionBreakdown>(
      ref, new ProductionBreakdownDialog(allowFraction, productName, subProducts, initialBreakdown), options);
  std::optional<ProductionBreakdown> breakdown = co_await std::move(showing);
  co_return breakdown;
}

#include "moc_production_entry_dialogs.cpp"
