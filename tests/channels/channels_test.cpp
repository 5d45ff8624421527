/*
 * Checks the channels that join an app side and a host side through one EngineMessenger, from the
 * bytes upwards. The codec tests turn values, calls and reply envelopes into bytes and back. The
 * method channel tests send calls to a host handler and receive its answer as a value or an
 * exception, while the messenger and event tests look at the order and lifetime of deliveries.
 * Messages wait for the event loop, so a test either awaits a call with runTask or runs pumpEvents
 * before it looks at the effects.
 */
#include <engine/binary_messenger.h>
#include <engine/event_channel.h>
#include <engine/method_channel.h>

#include <QCborArray>
#include <QCborMap>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <gtest/gtest.h>
#include <limits>

#include "support/async_test.h"
#include "support/test_engine.h"

namespace {

using testing_support::runTask;

// Each value goes through the codec alone, with no channel involved, and must come back equal and
// of the same type.
TEST(Codec, ValuesRoundTrip) {
  QCborMap nested;
  // QCborValue() is "undefined", which CBOR keeps apart from null, so the nested array covers a
  // case that the list below lacks. The key has characters outside ASCII to exercise UTF-8 in map
  // keys.
  nested.insert(QStringLiteral("ñ₡"), QCborArray{1, QStringLiteral("x"), QCborValue()});
  nested.insert(QStringLiteral("n"), 2.5);
  // The extremes of qint64 would lose digits if they passed through a double. The byte array gives
  // its length explicitly because it starts with a zero byte, where a plain C string would end.
  const QList<QCborValue> values{
      QCborValue(QCborValue::Null),
      QCborValue(true),
      QCborValue(false),
      QCborValue(std::numeric_limits<qint64>::min()),
      QCborValue(std::numeric_limits<qint64>::max()),
      QCborValue(qint64(0)),
      QCborValue(1.5),
      QCborValue(-0.1),
      QCborValue(3.0),  // a whole double stays a double
      QCborValue(QStringLiteral("ñ₡ ¡Hola! N°")),
      QCborValue(QString()),
      QCborValue(QByteArray("\x00\x01\xff", 3)),
      QCborValue(QCborArray{1, 2.5, QStringLiteral("t"), QCborArray{}, QCborMap{}}),
      QCborValue(nested),
  };
  for (const QCborValue& v : values) {
    const QCborValue back = engine::codec::decodeValue(engine::codec::encodeValue(v));
    EXPECT_EQ(back, v) << v.toDiagnosticNotation().toStdString();
    // The type is compared separately so that 3.0 returning as the integer 3 is caught.
    EXPECT_EQ(back.type(), v.type()) << v.toDiagnosticNotation().toStdString();
  }
}

// Covers the three message forms, a call, a success and an error, and then input that decoding
// must refuse by returning an empty optional rather than a partly filled result.
TEST(Codec, MethodCallAndEnvelopes) {
  const QByteArray call =
      engine::codec::encodeMethodCall({QStringLiteral("setInt"), QCborMap{{QStringLiteral("value"), 7}}});
  const auto decoded = engine::codec::decodeMethodCall(call);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->method, QStringLiteral("setInt"));
  EXPECT_EQ(decoded->args.toMap().value(QStringLiteral("value")).toInteger(), 7);

  const auto ok = engine::codec::decodeEnvelope(engine::codec::encodeSuccess(QStringLiteral("r")));
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->ok);
  EXPECT_EQ(ok->result.toString(), QStringLiteral("r"));

  const auto err =
      engine::codec::decodeEnvelope(engine::codec::encodeError(QStringLiteral("c"), QStringLiteral("m"), 5));
  ASSERT_TRUE(err);
  EXPECT_FALSE(err->ok);
  EXPECT_EQ(err->code, QStringLiteral("c"));
  EXPECT_EQ(err->message, QStringLiteral("m"));
  EXPECT_EQ(err->details.toInteger(), 5);

  // The first input is broken as CBOR: "g" is 0x67, which announces a text of 7 bytes, and only 6
  // follow. The others are well-formed but have the wrong shape: an array starting with 2, an
  // array holding just 0, and a map.
  for (const QByteArray& bad : {QByteArray("garbage"), QCborValue(QCborArray{2, 1}).toCbor(),
                                QCborValue(QCborArray{0}).toCbor(), QCborValue(QCborMap{}).toCbor()})
    EXPECT_FALSE(engine::codec::decodeEnvelope(bad));
  // Also well-formed CBOR, but the method name is a number instead of text.
  EXPECT_FALSE(engine::codec::decodeMethodCall(QCborValue(QCborMap{{QStringLiteral("method"), 1}}).toCbor()));
}

