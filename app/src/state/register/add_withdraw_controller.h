#pragma once
// The form model of adding or withdrawing money: one amount text per payment
// method (in the order their rows were first shown), a description and the
// personal-expense mark; the limit check of withdrawals (in cents) and the
// storing of one confirmation as one batch.
//
//   AddWithdrawController c(ref, closureId, QStringLiteral("withdraw"));
//   co_await c.loadPaymentMethods();
//   c.setAmountText(QStringLiteral("Efectivo"), QStringLiteral("500"));
//   c.validateWithdrawals(available);
//   co_await c.saveMovementsWithoutInvalidate();   // all or nothing
//   c.invalidateClosure();

#include "base/state/provider_container.h"
#include "domain/register/amounts_by_method.h"
#include "domain/register/cash_movement_model.h"
#include "domain/sale/payment_method_model.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

class AddWithdrawController : public QObject {
  Q_OBJECT
public:
  static const char* const kLimitMessage;    // "El monto a retirar supera el disponible en ese método"
  static const char* const kMethodNotFound;  // "Método de pago no encontrado: "

  AddWithdrawController(Ref ref, qint64 closureId, QString movementType, QObject* parent = nullptr);

  bool isDeposit() const { return type_ == QLatin1String("add"); }
  qint64 closureId() const { return closureId_; }
  const QString& movementType() const { return type_; }

  // The texts by method, created empty the first time a row shows.
  void ensureAmount(const QString& method);
  void setAmountText(const QString& method, const QString& text);
  QString amountText(const QString& method) const { return amounts_.value(method); }
  const QStringList& amountOrder() const { return order_; }

  QString description;
  bool personalExpenseFlag() const { return personalExpense_; }
  void setPersonalExpense(bool on);

  bool hasExceeded() const { return hasExceeded_; }
  std::optional<QString> limitMessage() const;
  bool exceeds(const QString& method) const { return exceeded_.value(method, false); }
  const std::vector<PaymentMethodModel>& loadedMethods() const { return loadedMethods_; }
  const std::optional<CashMovementModel>& lastMovement() const { return lastMovement_; }

  // Every stored method but credit ones ("credito"/"crédito" in any case).
  QCoro::Task<void> loadPaymentMethods();
  // Marks each typed withdrawal above its available amount (cents; a method
  // missing from the map has 0). A deposit never exceeds.
  void validateWithdrawals(const AmountsByMethod& available);
  // The confirmation's movements in one transaction; the first failure (a
  // method no stored one is named, nobody signed in, a write) stores nothing.
  QCoro::Task<void> saveMovementsWithoutInvalidate();
  void invalidateClosure();

  // The confirm button's test: the typed amounts, signed, sum above zero.
  bool hasValidAmount() const;
  // A typed amount: blanks and commas dropped, strict reading, in cents; none
  // for an unreadable text or one of 0 or less.
  static std::optional<std::int64_t> readAmountCents(const QString& text);

signals:
  void changed();

private:
  Ref ref_;
  qint64 closureId_;
  QString type_;
  QHash<QString, QString> amounts_;
  QStringList order_;
  bool personalExpense_ = false;
  bool hasExceeded_ = false;
  QHash<QString, bool> exceeded_;
  std::vector<PaymentMethodModel> loadedMethods_;
  std::optional<CashMovementModel> lastMovement_;
};
