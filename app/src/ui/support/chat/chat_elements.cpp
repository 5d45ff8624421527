/*
 * Holds the display rules of the support chat and the small widgets that show them. The rules are
 * free functions that turn chat data, and the current time where it matters, into rows, texts and
 * geometry without touching a widget. conversationRows() decides what is listed and in which
 * order, and messageItem() picks the widget for one message. Bubbles, notes, the banner, the topic
 * and the fields put the theme's colours into style sheets when built, so a later theme change
 * does not reach them; AgentAvatar reads the theme at each paint.
 */
#include "ui/support/chat/chat_elements.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "ui/design/app_theme.h"
#include "state/support/support_chat_provider.h"
#include "ui/support/chat/remote_request_card.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/css_color.h"

namespace support_chat {

namespace {
// A fixed locale, so month names and the morning or afternoon mark do not depend on the default
// locale of the process.
const QLocale& spanish() {
  static const QLocale locale(QLocale::Spanish, QLocale::Spain);
  return locale;
}
// The given alpha, from 0 to 1, replaces the colour's own; a caller that wants to keep that one
// passes c.alphaF().
QString rgba(const QColor& c, qreal alpha) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}
}  // namespace

// ---- rules ----------------------------------------------------------------------

bool sameDay(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
  // An unknown time counts as the same day. Known times are compared by local date, not by
  // distance: 23:30 and 00:30 are one hour apart but on different days.
  if (!a || !b) return true;
  return a->toLocalTime().date() == b->toLocalTime().date();
}

QString dayLabel(const std::optional<QDateTime>& at, const QDateTime& now) {
  // A missing time is read as now and so gives "Hoy". Anything that is neither today nor
  // yesterday, later days included, gets the full date.
  const QDateTime date = at ? *at : now;
  if (sameDay(date, now)) return QStringLiteral("Hoy");
  if (sameDay(date, now.addSecs(-86400))) return QStringLiteral("Ayer");
  return spanish().toString(date.toLocalTime().date(), QStringLiteral("d 'de' MMMM yyyy"));
}

QString remainingText(const std::optional<QDateTime>& end, const QDateTime& now) {
  // Counts whole seconds, rounded down: 65,900 ms left give 65 s and the text "1:05". With no end,
  // or one already past, the result is "0:00".
  qint64 secs = end ? now.secsTo(*end) : 0;
  if (end && now.msecsTo(*end) > 0) secs = now.msecsTo(*end) / 1000;
  secs = std::max<qint64>(0, secs);
  // Minutes are not turned into hours: 3,725 s read "62:05".
  return QString::number(secs / 60) + QLatin1Char(':') + QString::number(secs % 60).rightJustified(2, QLatin1Char('0'));
}

// An empty text means that no badge is drawn, which AgentAvatar relies on. 9 reads "9", while 10
// and above read "9+", so the badge stays narrow.
QString badgeText(qint64 unread) {
  if (unread <= 0) return {};
  return unread >= 10 ? QStringLiteral("9+") : QString::number(unread);
}

QString timeText(const QDateTime& at) { return spanish().toString(at.toLocalTime().time(), QStringLiteral("h:mm a")); }

