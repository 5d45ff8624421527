/*
 * Draws the card for a remote connection request in a support chat and sends the user's answer to
 * the chat service. The constructor lays out the fixed parts, picks up the state kept for its
 * message and registers itself as the card now showing that message; refresh() then fills the
 * lower area from the chat's remote state. answer() can outlive the card that started it, so it
 * reports through two maps keyed by message id instead of through its own members. A successful
 * acceptance goes straight on to the remote support dialog, which the button of an accepted
 * request can also open.
 */
#include "ui/support/chat/remote_request_card.h"

#include "ui/support/chat/chat_elements.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "services/support/support_chat_service.h"
#include "state/support/support_chat_provider.h"
#include "ui/support/remote_support_dialog.h"
#include "ui/shell/navigator.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/css_color.h"

namespace support_chat {

namespace {

// The conversation rebuilds its rows on every update: a card's busy flag and
// error live here, by message, so the card drawn next keeps them.
struct CardState {
  bool busy = false;
  // Empty means there is nothing to show; refresh() hides the error line on that test.
  QString error;
};
QHash<QString, CardState>& cardStates() {
  static QHash<QString, CardState> states;
  return states;
}
// QPointer turns null when its widget is destroyed, so an entry left by a deleted card reads as no
// card.
QHash<QString, QPointer<RemoteRequestCard>>& liveCards() {
  static QHash<QString, QPointer<RemoteRequestCard>> cards;
  return cards;
}
}  // namespace

RemoteRequestCard::RemoteRequestCard(Ref ref, SupportChatMessage message, std::optional<SupportChat> chat,
                                     bool readOnly, QWidget* parent)
    : QFrame(parent), ref_(std::move(ref)), message_(std::move(message)), chat_(std::move(chat)), readOnly_(readOnly) {
  setObjectName(QStringLiteral("remoteRequestCard"));
  const AppTheme& t = AppTheme::current();
  QColor border = t.scheme.primary;
  border.setAlphaF(0.35);
  setStyleSheet(
      QStringLiteral(
          "#remoteRequestCard{background:%1;border:1px solid %2;border-radius:14px;} QLabel{background:transparent;}")
          .arg(cssColor(t.scheme.surface), cssColor(border)));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(14, 12, 14, 12);
  col->setSpacing(8);
  auto* head = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setFixedSize(34, 34);
  icon->setAlignment(Qt::AlignCenter);
  // Half of the 34 px side as radius makes the square label a circle.
  icon->setStyleSheet(QStringLiteral("background:%1;border-radius:17px;").arg(cssColor(t.semantic.subtleFill)));
  icon->setPixmap(appIconPixmap(AppIcon::memory, t.scheme.primary, 18, devicePixelRatioF()));
  head->addWidget(icon);
  auto* title = new QLabel(QStringLiteral("Solicitud de conexión remota"), this);
  title->setStyleSheet(QStringLiteral("font-weight:700;font-size:13px;color:%1;").arg(cssColor(t.scheme.onSurface)));
  head->addWidget(title, 1);
  col->addLayout(head);
  auto* text = new QLabel(message_.text, this);
  text->setWordWrap(true);
  // Without this, QLabel would guess the format and could render message text that looks like HTML
  // as markup.
  text->setTextFormat(Qt::PlainText);
  text->setStyleSheet(QStringLiteral("font-size:13px;color:%1;").arg(cssColor(t.scheme.onSurface)));
  col->addWidget(text);
  auto* note = new QLabel(QStringLiteral("Usted verá en todo momento lo que se realice en su pantalla."), this);
  note->setWordWrap(true);
  note->setStyleSheet(QStringLiteral("font-size:11px;color:%1;").arg(cssColor(t.semantic.muted)));
  col->addWidget(note);
  errorLabel_ = new QLabel(this);
  errorLabel_->setWordWrap(true);
  errorLabel_->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(cssColor(t.scheme.error)));
  errorLabel_->hide();
  col->addWidget(errorLabel_);
  // value() gives an idle, error-free state for an unknown id and adds no entry to the map.
  const CardState kept = cardStates().value(message_.id);
  busy_ = kept.busy;
  error_ = kept.error;
  // A later card for the same message replaces this entry, so a pending answer updates the newest
  // one.
  liveCards()[message_.id] = this;
  actionsBox_ = new QWidget(this);
  auto* ac = new QVBoxLayout(actionsBox_);
  ac->setContentsMargins(0, 0, 0, 0);
  ac->setSpacing(4);
  col->addWidget(actionsBox_);
  // Needs errorLabel_, actionsBox_ and its layout, and the restored busy_ and error_, so it comes
  // last.
  refresh();
}

