// The support chat window, the support button, the support-access dialog and
// the session banner, offscreen against the fake cloud and the virtual clock.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "ui/shell/app_router.h"
#include "base/config/install_config.h"
#include "state/access/auth_provider.h"
#include "ui/support/chat/chat_elements.h"
#include "ui/support/chat/chat_views.h"
#include "ui/support/chat/support_chat_layer.h"
#include "ui/support/contact_support_footer.h"
#include "ui/support/support_access_dialog.h"
#include "ui/support/support_fab.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "support_chat_fixture.h"

using namespace support_chat_test;
using namespace support_chat;
using fake_cloud::Fault;

namespace {

// The active flag is what the support-access cases turn on: a session needs an active user to open
// for.
UserModel chatUser(qint64 id, QString name, bool active) {
  UserModel u;
  u.id = id;
  u.username = std::move(name);
  u.isActive = active;
  return u;
}

// Stands in for the user store. Every login fails and no permissions are given, so a signed-in
// user in these tests can only have come from a support session.
class ChatUsersBackend : public AuthBackend {
public:
  // Tests replace this list freely; getAllUsers() reads it anew at each call.
  std::vector<UserModel> users;
  QCoro::Task<AuthResult> login(QString, QString) override { co_return AuthResult::failure(QStringLiteral("no")); }
  QCoro::Task<std::vector<UserModel>> getAllUsers() override {
    // A copy is handed out, so the list stays whole for the next call.
    std::vector<UserModel> copy = users;
    co_return copy;
  }
  QCoro::Task<QStringList> getEffectivePermissions(qint64) override { co_return QStringList{}; }
};

// The time is optional because a message may have none yet. The type comes last and defaults to
// plain text, as it does when a document lacks it.
SupportChatMessage msg(QString id, QString by, QString text, std::optional<QDateTime> at,
                       QString type = QStringLiteral("text")) {
  SupportChatMessage m;
  m.id = std::move(id);
  m.by = std::move(by);
  m.text = std::move(text);
  m.at = std::move(at);
  m.type = std::move(type);
  return m;
}

// Puts the chat layer over a navigator, both driven by one provider container. A test calls
// showLayer() first, then openWindow(), which needs the layer; chat() reaches the same controller
// that the widgets use, so either side can act and the other be checked.
class SupportChatWindowTest : public SupportChatFixture {
protected:
  // Every window test starts with an identity, so conversations stored under uid() are found as
  // this device's own.
  void SetUp() override { signedUp(); }
  void TearDown() override {
    // The layer was given root when it was built, so it goes first. The short settle afterwards
    // lets events they left behind be handled while the fixture still stands.
    layer.reset();
    root.reset();
    settle(20);
  }

  // Builds the container at the first call and keeps it, so the layer, the buttons and chat() all
  // share one state. Overrides added after that first call would have no effect.
  Ref ref() {
    if (!container) {
      std::vector<ProviderOverride> o = overrides;  // the fixture's cloud
      // The provider owns what it is given, so it gets a thin Forward while the backend itself
      // stays with the fixture, where tests can change its users.
      o.push_back(authBackendProvider.overrideWith([this](Ref&) { return std::make_unique<Forward>(&backend); }));
      container = std::make_unique<ProviderContainer>(std::move(o));
    }
    return container->ref();
  }
  SupportChatController& chat() { return ref().read(supportChatProvider); }

  // The chat layer over a root navigator of the given size.
  SupportChatLayer* showLayer(QSize size = {1280, 800}) {
    // Registered under appNavigatorKey, the key for the application's navigator, so code that goes
    // through it finds this one.
    root = std::make_unique<Navigator>(nullptr, &appNavigatorKey);
    root->resize(size);
    layer.reset(new SupportChatLayer(ref(), nullptr, root.get()));
    // The layer is sized by hand to cover the whole navigator, so positions in it equal positions
    // in the window.
    layer->setGeometry(QRect(QPoint(0, 0), size));
    root->show();
    return layer.get();
  }
  // Opens through the controller, lets the layer react, then jumps to the end of the animations so
  // that geometry and visibility are final when the test looks.
  void openWindow() {
    runTask(chat().open());
    settle(80);
    layer->finishAnimations();
  }

  template <class W>
  W* find(const char* name = nullptr) {
    // Without a name the lookup uses a null QString, with which findChild() accepts any child of
    // type W. The result is null when there is none, and tests wait on that.
    return layer->findChild<W*>(name ? QString::fromLatin1(name) : QString());
  }