// Returns the rows from top to bottom: messages with their day dividers, then the texts still
// being sent, then the typing row. Each row fills only the fields its kind uses.
std::vector<ChatRow> conversationRows(const std::vector<SupportChatMessage>& messages,
                                      const std::optional<SupportChat>& chat, const QStringList& pending, bool readOnly,
                                      bool agentTyping) {
  std::vector<ChatRow> rows;
  std::size_t first = 0;
  // The opening message is left out only if the client wrote it and its text equals the chat's
  // problem exactly; with any difference it stays in the list. Without a chat nothing is skipped.
  if (!messages.empty() && chat && messages.front().by == QLatin1String("client") &&
      messages.front().text == chat->problem) {
    first = 1;  // the problem stands pinned on top instead
  }
  const SupportChatMessage* before = nullptr;
  for (std::size_t i = first; i < messages.size(); ++i) {
    const SupportChatMessage& m = messages[i];
    const bool firstShown = i == first;
    // The first message shown gets a divider even when its time is unknown. After that a divider
    // needs two known times on different local days, so a message without a time never opens a new
    // day.
    if (firstShown || (before && before->at && m.at && !sameDay(before->at, m.at))) {
      rows.push_back({ChatRow::Kind::divider, m.at, std::nullopt, false, {}});
    }
    // The name stands on the first message of each run from the technician. For admin, admin,
    // client, admin it is shown on the first and the fourth, and a system message between two of
    // them starts a new run as well.
    const bool showName = m.by == QLatin1String("admin") && (!before || before->by != QLatin1String("admin"));
    rows.push_back({ChatRow::Kind::message, std::nullopt, m, showName, {}});
    before = &m;
  }
  for (const QString& text : pending) rows.push_back({ChatRow::Kind::pending, std::nullopt, std::nullopt, false, text});
  // This row's text carries only the name; TypingBubble adds the rest of the sentence. A
  // conversation open for reading only never shows it.
  if (!readOnly && agentTyping) {
    const QString name = chat && chat->agentName ? *chat->agentName : QStringLiteral("El técnico");
    rows.push_back({ChatRow::Kind::typing, std::nullopt, std::nullopt, false, name});
  }
  return rows;
}

// The x position is measured from the window's right edge. A 1280 × 800 window outside the sales
// route gives a 380 × 590 panel at x = 1280 - 24 - 380 = 876 and y = 800 - 20 - 590 = 190; on the
// sales route it stands at x = 884, y = 68.
QRect ChatGeometry::panelRect(const QSize& window) const {
  const int x = window.width() - right - width;
  const int y = topAnchored ? top : window.height() - bottom - height;
  return {x, y, width, height};
}

// The heights taken off leave 20 px free at the far edge: 88 is the top offset of 68 plus 20, and
// 40 is the bottom offset of 20 plus 20. A window of 400 × 500 outside the sales route gets 376 ×
// 460, with 12 px on both sides and 20 px above and below. The lower bound of 0 prevents negative
// sizes in windows smaller than these margins.
ChatGeometry chatGeometry(const QSize& window, bool onSalesRoute) {
  ChatGeometry g;
  g.width = std::max(0, std::min(380, window.width() - 24));
  g.height = std::max(0, std::min(590, window.height() - (onSalesRoute ? 88 : 40)));
  g.topAnchored = onSalesRoute;
  g.top = onSalesRoute ? 68 : 0;
  g.bottom = onSalesRoute ? 0 : 20;
  g.right = window.width() < 500 ? 12 : (onSalesRoute ? 16 : 24);
  return g;
}

// The view is decided before the chat, so the history and an old transcript keep their own
// subtitle while a chat is active. A status not listed here reads the same as having no chat.
QString headerSubtitle(const SupportChatUiState& s) {
  if (s.view == ChatView::history) return QStringLiteral("Mis conversaciones");
  if (s.view == ChatView::transcript) return QStringLiteral("Conversación anterior");
  if (!s.chat) return QStringLiteral("Le respondemos en minutos");
  const QString& status = s.chat->status;
  if (status == QLatin1String("waiting")) return QStringLiteral("Buscando un técnico disponible…");
  if (status == QLatin1String("active")) {
    return s.chat->agentName.value_or(QStringLiteral("Técnico")) + QStringLiteral(" · en línea");
  }
  if (status == QLatin1String("missed")) return QStringLiteral("Sin técnicos disponibles en este momento");
  if (status == QLatin1String("closed")) {
    const QString tag = s.chat->tag();
    return QStringLiteral("Conversación finalizada") + (tag.isEmpty() ? QString() : QStringLiteral(" · Caso ") + tag);
  }
  return QStringLiteral("Le respondemos en minutos");
}

// Only "waiting" is cancelled; any other status is finished. endConfirmLabel() makes the same
// test, and the two must agree or the button would not answer the question.
QString endQuestion(const QString& status) {
  return status == QLatin1String("waiting") ? QStringLiteral("¿Cancelar la solicitud?")
                                            : QStringLiteral("¿Finalizar la conversación?");
}
QString endConfirmLabel(const QString& status) {
  return status == QLatin1String("waiting") ? QStringLiteral("Cancelar solicitud")
                                            : QStringLiteral("Finalizar conversación");
}

