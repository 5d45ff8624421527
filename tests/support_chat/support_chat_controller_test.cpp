// The support chat controller against the fake cloud with the virtual clock:
// the first search, the alert sound, read receipts, typing notices, the
// agent's typing indicator, the expiry and ending a conversation.

#include "support_chat_fixture.h"

using namespace support_chat_test;
using fake_cloud::Fault;

namespace {

class SupportChatControllerTest : public SupportChatFixture {
protected:
  void SetUp() override {
    signedUp();
    overrides.push_back(alertSoundProvider.overrideWith([this](Ref&) { return AlertSound{[this] { ++sounds; }}; }));
  }

  // A conversation followed with the window open.
  void follow(const QString& id, CloudMap fields) {
    support->putChat(id, fields);
    controller().attach(id);
    ASSERT_TRUE(waitFor([&] { return controller().state().chat && controller().state().chat->id == id; }));
  }
  // The next poll of the chat document (3 s later) and its effects.
  void nextPoll() {
    advance(3000);
    settle(120);
  }
  void setChat(const QString& id, CloudMap fields) {
    support->putChat(id, fields);
    nextPoll();
  }

  int sounds = 0;
};

}  // namespace

TEST_F(SupportChatControllerTest, TheFirstOpeningSearchesOnceAndSkipsAQueuedClose) {
  support->putChat("queued", {{"status", "active"}, {"deviceUid", uid()}});
  setQueue({"queued"});
  server.setFault(actionsPath(), Fault::drop());  // the retried close does not get through
  runTask(controller().open());
  EXPECT_EQ(controller().state().mode, ChatWindowMode::open);
  EXPECT_FALSE(controller().state().chatId.has_value());  // the intro form
  EXPECT_FALSE(controller().state().loading);
  const int searches = server.requestCount(store->basePath() + ":runQuery");

  controller().close();
  EXPECT_EQ(controller().state().mode, ChatWindowMode::hidden);
  runTask(controller().open());
  EXPECT_EQ(server.requestCount(store->basePath() + ":runQuery"), searches);
  EXPECT_EQ(server.requestCount(actionsPath()), 1);
}

TEST_F(SupportChatControllerTest, TheFirstOpeningFollowsTheOpenConversation) {
  support->putChat("vivo", {{"status", "waiting"}, {"deviceUid", uid()}});
  runTask(controller().open());
  EXPECT_EQ(controller().state().chatId, QStringLiteral("vivo"));
  ASSERT_TRUE(waitFor([&] { return controller().state().chat.has_value(); }));
  // close with an open conversation minimises; with an ended one hides.
  controller().close();
  EXPECT_EQ(controller().state().mode, ChatWindowMode::minimized);
  runTask(controller().open());
  setChat("vivo", {{"status", "missed"}, {"deviceUid", uid()}});
  controller().close();
  EXPECT_EQ(controller().state().mode, ChatWindowMode::hidden);
}

TEST_F(SupportChatControllerTest, TheSoundPlaysWhenUnreadMessagesGrow) {
  support->putChat("c1", {{"status", "active"}, {"unreadClient", 3}});
  controller().attach("c1");  // window hidden: no read receipt resets the count
  ASSERT_TRUE(waitFor([&] { return controller().state().chat.has_value(); }));
  EXPECT_EQ(sounds, 1);  // first update with 3 unread (previous count 0)

  struct Step {
    int unread;
    int soundsAfter;
  };
  for (const Step& s : {Step{1, 1}, Step{2, 2}, Step{0, 2}, Step{0, 2}}) {
    setChat("c1", {{"status", "active"}, {"unreadClient", s.unread}, {"lastMessage", QString::number(s.unread)}});
    EXPECT_EQ(sounds, s.soundsAfter) << "unread " << s.unread;
  }
}

TEST_F(SupportChatControllerTest, ReadReceiptsGoOutOnlyWhileTheWindowIsOpen) {
  runTask(controller().open());
  follow("c1", {{"status", "active"}, {"unreadClient", 2}});
  ASSERT_TRUE(waitFor([&] { return support->actionCount("read") == 1; }));
  settle(150);
  EXPECT_EQ(support->actionCount("read"), 1);

  controller().minimize();
  EXPECT_EQ(controller().state().mode, ChatWindowMode::minimized);
  setChat("c1", {{"status", "active"}, {"unreadClient", 3}, {"lastMessage", "otra"}});
  EXPECT_EQ(support->actionCount("read"), 1);
  runTask(controller().open());
  ASSERT_TRUE(waitFor([&] { return support->actionCount("read") == 2; }));
}

