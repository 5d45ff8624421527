/*
 * Builds the widgets of a support conversation: the form that opens one, the live or read-only
 * message view, the cards that take the input's place once it is missed or closed, and the list of
 * past conversations. The views read messages and chat state from providers and redraw when these
 * notify, while user actions go out through the chat service or the controller behind
 * supportChatProvider. The form, the history and the closed card steer that controller through
 * attach(), showTranscript() and startNew(). Network and preference work runs in coroutines handed
 * to detach(), and since a widget may be gone when one resumes, each checks a QPointer before
 * touching its widget again.
 */
#include "ui/support/chat/chat_views.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "services/settings/safe_shared_preferences.h"
#include "services/support/support_chat_service.h"
#include "state/support/support_chat_provider.h"
#include "ui/support/chat/chat_elements.h"
#include "ui/support/contact_support_footer.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/css_color.h"
#include "ui/widgets/spinner.h"

namespace support_chat {

namespace {
// startChat() writes this preference and loadName() reads it back the next time the form is built,
// so both must use the same key.
const QString kNameKey = QStringLiteral("support_chat_name");

// Plain text format matters because server and user text can pass through here: a message holding
// "<b>" must show those characters instead of turning into markup.
QLabel* label(const QString& text, const QString& style, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(style);
  return l;
}

// The theme's colours are written into the style sheet at creation, so a button built earlier
// keeps its old colours after a theme change. The disabled pair shows while startChat() or
// submit() is waiting.
QPushButton* filledButton(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(
      QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:10px;padding:9px 14px;"
                     "font-weight:600;} QPushButton:disabled{background:%3;color:%4;}")
          .arg(cssColor(AppTheme::current().scheme.primary), cssColor(AppTheme::current().scheme.onPrimary),
               cssColor(AppTheme::current().semantic.hairline), cssColor(AppTheme::current().semantic.muted)));
  return b;
}

QPushButton* linkButton(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setCursor(Qt::PointingHandCursor);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;color:%1;font-weight:600;}")
                       .arg(cssColor(AppTheme::current().scheme.primary)));
  return b;
}

// The text takes the spare width and wraps, while the icon keeps its size and stays level with the
// first line.
QWidget* infoRow(AppIcon icon, const QString& text, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  auto* glyph = new QLabel(row);
  glyph->setPixmap(appIconPixmap(icon, AppTheme::current().semantic.muted, 16, row->devicePixelRatioF()));
  h->addWidget(glyph, 0, Qt::AlignTop);
  h->addWidget(label(text, QStringLiteral("font-size:12px;color:%1;").arg(cssColor(AppTheme::current().semantic.muted)),
                     row),
               1);
  return row;
}

// The send button's arrow.
QIcon sendIcon(const QColor& color) {
  QPixmap pm(36, 36);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  // The corners are the two tail ends at x = 8, the tip at (30, 18) and a notch at (11, 18), which
  // cuts into the back edge and makes the shape an arrow instead of a triangle.
  p.drawPolygon(QPolygonF({QPointF(8, 8), QPointF(30, 18), QPointF(8, 28), QPointF(11, 18)}));
  return QIcon(pm);
}
}  // namespace

// ---- input bar -------------------------------------------------------------------

MessageInput::MessageInput(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("messageInput"));
  setPlaceholderText(QStringLiteral("Escriba un mensaje…"));
  setTabChangesFocus(true);
  // This slot is connected before any outside one, so listeners added later, such as the send
  // button's, run after it and read text that is already cut to kMaxLength.
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = toPlainText();
    if (text.size() > kMaxLength) {
      // setPlainText() would emit textChanged again from inside this slot. It also puts the cursor
      // back at the start, hence the move to the end.
      QSignalBlocker block(this);
      setPlainText(text.left(kMaxLength));
      moveCursor(QTextCursor::End);
    }
    // One to five lines.
    const int lines = std::clamp(int(document()->size().height()), 1, 5);
    // A plain text edit's document reports its height in lines, not pixels. With a line spacing of
    // 16, three lines give 16 * 3 + 18 = 66 pixels; from the sixth line on the height stays at 98
    // and the text scrolls.
    setFixedHeight(fontMetrics().lineSpacing() * lines + 18);
  });
  // No textChanged has fired yet, so the one-line height is set by hand with the same formula.
  setFixedHeight(fontMetrics().lineSpacing() + 18);
}

