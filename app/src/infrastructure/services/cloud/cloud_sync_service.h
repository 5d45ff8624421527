#pragma once
// Mirrors sales, voids, cash movements, openings and closing reports to the
// cloud document store. The exit waits for the register's sends still in
// flight; this form sends nothing, so there is never anything to wait for.

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// How a sale mirroring ended: only `sent` lets the caller mark the sale synced;
// a mirroring that gave up leaves it for the upload pass.
enum class SaleSyncOutcome { sent, gaveUp };

// One payment as the cloud receives it; `methodName` is none for a method
// that no longer exists.
struct CloudPayment {
  std::optional<QString> methodName;
  double amount = 0.0;
};

class CloudSyncService {
public:
  // The {"method", "amount"} records of a sale's or a void's payments, the
  // method named "Desconocido" when it no longer exists.
  static QVariantList paymentRecords(const std::vector<CloudPayment>& payments);

  // One sale: `items` holds {"prod", "cant", "precio", "total"} records and
  // `payments` {"method", "amount"} records. This form records the call and
  // sends nothing (gaveUp).
  static QCoro::Task<SaleSyncOutcome> syncSale(QString businessId, QString userName, QString closureId, int hour,
                                               qint64 invoiceId, QVariantList items, double total,
                                               QVariantList payments);
  // The reversal of a mirrored sale; never fails. This form records the call.
  static QCoro::Task<void> syncVoidInvoice(std::optional<QString> businessId, QString closureId, qint64 invoiceId,
                                           QVariantList payments, double total);

  // The register's mirrors. Each is started without waiting and never fails
  // towards the caller; this form records the call (and the report's cloud
  // form, for inspection) and sends nothing.
  static QCoro::Task<void> syncClosureOpened(QString businessId, qint64 closureId, double openingAmount);
  static QCoro::Task<void> syncCashMovement(QString businessId, qint64 closureId, std::optional<QString> description,
                                            QString methodName, qint64 movementId, bool personalExpense,
                                            double amount, QString type, QString userName);
  static QCoro::Task<void> syncPersonalExpenseFlag(QString businessId, qint64 closureId, qint64 movementId,
                                                   bool personalExpense);
  static QCoro::Task<void> syncClosureReport(QString businessId, qint64 closureId, nlohmann::ordered_json report);
  // The cloud form last handed to syncClosureReport (null before any).
  static nlohmann::ordered_json lastClosureReport();

  // Waits at most 8 seconds for register sends still in flight. Never fails.
  static QCoro::Task<void> flushPending();
  static int pendingSends() { return 0; }
};
