/*
 * Paints the register's buttons, figures and dialog card by hand in theme colours, and carries the
 * layout and the ending that count modals share. Colours are passed in or read from AppTheme when
 * a widget is built, so a theme change reaches existing widgets only when they are built again;
 * RegisterDialogFrame alone reads the theme on each paint. A count modal calls countColumn(),
 * countBody() and finishCountBody() in that order. After that exitLocked_ and processing_ decide
 * whether leave() may close it, and closeFailed() or finish() ends a confirmed count by clearing
 * processing_ and calling refresh().
 */
#include "ui/register/register_widgets.h"

#include "ui/design/app_theme.h"
#include "base/time/time_source.h"
#include "state/access/auth_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/register/register_close_ui.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// Neutral leaves the switch and takes the plain text colour, as would a value outside the enum.
// The switch has no default, so a compiler can warn when a new tone is added without a colour.
QColor toneColor(AmountTone tone) {
  const AppTheme& t = AppTheme::current();
  switch (tone) {
    case AmountTone::success:
      return t.semantic.success;
    case AmountTone::warning:
      return t.semantic.warning;
    case AmountTone::error:
      return t.scheme.error;
    case AmountTone::primary:
      return t.scheme.primary;
    case AmountTone::neutral:
      break;
  }
  return t.scheme.onSurface;
}

QColor tint(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

// An invalid colour, which is what the default argument gives, adds no colour rule, so the label
// keeps the one its text role or parent gives it. HexArgb keeps the alpha of a translucent colour.
QLabel* registerLabel(const QString& text, const char* role, QWidget* parent, QColor color, bool bold) {
  auto* label = new QLabel(text, parent);
  label->setProperty("textRole", role);
  QString style;
  if (color.isValid()) style += QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb));
  if (bold) style += QStringLiteral("font-weight: 700;");
  if (!style.isEmpty()) label->setStyleSheet(style);
  return label;
}

// Labels come first and push buttons after them, whatever their order on screen. isVisibleTo()
// asks whether a widget would show if `root` did, so this also works on a tree not yet shown. Text
// drawn by hand, such as the badge of a MiniActionButton, is not in the list.
QStringList labelTexts(const QWidget* root) {
  QStringList out;
  for (const QLabel* l : root->findChildren<QLabel*>()) {
    if (!l->text().isEmpty() && l->isVisibleTo(const_cast<QWidget*>(root))) out << l->text();
  }
  for (const QPushButton* b : root->findChildren<QPushButton*>()) {
    if (!b->text().isEmpty() && b->isVisibleTo(const_cast<QWidget*>(root))) out << b->text();
  }
  return out;
}

std::optional<QString> signedInUsername(Ref ref) {
  const AuthState& s = ref.read(authProvider).state();
  if (!s.currentUser) return std::nullopt;
  return s.currentUser->username;
}

// Settings and user are read afresh on each call and nothing is kept, so a widget that shows
// amounts has to call this again after a login, a settings change or an unlock.
AmountVisibility currentVisibility(Ref ref, bool revealed) {
  return amountVisibility(ref.read(generalSettingsProvider).record(), signedInUsername(ref), revealed);
}

// ---- ClosureActionBox

ClosureActionBox::ClosureActionBox(QColor color, AppIcon icon, const QString& label, std::function<void()> onTap,
                                   bool compact, QWidget* parent)
    : QPushButton(label, parent), color_(color), icon_(icon), compact_(compact) {
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(compact ? 44 : 56);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // An empty std::function throws when called, so the test lets a box be built without an action.
  connect(this, &QPushButton::clicked, this, [onTap] {
    if (onTap) onTap();
  });
}

