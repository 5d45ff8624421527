/*
 * Builds the settings hub and paints its tiles by hand. SettingsGrid derives the tiles from the
 * sign-in state, creates a card for each and places them on a canvas inside the scroll area; when
 * that state changes, all cards are replaced. A tap runs from the card through its callback to
 * SettingsGrid::open(), which opens the support chat or moves the router to the tile's route.
 * Cards paint themselves from two animated values, one for size and one for colour. SettingsScreen
 * frames the grid and the version line, and adapts its margins to its own height.
 */
#include "ui/settings/settings_screen.h"

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/state/async_notifiers.h"
#include "state/update/app_version_providers.h"
#include "state/access/auth_provider.h"
#include "state/support/support_chat_provider.h"
#include "ui/support/contact_support_footer.h"
#include "ui/widgets/app_icons.h"

#include <QEnterEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The logo mark of the version line: a rounded square with the initial.
QPixmap logoMark(int size) {
  QPixmap pm(size, size);
  // A new pixmap has undefined content, so it is cleared first; otherwise the area outside the
  // rounded corners could show garbage.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::current().scheme.primary);
  p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.28, size * 0.28);
  QFont f = p.font();
  // Sizes follow the mark: at 18 the corner radius is 5.04 and the letter 12 pixels high, cut down
  // from 12.6.
  f.setPixelSize(int(size * 0.7));
  f.setBold(true);
  p.setFont(f);
  p.setPen(AppTheme::current().scheme.onPrimary);
  p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("T"));
  return pm;
}

}  // namespace

// ---------------------------------------------------------------- card

ElegantSettingCard::ElegantSettingCard(SettingTile tile, std::function<void(const SettingTile&)> onTap, QWidget* parent)
    : QWidget(parent), tile_(std::move(tile)), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("settingTile"));
  setAccessibleName(tile_.title);
  setAttribute(Qt::WA_Hover);
  setCursor(tile_.locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
  if (tile_.locked && tile_.lockReason) setToolTip(*tile_.lockReason);
  scaleAnim_.setDuration(180);
  scaleAnim_.setEasingCurve(QEasingCurve::OutCubic);
  // The animations only store a value and ask for a repaint; paintEvent() reads scale_ and look_
  // and does all the drawing.
  connect(&scaleAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    scale_ = v.toReal();
    update();
  });
  lookAnim_.setDuration(200);
  connect(&lookAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    look_ = v.toReal();
    update();
  });
}

// Each animation starts from the current value, so reversing halfway does not jump: leaving at
// scale 1.02 shrinks from 1.02 to 1.0. They are stopped first, because changing the end points of
// a running animation would move its value at once. A locked tile or a repeated state returns
// early.
void ElegantSettingCard::setHovered(bool hovered) {
  if (tile_.locked || hovered == hovered_) return;
  hovered_ = hovered;
  scaleAnim_.stop();
  scaleAnim_.setStartValue(scale_);
  scaleAnim_.setEndValue(hovered ? 1.04 : 1.0);
  scaleAnim_.start();
  lookAnim_.stop();
  lookAnim_.setStartValue(look_);
  lookAnim_.setEndValue(hovered ? 1.0 : 0.0);
  lookAnim_.start();
}

void ElegantSettingCard::enterEvent(QEnterEvent*) { setHovered(true); }
void ElegantSettingCard::leaveEvent(QEvent*) { setHovered(false); }

// A press that is dragged off the tile and released outside does nothing.
void ElegantSettingCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
}

// Repeats the lock test because this method is public and can be called without a mouse event. The
// callback gets a reference into this card, which stays valid even if the grid is rebuilt
// meanwhile, since rebuild() deletes cards later.
void ElegantSettingCard::tap() {
  if (tile_.locked || !onTap_) return;
  onTap_(tile_);
}

