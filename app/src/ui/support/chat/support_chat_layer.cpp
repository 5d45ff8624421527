/*
 * Floats the support chat over the application and keeps it in step with the state of
 * supportChatProvider. The layer and the panel each subscribe to that provider: a change of mode
 * makes the layer create, animate, place and mask the panel or the bubble, while the panel swaps
 * its body and updates its header. Clicks travel the other way, as calls on the controller, and
 * the state that results comes back through the subscriptions. Within the layer, place() must run
 * before updateMask(), because the mask is cut from the geometry that place() sets.
 */
#include "ui/support/chat/support_chat_layer.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "ui/support/chat/chat_elements.h"
#include "ui/support/chat/chat_views.h"
#include "ui/shell/app_root_view.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/css_color.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/key_focus.h"

namespace support_chat {

namespace {

// The tooltip is more than a hint: ChatHeader::controls() reports the buttons by it, so changing a
// text here changes that list too.
QPushButton* headerButton(AppIcon icon, const QString& tip, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setIcon(appIcon(icon, Qt::white, 20));
  b->setIconSize(QSize(20, 20));
  b->setFixedSize(32, 32);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;border-radius:16px;padding:0;"
                                  "min-width:0;min-height:0;}"
                                  " QPushButton:hover{background:rgba(255,255,255,0.18);}"));
  return b;
}

// A bar standing for "minimise".
QIcon minimizeIcon() {
  // Drawn at 40 by 40 for a 20 by 20 icon, so the stroke has pixels to spare on dense screens; y =
  // 26 puts the bar below the middle.
  QPixmap pm(40, 40);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(11, 26), QPointF(29, 26));
  return QIcon(pm);
}

// Names the body that a state calls for; ChatPanel::rebuild() replaces the body only when this key
// changes. Loading wins over the view, and the prefixes keep two views of one conversation apart:
// id "7" gives "t7" as a transcript and "c7" as the current chat.
QString bodyKeyOf(const SupportChatUiState& s) {
  if (s.loading) return QStringLiteral("loading");
  switch (s.view) {
    case ChatView::transcript:
      return QStringLiteral("t") + s.transcriptId.value_or(QString());
    case ChatView::history:
      return QStringLiteral("history");
    case ChatView::current:
      return s.chatId ? QStringLiteral("c") + *s.chatId : QStringLiteral("intro");
  }
  return {};
}
}  // namespace

// ---- header -------------------------------------------------------------------------

ChatHeader::ChatHeader(Ref ref, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)) {
  setObjectName(QStringLiteral("chatHeader"));
  setFixedHeight(64);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 8, 8);
  row->setSpacing(8);
  avatar_ = new AgentAvatar(40, false, 0, this);
  row->addWidget(avatar_);
  back_ = headerButton(AppIcon::arrowBack, QStringLiteral("Volver"), this);
  row->addWidget(back_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* title = new QLabel(QStringLiteral("Soporte Tallora"), this);
  title->setStyleSheet(QStringLiteral("color:white;font-weight:700;font-size:15px;background:transparent;"));
  texts->addWidget(title);
  subtitle_ = new QLabel(this);
  subtitle_->setObjectName(QStringLiteral("chatSubtitle"));
  subtitle_->setStyleSheet(QStringLiteral("color:rgba(255,255,255,0.85);font-size:12px;background:transparent;"));
  // A small minimum width and the Ignored policy stop a long subtitle from widening the header;
  // refresh() cuts the text to fit instead.
  subtitle_->setMinimumWidth(10);
  subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  history_ = headerButton(AppIcon::history, QStringLiteral("Mis conversaciones"), this);
  minimize_ = headerButton(AppIcon::remove, QStringLiteral("Minimizar"), this);
  minimize_->setIcon(minimizeIcon());
  close_ = headerButton(AppIcon::close, QStringLiteral("Cerrar"), this);
  row->addWidget(history_);
  row->addWidget(minimize_);
  row->addWidget(close_);
  connect(history_, &QPushButton::clicked, this, [this] { ref_.read(supportChatProvider).showHistory(); });
  connect(minimize_, &QPushButton::clicked, this, [this] { ref_.read(supportChatProvider).minimize(); });
  connect(close_, &QPushButton::clicked, this, [onClose] { onClose(); });
  // Going back takes one step at a time: from a transcript to the history, and from the history to
  // the current chat.
  connect(back_, &QPushButton::clicked, this, [this] {
    SupportChatController& c = ref_.read(supportChatProvider);
    if (c.state().view == ChatView::transcript) {
      c.showHistory();
    } else {
      c.backToCurrent();
    }
  });
}

