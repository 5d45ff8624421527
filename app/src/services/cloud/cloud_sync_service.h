#pragma once
// Mirrors sales and voids to the cloud document store (register closing
// documents with running totals by increments, one document per sale), and
// the register's openings, cash movements and closing reports. Static, UI
// thread only. Every call is also recorded in ServiceCallLog; with
// setRecordingOnly(true) nothing else happens (a test double for callers).
//
// A sale is counted at most once: the live mirror writes its sale document
// must-not-exist in the same commit as the increments, the upload pass skips
// invoices whose live mirror runs and writes new sale documents
// must-not-exist too, and a reversal commits only against the sale
// document's update time it read.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <functional>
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

// One unsynced sale prepared for the upload pass.
struct PendingCloudSale {
  qint64 invoiceId = 0;
  QString closureId;  // the invoice's closing id in decimal
  double total = 0.0;
  QDateTime date;
  std::optional<QString> cashier;  // none: the user no longer exists ("Caja")
  QVariantList products;           // {"prod", "cant", "precio", "total"}
  QVariantList payments;           // {"method", "amount"}
};

class CloudSyncService {
public:
  // Log texts.
  static const QString kSaleUploaded;     // "☁️ Venta #" + id + " subida a la nube."
  static const QString kSaleSyncFailed;   // "⚠️ Error sincronizando venta en CloudSyncService"
  static const QString kNoBusinessId;     // "☁️ [Internal] Abortando: BusinessId nulo o vacío."
  static const QString kNoUid;            // "☁️ [Internal] Abortando: sin uid de Firebase Auth."
  static const QString kNoSession;        // "Sin sesión de Firebase Auth."
  static const QString kVoidMissing;      // "☁️ [Internal] Factura #" + id + " no estaba en Firestore, nada que revertir."
  static const QString kVoidApplied;      // "☁️ [Internal] ✅ Reversión de venta anulada aplicada."
  static const QString kVoidFailed;       // "⚠️ Error revirtiendo venta anulada en CloudSyncService"

  static void setRecordingOnly(bool on);
  static bool recordingOnly();
  // Forgets the owners claimed in this run and the running live mirrors.
  static void resetForTesting();

  // The business id when cloud sync is on and the id has at least 3 characters.
  static std::optional<QString> enabledBusinessId(const std::optional<QString>& businessId, bool cloudSyncEnabled);
  // "cierre_<id>", or "ventas_sin_cierre" for "" and "0".
  static QString closingKey(const QString& closureText);
  // "pagos_" + the method name in lower case with blanks as "_" (accents kept).
  static QString paymentField(const QString& methodName);
  // Invoices whose live mirror is running now; the upload pass leaves them out.
  static QSet<qint64> liveMirrors();

  // The sales of a batch, grouped by closing; answers the committed invoice
  // ids. Fails on the first failing commit (earlier groups stay committed).
  static QCoro::Task<QList<qint64>> syncSalesBatch(QString businessId, std::vector<PendingCloudSale> sales);
  // Writes the owner once per business and user per run.
  static QCoro::Task<void> _claimBusiness(QString businessId, QString uid);
  // The register closing document's path after writing the owner; none
  // without a business id or an identity.
  static QCoro::Task<std::optional<QString>> _closurePath(std::optional<QString> businessId, qint64 closureId);
  // The business document's pending-sales counter. Never fails.
  static QCoro::Task<void> reportPendingCount(QString businessId, int count);

  // The {"method", "amount"} records of a sale's or a void's payments, the
  // method named "Desconocido" when it no longer exists.
  static QVariantList paymentRecords(const std::vector<CloudPayment>& payments);

  // One sale: `items` holds {"prod", "cant", "precio", "total"} records and
  // `payments` {"method", "amount"} records. Answers `sent` once the sale's
  // writes were committed or its document was already there; fails without
  // a business id ("BusinessId nulo o vacío."), without an identity ("Sin
  // sesión de Firebase Auth.") or with the write's error. The recording
  // form answers gaveUp.
  static QCoro::Task<SaleSyncOutcome> syncSale(QString businessId, QString userName, QString closureId, int hour,
                                               qint64 invoiceId, QVariantList items, double total,
                                               QVariantList payments);
  // The reversal of a mirrored sale; never fails (failures are logged). It
  // decrements what the sale document recorded, once: a document already
  // "anulada" is left alone, and the commit holds only while the document's
  // update time is the one read. A sale whose live mirror still runs is
  // reversed when that mirror lands.
  static QCoro::Task<void> syncVoidInvoice(std::optional<QString> businessId, QString closureId, qint64 invoiceId,
                                           QVariantList payments, double total);

  // The register's mirrors, started by the register without waiting; none
  // fails towards the caller. Movements, personal-expense marks and closing
  // reports are first stored in their preference queue and leave it once the
  // cloud accepted them; openings are sent once.
  static QCoro::Task<void> syncClosureOpened(QString businessId, qint64 closureId, double openingAmount);
  // `at` is when the movement was recorded (none: now).
  static QCoro::Task<void> syncCashMovement(QString businessId, qint64 closureId, std::optional<QString> description,
                                            QString methodName, qint64 movementId, bool personalExpense,
                                            double amount, QString type, QString userName,
                                            std::optional<QDateTime> at = std::nullopt);
  static QCoro::Task<void> syncPersonalExpenseFlag(QString businessId, qint64 closureId, qint64 movementId,
                                                   bool personalExpense);
  static QCoro::Task<void> syncClosureReport(QString businessId, qint64 closureId, nlohmann::ordered_json report);
  // The cloud form last handed to syncClosureReport (null before any).
  static nlohmann::ordered_json lastClosureReport();

  // Resends of the queues (the upload pass, also with cloud sync off).
  static QCoro::Task<void> retryPendingClosureReports();
  static QCoro::Task<void> retryPendingCashMovements();
  static QCoro::Task<void> retryPendingVoidReversals();

  // Tells the mobile app that a register was closed: attempts after 0, 5
  // and 20 s, then dropped. "expired" when the closing (none: now) fell on
  // another local calendar day than today.
  static QCoro::Task<void> _notifyClosureClosed(QString businessId, qint64 closureId, std::optional<QDateTime> closedAt);
  // Counts one send in flight until the returned step runs (once).
  static std::function<void()> _track();

  // Waits at most 8 seconds for register sends still in flight. Never fails.
  static QCoro::Task<void> flushPending();
  static int pendingSends();
};