  // Passes each call on to a backend it does not own.
  struct Forward : AuthBackend {
    explicit Forward(AuthBackend* b) : b_(b) {}
    QCoro::Task<AuthResult> login(QString u, QString p) override { return b_->login(std::move(u), std::move(p)); }
    QCoro::Task<std::vector<UserModel>> getAllUsers() override { return b_->getAllUsers(); }
    QCoro::Task<QStringList> getEffectivePermissions(qint64 id) override { return b_->getEffectivePermissions(id); }
    AuthBackend* b_;
  };

  ChatUsersBackend backend;
  // Declared before layer, so that destruction in reverse order also takes the layer down first,
  // as TearDown() does.
  std::unique_ptr<Navigator> root;
  std::unique_ptr<SupportChatLayer> layer;
};

}  // namespace

TEST(SupportChatRulesTest, ConversationRowsHideTheProblemMarkDaysAndNameRuns) {
  // A fixed moment, so the day labels do not depend on when the test runs.
  const QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(10, 0));
  const QDateTime yesterday = now.addDays(-1);
  SupportChat chat;
  // The same text as the first client message, which the rows must therefore leave out.
  chat.problem = QStringLiteral("No imprime");
  chat.agentName = QStringLiteral("Ana");
  // Two days, three runs of agent messages and a system line without a time, enough to meet each
  // rule once.
  const std::vector<SupportChatMessage> messages = {msg("1", "client", "No imprime", yesterday),
                                                    msg("2", "admin", "Hola", yesterday.addSecs(60)),
                                                    msg("3", "admin", "¿Qué impresora?", now.addSecs(-600)),
                                                    msg("4", "admin", "Espero", now.addSecs(-590)),
                                                    msg("5", "client", "Epson", now.addSecs(-500)),
                                                    msg("6", "admin", "Listo", now.addSecs(-400)),
                                                    msg("7", "system", "Ana se unió", std::nullopt, "accepted")};
  const std::vector<ChatRow> rows = conversationRows(messages, chat, {"pendiente"}, false, true);
  QStringList shape;
  // Turns the rows into one readable string: brackets for a day, a star for a shown name, ~ for a
  // message still being sent and … for typing.
  for (const ChatRow& r : rows) {
    switch (r.kind) {
      case ChatRow::Kind::divider:
        shape << QStringLiteral("[") + dayLabel(r.at, now) + QStringLiteral("]");
        break;
      case ChatRow::Kind::message:
        shape << r.message->text + (r.showName ? QStringLiteral("*") : QString());
        break;
      case ChatRow::Kind::pending:
        shape << QStringLiteral("~") + r.text;
        break;
      case ChatRow::Kind::typing:
        shape << QStringLiteral("…") + r.text;
        break;
    }
  }
  // The problem is gone, so "Hola" opens the agent's run and carries the name. The run goes on
  // across the day divider, so "¿Qué impresora?" and "Espero" show none; "Listo" does, because the
  // client spoke in between. The system line without a time gets neither divider nor name, and the
  // pending and typing rows close the list.
  EXPECT_EQ(shape.join(" | ").toStdString(),
            std::string("[Ayer] | Hola* | [Hoy] | ¿Qué impresora? | Espero | Epson | Listo* | "
                        "Ana se unió | ~pendiente | …Ana"));

  // The same text sent first by the agent stays; read-only shows no typing.
  const std::vector<ChatRow> agentFirst =
      conversationRows({msg("1", "admin", "No imprime", now)}, chat, {}, true, true);
  // Just the divider and the message: the typing flag is on, but the read-only view ignores it.
  ASSERT_EQ(agentFirst.size(), 2u);
  EXPECT_EQ(agentFirst[1].message->text, QStringLiteral("No imprime"));

  // From two days back the date is spelled out: the 10th less two is the 8th of March.
  EXPECT_EQ(dayLabel(now.addDays(-2), now), QStringLiteral("8 de marzo 2026"));
  EXPECT_EQ(dayLabel(std::nullopt, now), QStringLiteral("Hoy"));
  // Only ten and a half hours earlier, but the calendar day decides, not the hours passed.
  EXPECT_EQ(dayLabel(QDateTime(QDate(2026, 3, 9), QTime(23, 30)), now), QStringLiteral("Ayer"));
}