// Enter asks for a send and never reaches the base class, so no stray newline is left in the text.
// Shift+Enter adds a line, and other keys keep their usual behaviour.
void MessageInput::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
    emit sendRequested();
    event->accept();
    return;
  }
  if (enter) {
    // The base class would insert a line separator character for Shift+Enter; a newline starts a
    // regular new paragraph instead.
    insertPlainText(QStringLiteral("\n"));
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

// ---- conversation ------------------------------------------------------------------

ConversationView::ConversationView(Ref ref, QString chatId, bool readOnly, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)), chatId_(std::move(chatId)), readOnly_(readOnly) {
  // The frame is laid out once, from top to bottom: top_, the scrolled rows_, the spinner, the
  // error line and bottom_. Later updates refill these containers and never replace them.
  // rebuild() uses them all, so the subscriptions and the first rebuild() come after the layout is
  // complete.
  setObjectName(readOnly_ ? QStringLiteral("transcriptView") : QStringLiteral("conversationView"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* topBox = new QWidget(this);
  top_ = new QVBoxLayout(topBox);
  top_->setContentsMargins(0, 0, 0, 0);
  top_->setSpacing(0);
  col->addWidget(topBox);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_ = new QWidget(scroll_);
  list_->setObjectName(QStringLiteral("messageList"));
  rows_ = new QVBoxLayout(list_);
  rows_->setContentsMargins(12, 8, 12, 8);
  rows_->setSpacing(4);
  scroll_->setWidget(list_);
  // Anchored at the newest end.
  connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
          [this](int, int max) { scroll_->verticalScrollBar()->setValue(max); });
  col->addWidget(scroll_, 1);
  spinner_ = new Spinner(22, 2.5, AppTheme::current().scheme.primary, this);
  col->addWidget(spinner_, 0, Qt::AlignCenter);

  errorLine_ =
      label({},
            QStringLiteral("color:%1;font-size:12px;padding:2px 12px;").arg(cssColor(AppTheme::current().scheme.error)),
            this);
  errorLine_->setObjectName(QStringLiteral("sendError"));
  errorLine_->hide();
  col->addWidget(errorLine_);
  bottom_ = new QWidget(this);
  auto* bottomCol = new QVBoxLayout(bottom_);
  bottomCol->setContentsMargins(0, 0, 0, 0);
  col->addWidget(bottom_);

  messagesSub_ = ref_.listen<SupportChatMessagesNotifier>(supportChatMessagesProvider(chatId_),
                                                          [this](SupportChatMessagesNotifier&) { rebuild(); });
  // A transcript follows the document of its own chat id, because the controller's state holds a
  // single chat, which need not be the one being read. The live view follows the controller, which
  // also tells whether the agent is typing.
  if (readOnly_) {
    chatSub_ = ref_.listen<SupportChatDocNotifier>(supportChatDocProvider(chatId_),
                                                   [this](SupportChatDocNotifier&) { rebuild(); });
  } else {
    chatSub_ = ref_.listen<SupportChatController>(supportChatProvider, [this](SupportChatController&) { rebuild(); });
  }
  rebuild();
}

// Returns none when the transcript's document has no value yet, or when the controller has no
// chat. Callers must handle that case. The live branch returns the controller's chat without
// comparing it to chatId_, so it counts on the controller being attached to this conversation.
std::optional<SupportChat> ConversationView::chatCopy() const {
  if (readOnly_) {
    const auto& value = ref_.read(supportChatDocProvider(chatId_)).state();
    if (const auto* v = value.valueOrNull()) return *v;
    return std::nullopt;
  }
  return ref_.read(supportChatProvider).state().chat;
}

QString ConversationView::errorText() const {
  return errorLine_->isVisible() || !error_.isEmpty() ? error_ : QString();
}

// Throws away the top cards and the rows and makes them anew from the current provider state plus
// pending_ and error_. It can therefore be called after any change, in any order. The bottom area
// is left to rebuildBottom(), which keeps it when it can, since it may hold half-typed text.
void ConversationView::rebuild() {
  const std::optional<SupportChat> chat = chatCopy();
  const bool agentTyping = !readOnly_ && ref_.read(supportChatProvider).state().agentTyping;
  const auto& messages = ref_.read(supportChatMessagesProvider(chatId_)).state();
  // Gives `list` something to refer to while there are no messages, so it must live as long as
  // `list` does.
  const std::vector<SupportChatMessage> empty;
  const std::vector<SupportChatMessage>& list = messages.valueOrNull() ? *messages.valueOrNull() : empty;

  // Top: pinned topic and waiting banner.
  clearLayout(top_);
  // The problem is shown here, so nothing is lost when conversationRows() leaves out a first
  // message that repeats it.
  if (chat && !chat->problem.isEmpty()) top_->addWidget(new PinnedTopic(*chat, this));
  if (!readOnly_ && chat && chat->status == QLatin1String("waiting"))
    top_->addWidget(new WaitingBanner(chat->expiresAt, this));

  clearLayout(rows_);
  // The stretch above the rows pushes a short conversation down to the input instead of leaving it
  // at the top.
  rows_->addStretch(1);
  // Read once, so that all dividers of this pass are named against the same moment, even when
  // midnight falls in between.
  const QDateTime now = TimeSource::current().now();
  for (const ChatRow& row : conversationRows(list, chat, pending_, readOnly_, agentTyping)) {
    switch (row.kind) {
      case ChatRow::Kind::divider: {
        auto* d = label(
            dayLabel(row.at, now),
            QStringLiteral("color:%1;font-size:11px;padding:6px;").arg(cssColor(AppTheme::current().semantic.muted)),
            list_);
        d->setObjectName(QStringLiteral("dayDivider"));
        d->setAlignment(Qt::AlignCenter);
        rows_->addWidget(d);
        break;
      }
      case ChatRow::Kind::message:
        // Rows of this kind must carry a message: it is dereferenced without a test.
        rows_->addWidget(messageItem(ref_, *row.message, chat, readOnly_, row.showName, list_));
        break;
      case ChatRow::Kind::pending:
        // A text still on its way has no server time and no sender name. It is drawn as the user's
        // own, with the pending flag set.
        rows_->addWidget(new Bubble(row.text, true, std::nullopt, std::nullopt, true, list_));
        break;
      case ChatRow::Kind::typing:
        rows_->addWidget(new TypingBubble(row.text, list_));
        break;
    }
  }
  // The spinner takes the list's place just for a first load. When messages are reloaded while
  // some are already known, the list stays on screen, and a failed load shows an empty list
  // instead of an endless spinner.
  const bool waiting = messages.isLoading() && list.empty();
  spinner_->setVisible(waiting);
  scroll_->setVisible(!waiting);
  errorLine_->setText(error_);
  errorLine_->setVisible(!error_.isEmpty());
  rebuildBottom();
}

// Chooses what sits below the messages and describes it in a key: the input bar, the missed card,
// the closed card, or nothing for a transcript or when there is no chat. While the key stays the
// same the widgets are left alone. Without that check each incoming message would wipe the user's
// draft, cursor and focus.
void ConversationView::rebuildBottom() {
  const std::optional<SupportChat> chat = chatCopy();
  QString key;
  if (!readOnly_ && chat) {
    if (chat->isOpen()) {
      key = QStringLiteral("input");
    } else if (chat->status == QLatin1String("missed") && !chat->contactLeft) {
      key = QStringLiteral("missed");
    } else {
      // The key lists what the closed card depends on, so a change in any of it builds a new card.
      // A chat with an agent and no rating gives "closed:0a"; once a rating of 4 arrives it
      // becomes "closed:4a". A missed chat whose contact was left also lands here, as "closed:0c"
      // when it has no agent or rating.
      key = QStringLiteral("closed:") + QString::number(chat->rating.value_or(0)) + (chat->agentName ? "a" : "") +
            (chat->contactLeft ? "c" : "");
    }
  }
  if (key == bottomKey_) return;
  bottomKey_ = key;
  // The cast relies on the constructor having given bottom_ a QVBoxLayout.
  auto* col = static_cast<QVBoxLayout*>(bottom_->layout());
  clearLayout(col);
  // The old input and button have just been cleared away with the layout. send() tests input_, so
  // it must not keep pointing at them.
  input_ = nullptr;
  send_ = nullptr;
  if (key == QLatin1String("input")) {
    auto* bar = new QFrame(bottom_);
    bar->setObjectName(QStringLiteral("inputBar"));
    bar->setStyleSheet(
        QStringLiteral("#inputBar{border-top:1px solid %1;}").arg(cssColor(AppTheme::current().semantic.hairline)));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(10, 8, 10, 8);
    input_ = new MessageInput(bar);
    input_->setStyleSheet(
        QStringLiteral("QPlainTextEdit{background:%1;border:1px solid %2;border-radius:12px;padding:4px 6px;}")
            .arg(cssColor(AppTheme::current().semantic.surfaceRaised),
                 cssColor(AppTheme::current().semantic.hairline)));
    h->addWidget(input_, 1);
    send_ = new QPushButton(bar);
    send_->setObjectName(QStringLiteral("sendButton"));
    send_->setToolTip(QStringLiteral("Enviar"));
    send_->setIcon(sendIcon(AppTheme::current().scheme.onPrimary));
    send_->setCursor(Qt::PointingHandCursor);
    send_->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;border:none;border-radius:19px;padding:0;min-width:0;min-height:0;}"
                       " QPushButton:disabled{background:%2;}")
            .arg(cssColor(AppTheme::current().scheme.primary), cssColor(AppTheme::current().semantic.hairline)));
    send_->setFixedSize(38, 38);
    send_->setIconSize(QSize(22, 22));
    // The field starts empty, and the slot below enables the button at the first visible
    // character.
    send_->setEnabled(false);
    h->addWidget(send_, 0, Qt::AlignBottom);
    QPointer<ConversationView> self(this);
    // Runs for changes made by code as well, so the clear() in send() disables the button again.
    // Text made of spaces alone counts as empty, just as it does in send(). Each change that
    // leaves some text reports that the user is typing.
    connect(input_, &QPlainTextEdit::textChanged, this, [this] {
      const bool any = !input_->toPlainText().trimmed().isEmpty();
      send_->setEnabled(any);
      send_->setIconSize(any ? QSize(22, 22) : QSize(18, 18));
      if (any) ref_.read(supportChatProvider).notifyTyping();
    });
    connect(input_, &MessageInput::sendRequested, this,
            [this] { detach(send(), QStringLiteral("ConversationView::send")); });
    connect(send_, &QPushButton::clicked, this, [this] { detach(send(), QStringLiteral("ConversationView::send")); });
    col->addWidget(bar);
    // Focus waits for the next turn of the event loop, when the new bar is in place and can accept
    // it. The guard covers an input that was replaced in the meantime.
    QTimer::singleShot(0, input_, [field = QPointer<MessageInput>(input_)] {
      if (field) field->setFocus();
    });
  } else if (key == QLatin1String("missed")) {
    col->addWidget(new MissedCard(ref_, chatId_, bottom_));
  } else if (!key.isEmpty()) {
    // `chat` has a value here, because the key is filled in only when there is one.
    col->addWidget(new ClosedCard(ref_, *chat, bottom_));
  }
}

