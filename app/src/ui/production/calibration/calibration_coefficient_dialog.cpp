/*
 * Edits a product's coefficient in a dialog: its kilograms, its unit, whether fractions are
 * allowed and its list of sub-products. The state lives in form_: taps and switches write to it at
 * once and the refresh methods redraw the widgets from it, while the kilogram text is copied in
 * only on saving. Saving asks the form for a result and closes the dialog with it, or leaves the
 * dialog open when there is none. The coroutine at the end shows the dialog and waits for that
 * value, so the caller's coefficient is not changed in place.
 */
#include "ui/production/calibration/calibration_coefficient_dialog.h"

#include "ui/design/app_theme.h"
#include "base/format/date_format.h"
#include "ui/production/calibration/production_controls.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/clear_layout.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Chips wrap by count, not by width: seven sub-products give rows of 3, 3 and 1.
constexpr int kChipsPerRow = 3;

// Shows the effect of the inline switch with a made-up line; used for the first subtitle and again
// after each toggle, so both stay in step.
QString inlineExample(bool on) {
  return QStringLiteral("En el ticket: ") +
         (on ? QStringLiteral("\"Frutas (5)\"") : QStringLiteral("\"Frutas ........ 5\""));
}

}  // namespace

// ---- unit tile ---------------------------------------------------------------------------

UnitOption::UnitOption(const QString& label, AppIcon icon, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), icon_(icon), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("unitOption"));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(6);
  // This stretch and the one at the end keep radio, icon and label together in the middle of the
  // tile.
  row->addStretch(1);
  radio_ = new QLabel(this);
  glyph_ = new QLabel(this);
  label_ = new QLabel(label, this);
  row->addWidget(radio_);
  row->addWidget(glyph_);
  row->addWidget(label_);
  row->addStretch(1);
  // The radio and icon labels are still empty here; this call gives them their content and
  // colours, so it has to come after the three labels are created.
  setSelected(false);
}

// Changes the look only and does not call onTap_, so refreshUnits can use it without starting
// another round.
void UnitOption::setSelected(bool selected) {
  selected_ = selected;
  const AppTheme& t = AppTheme::current();
  const QColor primary = t.scheme.primary;
  const QColor muted = t.semantic.muted;
  setStyleSheet(choiceTileSheet(QStringLiteral("unitOption"), selected));
  radio_->setText(selected ? QStringLiteral("◉") : QStringLiteral("○"));
  radio_->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; background: transparent;")
                            .arg((selected ? primary : muted).name(QColor::HexArgb)));
  glyph_->setPixmap(appIconPixmap(icon_, selected ? primary : muted, 18, devicePixelRatioF()));
  // The labels are transparent so that the background of the selected tile shows through behind
  // them.
  glyph_->setStyleSheet(QStringLiteral("background: transparent;"));
  label_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600; background: transparent;")
                            .arg((selected ? primary : t.scheme.onSurface).name(QColor::HexArgb)));
}

void UnitOption::mouseReleaseEvent(QMouseEvent* event) {
  // A tap counts on release and inside the tile, so dragging out before letting go cancels it. The
  // tile does not select itself; the callback changes the form and the dialog then redraws both
  // tiles.
  if (event->button() == Qt::LeftButton && onTap_ && rect().contains(event->position().toPoint())) onTap_();
}

// ---- dialog ------------------------------------------------------------------------------