void ChatHeader::refresh(const SupportChatUiState& s) {
  const bool current = s.view == ChatView::current;
  avatar_->setVisible(current);
  avatar_->set(s.chat && s.chat->status == QLatin1String("active"), 0);
  back_->setVisible(!current);
  // The history is offered only from the current view and only while no conversation is open.
  history_->setVisible(current && (!s.chat || !s.chat->isOpen()));
  const QString text = headerSubtitle(s);
  subtitle_->setToolTip(text);
  // The 190 pixels set aside are for the avatar, buttons and margins beside the text, and 60 is
  // the floor: a header 360 wide leaves 170 for the subtitle, one 200 wide would leave 10 and gets
  // 60.
  subtitle_->setText(subtitle_->fontMetrics().elidedText(text, Qt::ElideRight, std::max(60, width() - 190)));
  // The label itself holds the shortened text, so the whole one is kept in a property for
  // subtitle() to read.
  subtitle_->setProperty("fullText", text);
}

QString ChatHeader::subtitle() const { return subtitle_->property("fullText").toString(); }

QStringList ChatHeader::controls() const {
  QStringList out;
  if (!avatar_->isHidden()) out << QStringLiteral("avatar");
  // isHidden() looks at the button's own flag, so the answer holds even while the header or a
  // parent is not on screen.
  for (QPushButton* b : {back_, history_, minimize_, close_}) {
    if (!b->isHidden()) out << b->toolTip();
  }
  return out;
}

void ChatHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, width(), height());
  const QColor primary = AppTheme::current().scheme.primary;
  g.setColorAt(0, primary);
  g.setColorAt(1, primary.darker(125));
  p.fillRect(rect(), g);
}

// ---- panel --------------------------------------------------------------------------