// Shows the text at once as pending and then waits for the service. When the wait ends, the
// pending copy is removed whether or not sending worked; a delivered message then appears through
// the messages provider. Enter can arrive with a blank field, so that case returns before anything
// changes.
QCoro::Task<void> ConversationView::send() {
  if (!input_) co_return;
  const QString text = input_->toPlainText().trimmed();
  if (text.isEmpty()) co_return;
  QPointer<ConversationView> self(this);
  // The field is emptied before the wait, so the user can write the next message while this one is
  // being sent.
  input_->clear();
  pending_.append(text);
  error_.clear();
  rebuild();
  // An unexpected exception is kept until the pending bubble has been removed, and then rethrown
  // for detach() to deal with. Thrown straight away, it would leave the bubble in the list for
  // good.
  std::exception_ptr other;
  try {
    QCoro::Task<void> sending = ref_.read(supportChatServiceProvider).send(chatId_, text);
    co_await std::move(sending);
  } catch (const SupportException& error) {
    if (self) {
      self->error_ = error.message();
      // The text goes back into the field for another try, unless the user has begun something
      // new, which must not be overwritten. input_ can be null by now if the chat closed during
      // the wait.
      if (self->input_ && self->input_->toPlainText().isEmpty()) self->input_->setPlainText(text);
    }
  } catch (...) {
    other = std::current_exception();
  }
  if (self) {
    // Removes one entry per finished send: if "ok" was sent twice, pending_ holds it twice, and
    // the first result leaves the second bubble in place.
    self->pending_.removeOne(text);
    self->rebuild();
  }
  if (other) std::rethrow_exception(other);
}