// Paints from back to front: shadow, body, hover tint, then icon and title. Everything is drawn
// under the hover scale. Low tiles take the row form and return early; the others stack the icon
// above the title, in a compact or a large size.
void ElegantSettingCard::paintEvent(QPaintEvent*) {
  const AppTheme& t = AppTheme::current();
  const QColor accent = tile_.locked ? t.semantic.muted : QColor::fromRgba(tile_.accent);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (tile_.locked) p.setOpacity(0.5);
  // Grown around the centre while hovered; the tile keeps a margin for it.
  const QRectF base = QRectF(rect()).adjusted(4, 4, -4, -4);
  // Moving the origin to the centre and back makes the tile grow evenly on all sides. A tile 200
  // wide has a base of 192, which becomes 199.68 at 1.04 and still fits inside the widget.
  p.translate(base.center());
  p.scale(scale_, scale_);
  p.translate(-base.center());
  const qreal radius = 18;
  // In the light theme the shadow's alpha goes from 0.06 to 0.14 with the hover; in the dark theme
  // it stays at 0.35 and only the offset grows.
  QColor shadow = withAlpha(Qt::black, t.isDark() ? 0.35 : 0.06 + 0.08 * look_);
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  p.drawRoundedRect(base.translated(0, 2 + 3 * look_), radius, radius);
  QLinearGradient fill(base.topLeft(), base.bottomRight());
  fill.setColorAt(0, t.semantic.surfaceRaised);
  fill.setColorAt(1, look_ > 0 ? withAlpha(accent, 0.10 * look_ + 0.0001) : t.semantic.surfaceRaised);
  // The plain body goes down first because the gradient fades towards an accent of about 0.10
  // alpha at most; on its own it would let the shadow show through.
  p.setBrush(t.semantic.surfaceRaised);
  p.setPen(QPen(look_ > 0 ? withAlpha(accent, 0.25 + 0.5 * look_) : t.semantic.hairline, 1.2));
  p.drawRoundedRect(base, radius, radius);
  if (look_ > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(base, radius, radius);
  }
  const AppIcon icon = tile_.locked ? AppIcon::lock : tile_.icon;
  QFont font = this->font();
  font.setWeight(QFont::DemiBold);
  if (isRowForm()) {
    const qreal d = 36;
    const QRectF circle(base.left() + 14, base.center().y() - d / 2, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(accent, 0.14));
    p.drawEllipse(circle);
    p.drawPixmap(circle.adjusted(8, 8, -8, -8).toRect(), appIconPixmap(icon, accent, 20, devicePixelRatioF()));
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(tile_.locked ? t.semantic.muted : t.scheme.onSurface);
    // For a tile 300 wide the circle spans 18 to 54 and the title 66 to 284, which is 12 from the
    // circle and 12 from the right edge of the base.
    const QRectF text(circle.right() + 12, base.top() + 4, base.right() - circle.right() - 24, base.height() - 8);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, tile_.title);
    return;
  }
  const bool compact = isCompact();
  const qreal d = compact ? 44 : 70;
  const qreal titleSize = compact ? 13 : 17;
  // The height of the stacked content: 44 + 10 + 33.8 = 87.8 when compact, 70 + 10 + 44.2 + 14 =
  // 138.2 when large, where the last 14 hold the accent bar.
  const qreal block = d + 10 + titleSize * 2.6 + (compact ? 0 : 14);
  // Scaled down to fit the card.
  const qreal fit = std::min(1.0, (base.height() - 16) / block);
  p.save();
  p.translate(base.center());
  p.scale(fit, fit);
  const QRectF circle(-d / 2, -block / 2, d, d);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(accent, 0.14));
  p.drawEllipse(circle);
  const qreal iconSize = d * 0.5;
  p.drawPixmap(QRectF(-iconSize / 2, circle.center().y() - iconSize / 2, iconSize, iconSize).toRect(),
               appIconPixmap(icon, accent, int(iconSize), devicePixelRatioF()));
  font.setPixelSize(int(titleSize));
  p.setFont(font);
  p.setPen(tile_.locked ? t.semantic.muted : t.scheme.onSurface);
  // The painter is scaled by fit, so widths are divided by it to keep the title as wide as the
  // tile: a base of 192 at fit 0.8 is 240 units here. Without this the text would wrap too early.
  const QRectF text(-base.width() / 2 / fit + 8, circle.bottom() + 10, base.width() / fit - 16, titleSize * 2.6);
  p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, tile_.title);
  if (!compact) {
    const qreal bar = 24 + 16 * look_;
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(-bar / 2, text.bottom() + 6, bar, 4), 2, 2);
  }
  p.restore();
}