// ---- elements --------------------------------------------------------------------

void paintAgentIcon(QPainter& p, const QRectF& box, const QColor& color) {
  // All measures are fractions of the shorter side around the centre, so a box that is not square
  // does not distort the figure. The saved state gives the caller its pen, brush and render hints
  // back.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = std::min(box.width(), box.height());
  const QPointF c = box.center();
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  // Head and shoulders.
  p.drawEllipse(QPointF(c.x(), c.y() - s * 0.08), s * 0.2, s * 0.2);
  QPainterPath body;
  body.moveTo(c.x() - s * 0.34, c.y() + s * 0.42);
  body.cubicTo(c.x() - s * 0.32, c.y() + s * 0.16, c.x() + s * 0.32, c.y() + s * 0.16, c.x() + s * 0.34,
               c.y() + s * 0.42);
  body.closeSubpath();
  p.drawPath(body);
  // Headset band, ear pieces and microphone.
  QPen pen(color, s * 0.07, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock: this one
  // runs from 20° over the top to 160°.
  p.drawArc(QRectF(c.x() - s * 0.3, c.y() - s * 0.42, s * 0.6, s * 0.6), 20 * 16, 140 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawRoundedRect(QRectF(c.x() - s * 0.36, c.y() - s * 0.16, s * 0.12, s * 0.2), s * 0.04, s * 0.04);
  p.drawRoundedRect(QRectF(c.x() + s * 0.24, c.y() - s * 0.16, s * 0.12, s * 0.2), s * 0.04, s * 0.04);
  p.setPen(QPen(color, s * 0.05, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(c.x() + s * 0.3, c.y() + s * 0.04), QPointF(c.x() + s * 0.1, c.y() + s * 0.12));
  p.restore();
}

AgentAvatar::AgentAvatar(int size, bool online, qint64 unread, QWidget* parent)
    : QWidget(parent), size_(size), online_(online), unread_(unread) {
  setObjectName(QStringLiteral("agentAvatar"));
  setFixedSize(sizeHint());
  setToolTip(QStringLiteral("Soporte Tallora"));
}

void AgentAvatar::set(bool online, qint64 unread) {
  online_ = online;
  unread_ = unread;
  update();
}

// The circle is drawn at (2, 6), so the 8 extra pixels leave 6 above and to the right, where the
// badge overhangs, and 2 to the left and below.
QSize AgentAvatar::sizeHint() const { return {size_ + 8, size_ + 8}; }

void AgentAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF circle(2, 6, size_, size_);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 51));
  p.drawEllipse(circle);
  const qreal icon = size_ * 0.58;
  paintAgentIcon(p, QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon), Qt::white);
  if (online_) {
    const qreal d = size_ * 0.3;
    p.setPen(QPen(AppTheme::current().scheme.primary, 2));
    p.setBrush(QColor(0x22, 0xC5, 0x5E));
    p.drawEllipse(QRectF(circle.right() - d, circle.bottom() - d, d, d));
  }
  const QString badge = badgeText(unread_);
  if (!badge.isEmpty()) {
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    // At least as wide as it is high, so one digit sits in a circle of 16 px and "9+" may stretch
    // it to a pill. The right edge is fixed at the widget's edge (2 + size_ + 6), so a wider badge
    // grows to the left.
    const qreal w = std::max<qreal>(16, QFontMetricsF(f).horizontalAdvance(badge) + 8);
    const QRectF box(circle.right() - w + 6, 0, w, 16);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(AppTheme::current().scheme.error);
    p.drawRoundedRect(box, 8, 8);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, badge);
  }
}