CalibrationCoefficientDialog::CalibrationCoefficientDialog(ProductionCoefficient coefficient,
                                                           const QString& productName, bool isNew, QWidget* parent)
    : ProductionDialogSurface(kContentWidth, parent), form_(std::move(coefficient), isNew) {
  setObjectName(QStringLiteral("calibrationCoefficientDialog"));
  const AppTheme& t = AppTheme::current();
  // `this->` is required: the local variable hides the base class's method of the same name, even
  // within its own initializer.
  QVBoxLayout* column = this->column();

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(iconTile(AppIcon::tune, t.scheme.primary, 40, 22, false, this));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  QLabel* name = styledLabel(productName, {t.scheme.onSurface, 18, 700}, this);
  name->setWordWrap(false);
  titles->addWidget(name);
  titles->addWidget(
      styledLabel(isNew ? QStringLiteral("Nuevo producto en esta masa") : QStringLiteral("Editar coeficiente"),
                  {t.semantic.muted, 13}, this));
  header->addLayout(titles, 1);
  close_ = flatIconButton(AppIcon::close, t.semantic.muted, 20, this);
  close_->setObjectName(QStringLiteral("coefficientClose"));
  connect(close_, &QPushButton::clicked, this, [this] { closeDialog(this); });
  header->addWidget(close_, 0, Qt::AlignTop);
  column->addLayout(header);
  column->addSpacing(16);

  // Holds the part that scrolls; the header and footer are added to the outer column and stay in
  // view.
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("coefficientBody"));
  auto* fields = new QVBoxLayout(body);
  fields->setContentsMargins(0, 0, 14, 0);
  fields->setSpacing(8);
  fields->addWidget(sectionCaption(QStringLiteral("COEFICIENTE"), body));
  auto* kgRow = new QHBoxLayout;
  // No signal is connected to this field: save() reads it. Until then form_.kgText keeps the text
  // the dialog opened with.
  kg_ = new QLineEdit(form_.kgText, body);
  kg_->setObjectName(QStringLiteral("coefficientKg"));
  kg_->setPlaceholderText(QStringLiteral("Vacío = pendiente de calibración"));
  kg_->addAction(appIcon(AppIcon::tune, t.semantic.muted, 18), QLineEdit::LeadingPosition);
  // A hint for on-screen keyboards, not a validator: other characters can still be typed and reach
  // the form as text.
  kg_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  kgRow->addWidget(kg_, 1);
  kgRow->addWidget(styledLabel(QStringLiteral("kg"), {t.semantic.muted, 14}, body));
  fields->addLayout(kgRow);
  fields->addSpacing(6);

  fields->addWidget(sectionCaption(QStringLiteral("UNIDAD"), body));
  auto* units = new QHBoxLayout;
  units->setSpacing(10);
  // Each tile writes the stored lower-case value, not its caption, and refreshes both tiles so
  // that the other one loses its selection.
  lata_ = new UnitOption(
      QStringLiteral("Lata"), AppIcon::inventory,
      [this] {
        form_.unit = QStringLiteral("lata");
        refreshUnits();
      },
      body);
  unidad_ = new UnitOption(
      QStringLiteral("Unidad"), AppIcon::category,
      [this] {
        form_.unit = QStringLiteral("unidad");
        refreshUnits();
      },
      body);
  units->addWidget(lata_, 1);
  units->addWidget(unidad_, 1);
  fields->addLayout(units);
  // switchRow hands back the checkbox through the pointer. The subtitle pointer is null here
  // because this text stays the same; the inline switch below asks for its label in order to
  // change it.
  fields->addWidget(switchRow(QStringLiteral("Permite fracciones"), QStringLiteral("Ej. 0.5 lata"), form_.allowFraction,
                              &fraction_, nullptr, body));
  connect(fraction_, &QCheckBox::toggled, this, [this](bool on) { form_.allowFraction = on; });
  fields->addSpacing(6);

  auto* subHeading = new QHBoxLayout;
  subHeading->setSpacing(6);
  subHeading->addWidget(sectionCaption(QStringLiteral("SUB-PRODUCTOS (OPCIONAL)"), body));
  auto* info = new QLabel(body);
  info->setObjectName(QStringLiteral("subProductsInfo"));
  info->setPixmap(appIconPixmap(AppIcon::info, t.semantic.muted, 16, devicePixelRatioF()));
  info->setToolTip(QStringLiteral("Ej. Trenzas se compone de Frutas, Dulce de leche, Carne, Pollo.\n"
                                  "No afecta el coeficiente: solo desglosa el pedido y la impresión."));
  subHeading->addWidget(info);
  subHeading->addStretch(1);
  fields->addLayout(subHeading);
  auto* subRow = new QHBoxLayout;
  subRow->setSpacing(8);
  subField_ = new QLineEdit(body);
  subField_->setObjectName(QStringLiteral("subProductField"));
  subField_->setPlaceholderText(QStringLiteral("Ej. Frutas"));
  subField_->addAction(appIcon(AppIcon::swapHoriz, t.semantic.muted, 18), QLineEdit::LeadingPosition);
  // Lets eventFilter catch Enter in this field, where it means "add" or "save" depending on the
  // text.
  subField_->installEventFilter(this);
  subRow->addWidget(subField_, 1);
  add_ = new QPushButton(body);
  add_->setObjectName(QStringLiteral("subProductAdd"));
  add_->setIcon(appIcon(AppIcon::add, t.scheme.onPrimary, 20));
  add_->setFixedSize(40, 40);
  add_->setCursor(Qt::PointingHandCursor);
  add_->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 10px; }")
                          .arg(t.scheme.primary.name(QColor::HexArgb)));
  connect(add_, &QPushButton::clicked, this, [this] { addSubProduct(); });
  subRow->addWidget(add_);
  fields->addLayout(subRow);
  // An own container for the chips, so refreshSubProducts can empty its layout and hide it without
  // touching the rest of the body.
  chips_ = new QWidget(body);
  chipRows_ = new QVBoxLayout(chips_);
  chipRows_->setContentsMargins(0, 2, 0, 2);
  chipRows_->setSpacing(6);
  fields->addWidget(chips_);
  inlineRow_ = switchRow(QStringLiteral("Cantidad junto al nombre"), inlineExample(form_.subProductQtyInline),
                         form_.subProductQtyInline, &inline_, &inlineSubtitle_, body);
  connect(inline_, &QCheckBox::toggled, this, [this](bool on) {
    form_.subProductQtyInline = on;
    inlineSubtitle_->setText(inlineExample(on));
  });
  fields->addWidget(inlineRow_);
  fields->addStretch(1);

  column->addWidget(transparentScroll(body, this), 1);
  column->addSpacing(16);

  auto* footer = new QHBoxLayout;
  footer->setSpacing(10);
  cancel_ = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::secondary, this);
  cancel_->setObjectName(QStringLiteral("coefficientCancel"));
  cancel_->setOnPressed([this] { closeDialog(this); });
  save_ = new AppButton(QStringLiteral("Guardar"), AppButtonVariant::primary,
                        appIcon(AppIcon::check, t.scheme.onPrimary, 18), this);
  save_->setObjectName(QStringLiteral("coefficientSave"));
  save_->setOnPressed([this] { save(); });
  footer->addWidget(cancel_, 1);
  footer->addWidget(save_, 1);
  column->addLayout(footer);

  // Both need the widgets above to exist. They also run before the height is measured, because an
  // empty chip list hides two rows, which then do not count in the size hint.
  refreshUnits();
  refreshSubProducts();
  // Up to 85 % of the window's height; the body scrolls beyond that.
  const int natural = body->sizeHint().height() + 200;
  if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr)
    setMaximumHeight(std::max(320, int(window->height() * 0.85)));
  // resize respects the maximum set above. With a window 1000 high the limit is 850, so a natural
  // height of 900 becomes 850; with a window of 300 the 85 % would be 255 and the floor of 320
  // applies. Without a parent no maximum is set here.
  resize(width(), natural);
}