// The channel and arguments are taken by value because a coroutine copies such parameters into its
// own frame. References could point to temporaries that are gone when it resumes.
QCoro::Task<QCborValue> echo(engine::MethodChannel channel, QCborValue args) {
  co_return co_await channel.invokeMethod(QStringLiteral("echo"), args);
}

TEST(MethodChannel, ValuesRoundTripThroughAHandler) {
  engine::EngineMessenger messenger;
  // This channel object is a temporary. The handler stays registered with the messenger, so the
  // calls below still reach it.
  engine::MethodChannel(&messenger.hostSide(), QStringLiteral("echo"))
      .setMethodCallHandler(
          [](const engine::MethodCall& call, const engine::MethodResult& r) { r.success(call.args); });
  const engine::MethodChannel app(&messenger.appSide(), QStringLiteral("echo"));
  // 2^53 is 9007199254740992, where doubles stop holding every whole number. It travels inside an
  // array inside a map, so nested values are covered too.
  const QCborValue map(QCborMap{{QStringLiteral("k"), QCborArray{QByteArray("b"), 1.25, qint64(1) << 53}}});
  for (const QCborValue& v : {QCborValue(QCborValue::Null), QCborValue(true), QCborValue(qint64(-9)), QCborValue(0.5),
                              QCborValue(QStringLiteral("texto")), QCborValue(QByteArray("\x00", 1)), map})
    EXPECT_EQ(runTask(echo(app, v)), v);
}

// With no handler on the name, the call ends in an exception that carries both channel and method,
// so the caller can tell what was missing.
TEST(MethodChannel, UnknownChannelIsMissingPlugin) {
  engine::EngineMessenger messenger;
  engine::MethodChannel channel(&messenger.appSide(), QStringLiteral("nobody"));
  try {
    runTask(channel.invokeMethod(QStringLiteral("x")));
    // Reached only when nothing was thrown; without it a call that wrongly succeeded would pass
    // the test.
    FAIL() << "expected MissingPluginException";
  } catch (const engine::MissingPluginException& e) {
    EXPECT_EQ(e.channel, QStringLiteral("nobody"));
    EXPECT_EQ(e.method, QStringLiteral("x"));
  }
  // Without any engine attached the same holds.
  EXPECT_THROW(runTask(engine::MethodChannel(nullptr, QStringLiteral("c")).invokeMethod(QStringLiteral("x"))),
               engine::MissingPluginException);
}

// A handler that declines and a handler that was removed look the same to the caller as a channel
// nobody serves.
TEST(MethodChannel, NotImplementedAndClearedHandlersAreMissingPlugin) {
  engine::EngineMessenger messenger;
  const engine::MethodChannel host(&messenger.hostSide(), QStringLiteral("svc"));
  host.setMethodCallHandler([](const engine::MethodCall&, const engine::MethodResult& r) { r.notImplemented(); });
  const engine::MethodChannel app(&messenger.appSide(), QStringLiteral("svc"));
  EXPECT_THROW(runTask(app.invokeMethod(QStringLiteral("x"))), engine::MissingPluginException);
  // An empty function removes the handler registered above.
  host.setMethodCallHandler({});
  EXPECT_THROW(runTask(app.invokeMethod(QStringLiteral("x"))), engine::MissingPluginException);
}