// Replaces the style's own button drawing completely; the pressed state shows only as a stronger
// fill, alpha 60 instead of 28.
void ClosureActionBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath path;
  path.addRoundedRect(r, AppRadius::brControl, AppRadius::brControl);
  p.fillPath(path, tint(color_, isDown() ? 60 : 28));
  p.setPen(QPen(tint(color_, 120), 1.2));
  p.drawPath(path);
  const int iconSize = compact_ ? 18 : 22;
  QFont f = font();
  f.setBold(true);
  f.setPixelSize(compact_ ? 13 : 15);
  p.setFont(f);
  // The 40 is the 8 px gap after the icon plus 16 px of margin on each side. In a 200 px box with
  // a 22 px icon the text may take 138 px; icon, gap and text then make 168, and centring starts
  // them at x = 16. Longer labels end in an ellipsis.
  const QString shown = QFontMetrics(f).elidedText(text(), Qt::ElideRight, width() - iconSize - 40);
  const int textWidth = QFontMetrics(f).horizontalAdvance(shown);
  const int total = iconSize + 8 + textWidth;
  const int x = (width() - total) / 2;
  p.drawPixmap(x, (height() - iconSize) / 2, appIconPixmap(icon_, color_, iconSize));
  p.setPen(color_);
  p.drawText(QRect(x + iconSize + 8, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

// ---- ClosureFieldItem

ClosureFieldItem::ClosureFieldItem(AppIcon icon, const QString& label, const QString& value, Style style,
                                   QWidget* parent)
    : QWidget(parent), style_(style) {
  // A highlighted item takes the warning colours even if it also has an accent. `style.background`
  // replaces the fill in those two cases and is ignored for a plain item.
  const AppTheme& t = AppTheme::current();
  QColor iconColor = t.semantic.muted;
  QColor valueColor = t.scheme.onSurface;
  border_ = t.semantic.hairline;
  fill_ = t.semantic.surfaceRaised;
  if (style.highlighted) {
    iconColor = t.semantic.warning;
    border_ = t.semantic.warning;
    fill_ = style.background.value_or(tint(t.semantic.warning, 20));
  } else if (style.accent) {
    iconColor = *style.accent;
    valueColor = *style.accent;
    border_ = tint(*style.accent, 128);
    fill_ = style.background.value_or(t.semantic.surfaceRaised);
  }
  auto* row = new QHBoxLayout(this);
  const int pad = style.compact ? 8 : 12;
  row->setContentsMargins(pad, pad, pad, pad);
  row->setSpacing(8);
  auto* glyph = new QLabel(this);
  const int iconSize = style.compact ? 16 : 20;
  glyph->setPixmap(appIconPixmap(icon, iconColor, iconSize));
  row->addWidget(glyph);
  auto* name = registerLabel(label, style.compact ? "bodySmall" : "bodyMedium", this, t.semantic.muted);
  row->addWidget(name, 1);
  value_ = registerLabel(value, style.highlighted ? "titleLarge" : "titleSmall", this, valueColor, true);
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(value_);
}

QString ClosureFieldItem::value() const { return value_->text(); }

// The half pixel inset puts the centre of a 1 px pen in the middle of the edge pixels, so the
// border is sharp and not cut by the widget's bounds.
void ClosureFieldItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::brControl, AppRadius::brControl);
  p.fillPath(path, fill_);
  p.setPen(QPen(border_, style_.highlighted ? 1.5 : 1));
  p.drawPath(path);
}

// ---- MiniActionButton

MiniActionButton::MiniActionButton(const QString& label, AppIcon icon, QColor color, std::function<void()> onPressed,
                                   QWidget* parent)
    : QPushButton(label, parent), label_(label), icon_(icon), color_(color) {
  setCursor(Qt::PointingHandCursor);
  connect(this, &QPushButton::clicked, this, [onPressed] {
    if (onPressed) onPressed();
  });
}

// The badge changes the width as well as the picture: updateGeometry() makes the layout ask
// sizeHint() again, and update() repaints even when the size stays the same.
void MiniActionButton::setBadge(const QString& badge) {
  badge_ = badge;
  updateGeometry();
  update();
}

// Must add up the same steps as paintEvent(), in the same bold font. A label 60 px wide needs 12 +
// 16 + 6 + 60 + 12 = 106; a badge text of 10 px adds 6 + 10 + 12, giving 134. The pill is then
// painted from 100 to 122, which leaves the 12 px right margin.
QSize MiniActionButton::sizeHint() const {
  QFont f = font();
  f.setBold(true);
  const QFontMetrics m(f);
  int w = 12 + 16 + 6 + m.horizontalAdvance(label_) + 12;
  if (!badge_.isEmpty()) w += 6 + m.horizontalAdvance(badge_) + 12;
  return {w, 34};
}

void MiniActionButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::brButtonSm, AppRadius::brButtonSm);
  p.fillPath(path, tint(color_, isDown() ? 50 : 22));
  p.setPen(QPen(color_, 1));
  p.drawPath(path);
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  const QFontMetrics m(f);
  int x = 12;
  p.drawPixmap(x, (height() - 16) / 2, appIconPixmap(icon_, color_, 16));
  // The 16 px icon and the 6 px gap that sizeHint() counts.
  x += 22;
  p.setPen(color_);
  p.drawText(QRect(x, 0, m.horizontalAdvance(label_) + 2, height()), Qt::AlignVCenter, label_);
  x += m.horizontalAdvance(label_) + 6;
  if (!badge_.isEmpty()) {
    const QRectF pill(x, (height() - 18) / 2.0, m.horizontalAdvance(badge_) + 12, 18);
    QPainterPath bp;
    // A radius of 9 is half the pill's height of 18, which makes its ends full half circles.
    bp.addRoundedRect(pill, 9, 9);
    p.fillPath(bp, color_);
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, badge_);
  }
}

// ---- LockedBadge

LockedBadge::LockedBadge(std::function<void()> onUnlock, QWidget* parent)
    : QPushButton(QStringLiteral("Oculto"), parent) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("lockedBadge"));
  setIcon(appIcon(AppIcon::lock, t.semantic.muted, 16));
  setMinimumHeight(48);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                               " padding: 0 10px; }")
                    .arg(t.semantic.muted.name(QColor::HexArgb), t.semantic.surfaceRaised.name(QColor::HexArgb),
                         t.semantic.hairline.name(QColor::HexArgb)));
  // The badge only passes the tap on. It neither checks a password nor reveals an amount itself;
  // that is up to the callback.
  connect(this, &QPushButton::clicked, this, [onUnlock] {
    if (onUnlock) onUnlock();
  });
}

// ---- RegisterDialogFrame

RegisterDialogFrame::RegisterDialogFrame(int width, QWidget* parent) : QWidget(parent) {
  // Without this the window behind the card could fill the corners that paintEvent() leaves
  // outside the rounded shape.
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedWidth(width);
}

void RegisterDialogFrame::paintEvent(QPaintEvent*) {
  const AppTheme& t = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), AppRadius::brSheet, AppRadius::brSheet);
  p.fillPath(path, t.semantic.surfaceRaised);
}

// ---- LockableCountModal

void LockableCountModal::leave() {
  // Escape and "Cancelar" both end here, so this one test covers them. finish() calls
  // closeDialog() directly and is not held back by it.
  if (exitLocked_ || processing_) return;
  closeDialog(this);
}

// Installs the layout on the modal itself. A widget accepts one layout, so call this once per
// modal.
QVBoxLayout* LockableCountModal::countColumn() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 22, 24, 18);
  column->setSpacing(12);
  return column;
}

// The body is not yet in the scroll area, and `cancel` and `confirm` stay null until
// finishCountBody(). The caller fills `content` in between, and what it adds there stands above
// the table.
LockableCountModal::CountBody LockableCountModal::countBody(QVBoxLayout* column) {
  CountBody b;
  b.column = column;
  b.scroll = new QScrollArea(this);
  b.scroll->setWidgetResizable(true);
  b.scroll->setFrameShape(QFrame::NoFrame);
  b.body = new QWidget(b.scroll);
  b.content = new QVBoxLayout(b.body);
  b.content->setContentsMargins(0, 0, 4, 0);
  b.content->setSpacing(12);
  return b;
}

void LockableCountModal::finishCountBody(CountBody& b, QWidget* table, QWidget* totals, QWidget* observation,
                                         int minimumHeight, const QString& confirmText,
                                         std::function<void()> onConfirm) {
  const AppTheme& t = AppTheme::current();
  b.content->addWidget(table);
  auto* divider = new QFrame(b.body);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(t.semantic.hairline.name(QColor::HexArgb)));
  b.content->addWidget(divider);
  b.content->addWidget(totals);
  b.content->addWidget(observation);
  // Takes the spare height, so that a short count stays at the top instead of being spread out.
  b.content->addStretch(1);
  // Hands the body to the scroll area, which owns it from here on. Its layout has to be set before
  // this call, as countBody() does.
  b.scroll->setWidget(b.body);
  b.scroll->setMinimumHeight(minimumHeight);
  // The scroll area gets all the spare height, while the buttons added below it stay in view
  // however long the count is.
  b.column->addWidget(b.scroll, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  b.cancel = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::secondary, this);
  b.cancel->setOnPressed([this] { leave(); });
  b.confirm = new AppButton(confirmText, AppButtonVariant::primary, this);
  b.confirm->setOnPressed(std::move(onConfirm));
  buttons->addWidget(b.cancel);
  buttons->addWidget(b.confirm);
  b.column->addLayout(buttons);
}

