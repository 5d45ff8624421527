#pragma once
// A sale as the screens, printing and sync see it. The two names come from the
// joined reads only; a plain row read leaves them empty.

#include <QDateTime>
#include <QString>
#include <optional>

struct Invoice;

struct InvoiceModel {
  qint64 id = 0;  // 0 for an invoice not yet stored
  qint64 customerId = 0;
  QDateTime date;
  double subtotal = 0.0;
  std::optional<double> tax;
  double total = 0.0;
  qint64 fiscalCloseId = 0;
  qint64 userId = 0;  // the seller
  bool isSynced = false;
  std::optional<qint64> workShiftId;
  bool isCredit = false;
  double balance = 0.0;  // unpaid rest of a credit sale
  QString status = QStringLiteral("active");
  std::optional<QString> customerName;
  std::optional<QString> userName;

  bool isVoided() const { return status == QLatin1String("voided"); }

  // A copy in which every given value replaces its field; an empty argument
  // keeps the old value, so this never clears a field.
  InvoiceModel copyWith(std::optional<QString> customerName = std::nullopt,
                        std::optional<qint64> fiscalCloseId = std::nullopt, std::optional<bool> isSynced = std::nullopt,
                        std::optional<qint64> userId = std::nullopt, std::optional<QString> userName = std::nullopt,
                        std::optional<qint64> workShiftId = std::nullopt) const;

  // Every column copied; the joined names stay empty.
  static InvoiceModel fromRow(const Invoice& row);

  friend bool operator==(const InvoiceModel&, const InvoiceModel&) = default;
};