void CalibrationCoefficientDialog::refreshUnits() {
  // A unit that is neither of the two leaves both tiles unselected, and the form keeps that value
  // until one is tapped.
  lata_->setSelected(form_.unit == u"lata");
  unidad_->setSelected(form_.unit == u"unidad");
}

void CalibrationCoefficientDialog::refreshSubProducts() {
  const AppTheme& t = AppTheme::current();
  // The chips are rebuilt from the form on each change rather than patched, so their order and
  // wrapping follow the list.
  clearLayout(chipRows_);
  QHBoxLayout* row = nullptr;
  for (int i = 0; i < form_.subProducts.size(); ++i) {
    if (i % kChipsPerRow == 0) {
      row = new QHBoxLayout;
      row->setSpacing(6);
      chipRows_->addLayout(row);
    }
    const QString name = form_.subProducts.at(i);
    auto* chip = new QFrame(chips_);
    chip->setObjectName(QStringLiteral("subProductChip"));
    // The property carries the name as stored, while the label below shows it with a capital first
    // letter.
    chip->setProperty("subProduct", name);
    chip->setStyleSheet(QStringLiteral("#subProductChip { background: %1; border-radius: 14px; }")
                            .arg(rgbaCss(t.scheme.primary, 0.12)));
    auto* line = new QHBoxLayout(chip);
    line->setContentsMargins(10, 3, 4, 3);
    line->setSpacing(2);
    line->addWidget(styledLabel(capitalizeFirst(name), {t.scheme.primary, 13, 600}, chip));
    auto* remove = new QToolButton(chip);
    remove->setObjectName(QStringLiteral("subProductRemove"));
    remove->setAutoRaise(true);
    remove->setIcon(appIcon(AppIcon::close, t.scheme.primary, 14));
    remove->setCursor(Qt::PointingHandCursor);
    // The name is captured rather than the index, since the positions of later chips shift when
    // one is removed.
    connect(remove, &QToolButton::clicked, this, [this, name] {
      form_.removeSubProduct(name);
      refreshSubProducts();
    });
    line->addWidget(remove);
    row->addWidget(chip);
    // The stretch closes a full row and the last one, keeping chips at the left. With four names
    // it is added at i = 2 and i = 3; without it the single chip of the second row would spread
    // over the whole width.
    if (i % kChipsPerRow == kChipsPerRow - 1 || i == form_.subProducts.size() - 1) row->addStretch(1);
  }
  const bool any = !form_.subProducts.isEmpty();
  chips_->setVisible(any);
  // Where to print the quantity matters only with sub-products. Hiding the row leaves
  // form_.subProductQtyInline unchanged, so the choice is back when a name is added.
  inlineRow_->setVisible(any);
}

