/*
 * Builds the shared input and popup pieces of the catalogue UI: a panel that slides and fades in,
 * a labelled text field with an error line, a coloured button, a search box and a denial message.
 * openSidePanel hands a panel to showPopup; the first show event then starts an animation whose
 * values drive place(), which moves and fades the sheet while paintEvent draws the surface behind
 * it. The text field keeps one main edit as the source of its text, and later copies made by the
 * floating field are synchronised with it. Colours are read from the current theme when a widget
 * is built or restyled.
 */
#include "ui/catalog/catalogue_widgets.h"

#include "ui/design/app_theme.h"
#include "state/catalog/product_form.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/keyboard_floating_field.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace catalogue {

// The sheet belongs to no layout, so place() alone sets its geometry. Content has to go into body_
// to move and fade with the sheet.
SidePanel::SidePanel(QString barrierLabel, QWidget* parent)
    : QWidget(parent), barrierLabel_(std::move(barrierLabel)), sheet_(new QWidget(this)) {
  setObjectName(QStringLiteral("catalogueSidePanel"));
  setAccessibleName(barrierLabel_);
  // Lets what lies behind show through wherever paintEvent draws nothing, such as outside the
  // curved corners.
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::StrongFocus);
  auto* outer = new QVBoxLayout(sheet_);
  outer->setContentsMargins(24, 16, 24, 24);
  outer->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->addStretch();
  close_ = new QPushButton(sheet_);
  close_->setObjectName(QStringLiteral("panelClose"));
  close_->setIcon(appIcon(AppIcon::close, AppTheme::current().scheme.onSurface, 20));
  close_->setFixedSize(36, 36);
  close_->setCursor(Qt::PointingHandCursor);
  close_->setToolTip(QStringLiteral("Cerrar"));
  // HexArgb keeps the fill's alpha channel, which a plain name() would drop.
  close_->setStyleSheet(QStringLiteral("QPushButton{border-radius:18px;background:%1;border:none;}")
                            .arg(AppTheme::current().semantic.subtleFill.name(QColor::HexArgb)));
  connect(close_, &QPushButton::clicked, this, [this] { closeDialog(this); });
  top->addWidget(close_);
  outer->addLayout(top);
  body_ = new QVBoxLayout;
  body_->setSpacing(12);
  outer->addLayout(body_, 1);
}

// Windows wider than 550 get a fixed 480; at 550 or less the panel takes 90%, rounded down, so 400
// gives 360.
int SidePanel::panelWidth(int windowWidth) { return windowWidth > 550 ? 480 : int(windowWidth * 0.9); }

QSize SidePanel::sizeHint() const {
  const QWidget* host = parentWidget() ? parentWidget() : window();
  const int w = host ? host->width() : 1440;
  return QSize(panelWidth(w), host ? host->height() : 900);
}

void SidePanel::paintEvent(QPaintEvent*) {
  // The sheet's surface, its left corners curved (the right ones run off the edge).
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect sheet = sheet_->geometry();
  // The opacity effect covers only the sheet and its children, while this surface is painted by
  // the panel itself, so it has to fade separately with the same value.
  if (entrance_) painter.setOpacity(entrance_->currentValue().toReal());
  QPainterPath path;
  path.addRoundedRect(QRectF(sheet.adjusted(0, 0, 24, 0)), 24, 24);
  painter.fillPath(path, AppTheme::current().scheme.surface);
}

// A resize during the entrance keeps the current progress; before the animation exists the sheet
// is laid out at its final position.
void SidePanel::resizeEvent(QResizeEvent*) { place(entrance_ ? entrance_->currentValue().toReal() : 1.0); }