ChatPanel::ChatPanel(Ref ref, QWidget* parent) : QWidget(parent), ref_(std::move(ref)) {
  setObjectName(QStringLiteral("chatPanel"));
  setAttribute(Qt::WA_StyledBackground, false);
  auto* col = new QVBoxLayout(this);
  // The one pixel margin leaves room for the outline that paintEvent() draws around the panel.
  col->setContentsMargins(1, 1, 1, 1);
  col->setSpacing(0);
  header_ = new ChatHeader(
      ref_, [this] { onClose(); }, this);
  col->addWidget(header_);
  bodyBox_ = new QWidget(this);
  auto* bodyCol = new QVBoxLayout(bodyBox_);
  bodyCol->setContentsMargins(0, 0, 0, 0);
  col->addWidget(bodyBox_, 1);

  const AppTheme& t = AppTheme::current();
  // The overlay is a child of the panel but is not in its layout, so that it can cover header and
  // body alike; showConfirm() and resizeEvent() have to set its geometry by hand.
  confirm_ = new QWidget(this);
  confirm_->setObjectName(QStringLiteral("confirmOverlay"));
  confirm_->setAttribute(Qt::WA_StyledBackground, true);
  confirm_->setStyleSheet(QStringLiteral("#confirmOverlay{background:rgba(0,0,0,0.35);}"));
  auto* oc = new QVBoxLayout(confirm_);
  oc->setContentsMargins(20, 20, 20, 20);
  auto* card = new QFrame(confirm_);
  card->setObjectName(QStringLiteral("confirmCard"));
  card->setStyleSheet(QStringLiteral("#confirmCard{background:%1;border-radius:16px;} QLabel{background:transparent;}")
                          .arg(cssColor(t.scheme.surface)));
  auto* cc = new QVBoxLayout(card);
  cc->setContentsMargins(18, 18, 18, 14);
  cc->setSpacing(10);
  question_ = new QLabel(card);
  question_->setObjectName(QStringLiteral("confirmQuestion"));
  question_->setStyleSheet(
      QStringLiteral("font-size:16px;font-weight:700;color:%1;").arg(cssColor(t.scheme.onSurface)));
  question_->setWordWrap(true);
  cc->addWidget(question_);
  auto* explain =
      new QLabel(QStringLiteral("Puede minimizar el chat y seguir trabajando; la conversación quedará abierta."), card);
  explain->setWordWrap(true);
  explain->setStyleSheet(QStringLiteral("font-size:13px;color:%1;").arg(cssColor(t.semantic.muted)));
  cc->addWidget(explain);
  auto* minimize = new QPushButton(QStringLiteral("Minimizar"), card);
  minimize->setStyleSheet(
      QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:10px;padding:9px;font-weight:600;}")
          .arg(cssColor(t.scheme.primary), cssColor(t.scheme.onPrimary)));
  cc->addWidget(minimize);
  endButton_ = new QPushButton(card);
  endButton_->setObjectName(QStringLiteral("confirmEnd"));
  endButton_->setFlat(true);
  endButton_->setStyleSheet(
      QStringLiteral("QPushButton{background:transparent;border:none;color:%1;font-weight:600;padding:6px;}")
          .arg(cssColor(t.scheme.error)));
  cc->addWidget(endButton_);
  auto* back = new QPushButton(QStringLiteral("Volver"), card);
  back->setFlat(true);
  back->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;color:%1;padding:6px;}")
                          .arg(cssColor(t.scheme.onSurface)));
  cc->addWidget(back);
  oc->addStretch(1);
  oc->addWidget(card);
  oc->addStretch(1);
  connect(minimize, &QPushButton::clicked, this, [this] { answerConfirm(0); });
  connect(endButton_, &QPushButton::clicked, this, [this] { answerConfirm(1); });
  connect(back, &QPushButton::clicked, this, [this] { answerConfirm(2); });
  confirm_->hide();

  // Subscribing and the first rebuild() come last, since rebuild() uses the header, the body box
  // and the labels of the overlay.
  sub_ = ref_.listen<SupportChatController>(supportChatProvider, [this](SupportChatController&) { rebuild(); });
  rebuild();
}

// Runs on each notification from the provider. The header is refreshed each time, but the body
// survives as long as its key stays the same, so that whatever state the body widget holds is not
// lost. For example, when loading ends with chat id "42", the key goes from "loading" to "c42" and
// the spinner gives way to a ConversationView.
void ChatPanel::rebuild() {
  const SupportChatUiState& s = ref_.read(supportChatProvider).state();
  header_->refresh(s);
  const QString key = bodyKeyOf(s);
  if (key != bodyKey_ || !body_) {
    bodyKey_ = key;
    delete body_;
    if (s.loading) {
      auto* box = new QWidget(bodyBox_);
      auto* c = new QVBoxLayout(box);
      c->addWidget(new Spinner(26, 2.5, AppTheme::current().scheme.primary, box), 0, Qt::AlignCenter);
      body_ = box;
    } else if (s.view == ChatView::transcript) {
      body_ = new ConversationView(ref_, s.transcriptId.value_or(QString()), true, bodyBox_);
    } else if (s.view == ChatView::history) {
      body_ = new HistoryView(ref_, bodyBox_);
    } else if (!s.chatId) {
      body_ = new IntroForm(ref_, bodyBox_);
    } else {
      body_ = new ConversationView(ref_, *s.chatId, false, bodyBox_);
    }
    bodyBox_->layout()->addWidget(body_);
  }
  const bool open = s.chat && s.chat->isOpen();
  // The status can change while the question is showing, so its wording is brought up to date with
  // it.
  if (confirming_) {
    question_->setText(endQuestion(s.chat ? s.chat->status : QString()));
    endButton_->setText(endConfirmLabel(s.chat ? s.chat->status : QString()));
  }
  // The state can ask for the question as well as the close button. It is posted to the event
  // loop, so the overlay opens after this notification has been handled, and confirming_ keeps a
  // visible question from being requested again.
  if (s.askEnd && !confirming_ && open) {
    QPointer<ChatPanel> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->showConfirm(true);
    });
  }
}

