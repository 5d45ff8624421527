// The remote assistance dialog and the chat's remote-request card, offscreen,
// against the fake cloud with the virtual clock.

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ui/support/chat/chat_views.h"
#include "ui/support/chat/remote_request_card.h"
#include "ui/support/remote_support_dialog.h"
#include "ui/shell/navigator.h"
#include "remote_support_fixture.h"

using namespace remote_support_test;
using namespace support_chat;
using fake_cloud::Fault;
using fake_cloud::HttpResponse;

namespace {

// Drives the dialog and the request card through their widgets and checks what the user would read
// or could press at each stage. A test opens the dialog as a task that ends when the dialog
// closes, then alternates between input, steps of the clock and waits on the flow's stage. The
// dialog is looked up again under `root` on each access, so helpers cope with it being absent or
// already closed. A test that opens it twice must see the earlier task finish first, because
// `shown` holds a single one.
class RemoteSupportDialogTest : public RemoteSupportFixture {
protected:
  void SetUp() override {
    root = std::make_unique<Navigator>(nullptr, &appNavigatorKey);
    root->resize(1000, 760);
    root->show();
  }
  // The window goes first, taking any dialog parented to it, and the short settle leaves time for
  // work still queued before the fixture's own members are destroyed.
  void TearDown() override {
    root.reset();
    settle(20);
  }
  // The task is kept in `shown` because it stays unfinished while the dialog is up; its `done` is
  // how tests learn of the closing. The result may be null, since it is simply whatever `dialog()`
  // finds after 30 ms.
  RemoteSupportDialog* open(std::optional<QString> chatId = QStringLiteral("chat-1")) {
    shown = startTask(RemoteSupportDialog::show(ref(), chatId));
    settle(30);
    return dialog();
  }
  // The dialog on screen (one closed a moment ago may still await deletion).
  RemoteSupportDialog* dialog() {
    if (!root) return nullptr;
    RemoteSupportDialog* found = nullptr;
    // Closed dialogs are skipped by their flow's state; if several were open, the last one in
    // child order would be returned.
    for (RemoteSupportDialog* d : root->findChildren<RemoteSupportDialog*>()) {
      if (!d->flow()->isClosed()) found = d;
    }
    return found;
  }
  // With no dialog on screen this is false rather than a crash, so it can be polled by `waitFor`
  // while the dialog is still appearing.
  bool stageIs(RemoteStage s) { return dialog() && dialog()->flow()->stage() == s; }

  std::unique_ptr<Navigator> root;
  std::shared_ptr<Running<bool>> shown;
};

}  // namespace

TEST_F(RemoteSupportDialogTest, TheStepsFollowTheServerAndTheIdEnablesSending) {
  for (bool ownServer : {true, false}) {
    SCOPED_TRACE(ownServer ? "con servidor" : "sin servidor");
    // A manifest without a rustdesk section leaves the built-in host in force, whereas an empty
    // host and key switch the own server off. That is the only difference between the two rounds.
    server.serveUpdateManifest(ownServer
                                   ? nlohmann::ordered_json{{"macos", {}}}
                                   : nlohmann::ordered_json{{"rustdesk", {{"server", {{"host", ""}, {"key", ""}}}}}});
    RemoteSupportDialog* d = open();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitFor([&] { return stageIs(RemoteStage::manualId); }));
    EXPECT_EQ(d->title(), QStringLiteral("Instalación de RustDesk"));
    // The own server adds one step, the one showing the host to type in, so the ID step moves from
    // number 3 to number 4.
    ASSERT_EQ(d->steps().size(), ownServer ? 4 : 3);
    EXPECT_TRUE(d->steps().last().startsWith(ownServer ? "4. Ingrese aquí su ID" : "3. Ingrese aquí su ID"));
    EXPECT_EQ(d->texts().contains(kBuiltInHost), ownServer);
    QPushButton* send = d->button(QStringLiteral("Enviar solicitud"));
    ASSERT_NE(send, nullptr);
    // Six digits are the minimum and spaces do not count: "12 345" has five digits and keeps the
    // button disabled, "12 3456" has six and enables it.
    QTest::keyClicks(d->idField(), "12 345");
    EXPECT_FALSE(send->isEnabled());
    QTest::keyClicks(d->idField(), "6x");  // the letter is refused
    EXPECT_EQ(d->idField()->text(), QStringLiteral("12 3456"));
    EXPECT_TRUE(send->isEnabled());
    d->button(QStringLiteral("Cancelar"))->click();
    // The task must be over before the next round, where `open()` overwrites `shown` and looks for
    // a live dialog.
    ASSERT_TRUE(waitFor([&] { return shown->done; }));
  }
}

