/*
 * Formats amounts as money text, with the symbol of either a given currency or the one in the
 * general settings, which is read anew on each call.
 */
#include "presentation/utils/format_currency.h"

#include "core/format/currency_symbols.h"
#include "core/format/number_format.h"
#include "core/state/provider_container.h"
#include "domain/models/general_settings_model.h"
#include "presentation/providers/settings/general_settings_provider.h"

QString formatCurrencyForCode(QStringView currencyCode, CurrencyAmount amount, bool withSymbol) {
  const QString number = formatMoney(amount.value());
  return withSymbol ? currencySymbolFor(currencyCode) + number : number;
}

namespace {

QString configuredCode(Ref ref) {
  // Without a settings record, or with an empty code in it, CRC is used, so callers always get a
  // currency to format with.
  if (const GeneralSettingsModel* settings = ref.read(generalSettingsProvider).record())
    if (!settings->currencyCode.isEmpty()) return settings->currencyCode;
  return QStringLiteral("CRC");
}

}  // namespace

QString formatCurrency(Ref ref, CurrencyAmount amount, bool withSymbol) {
  return formatCurrencyForCode(configuredCode(ref), amount, withSymbol);
}

QString currencySymbol(Ref ref) { return currencySymbolFor(configuredCode(ref)); }