QString ChatPanel::confirmQuestion() const { return confirming_ ? question_->text() : QString(); }

// An open conversation is not closed straight away: the overlay asks first, and answerConfirm()
// carries on from there. With no chat, or one that has ended, the window closes at once.
void ChatPanel::onClose() {
  const SupportChatUiState& s = ref_.read(supportChatProvider).state();
  if (s.chat && s.chat->isOpen()) {
    showConfirm(true);
  } else {
    ref_.read(supportChatProvider).close();
  }
}

// Sets confirming_ along with the visibility, because rebuild() and confirmQuestion() rely on the
// flag and not on the widget. The texts are taken from the status at this moment, with an empty
// status when there is no chat.
void ChatPanel::showConfirm(bool show) {
  confirming_ = show;
  const SupportChatUiState& s = ref_.read(supportChatProvider).state();
  const QString status = s.chat ? s.chat->status : QString();
  question_->setText(endQuestion(status));
  endButton_->setText(endConfirmLabel(status));
  confirm_->setGeometry(rect());
  confirm_->setVisible(show);
  if (show) confirm_->raise();
}

// The overlay goes away whatever the answer, so 2 needs no branch of its own. Ending is a
// coroutine that is started here and not waited for.
void ChatPanel::answerConfirm(int button) {
  showConfirm(false);
  SupportChatController& c = ref_.read(supportChatProvider);
  if (button == 0) c.minimize();
  if (button == 1) detach(c.endConversation(), QStringLiteral("SupportChatController::endConversation"));
}

void ChatPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half pixel inset centres the one pixel outline on whole pixels, which keeps it sharp and
  // inside the widget.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
  p.fillPath(path, AppTheme::current().scheme.surface);
  p.setPen(QPen(AppTheme::current().scheme.primary, 1));
  p.drawPath(path);
}

void ChatPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 20, 20);
  // The header fills its whole rectangle, so without the mask its square corners would show
  // outside the panel's rounded ones. The radius of 20 has to match paintEvent().
  setMask(QRegion(path.toFillPolygon().toPolygon()));
  confirm_->setGeometry(rect());
  // The room for the subtitle depends on the width, so it has to be shortened anew.
  header_->refresh(ref_.read(supportChatProvider).state());
}

// ---- minimised bubble ------------------------------------------------------------------

MinimizedBubble::MinimizedBubble(Ref ref, bool compact, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)), compact_(compact) {
  setObjectName(QStringLiteral("minimizedBubble"));
  setCursor(Qt::PointingHandCursor);
  setToolTip(QStringLiteral("Soporte Tallora"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 2, 6, 2);
  row->setSpacing(6);
  avatar_ = new AgentAvatar(compact ? 34 : 40, false, 0, this);
  row->addWidget(avatar_);
  if (!compact) {
    auto* label = new QLabel(QStringLiteral("Soporte Tallora"), this);
    label->setStyleSheet(QStringLiteral("color:white;font-weight:700;font-size:13px;background:transparent;"));
    row->addWidget(label);
  }
  close_ = headerButton(AppIcon::close, QStringLiteral("Cerrar"), this);
  close_->setFixedSize(26, 26);
  close_->setIconSize(QSize(16, 16));
  row->addWidget(close_);
  // Closing from the bubble does not end an open conversation directly: it calls requestEnd().
  // Only without an open conversation does it call close(). refresh() words the tooltip by the
  // same test.
  connect(close_, &QPushButton::clicked, this, [this] {
    SupportChatController& c = ref_.read(supportChatProvider);
    const bool open = c.state().chat && c.state().chat->isOpen();
    if (open) {
      c.requestEnd();
    } else {
      c.close();
    }
  });
  adjustSize();
}

void MinimizedBubble::refresh(const SupportChatUiState& s) {
  const bool open = s.chat && s.chat->isOpen();
  avatar_->set(s.chat && s.chat->status == QLatin1String("active"), s.chat ? s.chat->unreadClient : 0);
  close_->setToolTip(open ? QStringLiteral("Finalizar conversación") : QStringLiteral("Cerrar"));
}

void MinimizedBubble::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 40));
  // The pill is drawn twice, first as a faint shadow one pixel lower, then in the primary colour
  // and two pixels shorter. In a bubble 44 high, r is 40 high, so the shadow has a radius of 20
  // and the pill one of 19.
  const QRectF r = QRectF(rect()).adjusted(1, 3, -1, -1);
  p.drawRoundedRect(r.translated(0, 1), r.height() / 2, r.height() / 2);
  p.setBrush(AppTheme::current().scheme.primary);
  p.drawRoundedRect(r.adjusted(0, 0, 0, -2), (r.height() - 2) / 2, (r.height() - 2) / 2);
}