// ---------------------------------------------------------------- grid

SettingsGrid::SettingsGrid(Ref ref, QWidget* parent) : QScrollArea(parent), ref_(std::move(ref)) {
  setObjectName(QStringLiteral("settingsGrid"));
  setFrameShape(QFrame::NoFrame);
  // layoutTiles() sizes the canvas itself; a resizable widget would have its size managed by the
  // scroll area instead.
  setWidgetResizable(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  canvas_ = new QWidget;
  canvas_->setAutoFillBackground(false);
  setWidget(canvas_);
  rebuild();
  // The locks follow sign-in, sign-out and the temporary administrator session.
  authSub_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) { rebuild(); });
}

// The first card with this title, or null if there is none. The pointer is good only until the
// next rebuild(), which discards the cards.
ElegantSettingCard* SettingsGrid::card(const QString& title) const {
  for (ElegantSettingCard* c : cards_) {
    if (c->tile().title == title) return c;
  }
  return nullptr;
}

void SettingsGrid::rebuild() {
  for (ElegantSettingCard* c : cards_) {
    // Deletion waits for the event loop, so the old card is hidden now to keep it from showing
    // among the new ones.
    c->hide();
    c->deleteLater();  // a tile may be inside its own event
  }
  cards_.clear();
  for (const SettingTile& tile : settingsTiles(ref_.read(authProvider).state())) {
    auto* card = new ElegantSettingCard(
        tile, [this](const SettingTile& t) { open(t); }, canvas_);
    // A child added to a parent that is already visible stays hidden until it is shown, which is
    // the case when the sign-in state changes later.
    card->show();
    cards_.append(card);
  }
  layoutTiles();
}

void SettingsGrid::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  layoutTiles();
}

void SettingsGrid::layoutTiles() {
  const QSize area = viewport()->size();
  choice_ = chooseSettingsGrid(int(cards_.size()), area.width(), area.height());
  const int pad = kSettingsGridPadding;
  const double s = choice_.spacing;
  const int c = choice_.columns;
  // Without a chosen tile width the columns share what is left. With padding 16, spacing 12 and 3
  // columns in an area 800 wide, each gets (800 - 32 - 24) / 3 = 248.
  const double tw = choice_.tileWidth > 0 ? choice_.tileWidth : (area.width() - 2 * pad - (c - 1) * s) / c;
  const double th = choice_.tileHeight;
  setVerticalScrollBarPolicy(choice_.fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  // Rounds up so that a partly filled last row counts: 10 tiles in 4 columns give 13 / 4 = 3 rows.
  // The number of columns must be at least 1.
  const int rows = (int(cards_.size()) + c - 1) / c;
  for (int i = 0; i < cards_.size(); ++i) {
    const int row = i / c;
    const int col = i % c;
    // Each position is computed from its row and column and only then cut to whole pixels, so
    // rounding losses do not add up along a row.
    cards_[i]->setGeometry(QRect(int(pad + col * (tw + s)), int(pad + row * (th + s)), int(tw), int(th)));
  }
  // The height covers both paddings, the rows and the gaps between them; the scroll area takes its
  // scroll range from it.
  canvas_->resize(area.width(), int(2 * pad + rows * th + (rows - 1) * s));
}

// The support tile returns before its route is looked at. Other tiles need a router around the
// grid; without one a tap does nothing.
void SettingsGrid::open(const SettingTile& tile) {
  if (tile.opensSupport) {
    detach(ref_.read(supportChatProvider).open(), QStringLiteral("SupportChatController::open"));
    return;
  }
  if (Router* router = Router::of(this)) router->go(tile.route);
}

// ---------------------------------------------------------------- version line

SettingsFooter::SettingsFooter(Ref ref, QWidget* parent) : QLabel(parent), ref_(std::move(ref)) {
  setObjectName(QStringLiteral("settingsVersionLine"));
  setCursor(Qt::PointingHandCursor);
  setTextFormat(Qt::RichText);
  // Serves both the first fill and later changes. While no version is available, info is null and
  // the line shows only its fixed part. The text is escaped because the label renders rich text,
  // while the accessible name gets the plain string.
  auto apply = [this](FutureNotifier<AppVersionInfo>& v) {
    const AppVersionInfo* info = v.state().valueOrNull();
    const QString version = info ? info->appVersion : QString();
    setText(QStringLiteral("<span style='color:%1'>%2</span>")
                .arg(AppTheme::current().semantic.muted.name(), text(info ? &version : nullptr).toHtmlEscaped()));
    setAccessibleName(text(info ? &version : nullptr));
  };
  apply(ref_.read(appVersionInfoProvider));
  versionSub_ = ref_.listen<FutureNotifier<AppVersionInfo>>(appVersionInfoProvider, apply);
}

// A null pointer means that the version is not known, so the "v" is left out too; "1.2.3" is
// appended as "v1.2.3".
QString SettingsFooter::text(const QString* version) {
  return QStringLiteral("Tallora POS · ") + (version ? QStringLiteral("v") + *version : QString());
}

void SettingsFooter::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (Router* router = Router::of(this)) router->go(QStringLiteral("/ajustes/acerca-de"));
}

