#pragma once
// What a payment method is for the register, the receipts and the counter.
// Nothing stored says so: the kind comes from the method's name, the one the
// built-in methods were seeded with. What each kind does is answered here,
// one question a function and a switch over the kind in each, so a new kind
// is added in this file alone and the compiler names every question it has
// to answer.
//
//   if (countsInDrawer(paymentMethodKind(method.name))) …
//   nameAnswers(name, MethodNameMatch::within, showsCardIcon)
//
// How closely a name has to follow its kind's name differs by place, and each
// keeps its own:
//   exact    the register, its documents and the receipts (paymentMethodKind);
//   anyCase  the counter's first choice ("EFECTIVO");
//   within   the down payment's default and the register card's icon: any
//            name that holds the word ("Efectivo Caja", "Tarjeta de crédito").

#include <QLatin1String>
#include <QString>

// A new kind goes before other, which stays last.
enum class PaymentMethodKind { cash, card, other };

enum class MethodNameMatch { exact, anyCase, within };

// The names the built-in methods are stored with; also the name given where
// cash is the default (a payment or movement with no known method, the float).
inline constexpr QLatin1String kCashMethodName{"Efectivo"};
inline constexpr QLatin1String kCardMethodName{"Tarjeta"};

// The kind under the exact name.
PaymentMethodKind paymentMethodKind(const QString& name);

// Whether `name` reads as `kind` under `match` (never for other). A name may
// read as both cash and card when it holds both words.
bool methodNameIs(const QString& name, PaymentMethodKind kind, MethodNameMatch match);

// --- what a kind does ---------------------------------------------------------------

// Its money sits in the drawer: the float is kept under it, and a shift's
// count of it is the drawer's cash.
bool countsInDrawer(PaymentMethodKind kind);
// The register's totals list it even when it is at zero.
bool alwaysListed(PaymentMethodKind kind);
// Its amounts are hidden from sellers where the register hides amounts.
bool hiddenFromSellers(PaymentMethodKind kind);

// The sales figure of a closing its sales are added to.
enum class ClosingSalesFigure { cash, card, none };
ClosingSalesFigure closingSalesFigure(PaymentMethodKind kind);

// The counter selects it first (matched ignoring case).
bool counterFirstChoice(PaymentMethodKind kind);
// The down payment of a credit sale defaults to it (matched by containing).
bool downPaymentDefault(PaymentMethodKind kind);
// The register card shows it with the card's icon (matched by containing).
bool showsCardIcon(PaymentMethodKind kind);

// Whether `name`, read under `match`, names a kind for which `question` is
// true; with a loose match a name may name more than one kind.
bool nameAnswers(const QString& name, MethodNameMatch match, bool (*question)(PaymentMethodKind));