// The chat opens on release, and only inside the bubble, so dragging off it cancels the click. The
// close button handles its own clicks, which therefore do not open the chat.
void MinimizedBubble::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    detach(ref_.read(supportChatProvider).open(), QStringLiteral("SupportChatController::open"));
  }
}

}  // namespace support_chat

// ---- layer -------------------------------------------------------------------------------

using namespace support_chat;

SupportChatLayer::SupportChatLayer(Ref ref, Router* router, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)), router_(router) {
  setObjectName(QStringLiteral("supportChatLayer"));
  // Must be known before the first refresh(), which uses it for the position and for the bubble's
  // compact form.
  onSales_ = isSalesRoute();
  if (router_) connect(router_, &Router::locationChanged, this, [this] { onRoute(); });
  SupportChatController& c = ref_.read(supportChatProvider);
  connect(&c, &SupportChatController::focusReleaseRequested, this, [this] {
    // Focus is dropped only when it lies inside the layer, so a field in the page below keeps it.
    QWidget* focus = keyReceiverIn(this);
    if (focus && isAncestorOf(focus)) focus->clearFocus();
  });
  sub_ = ref_.listen<SupportChatController>(supportChatProvider, [this](SupportChatController&) { refresh(); });
  refresh();
}

// Returns null when there is no root. The layer is built without a parent and then handed to the
// root.
SupportChatLayer* SupportChatLayer::install(Ref ref, AppRootView* root) {
  if (!root) return nullptr;
  auto* layer = new SupportChatLayer(std::move(ref), root->router());
  root->addLayer(layer);
  return layer;
}

// A prefix test, so "/ventas/12" counts as well. Without a router, or when reading the path
// throws, the answer is false and the chat keeps its ordinary place.
bool SupportChatLayer::isSalesRoute() const {
  if (!router_) return false;
  try {
    return router_->currentPath().startsWith(QStringLiteral("/ventas"));
  } catch (...) {
    return false;
  }
}

void SupportChatLayer::onRoute() {
  const bool sales = isSalesRoute();
  // Moving between two pages on the same side of the boundary changes nothing, so the bubble is
  // not rebuilt for it.
  if (sales == onSales_) return;
  QPointer<SupportChatLayer> self(this);
  QTimer::singleShot(0, this, [self, sales] {
    if (!self) return;
    self->onSales_ = sales;
    if (self->bubble_) {
      delete self->bubble_;  // keyed by its compact form
      self->bubble_ = nullptr;
    }
    // Builds a new bubble in the other form if the chat is still minimised, and moves the panel to
    // its new corner.
    self->refresh();
  });
}

bool SupportChatLayer::panelShown() const { return panel_ && !panel_->isHidden(); }

void SupportChatLayer::finishAnimations() {
  if (anim_ && anim_->state() == QAbstractAnimation::Running) {
    // Stopping an animation midway does not emit finished(), so the final state has to be applied
    // by hand.
    anim_->stop();
    settlePanel();
  }
}

// Brings the panel to rest at the end it was heading for: fully in place without an effect, or
// hidden. fade_ is cleared along with the effect because refresh() tests it to decide whether a
// new one is needed.
void SupportChatLayer::settlePanel() {
  v_ = panelOpen_ ? 1 : 0;
  if (panel_) {
    panel_->setGraphicsEffect(nullptr);  // deletes it
    fade_ = nullptr;
    if (!panelOpen_) panel_->hide();  // off screen, its state kept
  }
  place();
  updateMask();
}

