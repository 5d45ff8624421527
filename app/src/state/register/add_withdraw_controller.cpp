/*
 * Keeps the typed amount per payment method and turns the texts into one batch of signed cash
 * movements. The texts live in a hash, and a separate list holds their order, which validation,
 * the sum test and saving all walk. Validation and saving read a text through the same function,
 * so they agree on which rows count. Saving does not look at the exceeded marks, so a caller
 * validates first, then saves, then invalidates the closing.
 */
#include "state/register/add_withdraw_controller.h"

#include "base/format/decimal_parser.h"
#include "domain/register/closing_figures.h"
#include "store/engine/app_database.h"
#include "data/sale/payment_method_repository.h"
#include "state/shell/data_access_providers.h"
#include "state/register/cash_movement_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/work_shift_providers.h"
#include "state/settings/settings_holder.h"

#include <QPointer>
#include <stdexcept>

const char* const AddWithdrawController::kLimitMessage = "El monto a retirar supera el disponible en ese método";
const char* const AddWithdrawController::kMethodNotFound = "Método de pago no encontrado: ";

namespace {

// Lowering the case keeps the accent, so "CRÉDITO" becomes "crédito" and needs the second test.
bool isCreditMethod(const QString& name) {
  const QString lower = name.toLower();
  return lower.contains(QStringLiteral("credito")) || lower.contains(QStringLiteral("crédito"));
}

// Waits for the holder's first value.
QCoro::Task<std::optional<qint64>> currentShiftId(Ref ref) {
  auto& holder = ref.read(currentWorkShiftProvider);
  auto loaded = untilLoaded(&holder);
  co_await std::move(loaded);
  // Read again through the provider after the wait. No value and a value without a shift both end
  // as none, and the movements are then stored without a shift.
  const auto* shift = ref.read(currentWorkShiftProvider).state().valueOrNull();
  if (!shift || !*shift) co_return std::nullopt;
  co_return (*shift)->id;
}

}  // namespace

AddWithdrawController::AddWithdrawController(Ref ref, qint64 closureId, QString movementType, QObject* parent)
    : QObject(parent), ref_(ref), closureId_(closureId), type_(std::move(movementType)) {}

void AddWithdrawController::ensureAmount(const QString& method) {
  // A hash has no order of its own, so the method joins the order list here, once. A second call
  // must not reset a text already typed.
  if (amounts_.contains(method)) return;
  amounts_.insert(method, QString());
  order_ << method;
}

void AddWithdrawController::setAmountText(const QString& method, const QString& text) {
  ensureAmount(method);
  amounts_.insert(method, text);
}

void AddWithdrawController::setPersonalExpense(bool on) {
  personalExpense_ = on;
  emit changed();
}

std::optional<QString> AddWithdrawController::limitMessage() const {
  if (!hasExceeded_) return std::nullopt;
  return QString::fromUtf8(kLimitMessage);
}

std::optional<std::int64_t> AddWithdrawController::readAmountCents(const QString& text) {
  // "1,250.50" reads as 125050 cents. "0" and "-5" read as numbers but are turned away by the next
  // test, since the sign comes from the movement type and not from the text.
  const std::optional<std::int64_t> cents = parseCents(text.trimmed(), {.ignoreThousandsCommas = true});
  if (!cents || *cents <= 0) return std::nullopt;
  return cents;
}

bool AddWithdrawController::hasValidAmount() const {
  std::int64_t sum = 0;
  for (const QString& method : order_) {
    // Signed here: a negative text lowers the sum.
    sum += parseCents(amounts_.value(method).trimmed(), {.ignoreThousandsCommas = true}).value_or(0);
  }
  return sum > 0;
}

QCoro::Task<void> AddWithdrawController::loadPaymentMethods() {
  QPointer<AddWithdrawController> self(this);
  auto reading =
      ref_.read(paymentMethodRepositoryProvider).run([](PaymentMethodRepository& r) { return r.getAllMethods(); });
  std::vector<PaymentMethodModel> all = co_await std::move(reading);
  // The controller may be destroyed while the read is awaited, so no member is touched before this
  // test.
  if (!self) co_return;
  loadedMethods_.clear();
  for (PaymentMethodModel& m : all)
    if (!isCreditMethod(m.name)) loadedMethods_.push_back(std::move(m));
  emit changed();
}

void AddWithdrawController::validateWithdrawals(const AmountsByMethod& available) {
  exceeded_.clear();
  for (const QString& method : order_) {
    const std::optional<std::int64_t> cents = readAmountCents(amounts_.value(method));
    // A row without a usable amount gets no mark at all, and exceeds() then answers false for it.
    if (!cents) continue;
    const std::int64_t limit = amountCents(available.value(method));
    // Compared in whole cents, so taking out everything is allowed: with 300.00 available, 300.00
    // gives 30000 > 30000, false, while 300.01 gives 30001 > 30000, true.
    exceeded_.insert(method, !isDeposit() && *cents > limit);
  }
  hasExceeded_ = false;
  for (auto it = exceeded_.cbegin(); it != exceeded_.cend(); ++it) hasExceeded_ = hasExceeded_ || it.value();
  emit changed();
}

QCoro::Task<void> AddWithdrawController::saveMovementsWithoutInvalidate() {
  QPointer<AddWithdrawController> self(this);
  // A copy of its own, because the second read starts after a wait and before the test that the
  // controller still exists.
  Ref ref = ref_;
  auto shiftLookup = currentShiftId(ref);
  const std::optional<qint64> shiftId = co_await std::move(shiftLookup);
  // The method by its name among every stored one: never another method's.
  auto reading =
      ref.read(paymentMethodRepositoryProvider).run([](PaymentMethodRepository& r) { return r.getAllMethods(); });
  const std::vector<PaymentMethodModel> stored = co_await std::move(reading);
  if (!self) co_return;
  std::vector<CashMovementDraft> drafts;
  // The local hides the member of the same name, so "this->" is needed to reach the form's text.
  const QString description = this->description.trimmed();
  for (const QString& method : order_) {
    const std::optional<std::int64_t> cents = readAmountCents(amounts_.value(method));
    if (!cents) continue;
    std::optional<qint64> methodId;
    for (const PaymentMethodModel& m : stored)
      if (m.name == method) {
        methodId = m.id;
        break;
      }
    // Thrown while the drafts are only in memory, so rows already gone through are not stored
    // either.
    if (!methodId) throw std::runtime_error((QString::fromUtf8(kMethodNotFound) + method).toStdString());
    CashMovementDraft d;
    d.methodId = methodId;
    // The sign is set here: 500.00 typed is 50000 cents, which becomes 500.0 for a deposit and
    // -500.0 for a withdrawal.
    d.amount = double(isDeposit() ? *cents : -*cents) / 100.0;
    d.type = type_;
    d.description = description;
    d.personalExpense = !isDeposit() && personalExpense_;
    d.workShiftId = shiftId;
    drafts.push_back(std::move(d));
  }
  // With no usable amount nothing is written and no error is raised; the last movement is cleared
  // so that it does not show an earlier confirmation.
  if (drafts.empty()) {
    lastMovement_.reset();
    co_return;
  }
  auto storing = ref.read(cashMovementProvider).addMovements(closureId_, std::move(drafts), ref);
  const std::vector<CashMovementModel> movements = co_await std::move(storing);
  // The stored movements come back in draft order, so this is the last filled row. The controller
  // is tested again because storing is another wait.
  if (self && !movements.empty()) lastMovement_ = movements.back();
}

void AddWithdrawController::invalidateClosure() { ref_.invalidate(currentClosureProvider); }

#include "moc_add_withdraw_controller.cpp"