TEST_F(SupportChatControllerTest, TypingNoticesGoOutAtMostEveryThreeSeconds) {
  follow("c1", {{"status", "active"}});
  const qint64 start = clock.monotonicMs();
  for (qint64 at : {0, 1000, 2900, 3000}) {
    clock.advance(start + at - clock.monotonicMs());
    controller().notifyTyping();
  }
  settle(150);
  EXPECT_LE(support->actionCount("typing"), 2);
  EXPECT_GE(support->actionCount("typing"), 1);
  ASSERT_TRUE(waitFor([&] { return support->actionCount("typing") == 2; }));

  // None for an ended conversation.
  setChat("c1", {{"status", "closed"}});
  advance(4000);
  controller().notifyTyping();
  settle(150);
  EXPECT_EQ(support->actionCount("typing"), 2);
}

TEST_F(SupportChatControllerTest, TheAgentsTypingShowsForSixSecondsOrUntilTheMessage) {
  follow("c1", {{"status", "active"}, {"agentTypingAt", CloudTimestamp{100, 0}}});
  EXPECT_FALSE(controller().state().agentTyping);  // no previous copy: no indicator

  setChat("c1", {{"status", "active"}, {"agentTypingAt", CloudTimestamp{200, 0}}});
  EXPECT_TRUE(controller().state().agentTyping);
  advance(3000);  // a poll without change
  EXPECT_TRUE(controller().state().agentTyping);
  advance(3500);
  EXPECT_FALSE(controller().state().agentTyping);

  setChat("c1", {{"status", "active"}, {"agentTypingAt", CloudTimestamp{300, 0}}});
  EXPECT_TRUE(controller().state().agentTyping);
  setChat("c1", {{"status", "active"},
                 {"agentTypingAt", CloudTimestamp{300, 0}},
                 {"lastMessage", "Listo"},
                 {"lastMessageBy", "admin"}});
  EXPECT_FALSE(controller().state().agentTyping);
}

TEST_F(SupportChatControllerTest, AWaitThatRanOutIsExpiredTwoSecondsLater) {
  const QDateTime in10 = clock.now().addSecs(10);
  follow("c1", {{"status", "waiting"}, {"expiresAt", CloudTimestamp::fromDateTime(in10)}});
  advance(11500);
  EXPECT_EQ(support->actionCount("expire"), 0);
  advance(750);
  ASSERT_TRUE(waitFor([&] { return support->actionCount("expire") == 1; }));
  EXPECT_EQ(support->chatField("c1", "status"), "missed");

  // Already past: at once.
  follow("c2", {{"status", "waiting"}, {"expiresAt", CloudTimestamp::fromDateTime(clock.now().addSecs(-60))}});
  advance(50);
  ASSERT_TRUE(waitFor([&] { return support->actionCount("expire") == 2; }));
}

TEST_F(SupportChatControllerTest, EndingOfflineHidesAndQueuesOnlineShowsTheClosedChat) {
  runTask(controller().open());
  follow("c1", {{"status", "active"}, {"agentName", "Ana"}});
  server.setFault(actionsPath(), Fault::drop());
  runTask(controller().endConversation());
  EXPECT_EQ(controller().state().mode, ChatWindowMode::hidden);
  EXPECT_FALSE(controller().state().chatId.has_value());
  EXPECT_EQ(queue(), QStringList{"c1"});
  server.clearFaults();

  runTask(controller().open());
  follow("c2", {{"status", "active"}, {"agentName", "Ana"}});
  runTask(controller().endConversation());
  EXPECT_EQ(controller().state().mode, ChatWindowMode::open);
  ASSERT_TRUE(controller().state().chat.has_value());
  EXPECT_EQ(controller().state().chat->status, QStringLiteral("closed"));
  EXPECT_TRUE(controller().state().chat->closedAt.has_value());
}

TEST_F(SupportChatControllerTest, UiStateRules) {
  SupportChatUiState s;
  s = s.copyWith({.mode = ChatWindowMode::open, .chatId = QStringLiteral("c1"), .agentTyping = true, .askEnd = true});
  EXPECT_TRUE(s.askEnd);
  const SupportChatUiState next = s.copyWith({.loading = false});
  EXPECT_FALSE(next.askEnd);                     // never carried over
  EXPECT_EQ(next.chatId, QStringLiteral("c1"));  // unset fields keep their value
  const SupportChatUiState cleared = s.copyWith({.chatId = QStringLiteral("c9"), .clearChat = true});
  EXPECT_FALSE(cleared.chatId.has_value());
  EXPECT_FALSE(cleared.agentTyping);
  EXPECT_EQ(cleared.mode, ChatWindowMode::open);

  // requestEnd, then any update of the chat clears it.
  follow("c1", {{"status", "active"}});
  controller().minimize();
  controller().requestEnd();
  EXPECT_EQ(controller().state().mode, ChatWindowMode::open);
  EXPECT_TRUE(controller().state().askEnd);
  setChat("c1", {{"status", "active"}, {"lastMessage", "x"}});
  EXPECT_FALSE(controller().state().askEnd);
}