// processing_ is cleared before refresh(), so the modal is shown as ready to confirm again and
// leave() works unless the exit is locked.
void LockableCountModal::closeFailed(const QString& message) {
  showRegisterError(this, message);
  processing_ = false;
  refresh();
}

QCoro::Task<bool> LockableCountModal::finish() {
  // The modal can be destroyed during the pause. After the co_await its members may be touched
  // only when `self` is still set.
  QPointer<LockableCountModal> self(this);
  showSnackBar(this, closedNote(), SnackBarRole::success, 2000, 400);
  co_await TimeSource::current().sleep(800);
  const bool closed = self && closeDialog(self, true);
  // Tested again because closing may have destroyed the modal. If it is still there, it must not
  // stay marked as processing.
  if (self) {
    processing_ = false;
    refresh();
  }
  co_return closed;
}

void LockableCountModal::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Accepted even when leave() refuses: an ignored key event goes on to the parent widget, which
    // could then act on Escape itself.
    event->accept();
    leave();
    return;
  }
  RegisterDialogFrame::keyPressEvent(event);
}

// The widgets belong to `owner`, but the returned layout has no parent until the caller adds it to
// another layout.
QHBoxLayout* countModalHead(QWidget* owner, AppIcon icon, const QString& title) {
  const AppTheme& t = AppTheme::current();
  auto* head = new QHBoxLayout;
  auto* glyph = new QLabel(owner);
  glyph->setPixmap(appIconPixmap(icon, t.scheme.primary, 26));
  head->addWidget(glyph);
  head->addWidget(registerLabel(title, "titleLarge", owner, {}, true));
  auto* bar = new QFrame(owner);
  bar->setFixedSize(1, 22);
  bar->setStyleSheet(QStringLiteral("background: %1;").arg(t.semantic.hairline.name(QColor::HexArgb)));
  head->addWidget(bar);
  return head;
}

QLabel* iconLabel(AppIcon icon, QColor color, int size, QWidget* parent) {
  auto* l = new QLabel(parent);
  // Rendered at the parent's pixel ratio to stay sharp on dense screens; without a parent the
  // ratio is 1.
  l->setPixmap(appIconPixmap(icon, color, size, parent ? parent->devicePixelRatioF() : 1.0));
  l->setFixedSize(size, size);
  return l;
}

QWidget* accentBar(QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setFixedSize(4, 22);
  bar->setStyleSheet(
      QStringLiteral("background: %1; border-radius: 2px;").arg(AppTheme::current().scheme.primary.name()));
  return bar;
}

QWidget* closeIconButton(QWidget* dialog) {
  auto* close = new QToolButton(dialog);
  close->setIcon(appIcon(AppIcon::close, AppTheme::current().semantic.muted, 20));
  close->setToolTip(QStringLiteral("Cerrar"));
  close->setAutoRaise(true);
  // Closes the dialog directly, without the exitLocked_ and processing_ tests of
  // LockableCountModal::leave(). With `dialog` as context the connection ends when the dialog is
  // destroyed.
  QObject::connect(close, &QToolButton::clicked, dialog, [dialog] { closeDialog(dialog); });
  return close;
}

// Takes over `content`: the area becomes its parent and deletes it. The content follows the area's
// width, but one with a larger minimum width is cut at the side, as there is no horizontal bar to
// reach the rest.
QScrollArea* verticalScrollArea(QWidget* parent, QWidget* content) {
  auto* area = new QScrollArea(parent);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  content->setParent(area);
  area->setWidget(content);
  return area;
}

#include "moc_register_widgets.cpp"