// Gives the names as the chips show them, in the same order; the stored names may differ in their
// first letter.
QStringList CalibrationCoefficientDialog::chipNames() const {
  if (form_.subProducts.isEmpty()) return {};
  QStringList names;
  for (const QString& name : form_.subProducts) names << capitalizeFirst(name);
  return names;
}

QString CalibrationCoefficientDialog::inlineSubtitle() const { return inlineSubtitle_->text(); }

void CalibrationCoefficientDialog::addSubProduct() {
  // When the form refuses the text, it stays in the field and the chips are left alone, so the
  // user can correct it.
  if (!form_.addSubProduct(subField_->text())) return;
  subField_->clear();
  refreshSubProducts();
}

void CalibrationCoefficientDialog::save() {
  // The text must be in the form before result() is asked, or an edit of the kilograms would be
  // lost. An empty result keeps the dialog open with what was entered.
  form_.kgText = kg_->text();
  if (const std::optional<ProductionCoefficient> result = form_.result()) closeDialog(this, *result);
}

bool CalibrationCoefficientDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == subField_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter on a blank field saves, otherwise it adds. Typing "Frutas" and pressing Enter twice
      // adds the chip, which clears the field, and then saves; a refused name stays in the field,
      // so the second Enter tries it again.
      if (subField_->text().trimmed().isEmpty()) {
        save();
      } else {
        addSubProduct();
        // Focus stays in the field so several names can be entered in a row.
        subField_->setFocus();
      }
      // The key is consumed, so neither the line edit nor the widgets around it handle the same
      // Enter again.
      return true;
    }
  }
  return ProductionDialogSurface::eventFilter(watched, event);
}

// The parameters are taken by value because a coroutine can outlive the caller's expression;
// references could dangle once it is suspended.
QCoro::Task<std::optional<ProductionCoefficient>> showCalibrationCoefficientDialog(Ref ref,
                                                                                   ProductionCoefficient coefficient,
                                                                                   QString productName, bool isNew) {
  auto* dialog = new CalibrationCoefficientDialog(std::move(coefficient), productName, isNew);
  auto showing = showDialog<ProductionCoefficient>(ref, dialog);
  // Resumes when the dialog has closed. save() passes a coefficient to closeDialog, while the
  // close button and "Cancelar" pass none, so callers must check the optional before using it.
  std::optional<ProductionCoefficient> edited = co_await std::move(showing);
  co_return edited;
}

#include "moc_calibration_coefficient_dialog.cpp"