TEST_F(RemoteSupportDialogTest, OnLinuxTheStepsNameTheProgramFoundAndItsSessionsPermission) {
  struct Case {
    const char* program;
    const char* session;
    const char* where;    // in the first step
    const char* command;  // to start it again
    const char* permission;
  };
  const Case cases[] = {
      {"/usr/bin/rustdesk", "x11", "instalado en /usr/bin/rustdesk", "/usr/bin/rustdesk",
       "Su escritorio usa X11: RustDesk muestra su pantalla sin permisos del sistema."},
      {"/var/lib/flatpak/exports/bin/com.rustdesk.RustDesk", "wayland",
       "instalado como Flatpak (com.rustdesk.RustDesk)", "flatpak run com.rustdesk.RustDesk",
       "Su escritorio usa Wayland: al conectarse el técnico, el sistema le pedirá permiso para compartir su pantalla"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // The session type travels as an extra environment variable. PATH holds only /usr/bin, so the
    // Flatpak program of the second case has to be found outside it.
    playLinux(QStringLiteral("/home/ana"), QStringLiteral("/usr/bin"), {},
              {{QStringLiteral("XDG_SESSION_TYPE"), QString::fromUtf8(c.session)}});
    placeProgram(QString::fromUtf8(c.program));
    // The list of started programs grows over the whole test, and the check below expects exactly
    // one entry per round.
    started.clear();
    RemoteSupportDialog* d = open();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitFor([&] { return stageIs(RemoteStage::manualId); }));
    EXPECT_EQ(started, QStringList{QString::fromUtf8(c.program)});
    EXPECT_EQ(d->title(), QStringLiteral("Ingrese el ID de RustDesk"));
    const QStringList steps = d->steps();
    ASSERT_EQ(steps.size(), 4);  // the built-in configuration has its own server
    EXPECT_TRUE(steps[0].startsWith(QStringLiteral("1. Se abrió RustDesk, "))) << steps[0].toStdString();
    EXPECT_TRUE(steps[0].contains(QString::fromUtf8(c.where))) << steps[0].toStdString();
    // The command shown is the one a user would type: the plain path for an installed program, but
    // "flatpak run" with the application's name for an exported Flatpak.
    EXPECT_TRUE(d->texts().contains(QString::fromUtf8(c.command)));
    EXPECT_TRUE(steps[1].startsWith(QStringLiteral("2. ") + QString::fromUtf8(c.permission))) << steps[1].toStdString();
    EXPECT_TRUE(steps[3].startsWith(QStringLiteral("4. Ingrese aquí su ID")));
    // Nothing of another system's settings.
    for (const QString& text : d->texts())
      for (const char* mac : {"macOS", "⌘", "Ajustes del Sistema", "menú RustDesk", "Aplicaciones"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(mac))) << text.toStdString();
    d->button(QStringLiteral("Cancelar"))->click();
    ASSERT_TRUE(waitFor([&] { return shown->done; }));
    // Both rounds share the same root folder. Without this removal /usr/bin/rustdesk would still
    // be there, on the PATH, when the Flatpak case runs.
    QFile::remove(machineInPlay().fileSystemRoot + QString::fromUtf8(c.program));
  }
}