// Matches the widgets to the chat's mode. The panel is created the first time the mode is not
// hidden and is kept from then on, while the bubble exists only as long as the chat is minimised.
void SupportChatLayer::refresh() {
  const SupportChatUiState& s = ref_.read(supportChatProvider).state();
  if (s.mode != ChatWindowMode::hidden) openedOnce_ = true;
  if (openedOnce_ && !panel_) {
    panel_ = new ChatPanel(ref_, this);
    anim_ = new QVariantAnimation(this);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      // t runs from 0 to 1 when opening and back from 1 to 0 when closing. Halfway, at t = 0.5, v_
      // is 0.875 on the way in and 0.125 on the way out.
      const qreal t = value.toReal();
      // Out-cubic on the way in, in-cubic on the way out.
      v_ = panelOpen_ ? 1 - std::pow(1 - t, 3) : t * t * t;
      if (fade_) fade_->setOpacity(v_);
      place();
    });
    connect(anim_, &QVariantAnimation::finished, this, [this] { settlePanel(); });
  }
  if (panel_) {
    const bool open = s.mode == ChatWindowMode::open;
    if (open != panelOpen_) {
      panelOpen_ = open;
      // The panel stops taking mouse input as soon as it starts to close, not when it has faded
      // out.
      panel_->setAttribute(Qt::WA_TransparentForMouseEvents, !open);
      if (open) panel_->show();
      if (!fade_) {
        // Only while it moves: effects inside the panel must not nest in one.
        fade_ = new QGraphicsOpacityEffect(panel_);
        // Starting from the present v_ avoids a flash at full opacity before the first animation
        // step.
        fade_->setOpacity(v_);
        panel_->setGraphicsEffect(fade_);
      }
      // Stopping first makes start() rewind to the end that the direction names, so direction and
      // duration must both be set before it.
      anim_->stop();
      anim_->setDirection(open ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
      anim_->setDuration(open ? kOpenMs : kCloseMs);
      anim_->start();
    }
    if (open) panel_->raise();
  }
  const bool minimized = s.mode == ChatWindowMode::minimized;
  if (minimized && !bubble_) {
    bubble_ = new MinimizedBubble(ref_, onSales_, this);
    bubble_->show();
  } else if (!minimized && bubble_) {
    delete bubble_;
    bubble_ = nullptr;
  }
  if (bubble_) {
    bubble_->refresh(s);
    bubble_->adjustSize();
  }
  place();
  updateMask();
}

void SupportChatLayer::place() {
  const ChatGeometry g = chatGeometry(size(), onSales_);
  if (panel_) {
    QRect r = g.panelRect(size());
    // The panel slides 18 pixels as it fades: v_ = 0 gives a shift of 18, 0.5 gives 9 and 1 gives
    // none. It moves up when anchored at the top and down when anchored at the bottom, towards its
    // own edge.
    const int shift = int(18 * (1 - v_));
    r.translate(0, g.topAnchored ? -shift : shift);
    panel_->setGeometry(r);
  }
  if (bubble_) {
    const QSize b = bubble_->sizeHint().expandedTo(bubble_->minimumSizeHint());
    const int x = width() - g.right - b.width();
    const int y = g.topAnchored ? g.top : height() - g.bottom - b.height();
    bubble_->setGeometry(QRect(QPoint(x, y), b));
  }
}

void SupportChatLayer::updateMask() {
  QRegion region;
  // isHidden() is needed here, not isVisible(): while the layer itself is hidden its children are
  // not visible, and the mask would never bring it back. The 20 pixels above and below cover the
  // 18 pixel slide, since the animation steps call place() without renewing the mask.
  if (panel_ && !panel_->isHidden()) region += panel_->geometry().adjusted(0, -20, 0, 20);
  if (bubble_) region += bubble_->geometry();
  if (region.isEmpty()) {
    // Nothing shown: the layer steps aside entirely.
    setVisible(false);
    return;
  }
  setMask(region);
  // Undoes an earlier setVisible(false); the provider subscription goes on calling refresh() while
  // the layer is hidden.
  setVisible(true);
}

void SupportChatLayer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
  updateMask();
}

#include "moc_support_chat_layer.cpp"
