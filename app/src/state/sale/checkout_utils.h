#pragma once
// Helpers of the checkout: the cloud business identifier, the success text of
// the title bar, the refusal bar, the cashier's text of a failure, and the
// stock guard of the sales counter.

#include "base/state/provider_container.h"
#include "domain/catalog/catalog_product.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <optional>

class CheckoutUtils {
public:
  static const char* const kCloudIdAlphabet;  // 31 characters: no i, l, o, 0 or 1

  // "panaderia-x7k2mq": the first significant word of the name (accents
  // folded, at most 10 characters; "negocio" without one), "-", and 6
  // characters drawn with the system's secure generator.
  static QString generateUniqueCloudId(std::optional<QString> businessName);
  // The word part of the identifier alone (the part before "-").
  static QString cloudIdStem(std::optional<QString> businessName);

  // "Venta #N guardada correctamente" in the title bar for 4 seconds; a later
  // sale replaces it and restarts the 4 seconds.
  static void showSuccessSnackBar(QPointer<QObject> view, Ref ref, qint64 invoiceId);
  static QString successText(qint64 invoiceId);
  // The checkout's refusal bar; nothing when the view is gone.
  static void showErrorSnackBar(QPointer<QObject> view, Ref ref, QString message);

  // What the cashier reads about a failed sale or void. The system's own
  // failures (the database layer's consistency checks, a malformed payment)
  // get a Spanish text; their technical wording belongs in the local log,
  // which the caller writes. Texts that are already the cashier's ("ID de
  // factura inválido." as "Exception: …", an invoice already voided) and
  // SQLite's own reports pass as they are.
  static QString cashierErrorText(const std::exception_ptr& error);
};

// The stock guard: false (with the "<name> no tiene stock disponible." snack
// bar) only when inventory control and blocking are both on and the stock is
// 0 or less. It never looks at the quantity already in the cart.
bool canSellProduct(QPointer<QObject> view, Ref ref, const domain::Product& product);
