#pragma once
// Mirrors sales and voids to the cloud document store: register closing
// documents with running totals by increments, one document per sale. The
// register's own mirrors are CloudRegisterSync; the business claim is
// CloudSession. Copies share the live mirrors they know of; a send may
// outlive them. UI thread only. Every call is also noted to the clients' ServiceCalls.
//
//   const CloudSyncService& cloud = ref.read(cloudSyncServiceProvider);
//   detach(cloud.syncVoidInvoice(businessId, closureId, invoiceId, payments, total), "…");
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
#include <memory>
#include <optional>
#include <vector>

#include "services/cloud/cloud_send_tracker.h"
#include "services/cloud/cloud_session.h"
#include "services/cloud/cloud_sync_queues.h"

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
  static const QString kSaleUploaded;    // "☁️ Venta #" + id + " subida a la nube."
  static const QString kSaleSyncFailed;  // "⚠️ Error sincronizando venta en CloudSyncService"
  static const QString kNoBusinessId;    // "☁️ [Internal] Abortando: BusinessId nulo o vacío."
  static const QString kNoUid;           // "☁️ [Internal] Abortando: sin uid de Firebase Auth."
  static const QString kNoSession;       // "Sin sesión de Firebase Auth."
  static const QString
      kVoidMissing;  // "☁️ [Internal] Factura #" + id + " no estaba en Firestore, nada que revertir."
  static const QString kVoidApplied;  // "☁️ [Internal] ✅ Reversión de venta anulada aplicada."
  static const QString kVoidFailed;   // "⚠️ Error revirtiendo venta anulada en CloudSyncService"

  // Claims through `session`, queues reversals in `queues` and counts them in `sends`.
  CloudSyncService(CloudSession session, CloudSyncQueues queues, CloudSendTracker sends);

  // The business id when cloud sync is on and the id has at least 3 characters.
  static std::optional<QString> enabledBusinessId(const std::optional<QString>& businessId, bool cloudSyncEnabled);
  // "cierre_<id>", or "ventas_sin_cierre" for "" and "0".
  static QString closingKey(const QString& closureText);
  // "pagos_" + the method name in lower case with blanks as "_" (accents kept).
  static QString paymentField(const QString& methodName);
  // The {"method", "amount"} records of a sale's or a void's payments, the
  // method named "Desconocido" when it no longer exists.
  static QVariantList paymentRecords(const std::vector<CloudPayment>& payments);

  // Invoices whose live mirror is running now; the upload pass leaves them out.
  QSet<qint64> liveMirrors() const;

  // The sales of a batch, grouped by closing; answers the committed invoice
  // ids. Fails on the first failing commit (earlier groups stay committed).
  QCoro::Task<QList<qint64>> syncSalesBatch(QString businessId, std::vector<PendingCloudSale> sales) const;

  // One sale: `items` holds {"prod", "cant", "precio", "total"} records and
  // `payments` {"method", "amount"} records. Answers `sent` once the sale's
  // writes were committed or its document was already there; fails without
  // a business id ("BusinessId nulo o vacío."), without an identity ("Sin
  // sesión de Firebase Auth.") or with the write's error.
  QCoro::Task<SaleSyncOutcome> syncSale(QString businessId, QString userName, QString closureId, int hour,
                                        qint64 invoiceId, QVariantList items, double total,
                                        QVariantList payments) const;
  // The reversal of a mirrored sale; never fails (failures are logged). It
  // decrements what the sale document recorded, once: a document already
  // "anulada" is left alone, and the commit holds only while the document's
  // update time is the one read. A sale whose live mirror still runs is
  // reversed when that mirror lands. Queued until the cloud holds it.
  QCoro::Task<void> syncVoidInvoice(std::optional<QString> businessId, QString closureId, qint64 invoiceId,
                                    QVariantList payments, double total) const;
  // Resends the queued reversals (the upload pass, also with cloud sync off).
  QCoro::Task<void> retryPendingVoidReversals() const;

  struct State;

private:
  std::shared_ptr<State> d_;
};
