/*
 * Turns settings, amounts and typed texts into plain values the register's widgets can draw:
 * sizes, texts, tones and visibility flags. Amounts arrive as doubles or typed text and are turned
 * into whole cents before they are compared, then back into doubles for formatting. The usual path
 * is a count's difference in cents, then the visibility for the user, then the wording that
 * combines both. Nothing is kept between calls, so the functions can be called in any order.
 */
#include "state/register/register_view_rules.h"

#include "domain/register/closing_figures.h"
#include "domain/sale/payment_method_kind.h"
#include "state/shell/format_currency.h"

#include <QRegularExpression>
#include <cstdlib>

namespace {

double centsValue(std::int64_t cents) { return double(cents) / 100.0; }

// Exact two-decimal text of a cent count, no groups: 15050 → "150.50".
QString plainCents(std::int64_t cents) {
  // The sign is written apart because whole division loses it for small amounts: -5 gives a = 5
  // and the text "-0.05", while -5 / 100 alone would be 0.
  const std::int64_t a = std::llabs(cents);
  return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 100) + QLatin1Char('.') +
         QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

RegisterBodyLayout registerBodyLayout(int width, int height, bool canSeeClosings) {
  RegisterBodyLayout l;
  height = std::max(0, height);
  // Below the wide width the main row takes the full height and neither history flag is set; a
  // width of exactly 1400 already counts as wide.
  if (width < kRegisterWideWidth) {
    l.mainRowHeight = height;
    return l;
  }
  if (!canSeeClosings) {
    l.mainRowHeight = height * 95 / 100;
    l.showsHiddenHistory = true;
    return l;
  }
  // Integer percentages: 800 gives exactly 520, never 519.
  l.mainRowHeight = height * (height < 850 ? 65 : 70) / 100;
  // What the row and the gap leave: a height of 850 gives 595 and 231. A height of 50 gives 32 and
  // would leave -6, so it stops at 0, though showsRecent stays true.
  l.recentHeight = std::max(0, height - l.mainRowHeight - kRegisterGap);
  l.showsRecent = true;
  return l;
}

QString cardAmount(double amount) { return formatCurrencyForCode(u"CRC", amount, false); }

QString cardTime(const QDateTime& time) {
  const QTime t = time.time();
  return QString::number(t.hour()) + QLatin1Char(':') + QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
}

bool isRegisterAdministrator(const std::optional<QString>& username) {
  return username && *username == QLatin1String("admin");
}

QString accessDeniedText(const QString& actionWords) {
  return QStringLiteral("Acceso denegado: No tienes permiso para ") + actionWords + QLatin1Char('.');
}

// Sums as stored, so withdrawals keep their negative sign and adding the two totals gives the net.
// Types other than these two count in neither.
MovementTotals movementTotals(const std::vector<CashMovementModel>& movements, std::optional<qint64> filterShiftId) {
  MovementTotals t;
  for (const CashMovementModel& m : movements) {
    if (filterShiftId && m.workShiftId != filterShiftId) continue;
    if (m.type == QLatin1String("add"))
      t.additions += m.amount;
    else if (m.type == QLatin1String("withdraw"))
      t.withdrawals += m.amount;
  }
  return t;
}

bool amountHidden(bool masterSwitch, bool ownSwitch, bool administrator, bool revealed) {
  return masterSwitch && ownSwitch && !administrator && !revealed;
}

AmountVisibility amountVisibility(const GeneralSettingsModel* settings, const std::optional<QString>& username,
                                  bool revealed) {
  AmountVisibility v;
  if (!settings) return v;
  // Being administrator clears all four flags, and so does the master switch being off; a reveal
  // clears only the first two.
  const bool admin = isRegisterAdministrator(username);
  const bool master = settings->showCurrentSaleData;
  v.hideSensitiveData = amountHidden(master, settings->hideCashInClosing, admin, revealed);
  v.hideIndicator = amountHidden(master, settings->hideClosingIndicator, admin, revealed);
  // The card offers no reveal.
  v.hideSummary = amountHidden(master, settings->hideCurrentBoxData, admin, false);
  v.hideMovements = amountHidden(master, settings->hideCashInMovements, admin, false);
  return v;
}

bool isSensitiveMethod(const QString& name) { return hiddenFromSellers(paymentMethodKind(name)); }

CountIndicator countIndicator(double expected, const QString& countedText) {
  const std::int64_t counted = countedTextCents(countedText);
  // A text that reads as zero cents gives no indicator, even against a large expected amount, so
  // an untouched row does not show up as a shortage.
  if (counted == 0) return {};
  const std::int64_t d = counted - amountCents(expected);
  // The tolerance is one cent either way: 100.01 counted against 100.00 is "OK", 100.02 shows as a
  // surplus.
  if (std::llabs(d) <= 1) return {QStringLiteral("OK"), AmountTone::success};
  if (d > 0) return {QStringLiteral("(+") + cardAmount(centsValue(d)) + QLatin1Char(')'), AmountTone::success};
  return {QStringLiteral("(-") + cardAmount(centsValue(-d)) + QLatin1Char(')'), AmountTone::error};
}

QHash<QString, QString> countedTextsOf(const AmountsByMethod& expected, const QHash<QString, QString>& texts) {
  QHash<QString, QString> out;
  for (const auto& [name, amount] : expected) {
    Q_UNUSED(amount);
    // A method without a typed text is left out rather than inserted empty, so the result can have
    // fewer keys than expected.
    if (texts.contains(name)) out.insert(name, texts.value(name));
  }
  return out;
}

std::int64_t countDifferenceCents(const AmountsByMethod& expected, const QHash<QString, QString>& countedTexts) {
  AmountsByMethod counted;
  for (const auto& [name, amount] : expected) {
    Q_UNUSED(amount);
    // Here a missing text is read as an empty one, so each expected method gets a count. Texts for
    // other methods are not looked at and cannot shift the difference.
    counted.set(name, centsValue(countedTextCents(countedTexts.value(name))));
  }
  return computeShiftCloseFigures(expected, counted).difference;
}

namespace {

// Shared by the closing and the shift, which differ only in the tones they pass. Unlike a row's
// indicator there is no tolerance: a difference of 1 is a surplus.
DifferenceText differenceText(std::int64_t d, bool hideSensitiveData, const std::function<QString(double)>& formatted,
                              AmountTone balanced, AmountTone surplus) {
  const AmountTone tone = d == 0 ? balanced : d > 0 ? surplus : AmountTone::error;
  // Hiding the amount still tells the direction, in the word and in the tone. The formatter is not
  // called, so the figure cannot slip into the text.
  if (hideSensitiveData) {
    return {d == 0 ? QStringLiteral("OK") : d > 0 ? QStringLiteral("SOBRANTE") : QStringLiteral("FALTANTE"), tone};
  }
  if (d == 0) return {QStringLiteral("OK"), tone};
  return {(d > 0 ? QStringLiteral("+") : QStringLiteral("-")) + formatted(centsValue(std::llabs(d))), tone};
}

}  // namespace

DifferenceText closingDifferenceText(std::int64_t differenceCents, bool hideSensitiveData,
                                     const std::function<QString(double)>& formatted) {
  return differenceText(differenceCents, hideSensitiveData, formatted, AmountTone::primary, AmountTone::success);
}

DifferenceText shiftDifferenceText(std::int64_t differenceCents, bool hideSensitiveData,
                                   const std::function<QString(double)>& formatted) {
  return differenceText(differenceCents, hideSensitiveData, formatted, AmountTone::success, AmountTone::primary);
}

AmountsByMethod shownShiftRows(const AmountsByMethod& totals) {
  AmountsByMethod out;
  for (const auto& [name, amount] : totals) {
    // The absolute value keeps negative amounts beyond one cent in the table: -0.02 stays and 0.01
    // goes, unless its kind is always listed.
    if (alwaysListed(paymentMethodKind(name)) || std::llabs(amountCents(amount)) > 1) out.set(name, amount);
  }
  return out;
}

QString formatEditUpdate(const QString& oldText, const QString& newText) {
  if (newText.isEmpty()) return newText;
  if (newText == oldText) return newText;
  QString plain = newText;
  // The old commas sit in the wrong places after an edit, so grouping starts from bare digits:
  // "1,2345" becomes "12345" and then "12,345".
  plain.remove(QLatin1Char(','));
  const QStringList parts = plain.split(QLatin1Char('.'));
  if (parts.size() > 2) return oldText;
  // Matches one to three digits followed by whole groups of three up to the end of the run, and
  // puts a comma after them: "1234567" matches "1" and "234", giving "1,234,567". The last group
  // has nothing after it and gets none.
  static const QRegularExpression groups(QStringLiteral("(\\d{1,3})(?=(\\d{3})+(?!\\d))"));
  QString integer = parts.first();
  integer.replace(groups, QStringLiteral("\\1,"));
  // A point just typed leaves an empty second part and is kept, so "1234." becomes "1,234." and
  // the decimals can follow. Decimals are not grouped.
  return parts.size() == 2 ? integer + QLatin1Char('.') + parts.at(1) : integer;
}

ConfirmCase closingConfirmCase(std::int64_t d, const AmountVisibility& v, const QString& symbol) {
  ConfirmCase c;
  const QString closeTitle = QStringLiteral("¿Deseas cerrar la caja actual?");
  // Tested before the difference: the title, message, icon and tone are then the same for any
  // result, and none of them gives it away.
  if (v.hideIndicator) {
    c.title = closeTitle;
    c.message = QStringLiteral(
        "La caja se cerrará con los montos que ingresaste y no podrás registrar más ventas hasta abrir una nueva.\n\n"
        "El resultado del cierre se mostrará en el comprobante impreso.");
    return c;
  }
  if (d == 0) {
    c.title = closeTitle;
    c.message = QStringLiteral("Una vez cerrada no podrás registrar más ventas hasta abrir una nueva caja.");
    return c;
  }
  // Set only past the balanced case, since with no difference there is no amount to call hidden.
  c.showsHiddenAmountLine = v.hideSensitiveData;
  if (d > 0) {
    c.icon = ConfirmIcon::money;
    c.tone = AmountTone::success;
    c.title = v.hideSensitiveData ? QStringLiteral("Sobrante detectado")
                                  : QStringLiteral("Sobrante de ") + symbol + plainCents(d);
    c.message =
        v.hideSensitiveData
            ? QStringLiteral("La caja tiene más dinero del esperado.\n¿Deseas cerrar la caja con este sobrante?")
            : QStringLiteral(
                  "La caja tiene más dinero del esperado.\n¿Deseas cerrar la caja con este sobrante registrado?");
    return c;
  }
  c.icon = ConfirmIcon::warning;
  c.tone = AmountTone::error;
  // The word already says it is a shortage, so the amount is written positive: -123450 gives the
  // symbol and "1234.50", ungrouped unlike the card's amounts.
  c.title = v.hideSensitiveData ? QStringLiteral("Faltante detectado")
                                : QStringLiteral("Faltante de ") + symbol + plainCents(-d);
  c.message =
      v.hideSensitiveData
          ? QStringLiteral("La caja tiene menos dinero del esperado.\n¿Deseas cerrar la caja con este faltante?")
          : QStringLiteral(
                "La caja tiene menos dinero del esperado.\n¿Deseas cerrar la caja con este faltante registrado?");
  return c;
}

ShiftSummaryCase shiftSummaryCase(std::int64_t d, const AmountVisibility& v, const QString& symbol) {
  ShiftSummaryCase c;
  // Hidden results are handled first, as in the closing's confirmation, but this branch does not
  // return: it goes on to the box, which then says the result is hidden.
  if (v.hideIndicator) {
    c.title = QStringLiteral("¿Deseas cerrar el turno?");
    c.message = QStringLiteral(
        "El turno se cerrará con los montos que ingresaste.\n\nEl resultado del cierre se mostrará en el comprobante "
        "impreso.");
  } else if (d == 0) {
    c.icon = ConfirmIcon::check;
    c.tone = AmountTone::success;
    c.title = QStringLiteral("Caja Balanceada");
    c.message = QStringLiteral("El dinero contado coincide perfectamente con lo esperado.");
    // A balanced shift returns without the box, as there is no difference to put in it.
    return c;
  } else if (d > 0) {
    c.icon = ConfirmIcon::plus;
    c.title = QStringLiteral("Sobrante Detectado");
    c.message = QStringLiteral("Hay más dinero del esperado en este turno.");
  } else {
    c.icon = ConfirmIcon::warning;
    c.tone = AmountTone::error;
    c.title = QStringLiteral("Faltante Detectado");
    c.message = QStringLiteral("El dinero contado es MENOR a lo esperado.");
  }
  c.showsBox = true;
  // The hidden result outranks the hidden amount, and either leaves amountText empty. Otherwise a
  // surplus gets its plus before the symbol, while a shortage's minus comes from the formatted
  // number, after it.
  if (v.hideIndicator)
    c.lockedText = QStringLiteral("Resultado oculto");
  else if (v.hideSensitiveData)
    c.lockedText = QStringLiteral("Monto Oculto");
  else
    c.amountText = (d > 0 ? QStringLiteral("+") : QString()) + symbol + cardAmount(centsValue(d));
  return c;
}