// One widget serves both sides: own messages stand on the right in the primary colour, the others
// on the left on a raised surface with a visible hairline. The object name tells a pending bubble
// from a sent one.
Bubble::Bubble(const QString& text, bool own, std::optional<QDateTime> at, std::optional<QString> senderName,
               bool pending, QWidget* parent)
    : QWidget(parent), own_(own) {
  setObjectName(pending ? QStringLiteral("pendingBubble") : QStringLiteral("bubble"));
  const AppTheme& t = AppTheme::current();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 2, 0, 2);
  outer->setSpacing(2);
  if (senderName) {
    auto* name = new QLabel(*senderName, this);
    name->setObjectName(QStringLiteral("senderName"));
    name->setStyleSheet(QStringLiteral("font-weight:600;font-size:12px;color:%1;").arg(cssColor(t.scheme.primary)));
    outer->addWidget(name, 0, own ? Qt::AlignRight : Qt::AlignLeft);
  }
  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("bubbleBox"));
  box->setMaximumWidth(270);
  QColor bg = own ? t.scheme.primary : t.scheme.surfaceContainerHigh;
  QColor fg = own ? t.scheme.onPrimary : t.scheme.onSurface;
  if (pending) {
    // Drawn at 60 % (an opacity effect would nest inside the panel's own).
    bg.setAlphaF(0.6);
    fg.setAlphaF(0.8);
  }
  // The first arg() call fills %1 and %2 together; the later ones each take the lowest number
  // left, so their order matters: left radius, right radius, text colour. The lower corner on the
  // sender's side gets 3 px instead of 14. An own bubble has a border in its background's colour,
  // so both kinds measure alike.
  box->setStyleSheet(QStringLiteral("#bubbleBox{background:%1;border:1px solid %2;border-top-left-radius:14px;"
                                    "border-top-right-radius:14px;border-bottom-left-radius:%3px;"
                                    "border-bottom-right-radius:%4px;} QLabel{color:%5;background:transparent;}")
                         .arg(rgba(bg, bg.alphaF()), own ? rgba(bg, bg.alphaF()) : cssColor(t.semantic.hairline))
                         .arg(own ? 14 : 3)
                         .arg(own ? 3 : 14)
                         .arg(rgba(fg, fg.alphaF())));
  auto* inner = new QVBoxLayout(box);
  inner->setContentsMargins(12, 8, 12, 6);
  inner->setSpacing(2);
  auto* body = new QLabel(text, box);
  body->setObjectName(QStringLiteral("bubbleText"));
  body->setWordWrap(true);
  // Messages are typed by people, so markup in them is shown as written and not rendered.
  body->setTextFormat(Qt::PlainText);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A wrapped label in a layout does not find its own height: give it its width.
  QFont bodyFont = body->font();
  bodyFont.setPixelSize(14);
  body->setFont(bodyFont);
  const QFontMetrics fm(bodyFont);
  int textWidth = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) textWidth = std::max(textWidth, fm.horizontalAdvance(line));
  // The widest line of the text sets the width, between 60 and 246 px; 246 is the box's maximum of
  // 270 less the inner margins of 12 on each side. A line of 100 px gives 104, and one of 400 px
  // gives 246 and wraps.
  const int bodyWidth = std::clamp(textWidth + 4, 60, 246);
  body->setFixedWidth(bodyWidth);
  // Has to come after the font, the word wrap and the width, because the height is computed from
  // them.
  body->setMinimumHeight(body->heightForWidth(bodyWidth));
  inner->addWidget(body);
  auto* foot = new QLabel(box);
  foot->setObjectName(QStringLiteral("bubbleTime"));
  foot->setStyleSheet(QStringLiteral("font-size:10px;"));
  // A clock stands where the time will be, as a pending text has not been confirmed with one. A
  // sent message without a time leaves the label empty.
  if (pending) {
    foot->setPixmap(appIconPixmap(AppIcon::schedule, fg, 12, devicePixelRatioF()));
  } else if (at) {
    foot->setText(timeText(*at));
  }
  inner->addWidget(foot, 0, Qt::AlignRight);
  outer->addWidget(box, 0, own ? Qt::AlignRight : Qt::AlignLeft);
}

