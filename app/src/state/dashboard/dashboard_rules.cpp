/*
 * Turns plain dashboard data into what the screen shows: a header state, day totals, labels, a
 * button state and the opening amount. The functions keep no state and can be called in any order.
 * Money is added up as whole cents through centsOf and turned back into a double at the end, so
 * sums do not gather binary rounding errors: 0.10 and 0.20 add as 10 + 20 and give 0.30.
 */
#include "state/dashboard/dashboard_rules.h"

#include "base/format/decimal_parser.h"
#include "base/format/number_format.h"

#include <algorithm>

namespace {

// An amount that roundToCents cannot convert counts as 0, so it leaves the rest of a sum intact.
std::int64_t centsOf(double amount) { return roundToCents(amount).value_or(0); }

}  // namespace

// The order of the tests decides: an admin session with no open register gives state 1, not 2.
// With shifts off, the two shift flags are ignored and an open register gives 5.
HeaderState headerStateFor(const HeaderInputs& in) {
  HeaderState s;
  if (in.adminSession) {
    s = {1,
         QStringLiteral("Sesión de administrador"),
         QStringLiteral("Nueva Venta"),
         AppIcon::lock,
         HeaderColor::muted,
         true,
         QStringLiteral("Las ventas están bloqueadas mientras dure la sesión de admin."),
         HeaderAction::salesBlocked};
  } else if (!in.openClosure) {
    s = {2,
         QStringLiteral("Panel principal"),
         QStringLiteral("Abrir Caja Global"),
         AppIcon::lockOpen,
         HeaderColor::primary,
         false,
         std::nullopt,
         HeaderAction::openRegister};
  } else if (in.shiftsEnabled && !in.anyShiftOpen) {
    s = {3,
         QStringLiteral("Turno inactivo"),
         QStringLiteral("Abrir Nuevo Turno"),
         AppIcon::badge,
         HeaderColor::warning,
         false,
         std::nullopt,
         HeaderAction::newShift};
  } else if (in.shiftsEnabled && !in.ownShift) {
    s = {4,
         QStringLiteral("Turno ajeno activo"),
         QStringLiteral("Nueva Venta"),
         AppIcon::lock,
         HeaderColor::muted,
         true,
         QStringLiteral("Acceso restringido: Turno de otro usuario en curso."),
         HeaderAction::shiftConflict};
  } else {
    s = {5,
         QStringLiteral("Panel principal"),
         QStringLiteral("Nueva Venta"),
         AppIcon::pointOfSale,
         HeaderColor::success,
         false,
         std::nullopt,
         HeaderAction::goToSales};
  }
  return s;
}

QString openingAnnouncement(double amount) {
  return QStringLiteral("Caja operativa iniciada con ₡") + formatNumber(amount, NumberStyle::plain(2));
}

DaySummary summarizeDay(const std::vector<InvoiceModel>& invoices, std::optional<qint64> openClosureId) {
  DaySummary d;
  if (!openClosureId) return d;
  std::int64_t cents = 0;
  for (const InvoiceModel& invoice : invoices) {
    if (invoice.fiscalCloseId != *openClosureId) continue;
    // Counted before the void test: totals of 1000.10, 500.20 (voided) and 250.05 give 3 invoices
    // and 1250.15.
    ++d.invoiceCount;
    if (!invoice.isVoided()) cents += centsOf(invoice.total);
  }
  d.salesTotal = centsToDouble(cents);
  return d;
}

// Accepts the ASCII digits alone, not those of other scripts. It does not check the form: "1a2.5"
// becomes "12.5", but "1.2.3" passes whole and is refused later by readOpeningAmount.
QString openingAmountFilter(const QString& typed) {
  QString out;
  out.reserve(typed.size());
  for (QChar c : typed)
    if ((c >= u'0' && c <= u'9') || c == u'.') out.append(c);
  return out;
}

std::optional<double> readOpeningAmount(const QString& text) {
  // The field lets no sign through; a pasted one is still refused here.
  const QString trimmed = text.trimmed();
  // A plus sign is refused by hand; a negative number is caught by the value test below.
  if (trimmed.startsWith(u'+')) return std::nullopt;
  const std::optional<double> value = parseDecimal(trimmed);
  if (!value || *value < 0) return std::nullopt;
  return *value == 0 ? 0.0 : *value;  // "-0" reads as 0
}

std::vector<InvoiceModel> newestFirst(std::vector<InvoiceModel> invoices) {
  // Invoices with the same date keep the order they came in. The comparison must stay strict, as
  // std::stable_sort requires.
  std::stable_sort(invoices.begin(), invoices.end(),
                   [](const InvoiceModel& a, const InvoiceModel& b) { return a.date > b.date; });
  return invoices;
}

QString paymentChipLabel(const std::optional<QString>& methodName, qint64 methodId, bool creditSale) {
  QString label = methodName ? *methodName : QStringLiteral("M-") + QString::number(methodId);
  if (creditSale) label.prepend(QStringLiteral("Crédito "));
  // The cut comes after the prefix, which takes 8 of the characters: "Crédito Transferencia" has
  // 21 and becomes "Crédito Transfere.", 18 with the point.
  if (label.size() > 18) label = label.left(17) + u'.';
  return label;
}

QString creditPaidSuffix(const InvoiceModel& invoice, const QList<PaymentModel>& payments) {
  if (!invoice.isCredit) return {};
  std::int64_t cents = 0;
  for (const PaymentModel& p : payments) cents += centsOf(p.amount);
  // A negative sum shows nothing either. Payments of 2000.25 and 2999.75 make 500000 cents and
  // give " (5000)".
  if (cents <= 0) return {};
  return QStringLiteral(" (") + formatNumber(centsToDouble(cents), NumberStyle::plain(0)) + u')';
}

// A voided invoice wins over the permission. Without permission the button is locked yet still
// enabled, because the tap is what starts the unlocking.
VoidButtonState voidButtonState(bool voided, bool canVoid) {
  if (voided) return {false, false, QStringLiteral("Ya anulada")};
  if (canVoid) return {true, false, QStringLiteral("Anular venta")};
  return {true, true, QStringLiteral("Sin permiso — toca para desbloquear")};
}

double editModalWidthFactor(int windowWidth) { return windowWidth >= 900 ? 0.4 : 0.85; }

double changeGiven(const QList<PaymentModel>& payments) {
  // Payments without a change value are skipped: 500.10, none and 0.20 give 50030 cents, or
  // 500.30.
  std::int64_t cents = 0;
  for (const PaymentModel& p : payments)
    if (p.changeGiven) cents += centsOf(*p.changeGiven);
  return centsToDouble(cents);
}
