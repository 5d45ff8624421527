/*
 * Sorts payment methods into kinds by their names and answers what each kind means for the
 * register and the screens. Name comparison is done in methodNameIs alone; paymentMethodKind uses
 * it to find a kind, while nameAnswers combines it with one of the yes/no functions.
 */
#include "domain/sale/payment_method_kind.h"

namespace {

// Every kind in order, up to other (the last).
template <class F>
bool anyKind(F&& f) {
  // Relies on the kinds being numbered from 0 without gaps and on other staying last; a kind added
  // after it would not be visited. Stops at the first kind accepted.
  for (int k = 0; k <= int(PaymentMethodKind::other); ++k)
    if (f(PaymentMethodKind(k))) return true;
  return false;
}

}  // namespace

PaymentMethodKind paymentMethodKind(const QString& name) {
  PaymentMethodKind found = PaymentMethodKind::other;
  // The returned flag is not needed, since the match is left in found; when no name matches, found
  // keeps other.
  anyKind([&](PaymentMethodKind kind) {
    if (!methodNameIs(name, kind, MethodNameMatch::exact)) return false;
    found = kind;
    return true;
  });
  return found;
}

bool methodNameIs(const QString& name, PaymentMethodKind kind, MethodNameMatch match) {
  QLatin1String kindName;
  switch (kind) {
    case PaymentMethodKind::cash:
      kindName = kCashMethodName;
      break;
    case PaymentMethodKind::card:
      kindName = kCardMethodName;
      break;
    case PaymentMethodKind::other:
      // The kind other has no name of its own, so it matches nothing in any mode.
      return false;
  }
  switch (match) {
    case MethodNameMatch::exact:
      return name == kindName;
    case MethodNameMatch::anyCase:
      return name.toLower() == QString(kindName).toLower();
    case MethodNameMatch::within:
      // Containment also accepts longer names, so one name holding both the cash and the card name
      // matches both kinds.
      return name.toLower().contains(QString(kindName).toLower());
  }
  return false;
}

bool countsInDrawer(PaymentMethodKind kind) {
  switch (kind) {
    case PaymentMethodKind::cash:
      return true;
    case PaymentMethodKind::card:
    case PaymentMethodKind::other:
      return false;
  }
  return false;
}

bool alwaysListed(PaymentMethodKind kind) {
  switch (kind) {
    case PaymentMethodKind::cash:
      return true;
    case PaymentMethodKind::card:
    case PaymentMethodKind::other:
      return false;
  }
  return false;
}

bool hiddenFromSellers(PaymentMethodKind kind) {
  switch (kind) {
    case PaymentMethodKind::cash:
    case PaymentMethodKind::card:
      return true;
    case PaymentMethodKind::other:
      return false;
  }
  return false;
}

ClosingSalesFigure closingSalesFigure(PaymentMethodKind kind) {
  switch (kind) {
    case PaymentMethodKind::cash:
      return ClosingSalesFigure::cash;
    case PaymentMethodKind::card:
      return ClosingSalesFigure::card;
    case PaymentMethodKind::other:
      return ClosingSalesFigure::none;
  }
  return ClosingSalesFigure::none;
}

bool counterFirstChoice(PaymentMethodKind kind) {
  switch (kind) {
    case PaymentMethodKind::cash:
      return true;
    case PaymentMethodKind::card:
    case PaymentMethodKind::other:
      return false;
  }
  return false;
}

bool downPaymentDefault(PaymentMethodKind kind) {
  switch (kind) {
    case PaymentMethodKind::cash:
      return true;
    case PaymentMethodKind::card:
    case PaymentMethodKind::other:
      return false;
  }
  return false;
}

bool showsCardIcon(PaymentMethodKind kind) {
  switch (kind) {
    case PaymentMethodKind::card:
      return true;
    case PaymentMethodKind::cash:
    case PaymentMethodKind::other:
      return false;
  }
  return false;
}

// The question is asked of each kind, not of the name's single exact kind. With within, a name
// holding both known names gets yes from countsInDrawer through cash and from showsCardIcon
// through card. A question true only for other gives false, because other never matches a name.
bool nameAnswers(const QString& name, MethodNameMatch match, bool (*question)(PaymentMethodKind)) {
  return anyKind([&](PaymentMethodKind kind) { return question(kind) && methodNameIs(name, kind, match); });
}
