// The payment records that mirror a sale or a void: the same shape from both.

#include "services/cloud/cloud_sync_service.h"

#include <gtest/gtest.h>

#include <QMetaType>
#include <QVariantMap>

namespace {

// A method without a value becomes "Desconocido", while one that is present passes through
// unchanged.
TEST(CloudSyncServiceTest, PaymentRecordsNameTheMethodOrCallItUnknown) {
  const QVariantList records = CloudSyncService::paymentRecords(
      {{QStringLiteral("Tarjeta"), 2500.5}, {std::nullopt, 1000.0}, {QStringLiteral(""), 0.0}});
  ASSERT_EQ(records.size(), 3);
  const struct {
    QString method;
    double amount;
  } expected[] = {{QStringLiteral("Tarjeta"), 2500.5}, {QStringLiteral("Desconocido"), 1000.0}, {QString(""), 0.0}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QVariantMap record = records[i].toMap();
    // QVariantMap keeps its keys sorted, so "amount" comes first whatever the order of insertion.
    EXPECT_EQ(record.keys(), (QStringList{QStringLiteral("amount"), QStringLiteral("method")}));
    EXPECT_EQ(record.value(QStringLiteral("method")).typeId(), QMetaType::QString);
    EXPECT_EQ(record.value(QStringLiteral("method")).toString(), expected[i].method);
    EXPECT_EQ(record.value(QStringLiteral("amount")).typeId(), QMetaType::Double);
    EXPECT_EQ(record.value(QStringLiteral("amount")).toDouble(), expected[i].amount);
  }
  EXPECT_TRUE(CloudSyncService::paymentRecords({}).isEmpty());
}

}  // namespace
