#pragma once
// What a payment method is for the register and the receipts. Nothing stored
// says so: the kind comes from the method's name, the one the built-in
// methods were seeded with. The register keeps its float and its always-shown
// row under cash, and hides the amounts of cash and card from sellers.
//
//   if (paymentMethodKind(method.name) == PaymentMethodKind::cash) …

#include <QLatin1String>
#include <QString>

enum class PaymentMethodKind { cash, card, other };

// How closely a name has to follow its kind's name. The register and its
// documents go by the exact stored name; the counter's first choice ignores
// case; the down payment's default and the register card's icon take any name
// that holds the word ("Efectivo Caja", "Tarjeta de crédito").
enum class MethodNameMatch { exact, anyCase, within };

// The names the built-in methods are stored with; also the name given where
// cash is the default (a payment or movement with no known method, the float).
inline constexpr QLatin1String kCashMethodName{"Efectivo"};
inline constexpr QLatin1String kCardMethodName{"Tarjeta"};

PaymentMethodKind paymentMethodKind(const QString& name);

// Whether `name` reads as `kind` under `match` (never for other). A name may
// read as both cash and card when it holds both words.
bool methodNameIs(const QString& name, PaymentMethodKind kind, MethodNameMatch match);