void SidePanel::place(qreal progress) {
  // Offset (e − 1) × 200 with e the eased progress; the opacity is the plain progress.
  const qreal eased = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(progress);
  // At progress 0.25 the eased value is 0.0625, so x is -187 while the opacity is 0.25. At 1 the
  // offset is exactly 0.
  sheet_->setGeometry(int((eased - 1) * 200), 0, width(), height());
  update();
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(sheet_->graphicsEffect());
  if (progress >= 1) {
    // Passing null deletes the effect, so the settled sheet is painted directly again. A later
    // call with progress below 1 would create a new one.
    if (effect) sheet_->setGraphicsEffect(nullptr);
  } else {
    if (!effect) {
      effect = new QGraphicsOpacityEffect(sheet_);
      sheet_->setGraphicsEffect(effect);
    }
    effect->setOpacity(progress);
  }
}

// The entrance runs on the first show only; hiding and showing the panel again leaves it in place.
void SidePanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!entered_) {
    entered_ = true;
    entrance_ = new QVariantAnimation(this);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    entrance_->setDuration(kEntranceMs);
    connect(entrance_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { place(v.toReal()); });
    // Puts the sheet at its starting offset and transparent before the first frame, so it does not
    // flash at its final position.
    place(0.0);
    entrance_->start();
    if (takesFocus_)
      QTimer::singleShot(0, this, [this] {
        // Runs once control is back in the event loop. If the requested widget is gone or
        // disabled, the panel takes the focus itself, which its StrongFocus policy permits.
        QWidget* target = initialFocus_ && initialFocus_->isEnabled() ? initialFocus_.data() : this;
        target->setFocus(Qt::PopupFocusReason);
      });
  }
}

// barrierAlpha is the opacity of the black barrier, from 0 for clear to 255 for solid. The
// coroutine resumes when showPopup finishes and passes its result on unchanged.
QCoro::Task<std::any> openSidePanel(SidePanel* panel, int barrierAlpha) {
  PopupOptions options = sideSheetOptions();
  options.barrierColor = QColor(0, 0, 0, barrierAlpha);
  options.name = panel->barrierLabel();
  std::any result = co_await showPopup(nullptr, panel, std::move(options));
  co_return result;
}

ProductTextField::ProductTextField(Ref ref, Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* label = new QLabel(options_.label, this);
  label->setProperty("textRole", "labelLarge");
  column->addWidget(label);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  // The builder makes the main edit while edit_ is still null and a mirror on later calls. The
  // first call must happen during this construction, because the lines below already use edit_.
  floating_ = new KeyboardFloatingField(
      ref, [this](QWidget* p) { return makeEdit(p, edit_ != nullptr); }, options_.label, false, this);
  row->addWidget(floating_, 1);
  if (options_.trailing) {
    options_.trailing->setParent(this);
    row->addWidget(options_.trailing);
  }
  column->addLayout(row);
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("fieldError"));
  error_->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::current().scheme.error.name()));
  error_->hide();
  column->addWidget(error_);
  setFocusProxy(edit_);
  // Comes last because it restyles the field, which reads both edit_ and error_.
  setFieldEnabled(options_.enabled);
}

QLineEdit* ProductTextField::makeEdit(QWidget* parent, bool mirror) {
  auto* edit = new QLineEdit(parent);
  edit->setMinimumHeight(44);
  if (!mirror) {
    edit_ = edit;
    // Set before the signals are connected, so the initial text does not reach onChanged_.
    edit->setText(options_.text);
    applyFilter(edit);
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) {
      if (onChanged_) onChanged_(t);
    });
    connect(edit, &QLineEdit::returnPressed, this, [this] {
      if (onSubmitted_) onSubmitted_(edit_->text());
    });
    return edit;
  }
  // The floating copy edits the same text; its Enter only ends the editing.
  edit->setText(edit_->text());
  applyFilter(edit);
  QPointer<QLineEdit> main = edit_;
  // Typing in the copy reaches onChanged_ through the main edit's own textChanged. The comparisons
  // in both directions stop the echo, which would also send the cursor to the end.
  connect(edit, &QLineEdit::textChanged, edit_, [main](const QString& t) {
    if (main && main->text() != t) main->setText(t);
  });
  // With the copy as context, this connection disappears when the copy is destroyed, while the
  // main edit lives on.
  connect(edit_, &QLineEdit::textChanged, edit, [edit](const QString& t) {
    if (edit->text() != t) edit->setText(t);
  });
  connect(edit, &QLineEdit::returnPressed, edit, [edit] { edit->clearFocus(); });
  return edit;
}