// The handler answers twice, and the caller must see the first answer, the error, with its code,
// text and structured details intact.
TEST(MethodChannel, ErrorReplyIsPlatformExceptionWithCodeMessageAndDetails) {
  engine::EngineMessenger messenger;
  engine::MethodChannel(&messenger.hostSide(), QStringLiteral("svc"))
      .setMethodCallHandler([](const engine::MethodCall&, const engine::MethodResult& r) {
        r.error(QStringLiteral("write-failed"), QStringLiteral("Disco lleno"), QCborMap{{QStringLiteral("n"), 1}});
        r.success(1);  // a second answer is ignored
      });
  try {
    runTask(engine::MethodChannel(&messenger.appSide(), QStringLiteral("svc")).invokeMethod(QStringLiteral("x")));
    FAIL() << "expected PlatformException";
  } catch (const engine::PlatformException& e) {
    EXPECT_EQ(e.code, QStringLiteral("write-failed"));
    EXPECT_EQ(e.message, QStringLiteral("Disco lleno"));
    EXPECT_EQ(e.details.toMap().value(QStringLiteral("n")).toInteger(), 1);
  }
}

// Damaged bytes are tried in both directions. Each gives an error with its own code, so they are
// not mistaken for a missing handler.
TEST(MethodChannel, MalformedCallAndReplyAreErrors) {
  engine::EngineMessenger messenger;
  engine::MethodChannel(&messenger.hostSide(), QStringLiteral("svc"))
      .setMethodCallHandler([](const engine::MethodCall&, const engine::MethodResult& r) { r.success(); });
  QByteArray reply;
  // send() carries raw bytes and skips the encoding that invokeMethod would do, which is how an
  // unreadable call reaches the host. The handler above would answer success, so the "bad-call"
  // envelope shows that its answer was not used.
  messenger.appSide().send(QStringLiteral("svc"), QByteArray("not cbor"), [&reply](const QByteArray& r) { reply = r; });
  testing_support::pumpEvents();
  const auto envelope = engine::codec::decodeEnvelope(reply);
  ASSERT_TRUE(envelope);
  EXPECT_FALSE(envelope->ok);
  EXPECT_EQ(envelope->code, QStringLiteral("bad-call"));

  // A raw message handler bypasses the envelope encoding, so its two bytes reach the app side as
  // they are, and decoding them fails there.
  messenger.hostSide().setMessageHandler(QStringLiteral("raw"), [](const QByteArray&, engine::BinaryReply r) {
    r(QByteArray("\xff\xfe", 2));
  });
  try {
    runTask(engine::MethodChannel(&messenger.appSide(), QStringLiteral("raw")).invokeMethod(QStringLiteral("x")));
    FAIL() << "expected PlatformException";
  } catch (const engine::PlatformException& e) {
    EXPECT_EQ(e.code, QStringLiteral("bad-reply"));
  }
}

// Records the order of events to pin down that neither send() nor a reply runs the other side's
// code on the caller's stack. Callers may therefore finish their own work before any callback
// arrives.
TEST(Messenger, RepliesAreQueuedNeverReentrant) {
  engine::EngineMessenger messenger;
  QStringList order;
  messenger.hostSide().setMessageHandler(QStringLiteral("svc"), [&order](const QByteArray&, engine::BinaryReply r) {
    order << QStringLiteral("handler");
    r(QByteArray("a"));  // answered synchronously inside the handler
    order << QStringLiteral("handler returned");
  });
  // The callback writes into `order`, so "reply a" landing after "handler returned" proves that
  // the reply waited although the handler gave it at once.
  messenger.appSide().send(QStringLiteral("svc"), QByteArray("m"), [&order](const QByteArray& reply) {
    order << QStringLiteral("reply ") + QString::fromLatin1(reply);
  });
  order << QStringLiteral("send returned");
  // Nothing runs inside send: the handler waits for the event loop, and the
  // reply for the turn after the handler.
  EXPECT_EQ(order, QStringList{QStringLiteral("send returned")});
  testing_support::pumpEvents();
  EXPECT_EQ(order, (QStringList{QStringLiteral("send returned"), QStringLiteral("handler"),
                                QStringLiteral("handler returned"), QStringLiteral("reply a")}));

  // Unanswered channels reply queued too.
  bool replied = false;
  // A name without a handler still gets its callback, with empty bytes, so a sender is not left
  // waiting forever.
  messenger.appSide().send(QStringLiteral("none"), QByteArray("m"), [&replied](const QByteArray& r) {
    replied = true;
    EXPECT_TRUE(r.isEmpty());
  });
  EXPECT_FALSE(replied);
  testing_support::pumpEvents();
  EXPECT_TRUE(replied);
}