// The message type chooses only the icon and the colour; the text is shown as it came. An unlisted
// type keeps the info icon in the muted colour, and "closed" and "remote_rejected" change the icon
// alone.
SystemNote::SystemNote(const SupportChatMessage& message, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("systemNote"));
  const AppTheme& t = AppTheme::current();
  AppIcon icon = AppIcon::info;
  QColor color = t.semantic.muted;
  const QString& k = message.type;
  if (k == QLatin1String("accepted")) {
    icon = AppIcon::person, color = t.semantic.success;
  } else if (k == QLatin1String("missed")) {
    icon = AppIcon::schedule, color = t.semantic.warning;
  } else if (k == QLatin1String("closed")) {
    icon = AppIcon::checkCircle;
  } else if (k == QLatin1String("contact")) {
    icon = AppIcon::smartphone, color = t.scheme.primary;
  } else if (k == QLatin1String("remote_accepted") || k == QLatin1String("remote_ready")) {
    icon = AppIcon::memory, color = t.semantic.success;
  } else if (k == QLatin1String("remote_rejected")) {
    icon = AppIcon::block;
  }
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 4, 0, 4);
  auto* pill = new QFrame(this);
  pill->setObjectName(QStringLiteral("notePill"));
  pill->setMaximumWidth(300);
  // The pill's background is the text colour at 10 %, so one colour choice settles both.
  pill->setStyleSheet(
      QStringLiteral("#notePill{background:%1;border-radius:12px;} QLabel{color:%2;background:transparent;}")
          .arg(rgba(color, 0.1), cssColor(color)));
  auto* row = new QHBoxLayout(pill);
  row->setContentsMargins(10, 5, 10, 5);
  row->setSpacing(6);
  auto* glyph = new QLabel(pill);
  glyph->setPixmap(appIconPixmap(icon, color, 14, devicePixelRatioF()));
  row->addWidget(glyph, 0, Qt::AlignTop);
  auto* text = new QLabel(message.text, pill);
  text->setObjectName(QStringLiteral("noteText"));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  text->setStyleSheet(QStringLiteral("font-size:12px;"));
  row->addWidget(text, 1);
  outer->addWidget(pill, 0, Qt::AlignHCenter);
}

// The animation starts here and loops until the widget is destroyed, which also destroys it as a
// child. Each new value only asks for a repaint; paintEvent() works out the dots from the current
// value.
TypingDots::TypingDots(int cycleMs, QColor color, qreal baseOpacity, QWidget* parent)
    : QWidget(parent), anim_(new QVariantAnimation(this)), color_(color), base_(baseOpacity) {
  setFixedSize(30, 14);
  anim_->setStartValue(0.0);
  anim_->setEndValue(1.0);
  anim_->setDuration(cycleMs);
  anim_->setLoopCount(-1);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  anim_->start();
}

void TypingDots::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const qreal v = anim_->currentValue().toReal();
  for (int i = 0; i < 3; ++i) {
    // Each dot moves during its own third of the cycle. At v = 0.5, 3 * v is 1.5: the first dot
    // has finished (t = 1) and the third has not begun (t = 0), both resting at the base opacity,
    // while the second (t = 0.5) is fully opaque and 3 px higher.
    const qreal t = std::clamp(3 * v - i, 0.0, 1.0);
    const qreal s = std::sin(M_PI * t);
    QColor c = color_;
    c.setAlphaF(std::clamp(base_ + (1 - base_) * s, 0.0, 1.0));
    p.setBrush(c);
    p.drawEllipse(QPointF(5 + i * 10, 9 - 3 * s), 3, 3);
  }
}

TypingBubble::TypingBubble(const QString& agentName, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("typingBubble"));
  const AppTheme& t = AppTheme::current();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 0, 2);
  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("typingBox"));
  box->setStyleSheet(QStringLiteral("#typingBox{background:%1;border:1px solid %2;border-radius:12px;}")
                         .arg(cssColor(t.semantic.surfaceRaised), cssColor(t.semantic.hairline)));
  auto* inner = new QHBoxLayout(box);
  inner->setContentsMargins(10, 6, 10, 6);
  inner->addWidget(new TypingDots(1100, t.semantic.muted, 0.5, box));
  row->addWidget(box);
  auto* label = new QLabel(this);
  label->setObjectName(QStringLiteral("typingText"));
  label->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(cssColor(t.semantic.muted)));
  const QString full = agentName + QStringLiteral(" está escribiendo…");
  // A long name is cut with an ellipsis at 220 px; the tooltip keeps the whole sentence.
  label->setText(label->fontMetrics().elidedText(full, Qt::ElideRight, 220));
  label->setToolTip(full);
  row->addWidget(label, 1);
}