// onlyNumbers wins if both flags are set. textEdited fires for user edits but not for setText, so
// the correction does not trigger itself, and text set from code is not filtered.
void ProductTextField::applyFilter(QLineEdit* edit) {
  if (!options_.onlyNumbers && !options_.onlyText) return;
  const bool numbers = options_.onlyNumbers;
  if (numbers) edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  connect(edit, &QLineEdit::textEdited, edit, [edit, numbers](const QString& t) {
    const QString kept = numbers ? filterNumberInput(t) : filterTextInput(t);
    if (kept != t) edit->setText(kept);
  });
}

QString ProductTextField::text() const { return edit_->text(); }
void ProductTextField::setText(const QString& text) { edit_->setText(text); }

// No value hides the line; an empty string still counts as an error and shows an empty line.
void ProductTextField::setError(const std::optional<QString>& error) {
  error_->setText(error.value_or(QString()));
  error_->setVisible(error.has_value());
  restyle();
}

std::optional<QString> ProductTextField::error() const {
  // isHidden reflects the explicit hide, so an error set before the field is on screen is still
  // returned.
  if (error_->isHidden()) return std::nullopt;
  return error_->text();
}

void ProductTextField::setFieldEnabled(bool enabled) {
  options_.enabled = enabled;
  edit_->setEnabled(enabled);
  restyle();
}

// Rebuilds the whole style sheet from the error and enabled states, so a change to either must end
// here. The focus rule replaces the border, so a focused field shows the primary colour even with
// an error.
void ProductTextField::restyle() {
  const AppTheme& t = AppTheme::current();
  const QColor border = error_->isVisible() ? t.scheme.error : t.semantic.hairline;
  // A disabled field shows its text muted on a filled background.
  const QColor fill = options_.enabled ? t.scheme.surface : t.semantic.surfaceRaised;
  const QColor ink = options_.enabled ? t.scheme.onSurface : t.semantic.muted;
  edit_->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid %1;border-radius:12px;padding:0 12px;"
                                      "background:%2;color:%3;}QLineEdit:focus{border:2px solid %4;}")
                           .arg(border.name(), fill.name(), ink.name(), t.scheme.primary.name()));
}

ActionButton::ActionButton(const QString& label, AppIcon icon, const QColor& colour, int height, int fontSize,
                           std::function<void()> onPressed, QWidget* parent)
    : QPushButton(label, parent), colour_(colour), icon_(icon) {
  // The icon is 1.2 times the font size, rounded down: a size of 14 gives 16.
  setIcon(appIcon(icon, Qt::white, int(fontSize * 1.2)));
  setIconSize(QSize(int(fontSize * 1.2), int(fontSize * 1.2)));
  setFixedHeight(height);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;font-size:%2px;"
                               "border:none;border-radius:14px;padding:0 16px;}"
                               "QPushButton:hover{background:%3;}")
                    .arg(colour.name())
                    .arg(fontSize)
                    .arg(colour.darker(110).name()));
  connect(this, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
    // An empty callback is allowed and makes the click do nothing.
    if (onPressed) onPressed();
  });
}

// Without a host the clearing is skipped, but the message is still passed to showSnackBar.
void showAccessDenied(const QWidget* from) {
  if (SnackBarHost* host = SnackBarHost::of(from)) host->clear();
  showSnackBar(from, QStringLiteral("Acceso denegado: No tienes permiso."), SnackBarRole::error, 2000);
}

}  // namespace catalogue

namespace catalogue {

// The icon is only a leading action with nothing connected to it; callers attach their own
// handlers to the returned field, which the parent owns.
QLineEdit* searchField(const QString& hint, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setPlaceholderText(hint);
  field->setMinimumHeight(44);
  field->addAction(appIcon(AppIcon::search, AppTheme::current().semantic.muted, 20), QLineEdit::LeadingPosition);
  return field;
}


}  // namespace catalogue

#include "moc_catalogue_widgets.cpp"