// The order of the tests matters: chat_ may be empty and is only dereferenced once known to be
// set.
bool RemoteRequestCard::isActive() const { return !readOnly_ && chat_ && chat_->status == QLatin1String("active"); }

QString RemoteRequestCard::errorText() const { return error_; }

// The label exists only when refresh() reaches its last branch; while buttons are offered this
// gives an empty string.
QString RemoteRequestCard::outcome() const {
  const QLabel* l = actionsBox_->findChild<QLabel*>(QStringLiteral("remoteOutcome"));
  return l ? l->text() : QString();
}

QStringList RemoteRequestCard::actions() const {
  QStringList out;
  for (const QPushButton* b : actionsBox_->findChildren<QPushButton*>()) out << b->text();
  return out;
}

QPushButton* RemoteRequestCard::action(const QString& text) const {
  for (QPushButton* b : actionsBox_->findChildren<QPushButton*>()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

// Rebuilds the lower area from scratch. An active chat gets buttons for "requested" or "accepted";
// everything else gets a line of text. For example, "requested" in a closed or read-only chat
// skips both button branches and ends as "Atendida".
void RemoteRequestCard::refresh() {
  const AppTheme& t = AppTheme::current();
  auto* ac = static_cast<QVBoxLayout*>(actionsBox_->layout());
  clearLayout(ac);
  errorLabel_->setText(error_);
  errorLabel_->setVisible(!error_.isEmpty());
  // A missing chat and a missing remote state both become an empty string, which matches no case
  // below and so keeps the default outcome.
  const QString remote = chat_ ? chat_->remote.value_or(QString()) : QString();
  const QString filled =
      QStringLiteral(
          "QPushButton{background:%1;color:%2;border:none;border-radius:10px;padding:8px 12px;font-weight:600;}"
          " QPushButton:disabled{background:%3;}")
          .arg(cssColor(t.scheme.primary), cssColor(t.scheme.onPrimary), cssColor(t.semantic.hairline));
  if (isActive() && remote == QLatin1String("requested")) {
    auto* accept =
        new QPushButton(busy_ ? QStringLiteral("Aceptar conexión remota") : QStringLiteral("Aceptar conexión remota"),
                        actionsBox_);
    accept->setStyleSheet(filled);
    accept->setIcon(appIcon(busy_ ? AppIcon::schedule : AppIcon::check, t.scheme.onPrimary, 18));
    accept->setEnabled(!busy_);
    connect(accept, &QPushButton::clicked, this,
            [this] { detach(answer(true), QStringLiteral("RemoteRequestCard::answer")); });
    ac->addWidget(accept);
    auto* reject = new QPushButton(QStringLiteral("Rechazar"), actionsBox_);
    reject->setFlat(true);
    reject->setEnabled(!busy_);
    reject->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;color:%1;padding:4px;}")
                              .arg(cssColor(t.semantic.muted)));
    connect(reject, &QPushButton::clicked, this,
            [this] { detach(answer(false), QStringLiteral("RemoteRequestCard::answer")); });
    ac->addWidget(reject);
    return;
  }
  if (isActive() && remote == QLatin1String("accepted")) {
    auto* go = new QPushButton(QStringLiteral("Continuar con la conexión"), actionsBox_);
    go->setStyleSheet(filled);
    go->setIcon(appIcon(AppIcon::chevronRight, t.scheme.onPrimary, 18));
    connect(go, &QPushButton::clicked, this,
            [this] { detach(launchRemote(), QStringLiteral("RemoteRequestCard::launchRemote")); });
    ac->addWidget(go);
    return;
  }
  AppIcon icon = AppIcon::checkCircle;
  QColor color = t.semantic.success;
  QString text = QStringLiteral("Atendida");
  if (remote == QLatin1String("rejected")) {
    icon = AppIcon::block;
    color = t.semantic.muted;
    text = QStringLiteral("Rechazada");
  } else if (remote == QLatin1String("ready")) {
    text = QStringLiteral("Equipo listo para conectar");
  }
  auto* row = new QWidget(actionsBox_);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  auto* glyph = new QLabel(row);
  glyph->setPixmap(appIconPixmap(icon, color, 16, devicePixelRatioF()));
  h->addWidget(glyph);
  auto* label = new QLabel(text, row);
  label->setObjectName(QStringLiteral("remoteOutcome"));
  label->setStyleSheet(QStringLiteral("font-size:12px;font-weight:600;color:%1;").arg(cssColor(t.semantic.muted)));
  h->addWidget(label, 1);
  ac->addWidget(row);
}