WaitingBanner::WaitingBanner(std::optional<QDateTime> end, QWidget* parent) : QFrame(parent), end_(std::move(end)) {
  setObjectName(QStringLiteral("waitingBanner"));
  const AppTheme& t = AppTheme::current();
  setStyleSheet(QStringLiteral("#waitingBanner{background:%1;} QLabel{color:%2;background:transparent;}")
                    .arg(rgba(t.scheme.primary, 0.07), cssColor(t.scheme.onSurface)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 8, 14, 8);
  row->setSpacing(8);
  row->addWidget(new TypingDots(1200, t.scheme.primary, 0.45, this));
  auto* text = new QLabel(QStringLiteral("Conectando con un técnico. Puede seguir escribiendo."), this);
  text->setWordWrap(true);
  text->setStyleSheet(QStringLiteral("font-size:12px;"));
  row->addWidget(text, 1);
  remaining_ = new QLabel(this);
  remaining_->setObjectName(QStringLiteral("waitingRemaining"));
  QFont mono = remaining_->font();
  mono.setStyleHint(QFont::Monospace);
  mono.setFamily(QStringLiteral("monospace"));
  mono.setBold(true);
  remaining_->setFont(mono);
  row->addWidget(remaining_);
  // Fills the label at once; the first tick comes only a second later.
  refresh();
  // Each tick recomputes the text from the clock instead of counting down, so a late or skipped
  // tick does not make it drift. After the end it stays at "0:00".
  tick_ = TimeSource::current().repeating(1000, this, [this] { refresh(); });
}

// The callback uses remaining_, so the ticking is stopped before the child widgets are destroyed.
WaitingBanner::~WaitingBanner() { tick_.cancel(); }

void WaitingBanner::refresh() { remaining_->setText(remainingText(end_, TimeSource::current().now())); }
QString WaitingBanner::remaining() const { return remaining_->text(); }

PinnedTopic::PinnedTopic(const SupportChat& chat, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("pinnedTopic"));
  const AppTheme& t = AppTheme::current();
  setStyleSheet(
      QStringLiteral("#pinnedTopic{background:%1;border-bottom:1px solid %2;} QLabel{background:transparent;}")
          .arg(cssColor(t.semantic.surfaceRaised), cssColor(t.semantic.hairline)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 8, 14, 8);
  row->setSpacing(8);
  auto* pin = new QLabel(this);
  pin->setPixmap(appIconPixmap(AppIcon::info, t.scheme.primary, 16, devicePixelRatioF()));
  row->addWidget(pin, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  const QString tag = chat.tag();
  title_ = new QLabel(tag.isEmpty() ? QStringLiteral("Tema") : QStringLiteral("Tema · Caso ") + tag, this);
  title_->setObjectName(QStringLiteral("topicTitle"));
  title_->setStyleSheet(QStringLiteral("font-weight:700;font-size:12px;color:%1;").arg(cssColor(t.scheme.primary)));
  col->addWidget(title_);
  auto* problem = new QLabel(this);
  problem->setObjectName(QStringLiteral("topicProblem"));
  problem->setWordWrap(true);
  problem->setTextFormat(Qt::PlainText);
  problem->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(cssColor(t.scheme.onSurface)));
  // At most three lines.
  QString shown = chat.problem;
  const QFontMetrics fm(problem->font());
  // Measured against a fixed width of 300 px, not the label's later width. Each pass drops about a
  // twentieth of the text, and at least one character: 400 characters become 380, then 361. The
  // ellipsis is measured along with it, so adding it cannot open a fourth line, and the size check
  // ends the loop.
  if (fm.boundingRect(QRect(0, 0, 300, 10000), Qt::TextWordWrap, shown).height() > fm.lineSpacing() * 3) {
    while (shown.size() > 1 &&
           fm.boundingRect(QRect(0, 0, 300, 10000), Qt::TextWordWrap, shown + QStringLiteral("…")).height() >
               fm.lineSpacing() * 3) {
      shown.chop(std::max<qsizetype>(1, shown.size() / 20));
    }
    shown += QStringLiteral("…");
  }
  problem->setText(shown);
  col->addWidget(problem);
  row->addLayout(col, 1);
}

QString PinnedTopic::title() const { return title_->text(); }

// Creates exactly one of the two editors, a single line for maxLines up to 1 and a text area above
// that. text(), setText() and input() test line_ to know which one exists.
ChatField::ChatField(const QString& label, const QString& hint, int maxLines, QWidget* parent) : QWidget(parent) {
  const AppTheme& t = AppTheme::current();
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  auto* caption = new QLabel(label, this);
  caption->setStyleSheet(QStringLiteral("font-size:12px;font-weight:600;color:%1;").arg(cssColor(t.semantic.muted)));
  col->addWidget(caption);
  const QString style =
      QStringLiteral("background:%1;border:1px solid %2;border-radius:10px;padding:6px 8px;"
                     "font-size:13px;color:%3;")
          .arg(cssColor(t.semantic.surfaceRaised), cssColor(t.semantic.hairline), cssColor(t.scheme.onSurface));
  if (maxLines <= 1) {
    line_ = new QLineEdit(this);
    line_->setMaxLength(60);
    line_->setPlaceholderText(hint);
    line_->setStyleSheet(QStringLiteral("QLineEdit{") + style + QStringLiteral("} QLineEdit:focus{border-color:") +
                         cssColor(t.scheme.primary) + QStringLiteral(";}"));
    // Enter submits only in the single-line form; in the text area it starts a new line.
    connect(line_, &QLineEdit::returnPressed, this, &ChatField::submitted);
    col->addWidget(line_);
  } else {
    area_ = new QPlainTextEdit(this);
    area_->setPlaceholderText(hint);
    // Tab moves on to the next field instead of inserting a tab character.
    area_->setTabChangesFocus(true);
    area_->setStyleSheet(QStringLiteral("QPlainTextEdit{") + style +
                         QStringLiteral("} QPlainTextEdit:focus{border-color:") + cssColor(t.scheme.primary) +
                         QStringLiteral(";}"));
    const int lineH = area_->fontMetrics().lineSpacing();
    // The extra 22 px cover the padding and border of the style above (2 × 6 + 2 × 1 = 14) and
    // leave some slack.
    area_->setFixedHeight(lineH * maxLines + 22);
    connect(area_, &QPlainTextEdit::textChanged, this, [this] {
      // At most 800 characters.
      const QString text = area_->toPlainText();
      if (text.size() > 800) {
        // setPlainText() would emit textChanged and enter this slot again. It also puts the cursor
        // at the start, so the cursor is moved back to the end for the user to go on typing. The
        // limit counts UTF-16 units, so most emoji take two.
        QSignalBlocker block(area_);
        area_->setPlainText(text.left(800));
        area_->moveCursor(QTextCursor::End);
      }
    });
    col->addWidget(area_);
  }
}

QString ChatField::text() const { return line_ ? line_->text() : area_->toPlainText(); }
// The limits hold here too: QLineEdit cuts at its maximum length, and setPlainText() emits
// textChanged, whose slot cuts at 800.
void ChatField::setText(const QString& text) {
  if (line_) {
    line_->setText(text);
  } else {
    area_->setPlainText(text);
  }
}
void ChatField::setEnabledField(bool enabled) { input()->setEnabled(enabled); }
// The casts give both branches the same type; two unrelated pointer types cannot be mixed in one
// conditional expression.
QWidget* ChatField::input() const { return line_ ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(area_); }

// The new widget belongs to the parent, or to the caller when none is given. Pending texts do not
// pass through here, so the bubble is always built as a sent one.
QWidget* messageItem(Ref ref, const SupportChatMessage& message, const std::optional<SupportChat>& chat, bool readOnly,
                     bool showName, QWidget* parent) {
  // The type is tested before the sender, so a remote request gets its card whoever is named as
  // its author.
  if (message.type == QLatin1String("remote_request"))
    return new RemoteRequestCard(ref, message, chat, readOnly, parent);
  if (message.by == QLatin1String("system")) return new SystemNote(message, parent);
  std::optional<QString> name;
  // A technician's message without a name falls back to the support desk's own. When showName is
  // false the bubble gets no name line at all.
  if (showName) name = message.name.value_or(QStringLiteral("Soporte Tallora"));
  return new Bubble(message.text, message.by == QLatin1String("client"), message.at, name, false, parent);
}

}  // namespace support_chat

#include "moc_chat_elements.cpp"