TEST_F(RemoteSupportDialogTest, ASentRequestShowsTheGroupedIdAndClosingStopsPolling) {
  // With the application present the dialog skips the installation wording and asks for the ID
  // straight away, hence the different title below.
  installAt("/Applications/RustDesk.app");
  support->nextRequestNumber = 7;
  RemoteSupportDialog* d = open();
  ASSERT_TRUE(waitFor([&] { return stageIs(RemoteStage::manualId); }))
      << (d ? d->title().toStdString() : "sin diálogo") << (d ? d->texts().join("|").toStdString() : "");
  EXPECT_EQ(d->title(), QStringLiteral("Ingrese el ID de RustDesk"));
  d->idField()->setText("1234567890");
  d->button(QStringLiteral("Enviar solicitud"))->click();
  ASSERT_TRUE(waitFor([&] { return stageIs(RemoteStage::waiting); }));
  EXPECT_TRUE(d->texts().contains(QStringLiteral("Número de caso: #0007")));
  EXPECT_EQ(d->buttons(), QStringList{"Cerrar"});
  // The answer is scripted only once the flow is waiting; the next poll comes 3 seconds later and
  // picks it up.
  support->statuses = {{{"status", "accepted"}}};
  advance(3000);
  ASSERT_TRUE(waitFor([&] { return stageIs(RemoteStage::sent); }));
  // Ten digits are grouped in threes from the left, which leaves the last one alone.
  EXPECT_TRUE(d->texts().contains(QStringLiteral("123 456 789 0")));
  EXPECT_EQ(d->buttons(), QStringList{"Entendido"});
  d->button(QStringLiteral("Entendido"))->click();
  ASSERT_TRUE(waitFor([&] { return shown->done; }));

  // "Cerrar" while waiting: no more status calls.
  d = open();
  ASSERT_TRUE(waitFor([&] { return stageIs(RemoteStage::manualId); }));
  d->idField()->setText("123456");
  d->button(QStringLiteral("Enviar solicitud"))->click();
  ASSERT_TRUE(waitFor([&] { return stageIs(RemoteStage::waiting); }));
  d->button(QStringLiteral("Cerrar"))->click();
  ASSERT_TRUE(waitFor([&] { return shown->done; }));
  // The count is taken after the dialog's task has ended, then the clock passes three polling
  // intervals. A timer that outlived the dialog would raise it.
  const int calls = server.requestCount("/getSupportRequestStatus");
  advance(9000);
  EXPECT_EQ(server.requestCount("/getSupportRequestStatus"), calls);
}

TEST_F(RemoteSupportDialogTest, TheCardOffersWhatTheConversationAllows) {
  SupportChatMessage m;
  m.id = "m1";
  m.type = "remote_request";
  m.text = "¿Me permite conectarme?";
  const auto chatWith = [](QString status, std::optional<QString> remote) {
    SupportChat c;
    c.id = "chat-1";
    c.status = std::move(status);
    c.remote = std::move(remote);
    return c;
  };
  struct Case {
    std::optional<SupportChat> chat;
    bool readOnly;
    QStringList actions;
    QString outcome;
  };
  // Buttons need an active chat, a card that is not read-only, and a remote state of "requested"
  // or "accepted". Otherwise an outcome text takes their place, so in each row exactly one of the
  // two is filled. A request that can no longer be answered, even for want of a chat, reads
  // "Atendida".
  const std::vector<Case> cases = {
      {chatWith("active", "requested"), false, {"Aceptar conexión remota", "Rechazar"}, {}},
      {chatWith("active", "accepted"), false, {"Continuar con la conexión"}, {}},
      {chatWith("active", "requested"), true, {}, "Atendida"},
      {chatWith("closed", "requested"), false, {}, "Atendida"},
      {std::nullopt, false, {}, "Atendida"},
      {chatWith("closed", "rejected"), false, {}, "Rechazada"},
      {chatWith("active", "ready"), false, {}, "Equipo listo para conectar"},
  };
  for (const Case& c : cases) {
    RemoteRequestCard card(ref(), m, c.chat, c.readOnly);
    EXPECT_EQ(card.actions(), c.actions);
    EXPECT_EQ(card.outcome(), c.outcome);
  }
}

