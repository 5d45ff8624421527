/*
 * Builds a shop identifier from a business name, reports a sale's outcome to the cashier and
 * decides whether a product without stock may still be sold. A stored sale's text goes into
 * topMessageProvider, and a timer kept per container empties it again, so successive sales in one
 * container share that timer. Refusals take another path, through the bars of SalesPort.
 * cashierErrorText just turns an exception into words; showing them is a separate call.
 */
#include "state/sale/checkout_utils.h"

#include "services/log/user_error_text.h"
#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/time/time_source.h"
#include "store/engine/database_records.h"
#include "store/engine/db_errors.h"
#include "data/sale/invoice_repository.h"
#include "state/sale/cart_provider.h"
#include "state/sale/sales_port.h"
#include "state/sale/checkout_processor.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>

const char* const CheckoutUtils::kCloudIdAlphabet = "abcdefghjkmnpqrstuvwxyz23456789";

namespace {

// The timer that clears the success text, one per container; a container that
// ends stops its own.
struct SuccessTimer {
  // Replaced at each success text; copying is deleted because a copy's destructor would cancel the
  // timer that the other object still relies on.
  TimerHandle handle;
  SuccessTimer() = default;
  SuccessTimer(const SuccessTimer&) = delete;
  SuccessTimer& operator=(const SuccessTimer&) = delete;
  ~SuccessTimer() { handle.cancel(); }
};

const Provider<SuccessTimer> successTimerProvider("successTimerProvider",
                                                  [](Ref&) { return std::make_unique<SuccessTimer>(); });

}  // namespace

QString CheckoutUtils::cloudIdStem(std::optional<QString> businessName) {
  // Lower case comes first, since both the fold table and the separator pattern below know
  // lower-case letters alone.
  QString text = businessName.value_or(QString()).toLower().trimmed();
  static const std::pair<const char*, const char*> kFolds[] = {
      {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"}, {"ý", "y"}, {"à", "a"}, {"è", "e"}, {"ì", "i"},
      {"ò", "o"}, {"ù", "u"}, {"ä", "a"}, {"ë", "e"}, {"ï", "i"}, {"ö", "o"}, {"ü", "u"}, {"ÿ", "y"}, {"ñ", "n"}};
  for (const auto& [from, to] : kFolds) text.replace(QString::fromUtf8(from), QString::fromUtf8(to));

  // Whatever folding left outside a-z and 0-9 separates words, so "Panadería D'Oro" becomes
  // "panaderia", "d" and "oro".
  static const QRegularExpression kSeparators(QStringLiteral("[^a-z0-9]+"));
  const QStringList pieces = text.split(kSeparators, Qt::SkipEmptyParts);
  static const QStringList kStopWords = {QStringLiteral("la"),  QStringLiteral("el"), QStringLiteral("los"),
                                         QStringLiteral("las"), QStringLiteral("de"), QStringLiteral("del"),
                                         QStringLiteral("y"),   QStringLiteral("mi"), QStringLiteral("tu"),
                                         QStringLiteral("su")};
  // Takes the first piece that is neither a stop word nor a single character: "La Panadería" gives
  // "panaderia".
  QString stem;
  for (const QString& piece : pieces) {
    if (!kStopWords.contains(piece) && piece.size() >= 2) {
      stem = piece;
      break;
    }
  }
  // A name made of skipped pieces alone still yields a word: "La 5" gives "la". The stem stays
  // empty when the name holds no usable character.
  if (stem.isEmpty() && !pieces.isEmpty()) stem = pieces.front();
  // Cuts long words, so "supermercado" ends as "supermerca".
  return stem.left(10);
}

QString CheckoutUtils::generateUniqueCloudId(std::optional<QString> businessName) {
  QString stem = cloudIdStem(std::move(businessName));
  if (stem.isEmpty()) stem = QStringLiteral("negocio");
  const QString alphabet = QString::fromLatin1(kCloudIdAlphabet);
  QString suffix;
  // bounded() excludes its upper limit, so the index runs from 0 to 30 and stays inside the
  // 31-character alphabet. Six draws give about 887 million suffixes per stem.
  for (int i = 0; i < 6; ++i) suffix += alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size()))));
  return stem + QLatin1Char('-') + suffix;
}

QString CheckoutUtils::successText(qint64 invoiceId) {
  return QStringLiteral("Venta #%1 guardada correctamente").arg(invoiceId);
}

// Cancels the previous sale's timer before anything else, because that timer would otherwise clear
// the new text early. The text itself is set from the event loop, after this call has returned.
void CheckoutUtils::showSuccessSnackBar(QPointer<QObject> view, Ref ref, qint64 invoiceId) {
  // A container closed meanwhile has no timer left; the message says so below.
  if (ref.isValid()) ref.read(successTimerProvider).handle.cancel();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [view, ref, invoiceId] {
        // Checked at delivery, since the view or the container can go away between queueing and
        // running.
        if (!view) return;
        if (!ref.isValid()) {
          Console::print(QStringLiteral("⚠️ Ref ya no disponible al intentar mostrar mensaje: contenedor cerrado"));
          return;
        }
        ref.read(topMessageProvider).set(successText(invoiceId));
      },
      Qt::QueuedConnection);
  if (!ref.isValid()) return;
  // The 4 seconds count from here, not from the moment the queued text appears. Keeping the handle
  // lets the next sale cancel this timer.
  ref.read(successTimerProvider).handle = TimeSource::current().singleShot(4000, nullptr, [ref] {
    if (ref.isValid()) ref.read(topMessageProvider).set(std::nullopt);
  });
}

void CheckoutUtils::showErrorSnackBar(QPointer<QObject> view, Ref ref, QString message) {
  if (!view) return;
  ref.read(salesPortProvider).showErrorBar(view, std::move(message));
}

// Rethrows the stored exception so that its type picks the text; a null pointer gives an empty
// string. Handlers are tried from top to bottom, so a derived type must stand before its base.
QString CheckoutUtils::cashierErrorText(const std::exception_ptr& error) {
  if (!error) return QString();
  try {
    std::rethrow_exception(error);
  } catch (const CheckoutError& e) {
    return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
  } catch (const TooManyRowsError&) {
    return QStringLiteral("Hay registros repetidos donde solo debe haber uno (por ejemplo, dos turnos abiertos "
                          "del mismo usuario). Revise la caja y los turnos.");
  } catch (const NoRowError&) {
    return QStringLiteral("Falta un registro que la operación necesita.");
  } catch (const InvalidPaymentEntryError&) {
    return QStringLiteral("Uno de los pagos tiene datos no válidos.");
  } catch (const InvalidDataError&) {
    return QStringLiteral("Hay datos que no se pueden guardar porque no son válidos.");
  } catch (const RecordTypeError&) {
    return QStringLiteral("Hay un dato guardado con un formato no válido.");
  } catch (...) {
    // SQLite's and the network's wording stay in the log.
    return userErrorText(std::current_exception());
  }
}

bool canSellProduct(QPointer<QObject> view, Ref ref, const domain::Product& product) {
  SalesPort& port = ref.read(salesPortProvider);
  const auto settings = port.generalSettings();
  // One failed condition is enough to allow the sale, and settings that are not available count as
  // no blocking.
  if (!settings || !settings->enableInventory || !settings->blockSaleWhenOutOfStock || product.stock > 0) return true;
  port.showErrorSnackBar(view, product.name + QStringLiteral(" no tiene stock disponible."));
  return false;
}
