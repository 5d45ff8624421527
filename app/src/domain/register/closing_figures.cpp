/*
 * Turns a closing's payments, movements and counts into per-method figures and totals, in integer
 * cents. Payments and movements first build up an expected sum per method id. The counted side
 * then comes either from typed texts or from the shifts' own count rows, and the pass over the
 * method list joins both by id and by name. The totals and the status are derived from that joined
 * list.
 */
#include "domain/register/closing_figures.h"

#include "base/format/decimal_parser.h"
#include "base/format/number_format.h"
#include "domain/sale/payment_method_kind.h"

#include <cstdlib>

std::int64_t amountCents(double amount) { return roundToCents(amount).value_or(0); }

std::int64_t countedTextCents(const QString& text) {
  return parseCents(text, DecimalParseOptions{.ignoreThousandsCommas = true}).value_or(0);
}

QString balanceStatusOf(std::int64_t differenceCents) {
  if (differenceCents == 0) return QStringLiteral("ok");
  return differenceCents > 0 ? QStringLiteral("sobrante") : QStringLiteral("faltante");
}

MovementKind closingMovementKind(const QString& type) {
  const QString kind = type.toLower();
  if (kind == u"add" || kind == u"ingreso") return MovementKind::deposit;
  if (kind == u"withdraw" || kind == u"retiro" || kind == u"gasto") return MovementKind::withdrawal;
  return MovementKind::none;
}

// Looser than closingMovementKind, which wants the whole word: "addition" is a deposit here but
// counts as none there.
bool shiftMovementIsDeposit(const QString& type) {
  const QString kind = type.toLower();
  return kind.contains(u"add") || kind.contains(u"ingreso");
}

ClosingFigures computeClosingFigures(const ClosingFiguresInput& in) {
  ClosingFigures f;
  QHash<qint64, std::int64_t> expected;
  for (const PaymentModel& p : in.payments) {
    const std::int64_t c = amountCents(p.amount);
    expected[p.methodId] += c;
    f.totalSales += c;
  }

  for (const CashMovementModel& m : in.movements) {
    // Without a method there is no expected sum to adjust, so the movement stays out of the totals
    // and the detail list too.
    if (!m.methodId) continue;
    const MovementKind kind = closingMovementKind(m.type);
    if (kind == MovementKind::none) continue;
    // The type alone gives the direction. A withdrawal stored as -50.00 becomes 5000 and is then
    // subtracted; keeping its sign would add it.
    const std::int64_t amount = std::llabs(amountCents(m.amount));
    const QString text = m.description.value_or(QString()).trimmed();
    QString detail = text.isEmpty() ? QStringLiteral("Movimiento") : text;
    if (kind == MovementKind::deposit) {
      expected[*m.methodId] += amount;
      f.deposits += amount;
    } else {
      expected[*m.methodId] -= amount;
      f.withdrawals += amount;
      if (m.personalExpense) {
        f.personalExpenses += amount;
        detail = QStringLiteral("GASTO PERSONAL - ") + detail;
      }
    }
    f.movements.push_back({kind == MovementKind::deposit, detail, amount});
  }

  // Any typed text switches the shift counts off, even with shifts enabled.
  f.countedFromShifts = in.countedTexts.isEmpty() && in.shiftsEnabled;
  QHash<QString, std::int64_t> shiftCounted;
  std::int64_t floats = 0;
  if (f.countedFromShifts) {
    for (const WorkShiftDetailModel& row : in.shiftCountRows)
      shiftCounted[row.paymentMethod] += amountCents(row.countedAmount);
    // Each shift's count holds its float in "Efectivo", so the close expects it there too.
    for (double opening : in.shiftOpeningAmounts) floats += amountCents(opening);
  }

  for (const PaymentMethodModel& method : in.methods) {
    ClosingMethodFigures m;
    m.name = method.name;
    // A method without payments or movements expects 0. Sums under an id not in the list reach no
    // method line and so stay out of expectedTotal.
    m.expected = expected.value(method.id);
    if (f.countedFromShifts) {
      if (countsInDrawer(paymentMethodKind(method.name))) m.expected += floats;
      m.counted = shiftCounted.value(method.name);
    } else {
      m.counted = countedTextCents(in.countedTexts.value(method.name, QStringLiteral("0")));
    }
    m.difference = m.counted - m.expected;
    f.expectedTotal += m.expected;
    f.countedTotal += m.counted;
    f.methods.push_back(std::move(m));
  }
  f.difference = f.countedTotal - f.expectedTotal;
  f.balanceStatus = balanceStatusOf(f.difference);
  return f;
}

ShiftCloseFigures computeShiftCloseFigures(const AmountsByMethod& expected, const AmountsByMethod& counted) {
  ShiftCloseFigures f;
  for (const auto& [name, amount] : counted)
    if (countsInDrawer(paymentMethodKind(name))) f.countedCash = amountCents(amount);
  // Counted 90 for "Efectivo" against expected 100, and nothing for an expected "Tarjeta" of 50:
  // -1000 - 5000 gives -6000 cents.
  for (const auto& [name, amount] : expected) f.difference += amountCents(counted.value(name)) - amountCents(amount);
  return f;
}