TEST(SupportChatRulesTest, SmallTexts) {
  // One reading serves for both the ends and the question, so time passing during the test cannot
  // shift a second.
  const QDateTime now = QDateTime::currentDateTime();
  struct Remaining {
    std::optional<QDateTime> end;
    QString text;
  };
  // Minutes are not padded but seconds are, so 65 s reads 1:05. An end already past, or none at
  // all, shows 0:00 and never a negative time.
  for (const Remaining& c : {Remaining{now.addSecs(65), "1:05"}, Remaining{now.addSecs(-5), "0:00"},
                             Remaining{std::nullopt, "0:00"}, Remaining{now.addSecs(600), "10:00"}}) {
    EXPECT_EQ(remainingText(c.end, now), c.text);
  }
  struct Badge {
    qint64 unread;
    QString text;
  };
  // Nine is the last count shown exactly; from ten on the badge stays at 9+ and so keeps its
  // width.
  for (const Badge& c : {Badge{0, ""}, Badge{9, "9"}, Badge{10, "9+"}, Badge{42, "9+"}})
    EXPECT_EQ(badgeText(c.unread), c.text);
  // While waiting there is only a request to cancel; once an agent is in, there is a conversation
  // to end.
  EXPECT_EQ(endQuestion("waiting"), QStringLiteral("¿Cancelar la solicitud?"));
  EXPECT_EQ(endConfirmLabel("waiting"), QStringLiteral("Cancelar solicitud"));
  EXPECT_EQ(endQuestion("active"), QStringLiteral("¿Finalizar la conversación?"));
  EXPECT_EQ(endConfirmLabel("active"), QStringLiteral("Finalizar conversación"));
  EXPECT_EQ(statusChip("waiting"), QStringLiteral("Esperando"));
  // A status the client does not know reads as finished, in line with isOpen(), which takes it as
  // ended.
  EXPECT_EQ(statusChip("archivada"), QStringLiteral("Finalizada"));
  SupportChat noNumber;
  EXPECT_EQ(historySubtitle(noNumber), QString());
  // Uses the same four-digit padding as tag().
  noNumber.number = 3;
  EXPECT_EQ(historySubtitle(noNumber), QStringLiteral("Caso #0003"));
}

TEST(SupportChatRulesTest, GeometryFollowsTheWindowAndTheSalesRoute) {
  struct Case {
    QSize window;
    bool sales;
    int width, height, right;
  };
  // At 390 wide the panel shrinks to 366, which leaves 12 on each side. At 600 high it shrinks
  // too: on the sales route to 512, which is 600 less 68 above and 20 below, and elsewhere to 560,
  // less 20 at either end. Where there is room it keeps 380 by 590.
  for (const Case& c : {Case{{1280, 800}, false, 380, 590, 24}, Case{{480, 800}, false, 380, 590, 12},
                        Case{{390, 800}, false, 366, 590, 12}, Case{{1280, 700}, true, 380, 590, 16},
                        Case{{1280, 600}, true, 380, 512, 16}, Case{{1280, 600}, false, 380, 560, 24}}) {
    const ChatGeometry g = chatGeometry(c.window, c.sales);
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
    EXPECT_EQ(g.right, c.right);
    const QRect r = g.panelRect(c.window);
    // QRect::right() and bottom() name the last pixel inside, one less than the edge, hence the
    // added one here and below.
    EXPECT_EQ(r.right() + 1, c.window.width() - c.right);
    // On the sales route the panel hangs from a fixed top; elsewhere it stands 20 above the bottom
    // edge.
    if (c.sales) {
      EXPECT_EQ(r.top(), 68);
    } else {
      EXPECT_EQ(r.bottom() + 1, c.window.height() - 20);
    }
  }
}

