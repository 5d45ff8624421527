/*
 * Holds the fixed currency table and finds entries in it by code. The table is built on the first
 * call and lives until the program ends, so references to it or its entries can be kept.
 */
#include "base/format/app_currencies.h"

const std::vector<AppCurrency>& AppCurrencies::all() {
  // The order matters: the first entry is also the fallback of byCode(). Symbols are not unique,
  // so a code cannot be found from its symbol: "$" stands for USD, MXN, COP, ARS, CLP and CUP, and
  // "Bs." for both VES and BOB.
  static const std::vector<AppCurrency> list{
      {QStringLiteral("CRC"), QStringLiteral("₡"), QStringLiteral("Colón costarricense")},
      {QStringLiteral("USD"), QStringLiteral("$"), QStringLiteral("Dólar estadounidense")},
      {QStringLiteral("EUR"), QStringLiteral("€"), QStringLiteral("Euro")},
      {QStringLiteral("MXN"), QStringLiteral("$"), QStringLiteral("Peso mexicano")},
      {QStringLiteral("GTQ"), QStringLiteral("Q"), QStringLiteral("Quetzal guatemalteco")},
      {QStringLiteral("HNL"), QStringLiteral("L"), QStringLiteral("Lempira hondureño")},
      {QStringLiteral("NIO"), QStringLiteral("C$"), QStringLiteral("Córdoba nicaragüense")},
      {QStringLiteral("PAB"), QStringLiteral("B/."), QStringLiteral("Balboa panameño")},
      {QStringLiteral("DOP"), QStringLiteral("RD$"), QStringLiteral("Peso dominicano")},
      {QStringLiteral("COP"), QStringLiteral("$"), QStringLiteral("Peso colombiano")},
      {QStringLiteral("VES"), QStringLiteral("Bs."), QStringLiteral("Bolívar venezolano")},
      {QStringLiteral("BRL"), QStringLiteral("R$"), QStringLiteral("Real brasileño")},
      {QStringLiteral("ARS"), QStringLiteral("$"), QStringLiteral("Peso argentino")},
      {QStringLiteral("CLP"), QStringLiteral("$"), QStringLiteral("Peso chileno")},
      {QStringLiteral("PYG"), QStringLiteral("₲"), QStringLiteral("Guaraní paraguayo")},
      {QStringLiteral("UYU"), QStringLiteral("$U"), QStringLiteral("Peso uruguayo")},
      {QStringLiteral("BOB"), QStringLiteral("Bs."), QStringLiteral("Boliviano")},
      {QStringLiteral("PEN"), QStringLiteral("S/"), QStringLiteral("Sol peruano")},
      {QStringLiteral("CUP"), QStringLiteral("$"), QStringLiteral("Peso cubano")},
  };
  return list;
}

const AppCurrency& AppCurrencies::byCode(const QString& code) {
  for (const AppCurrency& c : all())
    if (c.code == code) return c;
  // Relies on the list never being empty. An empty, unknown or lower-case code such as "usd" ends
  // here and gets CRC.
  return all().front();
}