// ---- intro form ----------------------------------------------------------------------

const QString IntroForm::kWhatsappText = QStringLiteral("Hola, necesito asistencia con Tallora POS.");

IntroForm::IntroForm(Ref ref, QWidget* parent) : QWidget(parent), ref_(std::move(ref)) {
  setObjectName(QStringLiteral("introForm"));
  const AppTheme& t = AppTheme::current();
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(18, 16, 18, 14);
  col->setSpacing(10);
  col->addWidget(label(QStringLiteral("¡Hola! 👋"),
                       QStringLiteral("font-size:18px;font-weight:700;color:%1;").arg(cssColor(t.scheme.onSurface)),
                       this));
  col->addWidget(label(QStringLiteral("Cuéntenos qué sucede y un técnico de Tallora le atenderá por este chat."),
                       QStringLiteral("font-size:13px;color:%1;").arg(cssColor(t.semantic.muted)), this));
  name_ = new ChatField(QStringLiteral("Su nombre"), {}, 1, this);
  col->addWidget(name_);
  problem_ = new ChatField(QStringLiteral("¿En qué le podemos ayudar?"),
                           QStringLiteral("Ej.: La impresora no imprime los cierres de caja"), 4, this);
  col->addWidget(problem_);
  // Enter in the name field moves on to the problem instead of starting the chat.
  connect(name_, &ChatField::submitted, this, [this] { problem_->input()->setFocus(); });
  errorRow_ = new QWidget(this);
  auto* er = new QHBoxLayout(errorRow_);
  er->setContentsMargins(0, 0, 0, 0);
  auto* icon = new QLabel(errorRow_);
  icon->setPixmap(appIconPixmap(AppIcon::error, t.scheme.error, 16, devicePixelRatioF()));
  er->addWidget(icon, 0, Qt::AlignTop);
  error_ = label({}, QStringLiteral("color:%1;font-size:12px;").arg(cssColor(t.scheme.error)), errorRow_);
  error_->setObjectName(QStringLiteral("introError"));
  er->addWidget(error_, 1);
  errorRow_->hide();
  col->addWidget(errorRow_);
  start_ = filledButton(QStringLiteral("Iniciar chat"), this);
  start_->setObjectName(QStringLiteral("startChat"));
  start_->setIcon(sendIcon(t.scheme.onPrimary));
  connect(start_, &QPushButton::clicked, this, [this] { detach(startChat(), QStringLiteral("IntroForm::start")); });
  col->addWidget(start_);
  col->addWidget(
      infoRow(AppIcon::lock, QStringLiteral("Conversación privada entre usted y el equipo de Tallora."), this));
  col->addWidget(infoRow(
      AppIcon::visibility,
      QStringLiteral("Si hace falta, el técnico podrá solicitarle conectarse a este equipo. Usted siempre decide."),
      this));
  auto* whatsapp = linkButton(QStringLiteral("¿Prefiere WhatsApp?"), this);
  whatsapp->setObjectName(QStringLiteral("introWhatsapp"));
  connect(whatsapp, &QPushButton::clicked, this, [] {
    detach(ContactSupportFooter::openWhatsapp(IntroForm::kWhatsappText), QStringLiteral("IntroForm::whatsapp"));
  });
  col->addWidget(whatsapp, 0, Qt::AlignHCenter);
  col->addStretch(1);
  // Comes last because the coroutine begins running inside this call and writes to name_, which
  // must exist by then.
  detach(loadName(), QStringLiteral("IntroForm::loadName"));
}