TEST(SupportChatRulesTest, HeaderSubtitles) {
  SupportChatUiState s;
  // A fresh state has no conversation, so the header shows its general line.
  EXPECT_EQ(headerSubtitle(s), QStringLiteral("Le respondemos en minutos"));
  SupportChat c;
  struct Case {
    QString status;
    std::optional<QString> agent;
    std::optional<qint64> number;
    QString subtitle;
  };
  // An active conversation without an agent's name says "Técnico" instead, and the case number is
  // added only when there is one.
  for (const Case& k : {Case{"waiting", {}, {}, "Buscando un técnico disponible…"},
                        Case{"active", "Ana", {}, "Ana · en línea"}, Case{"active", {}, {}, "Técnico · en línea"},
                        Case{"missed", {}, {}, "Sin técnicos disponibles en este momento"},
                        Case{"closed", {}, 42, "Conversación finalizada · Caso #0042"},
                        Case{"closed", {}, {}, "Conversación finalizada"}}) {
    // The same chat is reused, so all three fields are set each time; otherwise Ana's name or the
    // number 42 would leak into later cases.
    c.status = k.status;
    c.agentName = k.agent;
    c.number = k.number;
    s.chat = c;
    EXPECT_EQ(headerSubtitle(s), k.subtitle);
  }
  // The closed conversation is still in the state: the history and transcript views take
  // precedence over its status.
  s.view = ChatView::history;
  EXPECT_EQ(headerSubtitle(s), QStringLiteral("Mis conversaciones"));
  s.view = ChatView::transcript;
  EXPECT_EQ(headerSubtitle(s), QStringLiteral("Conversación anterior"));
}

TEST_F(SupportChatWindowTest, NoPanelBeforeTheFirstOpeningAndPassThroughOutside) {
  showLayer();
  // The panel is built at the first opening and not with the layer.
  EXPECT_EQ(layer->panel(), nullptr);
  EXPECT_TRUE(layer->isHidden());  // nothing shown: clicks reach the page
  openWindow();
  ASSERT_NE(layer->panel(), nullptr);
  EXPECT_TRUE(layer->panelShown());
  // The mask limits the layer to the panel's area, so the upper left corner, far from a panel at
  // the bottom right, lets clicks through to the page.
  EXPECT_TRUE(layer->mask().contains(layer->panel()->geometry().center()));
  EXPECT_FALSE(layer->mask().contains(QPoint(10, 10)));
  chat().close();
  settle(20);
  // Without this the panel could still be on its way out and count as shown.
  layer->finishAnimations();
  EXPECT_FALSE(layer->panelShown());
  EXPECT_NE(layer->panel(), nullptr);  // kept off screen
}

TEST_F(SupportChatWindowTest, TheIntroFormChecksItsFieldsAndStartsAConversation) {
  showLayer();
  openWindow();
  auto* intro = find<IntroForm>();
  ASSERT_NE(intro, nullptr);
  struct Case {
    QString name, problem, error;
  };
  // Each case spoils one field and leaves the other good, so the message must come from the check
  // on that field. Spaces alone count as nothing entered.
  for (const Case& c : {Case{"   ", "No imprime", "Indique su nombre."},
                        Case{"Marta", "  ", "Describa brevemente el inconveniente."}}) {
    intro->nameField()->setText(c.name);
    intro->problemField()->setText(c.problem);
    runTask(intro->startChat());
    EXPECT_EQ(intro->errorText(), c.error);
  }
  // The checks stop the form before it calls the service, so no start was sent.
  EXPECT_TRUE(support->starts().empty());

  server.setFault("/startSupportChat", Fault::drop());
  intro->nameField()->setText("Marta");
  intro->problemField()->setText("No imprime");
  runTask(intro->startChat());
  EXPECT_EQ(intro->errorText(), SupportChatService::kNoConnection);
  // The fields must be usable again after a failure, or the user could not try once more.
  EXPECT_TRUE(intro->nameField()->input()->isEnabled());
  server.clearFaults();

  // The WhatsApp link carries the greeting, encoded.
  QPushButton* whatsapp = intro->findChild<QPushButton*>("introWhatsapp");
  ASSERT_NE(whatsapp, nullptr);
  whatsapp->click();
  // The click only sets the launch going, so the address is waited for.
  ASSERT_TRUE(waitFor([&] { return !platform.launchedUrls().isEmpty(); }));
  // Compared in its encoded form, because the point is that the comma and spaces travel as %2C and
  // %20.
  const QByteArray url = QUrl(platform.launchedUrls().last()).toEncoded();
  EXPECT_TRUE(url.contains("text=Hola%2C%20necesito%20asistencia%20con%20Tallora%20POS.")) << url.toStdString();
}

