#pragma once
// The register screens' decisions as pure functions, so they are tested
// without widgets: the screen's body heights, the card's amount and time
// texts, who sees which amounts, the count rows' indicators and the
// confirmation wording. Every balance is decided in cents.
//
//   const RegisterBodyLayout l = registerBodyLayout(1400, 800, true);   // 520 and 256
//   const AmountVisibility v = amountVisibility(settings, username, revealed);
//   const CountIndicator i = countIndicator(15500, "15,500");           // "OK"

#include "domain/register/amounts_by_method.h"
#include "domain/register/cash_movement_model.h"
#include "domain/settings/general_settings_model.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// ---- the register screen

struct RegisterBodyLayout {
  int mainRowHeight = 0;
  int recentHeight = 0;  // 0: no recent closings
  bool showsRecent = false;
  bool showsHiddenHistory = false;  // "Historial oculto (Permisos restringidos)"
};
inline constexpr int kRegisterGap = 24;
inline constexpr int kRegisterWideWidth = 1400;
RegisterBodyLayout registerBodyLayout(int width, int height, bool canSeeClosings);

// ---- the card

// Two decimals, comma groups, no sign of currency: 2500000.5 → "2,500,000.50".
QString cardAmount(double amount);
// "9:05", "14:30".
QString cardTime(const QDateTime& time);
// The register's administrator is the user named exactly "admin".
bool isRegisterAdministrator(const std::optional<QString>& username);
QString accessDeniedText(const QString& actionWords);

// The card's deposits ("add") and withdrawals ("withdraw", negative) of
// the movements, narrowed to a shift when given.
struct MovementTotals {
  double additions = 0;
  double withdrawals = 0;
};
MovementTotals movementTotals(const std::vector<CashMovementModel>& movements, std::optional<qint64> filterShiftId);

// ---- who sees what

// A figure is hidden when the master switch and its own switch are on, the
// user is not the administrator and nothing was revealed.
bool amountHidden(bool masterSwitch, bool ownSwitch, bool administrator, bool revealed);

struct AmountVisibility {
  bool hideSensitiveData = false;  // expected "Efectivo"/"Tarjeta" and the expected total
  bool hideIndicator = false;      // surplus/shortage and the difference
  bool hideSummary = false;        // the card's summary
  bool hideMovements = false;      // the card's deposits and withdrawals
};
// Settings not loaded: nothing hidden.
AmountVisibility amountVisibility(const GeneralSettingsModel* settings, const std::optional<QString>& username,
                                  bool revealed);
// The rows a hidden expected amount applies to.
bool isSensitiveMethod(const QString& name);

// ---- counting

enum class AmountTone { neutral, success, warning, error, primary };

struct CountIndicator {
  QString text;  // empty: none
  AmountTone tone = AmountTone::neutral;
};
// A row's indicator: none for nothing counted; "OK" within one cent;
// "(+1,234.50)" / "(-250.00)" beyond.
CountIndicator countIndicator(double expected, const QString& countedText);

// The difference of a count over exactly the expected keys, in cents.
std::int64_t countDifferenceCents(const AmountsByMethod& expected, const QHash<QString, QString>& countedTexts);
// The counted texts of the expected keys only.
QHash<QString, QString> countedTextsOf(const AmountsByMethod& expected, const QHash<QString, QString>& texts);

// The totals block's "Diferencia:" value: balanced only at 0.
struct DifferenceText {
  QString text;
  AmountTone tone = AmountTone::neutral;
};
// `formatted` writes an absolute amount with the business's currency.
DifferenceText closingDifferenceText(std::int64_t differenceCents, bool hideSensitiveData,
                                     const std::function<QString(double)>& formatted);
// The shift's colours: balanced success, surplus primary, shortage error.
DifferenceText shiftDifferenceText(std::int64_t differenceCents, bool hideSensitiveData,
                                   const std::function<QString(double)>& formatted);

// The shift table's rows: an expected amount beyond one cent, and "Efectivo" always.
AmountsByMethod shownShiftRows(const AmountsByMethod& totals);

// The count fields' input rule: digits and one point, comma groups in the
// integer part, the caret at the end. `oldText` comes back for a refused edit.
QString formatEditUpdate(const QString& oldText, const QString& newText);

// ---- confirmations

enum class ConfirmIcon { lock, money, warning, check, plus };

struct ConfirmCase {
  ConfirmIcon icon = ConfirmIcon::lock;
  AmountTone tone = AmountTone::primary;
  QString title;
  QString message;
  bool showsHiddenAmountLine = false;  // "Monto exacto oculto por seguridad"
};
// `symbol`: the configured currency's, before the difference.
ConfirmCase closingConfirmCase(std::int64_t differenceCents, const AmountVisibility& visibility, const QString& symbol);

struct ShiftSummaryCase {
  ConfirmIcon icon = ConfirmIcon::lock;
  AmountTone tone = AmountTone::primary;
  QString title;
  QString message;
  bool showsBox = false;
  QString lockedText;  // "Resultado oculto" / "Monto Oculto"; empty: the amount shows
  QString amountText;  // "+₡1,234.50" / "₡-1,234.50"
};
ShiftSummaryCase shiftSummaryCase(std::int64_t differenceCents, const AmountVisibility& visibility,
                                  const QString& symbol);

// The observation's length, as the closing detail note holds it.
inline constexpr int kObservationMaxChars = 150;