// isHidden() reflects the row's own hide or show, so the answer is right even while the form as a
// whole is not on screen. isVisible() would be false then.
QString IntroForm::errorText() const { return errorRow_->isHidden() ? QString() : error_->text(); }

void IntroForm::setError(const QString& text) {
  error_->setText(text);
  errorRow_->setVisible(!text.isEmpty());
}

// Locks both fields and the button during the request, so a second click cannot open a second
// chat. A refusal by the service unlocks them again; after a success the form stays locked and
// attach() takes over.
void IntroForm::setStarting(bool starting) {
  starting_ = starting;
  name_->setEnabledField(!starting);
  problem_->setEnabledField(!starting);
  start_->setEnabled(!starting);
  start_->setText(starting ? QStringLiteral("Iniciando…") : QStringLiteral("Iniciar chat"));
}

// Fills in the name used last time. It is just a convenience, so a failure to open the preferences
// is dropped and the field stays empty.
QCoro::Task<void> IntroForm::loadName() {
  QPointer<IntroForm> self(this);
  try {
    QCoro::Task<SharedPreferencesInstance> opening = SafeSharedPreferences::getInstance();
    const SharedPreferencesInstance prefs = co_await std::move(opening);
    const QString saved = prefs.values.value(kNameKey).toString();
    // The preferences open asynchronously and the user may already be typing, so a saved name is
    // put only into a field that is still empty.
    if (self && !saved.isEmpty() && self->name_->text().isEmpty()) self->name_->setText(saved);
  } catch (...) {
  }
}

// Checks the fields, starts the chat, remembers the name and then attaches the controller to the
// new id. The name is checked first, so with both fields blank the user is asked for the name.
QCoro::Task<void> IntroForm::startChat() {
  const QString name = name_->text().trimmed();
  const QString problem = problem_->text().trimmed();
  if (name.isEmpty() || problem.isEmpty()) {
    setError(name.isEmpty() ? QStringLiteral("Indique su nombre.")
                            : QStringLiteral("Describa brevemente el inconveniente."));
    co_return;
  }
  QPointer<IntroForm> self(this);
  // This copy lives in the coroutine, so the final attach() works even if the form is destroyed
  // during one of the waits. ref_ would be gone with the form.
  Ref ref = ref_;
  setStarting(true);
  setError({});
  QString id;
  try {
    QCoro::Task<QString> starting = ref.read(supportChatServiceProvider).start(name, problem);
    id = co_await std::move(starting);
  } catch (const SupportException& error) {
    if (self) {
      self->setStarting(false);
      self->setError(error.message());
    }
    co_return;
  }
  // The chat already exists on the service at this point, so failing to save the name must not
  // stop it from being opened.
  try {
    QCoro::Task<SharedPreferencesInstance> opening = SafeSharedPreferences::getInstance();
    const SharedPreferencesInstance prefs = co_await std::move(opening);
    QCoro::Task<void> writing = prefs.store.setString(kNameKey, name);
    co_await std::move(writing);
  } catch (...) {
  }
  // Needs no check of `self`: a chat that was started is attached even when its form has gone.
  ref.read(supportChatProvider).attach(id);
}

// ---- history ----------------------------------------------------------------------------

QString statusChip(const QString& status) {
  if (status == QLatin1String("waiting")) return QStringLiteral("Esperando");
  if (status == QLatin1String("active")) return QStringLiteral("En curso");
  if (status == QLatin1String("missed")) return QStringLiteral("Sin atender");
  // Any status not matched above reads as finished, and show() gives the same ones the muted
  // colour.
  return QStringLiteral("Finalizada");
}

// Joins just the parts that exist, so no separator is left hanging: a tag of "A1" without a
// creation date gives "Caso A1", and a chat with neither gives an empty text.
QString historySubtitle(const SupportChat& chat) {
  QStringList parts;
  if (!chat.tag().isEmpty()) parts << QStringLiteral("Caso ") + chat.tag();
  if (chat.createdAt) {
    parts << QLocale(QLocale::Spanish, QLocale::Spain)
                 .toString(chat.createdAt->toLocalTime(), QStringLiteral("d MMM yyyy · h:mm a"));
  }
  return parts.join(QStringLiteral(" · "));
}