TEST_F(SupportChatWindowTest, TheGreetingsEmojiIsDrawnInColour) {
  showLayer();
  openWindow();
  auto* intro = find<IntroForm>();
  ASSERT_NE(intro, nullptr);
  // Found by the emoji at its end, so the wording before it may change.
  QLabel* greeting = nullptr;
  for (QLabel* l : intro->findChildren<QLabel*>())
    if (l->text().endsWith(QStringLiteral("👋"))) greeting = l;
  ASSERT_NE(greeting, nullptr);
  // A missing glyph is a grey box; the waving hand is yellow.
  const QImage image = greeting->grab().toImage();
  int coloured = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // A pixel counts only if it is strong, bright and between orange and yellow in hue. Grey has
      // no hue and almost no saturation, so neither text nor an empty box adds to the count.
      if (c.hsvSaturation() > 120 && c.value() > 120 && c.hsvHue() >= 20 && c.hsvHue() <= 60) ++coloured;
    }
  // More than a few stray pixels at the edge of a letter, but far fewer than a drawn hand has.
  EXPECT_GT(coloured, 20);
}

TEST_F(SupportChatWindowTest, AScriptedConversationFromStartToEnd) {
  showLayer();
  openWindow();
  auto* intro = find<IntroForm>();
  ASSERT_NE(intro, nullptr);
  intro->nameField()->setText("Marta");
  intro->problemField()->setText("La impresora no imprime los cierres");
  runTask(intro->startChat());
  const QString id = support->lastChatId();
  // startChat() returns before the controller must have read the new document, so the first
  // reading is waited for.
  ASSERT_TRUE(waitFor([&] { return chat().state().chat.has_value(); }));
  EXPECT_EQ(layer->panel()->header()->subtitle(), QStringLiteral("Buscando un técnico disponible…"));
  ASSERT_TRUE(waitFor([&] { return find<WaitingBanner>("waitingBanner") != nullptr; }));
  // The problem stands pinned, not as the first bubble.
  EXPECT_EQ(find<PinnedTopic>("pinnedTopic")->title(), QStringLiteral("Tema · Caso #0001"));

  // The agent takes the conversation and writes on the server's side; the window learns of it only
  // by polling, hence the clock moves that follow.
  support->take(id, "Ana");
  support->agentWrite(id, "Hola Marta, ¿qué modelo es?");
  advance(3000);
  ASSERT_TRUE(waitFor([&] { return layer->panel()->header()->subtitle() == QStringLiteral("Ana · en línea"); }));
  // One more polling interval, so that the agent's message can arrive as well as the new status.
  advance(3000);
  auto* view = find<ConversationView>("conversationView");
  ASSERT_NE(view, nullptr);
  // The view fills in its own time, so the test looks through the bubbles until the agent's text
  // is there.
  ASSERT_TRUE(waitFor([&] {
    for (QLabel* l : view->findChildren<QLabel*>("bubbleText")) {
      if (l->text() == QStringLiteral("Hola Marta, ¿qué modelo es?")) return true;
    }
    return false;
  }));
  QStringList names;
  for (QLabel* l : view->findChildren<QLabel*>("senderName")) names << l->text();
  // One name in all: the client's own messages carry none, and the agent's run shows the support
  // desk's name where the header shows Ana.
  EXPECT_EQ(names, QStringList{"Soporte Tallora"});
  // The problem is already pinned as the topic and must not be repeated as a bubble.
  for (QLabel* l : view->findChildren<QLabel*>("bubbleText"))
    EXPECT_NE(l->text(), QStringLiteral("La impresora no imprime los cierres"));

  // Shift+Enter breaks the line; Enter sends.
  ASSERT_NE(view->input(), nullptr);
  QTest::keyClicks(view->input(), "Epson");
  QTest::keyClick(view->input(), Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(view->input(), "TM-T20");
  EXPECT_EQ(view->input()->toPlainText(), QStringLiteral("Epson\nTM-T20"));
  QTest::keyClick(view->input(), Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return support->actionCount("send") == 1; }));
  // The line break typed with Shift+Enter survives in the text that is sent.
  EXPECT_EQ(support->actions().back()["text"], "Epson\nTM-T20");

  // A failed send shows the reason and gives the text back.
  server.setFault(actionsPath(), Fault::drop());
  view->input()->setPlainText(QStringLiteral("¿Sigue ahí?"));
  runTask(view->send());
  EXPECT_EQ(view->errorText(), SupportChatService::kNoConnection);
  EXPECT_EQ(view->input()->toPlainText(), QStringLiteral("¿Sigue ahí?"));
  // The message shown as pending while it was being sent must go, or it would stand there beside
  // the text given back.
  EXPECT_TRUE(view->pending().isEmpty());
  server.clearFaults();

  // The header's close asks; ending shows the closed card with the stars.
  layer->panel()->onClose();
  EXPECT_EQ(layer->panel()->confirmQuestion(), QStringLiteral("¿Finalizar la conversación?"));
  // Choice 1 ends the conversation; 0 would only minimize the window.
  layer->panel()->answerConfirm(1);
  ASSERT_TRUE(waitFor([&] { return find<ClosedCard>("closedCard") != nullptr; }));
  EXPECT_EQ(support->chatField(id, "status"), "closed");
  ClosedCard* card = find<ClosedCard>("closedCard");
  EXPECT_EQ(card->title(), QStringLiteral("La conversación ha finalizado"));
  // The stars appear because an agent took the conversation and no rating is stored yet.
  EXPECT_TRUE(card->showsStars());
  runTask(card->rate(5));
  EXPECT_TRUE(card->showsThanks());
  EXPECT_EQ(support->chatField(id, "rating"), 5);

  // A new conversation brings the form back; the closed one leaves the header closeable at once.
  layer->panel()->onClose();
  // An ended conversation has nothing left to confirm, so the header's close hides the window
  // directly.
  EXPECT_FALSE(layer->panel()->confirming());
  EXPECT_EQ(chat().state().mode, ChatWindowMode::hidden);
}

