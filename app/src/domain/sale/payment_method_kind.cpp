#include "domain/sale/payment_method_kind.h"

PaymentMethodKind paymentMethodKind(const QString& name) {
  if (methodNameIs(name, PaymentMethodKind::cash, MethodNameMatch::exact)) return PaymentMethodKind::cash;
  if (methodNameIs(name, PaymentMethodKind::card, MethodNameMatch::exact)) return PaymentMethodKind::card;
  return PaymentMethodKind::other;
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
      return false;
  }
  switch (match) {
    case MethodNameMatch::exact:
      return name == kindName;
    case MethodNameMatch::anyCase:
      return name.toLower() == QString(kindName).toLower();
    case MethodNameMatch::within:
      return name.toLower().contains(QString(kindName).toLower());
  }
  return false;
}