TEST_F(RemoteSupportDialogTest, ARefusedAcceptShowsItsMessageAndOpensNoDialog) {
  support->putChat("chat-1", {{"status", "active"}, {"remote", "requested"}});
  SupportChatMessage m;
  m.id = "m-refused";
  m.type = "remote_request";
  SupportChat chat;
  chat.id = "chat-1";
  chat.status = "active";
  chat.remote = "requested";
  RemoteRequestCard card(ref(), m, chat, false);
  // The server's chat and the local copy both say "requested", so the refusal comes from this
  // fault alone, and its message must reach the card word for word.
  server.setFault(actionsPath(), Fault::status(HttpResponse::callableError("failed-precondition",
                                                                           "La solicitud ya no está vigente.")));
  runTask(card.answer(true));
  EXPECT_EQ(card.errorText(), QStringLiteral("La solicitud ya no está vigente."));
  // The busy state has to be lifted after a failure too, or the card's buttons would stay blocked.
  EXPECT_FALSE(card.isBusy());
  EXPECT_EQ(dialog(), nullptr);
}

TEST_F(RemoteSupportDialogTest, AScriptedRequestAcceptedAndCarriedToSent) {
  signedUp();
  const QString id = runTask(chatService.start("Marta", "No imprime"));
  support->take(id, "Ana");
  support->requestRemote(id);
  runTask(controller().open());
  controller().attach(id);
  // The card below is built from the controller's chat, so the test waits until that chat has
  // arrived and is the right one.
  ASSERT_TRUE(waitFor([&] { return controller().state().chat && controller().state().chat->id == id; }));
  // Ordered by "at", the last message is the newest, which is the request just made by the agent.
  const std::vector<RestDoc> messages = runTask(
      firestore.query(QStringLiteral("support_chats/") + id + QStringLiteral("/messages"), {}, QStringLiteral("at")));
  SupportChatMessage request = SupportChatMessage::fromData(messages.back().id, messages.back().fields);
  ASSERT_EQ(request.type, QStringLiteral("remote_request"));

  RemoteRequestCard card(ref(), request, controller().state().chat, false);
  ASSERT_EQ(card.actions(), (QStringList{"Aceptar conexión remota", "Rechazar"}));
  // Started rather than run to its end: the answer finishes only when the dialog is closed, and
  // the test still has to operate that dialog.
  auto accepting = startTask(card.answer(true));
  ASSERT_TRUE(waitFor([&] { return dialog() != nullptr; }));
  EXPECT_EQ(controller().state().mode, ChatWindowMode::minimized);  // the chat stepped aside first
  EXPECT_TRUE(card.isBusy());
  // By the time the dialog is visible the acceptance is already stored on the server.
  EXPECT_EQ(support->chatField(id, "remote"), "accepted");

  ASSERT_TRUE(waitFor([&] { return stageIs(RemoteStage::manualId); }));
  dialog()->idField()->setText("987 654 321");
  dialog()->button(QStringLiteral("Enviar solicitud"))->click();
  ASSERT_TRUE(waitFor([&] { return stageIs(RemoteStage::waiting); }));
  // The chat's id goes along as the request id, which ties the remote request to this
  // conversation.
  EXPECT_EQ(support->remoteRequests().back()["requestId"], id.toStdString());
  support->statuses = {{{"status", "accepted"}}};
  advance(3000);
  ASSERT_TRUE(waitFor([&] { return stageIs(RemoteStage::sent); }));
  EXPECT_TRUE(card.isBusy());  // until the dialog is closed
  dialog()->button(QStringLiteral("Entendido"))->click();
  ASSERT_TRUE(waitFor([&] { return accepting->done; }));
  EXPECT_FALSE(card.isBusy());
}
