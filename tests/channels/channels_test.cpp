#include <engine/binary_messenger.h>
#include <engine/method_channel.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include "support/async_test.h"

namespace {

TEST(Channels, CborRoundTrip) {
  const QList<QCborValue> values{QCborValue(), QCborValue(true), QCborValue(qint64(-1) << 40),
                                 QCborValue(1.5), QCborValue(QStringLiteral("ñ₡")),
                                 QCborValue(QByteArray("\x00\x01", 2))};
  for (const auto& v : values) EXPECT_EQ(engine::codec::decodeValue(engine::codec::encodeValue(v)), v);
}

TEST(Channels, UnknownChannelIsMissingPlugin) {
  engine::EngineMessenger messenger;
  engine::MethodChannel channel(&messenger.appSide(), QStringLiteral("nobody"));
  EXPECT_THROW(testing_support::runTask(channel.invokeMethod(QStringLiteral("x"))), engine::MissingPluginException);
}

}  // namespace