// ---------------------------------------------------------------- screen

SettingsScreen::SettingsScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(std::move(ref)) {
  setObjectName(QStringLiteral("SettingsScreen"));
  outer_ = new QVBoxLayout(this);
  title_ = new QLabel(QStringLiteral("Ajustes"), this);
  title_->setObjectName(QStringLiteral("settingsHubTitle"));
  outer_->addWidget(title_);

  card_ = new QWidget(this);
  card_->setObjectName(QStringLiteral("settingsHubCard"));
  const AppTheme& t = AppTheme::current();
  card_->setAttribute(Qt::WA_StyledBackground);
  // The selector ties the background and border to the card's object name, so the two must change
  // together. A rule without a selector would also apply to the child widgets.
  card_->setStyleSheet(
      QStringLiteral("QWidget#settingsHubCard { background: %1; border: 1px solid %2; border-radius: 24px; }")
          .arg(withAlpha(t.semantic.surfaceRaised, 0.6).name(QColor::HexArgb),
               t.semantic.hairline.name(QColor::HexArgb)));
  cardLayout_ = new QVBoxLayout(card_);
  grid_ = new SettingsGrid(ref_, card_);
  cardLayout_->addWidget(grid_, 1);
  auto* versionRow = new QHBoxLayout;
  versionRow->addStretch(1);
  auto* logo = new QLabel(card_);
  logo->setPixmap(logoMark(18));
  logo->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
  versionRow->addWidget(logo);
  auto* version = new SettingsFooter(ref_, card_);
  version->setStyleSheet(QStringLiteral("border: none; background: transparent; font-size: 12px;"));
  versionRow->addWidget(version);
  versionRow->addStretch(1);
  cardLayout_->addLayout(versionRow);
  outer_->addWidget(card_, 1);
  outer_->addWidget(new ContactSupportFooter(true, this), 0, Qt::AlignHCenter);
  // Must come after the title and both layouts exist, since it sets all three.
  applyMeasures();
}

void SettingsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyMeasures();
}

// Uses the screen's own height: at 759 the outer margin is 16 and the title 26 px, at 760 they are
// 24 and 32 px. This compact state is separate from that of the cards, which judge their own size.
void SettingsScreen::applyMeasures() {
  compact_ = height() < 760;
  const int outer = compact_ ? 16 : 24;
  outer_->setContentsMargins(outer, outer, outer, outer);
  outer_->setSpacing(compact_ ? 10 : 16);
  const int pad = compact_ ? 12 : 20;
  cardLayout_->setContentsMargins(pad, pad, pad, pad);
  title_->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 800;").arg(compact_ ? 26 : 32));
}

#include "moc_settings_screen.cpp"