// The host keeps the reply function and uses it after the messenger has been destroyed, as slow
// work that outlives the engine would.
TEST(Messenger, LateReplyAfterTheMessengerIsGoneIsHarmless) {
  // Declared outside the block so that it outlives the messenger.
  engine::BinaryReply pending;
  bool replied = false;
  {
    engine::EngineMessenger messenger;
    messenger.hostSide().setMessageHandler(QStringLiteral("svc"),
                                           [&pending](const QByteArray&, engine::BinaryReply r) { pending = r; });
    messenger.appSide().send(QStringLiteral("svc"), QByteArray("m"), [&replied](const QByteArray&) { replied = true; });
    // The handler has to run inside the block, since it is what stores `pending`; after the block
    // there would be no messenger to deliver the message.
    testing_support::pumpEvents();
    ASSERT_TRUE(pending);
  }
  pending(QByteArray("late"));
  // Even now the reply is delivered through the event loop, so it needs another turn.
  testing_support::pumpEvents();
  // The answer holds no pointer into the messenger; the caller's callback still gets it.
  EXPECT_TRUE(replied);
}

// Follows one subscription through its whole life: the host receives the sink when the app
// listens, sends through it, and is told when the subscription is dropped.
TEST(EventChannel, StreamsEventsErrorsAndEndUntilCancelled) {
  engine::EngineMessenger messenger;
  // Empty until the listen request reaches the host, which takes a turn of the event loop. The
  // sink is copied out of the handler so the test can send from outside it.
  std::optional<engine::EventSink> sink;
  bool cancelled = false;
  engine::EventChannel(&messenger.hostSide(), QStringLiteral("events"))
      .setStreamHandler({[&sink](const QCborValue& args, engine::EventSink s) {
                           EXPECT_EQ(args.toString(), QStringLiteral("all"));
                           sink = s;
                           return QString();
                         },
                         [&cancelled](const QCborValue&) { cancelled = true; }});
  QList<QCborValue> events;
  QString error;
  bool done = false;
  // The returned object keeps the subscription alive; discarding it would cancel the stream at
  // once.
  auto subscription =
      engine::EventChannel(&messenger.appSide(), QStringLiteral("events"))
          .listen(QStringLiteral("all"),
                  {[&events](const QCborValue& e) { events << e; },
                   [&error](const QString& code, const QString&) { error = code; }, [&done]() { done = true; }});
  testing_support::pumpEvents();
  ASSERT_TRUE(sink);
  sink->success(1);
  sink->success(QStringLiteral("two"));
  // An error does not close the stream: the end sent after it still arrives and sets `done`.
  sink->error(QStringLiteral("oops"), QStringLiteral("m"));
  sink->endOfStream();
  testing_support::pumpEvents();
  EXPECT_EQ(events, (QList<QCborValue>{1, QStringLiteral("two")}));
  EXPECT_EQ(error, QStringLiteral("oops"));
  EXPECT_TRUE(done);

  // Dropping the subscription is what cancels. After the next turn the host's cancel handler has
  // run and its sink reports itself inactive, so a host can check active() before producing more.
  subscription.reset();
  testing_support::pumpEvents();
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(sink->active());
  sink->success(3);  // ignored once cancelled
  testing_support::pumpEvents();
  // Still the two events from before, so the value 3 was not delivered.
  EXPECT_EQ(events.size(), 2);
}

}  // namespace