TEST_F(SupportChatWindowTest, TheEndQuestionFollowsTheStatusAndTheBubbleAsksToo) {
  showLayer();
  // Stored under this device before the window opens, so the opening has to find it by itself.
  // Twelve unread are more than the badge spells out.
  support->putChat("c1", {{"status", "waiting"}, {"deviceUid", uid()}, {"unreadClient", 12}});
  openWindow();
  ASSERT_TRUE(waitFor([&] { return chat().state().chat.has_value(); }));
  layer->panel()->onClose();
  EXPECT_EQ(layer->panel()->confirmQuestion(), QStringLiteral("¿Cancelar la solicitud?"));
  layer->panel()->answerConfirm(0);  // "Minimizar"
  settle(30);
  ASSERT_NE(layer->bubble(), nullptr);
  EXPECT_EQ(layer->bubble()->avatar()->badge(), QStringLiteral("9+"));
  EXPECT_EQ(layer->bubble()->closeButton()->toolTip(), QStringLiteral("Finalizar conversación"));
  layer->bubble()->closeButton()->click();
  // The bubble has no room for the question, so its close button first opens the window, which
  // then asks.
  EXPECT_EQ(chat().state().mode, ChatWindowMode::open);
  ASSERT_TRUE(waitFor([&] { return layer->panel()->confirming(); }));
}

TEST_F(SupportChatWindowTest, EndCardsByStatus) {
  struct Case {
    CloudMap fields;
    const char* card;
    // Empty for the missed card, which is no ClosedCard and so is not asked for a title.
    QString title;
    bool stars;
    bool thanks;
  };
  // The stars need an agent and no rating, and a stored rating turns them into thanks. A missed
  // conversation whose contact was left shows the closed card with its own title, not the missed
  // card.
  const std::vector<Case> cases = {
      {{{"status", "closed"}}, "closedCard", "La conversación ha finalizado", false, false},
      {{{"status", "closed"}, {"agentName", "Ana"}}, "closedCard", "La conversación ha finalizado", true, false},
      {{{"status", "closed"}, {"agentName", "Ana"}, {"rating", 4}},
       "closedCard",
       "La conversación ha finalizado",
       false,
       true},
      {{{"status", "missed"}, {"contactLeft", true}},
       "closedCard",
       "¡Gracias! Le contactaremos lo más pronto posible.",
       false,
       false},
      {{{"status", "missed"}}, "missedCard", {}, false, false},
  };
  showLayer();
  openWindow();
  int n = 0;
  for (const Case& c : cases) {
    // A new id for each case makes attach() switch conversations rather than stay on the one
    // shown.
    const QString id = QStringLiteral("c%1").arg(++n);
    support->putChat(id, c.fields);
    chat().attach(id);
    // The card alone would not do: the first four cases share one kind, so the former case's card
    // would pass. The id shows that the new conversation has been read.
    ASSERT_TRUE(waitFor([&] { return chat().state().chat && chat().state().chat->id == id && find<QFrame>(c.card); }))
        << c.card;
    // The cast gives null for the missed card, which skips these checks for the last case.
    if (auto* closed = qobject_cast<ClosedCard*>(find<QFrame>(c.card))) {
      EXPECT_EQ(closed->title(), c.title);
      EXPECT_EQ(closed->showsStars(), c.stars);
      EXPECT_EQ(closed->showsThanks(), c.thanks);
    }
  }
  // The missed card asks for a contact before sending.
  auto* missed = find<MissedCard>("missedCard");
  // Still on show because that case comes last in the table; another one after it would replace
  // the card.
  ASSERT_NE(missed, nullptr);
  runTask(missed->submit());
  EXPECT_EQ(missed->errorText(), QStringLiteral("Indique un teléfono, WhatsApp o correo."));
  missed->contactField()->setText(" 8888-0000 ");
  runTask(missed->submit());
  // The contact goes out without the spaces typed around it.
  EXPECT_EQ(support->actions().back()["contact"], "8888-0000");
}