// After the first suspension the card may be gone, so the rest of the coroutine works on local
// copies and the maps, not on members.
QCoro::Task<void> RemoteRequestCard::answer(bool accept) {
  if (!chat_ || busy_) co_return;
  const QString messageId = message_.id;
  const QString id = chat_->id;
  Ref ref = ref_;
  // Stores the state first, for a card built later, then repaints the card registered now, if
  // there is one. It captures just the message id, so it stays valid without this card.
  const auto update = [messageId](bool busy, const QString& error) {
    cardStates()[messageId] = CardState{busy, error};
    if (RemoteRequestCard* card = liveCards().value(messageId)) {
      card->busy_ = busy;
      card->error_ = error;
      card->refresh();
    }
  };
  // QCoro tasks run at once up to their first suspension, so the buttons are already disabled when
  // the click handler returns.
  update(true, {});
  std::exception_ptr other;
  QString failure;
  try {
    // The dialog is launched only if acceptRemote() did not throw. The card stays busy until the
    // launch task ends too, and a SupportException from either step becomes the card's error.
    if (accept) {
      QCoro::Task<void> accepting = ref.read(supportChatServiceProvider).acceptRemote(id);
      co_await std::move(accepting);
      QCoro::Task<void> launching = launchRemoteFor(ref, id);
      co_await std::move(launching);
    } else {
      QCoro::Task<void> rejecting = ref.read(supportChatServiceProvider).rejectRemote(id);
      co_await std::move(rejecting);
    }
  } catch (const SupportException& error) {
    failure = error.message();
  } catch (...) {
    // Held back so that the busy state is cleared before the exception goes on to the caller.
    other = std::current_exception();
  }
  update(false, failure);
  // update() has just stored an entry. It is dropped so finished answers leave nothing behind, and
  // put back only for a failure, which a rebuilt card must still show.
  cardStates().remove(messageId);
  if (!failure.isEmpty()) cardStates()[messageId] = CardState{false, failure};
  if (other) std::rethrow_exception(other);
}

QCoro::Task<void> RemoteRequestCard::launchRemote() {
  // This function is not a coroutine itself, so it cannot co_return; the lambda supplies a task
  // that is already complete.
  if (!chat_) return []() -> QCoro::Task<void> { co_return; }();
  return launchRemoteFor(ref_, chat_->id);
}

QCoro::Task<void> RemoteRequestCard::launchRemoteFor(Ref ref, QString chatId) {
  // Checked before minimizing, so the chat stays open when there is no navigator.
  if (!appNavigatorKey.currentState()) co_return;
  ref.read(supportChatProvider).minimize();
  QCoro::Task<void> showing = RemoteSupportDialog::show(ref, chatId);
  co_await std::move(showing);
}

}  // namespace support_chat

#include "moc_remote_request_card.cpp"