HistoryView::HistoryView(Ref ref, QWidget* parent) : QWidget(parent), ref_(std::move(ref)) {
  setObjectName(QStringLiteral("historyView"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget(scroll);
  col_ = new QVBoxLayout(inner);
  col_->setContentsMargins(0, 0, 0, 0);
  col_->setSpacing(0);
  scroll->setWidget(inner);
  outer->addWidget(scroll);
  col_->addWidget(new Spinner(24, 2.5, AppTheme::current().scheme.primary, inner), 0, Qt::AlignCenter);
  // The spinner stays in col_ until load() clears that layout and puts the rows or a notice there.
  detach(load(), QStringLiteral("HistoryView::load"));
}

// state_ is set only for an empty or failed history, so this is empty both while loading and once
// rows are shown.
QString HistoryView::stateText() const { return state_ ? state_->text() : QString(); }
QStringList HistoryView::rowTexts() const { return rows_; }

QCoro::Task<void> HistoryView::load() {
  QPointer<HistoryView> self(this);
  // Stays without a value when the request fails, which keeps a failure apart from a history that
  // is merely empty. The two get different notices below.
  std::optional<std::vector<SupportChat>> chats;
  try {
    QCoro::Task<std::vector<SupportChat>> reading = ref_.read(supportChatServiceProvider).myChats();
    chats = co_await std::move(reading);
  } catch (...) {
  }
  if (!self) co_return;
  clearLayout(col_);
  const AppTheme& t = AppTheme::current();
  if (!chats || chats->empty()) {
    col_->addStretch(1);
    auto* icon = new QLabel(this);
    icon->setPixmap(appIconPixmap(AppIcon::history, t.semantic.muted, 40, devicePixelRatioF()));
    col_->addWidget(icon, 0, Qt::AlignHCenter);
    state_ = label(chats ? QStringLiteral("Aún no tiene conversaciones.")
                         : QStringLiteral("No se pudo cargar el historial."),
                   QStringLiteral("color:%1;font-size:13px;").arg(cssColor(t.semantic.muted)), this);
    state_->setAlignment(Qt::AlignCenter);
    col_->addWidget(state_);
    col_->addStretch(1);
    co_return;
  }
  show(*chats);
}

// Adds one clickable row per chat, in the order the service returned them. It appends to both
// rows_ and col_ without clearing either, so the caller must have emptied col_ first.
void HistoryView::show(const std::vector<SupportChat>& chats) {
  const AppTheme& t = AppTheme::current();
  for (const SupportChat& chat : chats) {
    auto* row = new QPushButton(this);
    row->setObjectName(QStringLiteral("historyRow"));
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(
        QStringLiteral("QPushButton{background:transparent;border:none;border-bottom:1px solid %1;text-align:left;}"
                       " QPushButton:hover{background:%2;}")
            .arg(cssColor(t.semantic.hairline), cssColor(t.semantic.subtleFill)));
    // A push button takes its size from its own text and icon, which are empty here, and not from
    // the layout inside it. Without this minimum the labels would be squeezed.
    row->setMinimumHeight(62);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(14, 8, 12, 8);
    h->setSpacing(12);
    auto* icon = new QLabel(row);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background:%1;border-radius:20px;").arg(cssColor(t.semantic.subtleFill)));
    icon->setPixmap(appIconPixmap(AppIcon::mail, t.scheme.primary, 20, devicePixelRatioF()));
    h->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(row);
    title->setText(title->fontMetrics().elidedText(chat.problem, Qt::ElideRight, 190));
    title->setStyleSheet(QStringLiteral("font-weight:600;font-size:13px;color:%1;background:transparent;")
                             .arg(cssColor(t.scheme.onSurface)));
    texts->addWidget(title);
    const QString subtitle = historySubtitle(chat);
    auto* sub = new QLabel(subtitle, row);
    sub->setStyleSheet(
        QStringLiteral("font-size:11px;color:%1;background:transparent;").arg(cssColor(t.semantic.muted)));
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    const QString chipText = statusChip(chat.status);
    // The one colour serves twice: solid for the chip's text and at 14% opacity for its
    // background.
    const QColor chipColor = chat.status == QLatin1String("active") ? t.semantic.success
                             : (chat.status == QLatin1String("waiting") || chat.status == QLatin1String("missed"))
                                 ? t.semantic.warning
                                 : t.semantic.muted;
    auto* chip = new QLabel(chipText, row);
    chip->setStyleSheet(
        QStringLiteral(
            "background:rgba(%1,%2,%3,0.14);color:%4;border-radius:9px;padding:2px 8px;font-size:11px;font-weight:600;")
            .arg(chipColor.red())
            .arg(chipColor.green())
            .arg(chipColor.blue())
            .arg(cssColor(chipColor)));
    h->addWidget(chip);
    // Keeps the whole problem text even where the title on screen is shortened, for example "No
    // imprime | Caso A1 | En curso".
    rows_ << chat.problem + QStringLiteral(" | ") + subtitle + QStringLiteral(" | ") + chipText;
    // The click comes long after this loop, when the vector that `chat` refers to is gone, so the
    // handler captures copies. `open` is therefore the state at the time the history was loaded.
    const QString id = chat.id;
    const bool open = chat.isOpen();
    Ref ref = ref_;
    connect(row, &QPushButton::clicked, this, [ref, id, open] {
      SupportChatController& c = ref.read(supportChatProvider);
      // An open chat resumes as the live conversation; a finished or missed one opens as a
      // read-only transcript.
      if (open) {
        c.attach(id);
      } else {
        c.showTranscript(id);
      }
    });
    col_->addWidget(row);
  }
  col_->addStretch(1);
}

// ---- missed and closed cards ----------------------------------------------------------------

MissedCard::MissedCard(Ref ref, QString chatId, QWidget* parent)
    : QFrame(parent), chats_(ref.read(supportChatServiceProvider)), chatId_(std::move(chatId)) {
  // Asks for contact details after nobody answered. A successful submit() does not close the card:
  // ConversationView replaces it with the closed card once the chat reports contactLeft.
  setObjectName(QStringLiteral("missedCard"));
  const AppTheme& t = AppTheme::current();
  setStyleSheet(QStringLiteral("#missedCard{border-top:1px solid %1;}").arg(cssColor(t.semantic.hairline)));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(14, 12, 14, 10);
  col->setSpacing(8);
  col->addWidget(label(QStringLiteral("No se encontró un técnico disponible en este momento"),
                       QStringLiteral("font-weight:700;font-size:13px;color:%1;").arg(cssColor(t.scheme.onSurface)),
                       this));
  col->addWidget(label(QStringLiteral("Déjenos sus datos y nos pondremos en contacto con usted lo más pronto posible."),
                       QStringLiteral("font-size:12px;color:%1;").arg(cssColor(t.semantic.muted)), this));
  auto* row = new QHBoxLayout;
  contact_ = new QLineEdit(this);
  contact_->setObjectName(QStringLiteral("contactField"));
  contact_->setMaxLength(80);
  contact_->setPlaceholderText(QStringLiteral("Teléfono, WhatsApp o correo"));
  contact_->setStyleSheet(
      QStringLiteral("QLineEdit{background:%1;border:1px solid %2;border-radius:10px;padding:6px 8px;}")
          .arg(cssColor(t.semantic.surfaceRaised), cssColor(t.semantic.hairline)));
  row->addWidget(contact_, 1);
  send_ = filledButton(QStringLiteral("Enviar"), this);
  row->addWidget(send_);
  col->addLayout(row);
  error_ = label({}, QStringLiteral("color:%1;font-size:12px;").arg(cssColor(t.scheme.error)), this);
  // Caps the error at about two lines, so a long service message cannot push the conversation up.
  // With a line spacing of 16 that is 36 pixels.
  error_->setMaximumHeight(error_->fontMetrics().lineSpacing() * 2 + 4);
  error_->hide();
  col->addWidget(error_);
  auto* whatsapp = linkButton(QStringLiteral("Escribir por WhatsApp"), this);
  connect(whatsapp, &QPushButton::clicked, this, [] {
    detach(ContactSupportFooter::openWhatsapp(IntroForm::kWhatsappText), QStringLiteral("MissedCard::whatsapp"));
  });
  col->addWidget(whatsapp, 0, Qt::AlignHCenter);
  connect(contact_, &QLineEdit::returnPressed, this,
          [this] { detach(submit(), QStringLiteral("MissedCard::submit")); });
  connect(send_, &QPushButton::clicked, this, [this] { detach(submit(), QStringLiteral("MissedCard::submit")); });
}

QString MissedCard::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

QCoro::Task<void> MissedCard::submit() {
  const QString contact = contact_->text().trimmed();
  // Captures `this` and may be used only before the co_await. After it the card may be gone, so
  // the code goes through `self`.
  auto showError = [this](const QString& text) {
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
  };
  if (contact.isEmpty()) {
    showError(QStringLiteral("Indique un teléfono, WhatsApp o correo."));
    co_return;
  }
  QPointer<MissedCard> self(this);
  // With both disabled, neither Enter nor a click can send the contact a second time during the
  // request.
  contact_->setEnabled(false);
  send_->setEnabled(false);
  showError({});
  QString failure;
  std::exception_ptr other;
  try {
    QCoro::Task<void> leaving = chats_.leaveContact(chatId_, contact);
    co_await std::move(leaving);
  } catch (const SupportException& error) {
    failure = error.message();
  } catch (...) {
    other = std::current_exception();
  }
  // Leaving a contact can itself lead to this card being replaced, so it may no longer exist here.
  // The fields are unlocked after a success too, because the card stays usable until the chat's
  // update arrives.
  if (self) {
    self->contact_->setEnabled(true);
    self->send_->setEnabled(true);
    if (!failure.isEmpty()) {
      self->error_->setText(failure);
      self->error_->show();
    }
  }
  // A service error was shown to the user; anything else goes on to detach(), after the fields
  // have been unlocked.
  if (other) std::rethrow_exception(other);
}

ClosedCard::ClosedCard(Ref ref, SupportChat chat, QWidget* parent)
    : QFrame(parent), ref_(std::move(ref)), chat_(std::move(chat)) {
  setObjectName(QStringLiteral("closedCard"));
  const AppTheme& t = AppTheme::current();
  setStyleSheet(QStringLiteral("#closedCard{border-top:1px solid %1;}").arg(cssColor(t.semantic.hairline)));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(14, 12, 14, 12);
  col->setSpacing(8);
  const bool agent = chat_.agentName.has_value();
  // A contact without an agent means that nobody answered and the user left details, so the title
  // promises a call back instead of announcing an end.
  title_ = label(chat_.contactLeft && !agent ? QStringLiteral("¡Gracias! Le contactaremos lo más pronto posible.")
                                             : QStringLiteral("La conversación ha finalizado"),
                 QStringLiteral("font-weight:700;font-size:13px;color:%1;").arg(cssColor(t.scheme.onSurface)), this);
  title_->setAlignment(Qt::AlignCenter);
  col->addWidget(title_);
  question_ = label(QStringLiteral("¿Cómo calificaría la atención recibida?"),
                    QStringLiteral("font-size:12px;color:%1;").arg(cssColor(t.semantic.muted)), this);
  question_->setAlignment(Qt::AlignCenter);
  col->addWidget(question_);
  stars_ = new QWidget(this);
  auto* sr = new QHBoxLayout(stars_);
  sr->setContentsMargins(0, 0, 0, 0);
  sr->addStretch(1);
  // Star n sits at index n - 1 of starButtons_, which refresh() relies on when it compares
  // positions with chosen_.
  for (int n = 1; n <= 5; ++n) {
    auto* star = new QPushButton(stars_);
    star->setObjectName(QStringLiteral("star%1").arg(n));
    star->setFlat(true);
    star->setCursor(Qt::PointingHandCursor);
    star->setFixedSize(34, 34);
    connect(star, &QPushButton::clicked, this, [this, n] { detach(rate(n), QStringLiteral("ClosedCard::rate")); });
    sr->addWidget(star);
    starButtons_ << star;
  }
  sr->addStretch(1);
  col->addWidget(stars_);
  thanks_ = label(QStringLiteral("¡Gracias por su calificación!"),
                  QStringLiteral("font-size:12px;color:%1;").arg(cssColor(t.semantic.success)), this);
  thanks_->setAlignment(Qt::AlignCenter);
  col->addWidget(thanks_);
  auto* again = filledButton(QStringLiteral("Nueva conversación"), this);
  again->setObjectName(QStringLiteral("newConversation"));
  again->setIcon(appIcon(AppIcon::add, t.scheme.onPrimary, 18));
  connect(again, &QPushButton::clicked, this, [this] { ref_.read(supportChatProvider).startNew(); });
  col->addWidget(again);
  // The stars have no icons until this first call, which also decides which of the rows are shown.
  refresh();
}

QString ClosedCard::title() const { return title_->text(); }
bool ClosedCard::showsStars() const { return !stars_->isHidden(); }
bool ClosedCard::showsThanks() const { return !thanks_->isHidden(); }

// Redraws the card from chat_, rated_, chosen_ and sending_. Without an agent there is nobody to
// rate, so neither the stars nor the thanks appear. With one, the stars show until a rating exists
// and the thanks after that. chat_ is a copy that is never updated, so rated_ is what records a
// rating given on this card.
void ClosedCard::refresh() {
  const bool agent = chat_.agentName.has_value();
  const bool askStars = agent && !chat_.rating && !rated_;
  question_->setVisible(askStars);
  stars_->setVisible(askStars);
  thanks_->setVisible(agent && !askStars);
  const QColor amber(0xF5, 0x9E, 0x0B);
  for (int i = 0; i < starButtons_.size(); ++i) {
    // With chosen_ at 3, indexes 0 to 2 are filled and 3 and 4 stay outlines.
    const bool filled = i + 1 <= chosen_;
    QPixmap pm(26, 26);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF star;
    // Walks ten points in steps of 36 degrees, starting straight up and switching between radius
    // 12 for tips and 5 for inner corners. The sine is subtracted because y grows downwards: k = 0
    // gives the top tip (13, 1), and k = 1 gives the inner corner near (10.1, 9.0).
    for (int k = 0; k < 10; ++k) {
      const qreal r = k % 2 == 0 ? 12 : 5;
      const qreal a = M_PI / 2 + k * M_PI / 5;
      star << QPointF(13 + r * std::cos(a), 13 - r * std::sin(a));
    }
    p.setPen(QPen(filled ? amber : AppTheme::current().semantic.muted, 1.6));
    p.setBrush(filled ? amber : QColor(Qt::transparent));
    p.drawPolygon(star);
    // Painting must be finished before the icon takes its copy of the pixmap.
    p.end();
    starButtons_[i]->setIcon(QIcon(pm));
    starButtons_[i]->setIconSize(QSize(26, 26));
    starButtons_[i]->setEnabled(!sending_);
  }
}

// Fills the chosen stars and disables them before the wait, so the click shows at once and cannot
// be repeated meanwhile. A failure is not reported: the stars stay filled and are enabled again,
// so the user can pick once more.
QCoro::Task<void> ClosedCard::rate(int stars) {
  QPointer<ClosedCard> self(this);
  chosen_ = stars;
  sending_ = true;
  refresh();
  bool ok = false;
  try {
    QCoro::Task<void> rating = ref_.read(supportChatServiceProvider).rate(chat_.id, stars);
    co_await std::move(rating);
    ok = true;
  } catch (...) {
  }
  // The new rating can reach ConversationView first and make it replace this card, so the members
  // are touched only if the card still exists.
  if (!self) co_return;
  if (ok) self->rated_ = true;
  self->sending_ = false;
  self->refresh();
}

}  // namespace support_chat

#include "moc_chat_views.cpp"
