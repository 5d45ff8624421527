/*
 * Builds money text by putting a currency symbol before the formatted number. The functions that
 * take a Ref first look up the configured code, so both share the symbol lookup and its fallback.
 */
#include "state/shell/format_currency.h"

#include "base/format/currency_symbols.h"
#include "base/format/number_format.h"
#include "base/state/provider_container.h"
#include "domain/settings/general_settings_model.h"
#include "state/settings/general_settings_provider.h"

QString formatCurrencyForCode(QStringView currencyCode, CurrencyAmount amount, bool withSymbol) {
  const QString number = formatMoney(amount.value());
  return withSymbol ? currencySymbolFor(currencyCode) + number : number;
}

namespace {

QString configuredCode(Ref ref) {
  // A null record and a record with an empty code both fall through to CRC.
  if (const GeneralSettingsModel* settings = ref.read(generalSettingsProvider).record())
    if (!settings->currencyCode.isEmpty()) return settings->currencyCode;
  return QStringLiteral("CRC");
}

}  // namespace

QString formatCurrency(Ref ref, CurrencyAmount amount, bool withSymbol) {
  return formatCurrencyForCode(configuredCode(ref), amount, withSymbol);
}

QString currencySymbol(Ref ref) { return currencySymbolFor(configuredCode(ref)); }
