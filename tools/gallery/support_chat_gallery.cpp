/*
 * Shows the support chat window in a named state, with sample data in place of a real
 * conversation. The overrides swap the message provider for one that knows a single chat id, and
 * showSupportChat builds a UI state, feeds it to the chat controller through preview() and then
 * pumps events until the window is at rest. The overrides belong in the provider container before
 * the window reads its messages. The access and banner states leave the chat window aside and
 * return early.
 */
#include "support_chat_gallery.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "base/async/detach.h"
#include "base/time/time_source.h"
#include "state/access/auth_provider.h"
#include "state/support/support_chat_provider.h"
#include "ui/support/chat/chat_views.h"
#include "ui/support/chat/support_chat_layer.h"
#include "ui/support/support_access_dialog.h"
#include "ui/shell/app_root_view.h"

namespace {

// Counted back from the clock at each call, so the sample's ages stay the same whenever it is
// shown.
QDateTime minutesAgo(int m) { return TimeSource::current().localNow().addSecs(-60 * m); }

SupportChatMessage message(QString id, QString by, QString text, int minutes, QString type = QStringLiteral("text"),
                           std::optional<QString> name = std::nullopt) {
  SupportChatMessage m;
  m.id = std::move(id);
  m.by = std::move(by);
  m.text = std::move(text);
  m.type = std::move(type);
  m.name = std::move(name);
  m.at = minutesAgo(minutes);
  return m;
}

// The agent's name is set for every status but waiting and missed, where nobody has answered. The
// chat expires 185 seconds ahead, that is 3 minutes 5 seconds.
SupportChat sampleChat(const QString& status) {
  SupportChat c;
  c.id = QStringLiteral("muestra");
  c.number = 42;
  c.clientName = QStringLiteral("Marta");
  c.problem = QStringLiteral("La impresora no imprime los cierres de caja desde ayer en la tarde");
  c.status = status;
  if (status != QLatin1String("waiting") && status != QLatin1String("missed"))
    c.agentName = QStringLiteral("Ana Solís");
  c.createdAt = minutesAgo(14);
  c.expiresAt = TimeSource::current().localNow().addSecs(185);
  return c;
}

// Holds the caller for at least `ms` while timers, paints and animations go on, since each pass
// handles pending events for up to 20 ms. Other slots can run inside this call, so widgets may
// appear or vanish before it returns.
void settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

QString supportChatStates() {
  return QStringLiteral("intro, conversation, waiting, closed, missed, history-empty, confirm, bubble, access, banner");
}

std::vector<ProviderOverride> supportChatGalleryOverrides() {
  std::vector<ProviderOverride> o;
  // Only the id "muestra" has messages; another id gets an empty list. The first message repeats
  // the chat's problem text and is 14 minutes old, matching the chat's creation time.
  o.push_back(supportChatMessagesProvider.overrideWith([](Ref&, const QString& id) {
    std::vector<SupportChatMessage> list;
    if (id == QLatin1String("muestra")) {
      list = {
          message("1", "client", sampleChat("active").problem, 14),
          message("2", "system", "Ana Solís se unió a la conversación.", 12, "accepted"),
          message("3", "admin", "¡Hola Marta! Con gusto le ayudo.", 12, "text", QStringLiteral("Ana Solís")),
          message("4", "admin", "¿Qué modelo de impresora tiene conectada?", 11, "text", QStringLiteral("Ana Solís")),
          message("5", "client", "Es una Epson TM-T20, conectada por USB.", 9),
          message("6", "admin",
                  "Perfecto. Revise que en Ajustes › Impresión esté elegida esa impresora y pruebe un cierre de nuevo.",
                  7, "text", QStringLiteral("Ana Solís")),
          message("7", "client", "Listo, ya imprimió. ¡Gracias!", 2)};
    }
    return std::make_unique<SupportChatMessagesNotifier>(std::move(list));
  }));
  return o;
}

bool showSupportChat(AppRootView& root, Ref ref, const QString& state) {
  // The layer is installed before the state name is checked, so it is there even when the name
  // turns out to be unknown.
  auto* layer = SupportChatLayer::install(ref, &root);
  SupportChatController& chat = ref.read(supportChatProvider);
  SupportChatUiState s;
  s.mode = ChatWindowMode::open;
  if (state == QLatin1String("access")) {
    detach(SupportAccessDialog::show(ref), QStringLiteral("gallery"));
    return true;
  }
  if (state == QLatin1String("banner")) {
    detach(ref.read(authProvider).startSupportSession(60 * 60'000), QStringLiteral("gallery"));
    return true;
  }
  if (state == QLatin1String("intro")) {
    chat.preview(s);
  } else if (state == QLatin1String("conversation") || state == QLatin1String("waiting") ||
             state == QLatin1String("closed") || state == QLatin1String("missed") ||
             state == QLatin1String("confirm") || state == QLatin1String("bubble")) {
    // Three states are variants of an active chat. The names waiting, closed and missed double as
    // the chat's status, so renaming one here also changes the data.
    const QString status =
        state == QLatin1String("conversation") || state == QLatin1String("confirm") || state == QLatin1String("bubble")
            ? QStringLiteral("active")
            : state;
    s.chatId = QStringLiteral("muestra");
    s.chat = sampleChat(status);
    if (state == QLatin1String("conversation")) s.agentTyping = true;
    // The window is first shown open and given 50 ms, then the preview further down minimizes it
    // with 3 unread messages. The bubble is thus reached from an open window, as in use.
    if (state == QLatin1String("bubble")) {
      s.mode = ChatWindowMode::open;
      chat.preview(s);
      settle(50);
      s.mode = ChatWindowMode::minimized;
      s.chat->unreadClient = 3;
    }
    // This id matches no sample, so the message list is empty while the chat itself keeps its
    // details.
    if (state == QLatin1String("waiting")) s.chatId = QStringLiteral("vacia");
    chat.preview(s);
    // The close question is raised by the panel, which must exist and have finished its opening
    // animation first.
    if (state == QLatin1String("confirm")) {
      settle(50);
      layer->finishAnimations();
      if (layer->panel()) layer->panel()->onClose();
    }
  } else if (state == QLatin1String("history-empty")) {
    s.view = ChatView::history;
    chat.preview(s);
  } else {
    return false;
  }
  // Leaves time for the state to be built, then ends any animation still running so that the
  // window is still on return.
  settle(400);
  layer->finishAnimations();
  return true;
}