TEST_F(SupportChatWindowTest, TheSupportButtonStepsAsideWhileTheChatIsShown) {
  showLayer();
  // Built on the same container as the layer, so it sees the mode that the window changes.
  SupportFab fab(ref());
  EXPECT_FALSE(fab.isStandingAside());
  EXPECT_EQ(fab.toolTip(), QStringLiteral("Soporte Tallora"));
  fab.click();
  ASSERT_TRUE(waitFor([&] { return chat().state().mode == ChatWindowMode::open; }));
  EXPECT_TRUE(fab.isStandingAside());
  // While it stands aside the button lets clicks through to what lies beneath it.
  EXPECT_TRUE(fab.testAttribute(Qt::WA_TransparentForMouseEvents));
  chat().close();
  // No waiting here: the button follows the mode within the call to close().
  EXPECT_FALSE(fab.isStandingAside());
  EXPECT_FALSE(fab.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(SupportChatWindowTest, TheBubbleSitsAtTheBottomRightWithItsLabel) {
  showLayer({1280, 700});
  support->putChat("c1", {{"status", "active"}, {"deviceUid", uid()}});
  openWindow();
  chat().minimize();
  settle(20);
  ASSERT_NE(layer->bubble(), nullptr);
  // At 1280 wide there is room for the label, so the bubble is not in its compact form.
  EXPECT_FALSE(layer->bubble()->compact());
  EXPECT_EQ(layer->bubble()->geometry().bottom() + 1, 700 - 20);
}

// ---- support access and banner ------------------------------------------------------------

namespace {

// Uses the window fixture for its container and backend but shows no chat layer, only a navigator
// for the dialog to open on.
class SupportAccessTest : public SupportChatWindowTest {
protected:
  void SetUp() override {
    SupportChatWindowTest::SetUp();
    // The session is expected to go to Admin although cajera comes first, so the choice cannot be
    // a matter of order.
    backend.users = {chatUser(1, "cajera", true), chatUser(2, "Admin", true)};
    root = std::make_unique<Navigator>(nullptr, &appNavigatorKey);
    root->resize(1280, 800);
    root->show();
    // The first read creates the provider, and the settle lets it finish starting before a test
    // opens the dialog.
    ref().read(authProvider);
    settle(30);
  }
  // Opens the dialog; `answer` gets its result.
  SupportAccessDialog* open() {
    // The task ends only when the dialog closes, so it is started and kept; running it to its end
    // here would never return.
    answer = startTask(SupportAccessDialog::show(ref()));
    settle(30);
    return root->findChild<SupportAccessDialog*>();
  }
  // Tells whether the dialog has closed and with what result; each open() replaces it.
  std::shared_ptr<Running<bool>> answer;
};

}  // namespace

TEST_F(SupportAccessTest, CodesOpenSessionsOfClampedLength) {
  struct Case {
    nlohmann::ordered_json result;
    qint64 minutes;
    QString banner;
  };
  // An answer without minutes opens 60. With 2000 the session lasts the full 1440 minutes, but the
  // banner shows 1000 for it.
  const std::vector<Case> cases = {{nlohmann::ordered_json::object(), 60, "60"}, {{{"minutes", 2000}}, 1440, "1000"}};
  for (const Case& c : cases) {
    support->accessCodes["482913"] = c.result;
    SupportAccessDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Five digits are refused with a message and the dialog stays, so the same field can be filled
    // again.
    dialog->codeField()->setText("12345");
    runTask(dialog->submit());
    EXPECT_EQ(dialog->errorText(), SupportAccessDialog::kWrongLength);
    dialog->codeField()->setText("482913");
    runTask(dialog->submit());
    ASSERT_TRUE(waitFor([&] { return answer->done; }));
    EXPECT_EQ(answer->value, true);
    const AuthState& auth = ref().read(authProvider).state();
    ASSERT_TRUE(auth.supportSessionUntil.has_value());
    // Exact to the millisecond because the virtual clock has not moved since the session opened:
    // 60 minutes are 3 600 000 ms.
    EXPECT_EQ(clock.now().msecsTo(*auth.supportSessionUntil), c.minutes * 60'000);
    EXPECT_EQ(auth.currentUser->username, QStringLiteral("Admin"));
    // After one second 59 min 59 s remain, and the banner still says 60: a part of a minute counts
    // as a whole one.
    clock.advance(1000);  // just after it started
    SupportSessionBanner banner(ref());
    EXPECT_EQ(banner.text().toStdString(),
              ("Sesión de soporte de Tallora activa · " + c.banner + " min").toStdString());
    // Logging out ends the session and empties the banner, and lets the next case begin without a
    // user.
    ref().read(authProvider).logout();
    EXPECT_EQ(banner.text(), QString());
  }
  // Half a minute rounds up to 1, and a session whose end has just passed also shows 1, never zero
  // or less.
  EXPECT_EQ(SupportSessionBanner::minutesShown(clock.now().addSecs(30), clock.now()), 1);
  EXPECT_EQ(SupportSessionBanner::minutesShown(clock.now().addSecs(-5), clock.now()), 1);
}

TEST_F(SupportAccessTest, RefusalsKeepTheDialogOpen) {
  // Replaces the users of SetUp() with a single inactive one. The code itself is good, so the
  // refusal can only be about the user.
  backend.users = {chatUser(1, "cajera", false)};
  support->accessCodes["482913"] = nlohmann::ordered_json::object();
  SupportAccessDialog* dialog = open();
  dialog->codeField()->setText("482913");
  runTask(dialog->submit());
  EXPECT_EQ(dialog->errorText(), SupportAccessDialog::kNoActiveUser);
  // The dialog must take input again after a refusal, as the second code shows.
  EXPECT_FALSE(dialog->isBusy());
  dialog->codeField()->setText("000000");
  runTask(dialog->submit());
  EXPECT_EQ(dialog->errorText(), QString::fromUtf8(fake_cloud::FakeSupportChat::kCodeRefused));
  // The refused code stays in the field, so a mistyped digit can be put right.
  EXPECT_EQ(dialog->codeField()->text(), QStringLiteral("000000"));
  // Neither refusal has given show() a result; its caller is still waiting.
  EXPECT_FALSE(answer->done);
}

TEST_F(SupportAccessTest, NoSessionOpensBehindADismissedDialog) {
  // The code is good and the answer only slow, so a session that fails to open can be due to
  // nothing but the dismissal.
  support->accessCodes["482913"] = nlohmann::ordered_json::object();
  server.setFault("/redeemSupportAccessCode", Fault::delay(5000));
  SupportAccessDialog* dialog = open();
  dialog->codeField()->setText("482913");
  // Started, not run to its end, because the dialog has to be acted on while the redemption is
  // under way.
  auto submitting = startTask(dialog->submit());
  ASSERT_TRUE(waitFor([&] { return dialog->isBusy(); }));
  // A tap on the veil while busy does nothing.
  QTest::mouseClick(root->topRoute(), Qt::LeftButton, {}, QPoint(5, 5));
  settle(30);
  EXPECT_FALSE(answer->done);
  // Taken down anyway (the navigator goes): the redemption ends without a session.
  root->popAllPopups();
  advance(5000);
  // Followed through the task and not the dialog, whose pointer must not be used once the popups
  // are gone.
  ASSERT_TRUE(waitFor([&] { return submitting->done; }));
  // The server did accept the code, yet neither a session nor a user may appear once nobody is
  // there to see it open.
  EXPECT_FALSE(ref().read(authProvider).state().supportSessionUntil.has_value());
  EXPECT_FALSE(ref().read(authProvider).state().currentUser.has_value());
}
