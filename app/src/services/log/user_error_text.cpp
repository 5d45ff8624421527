/*
 * Turns an exception into the Spanish sentence shown to the user. userErrorText rethrows the
 * stored exception so that a chain of catch clauses can choose the sentence by type; database and
 * network failures go on to helpers that switch on the error code. The AsyncError overload feeds
 * its exception into the same chain, and userErrorTextLogged writes the technical text to the
 * local log before doing so. A type without a clause of its own reaches the last one, which
 * answers the exception's own text.
 */
#include "services/log/user_error_text.h"

#include "base/async/detach.h"
#include "base/config/install_config.h"
#include "store/engine/db_errors.h"
#include "services/cloud/callable_function_client.h"
#include "services/cloud/http_transport.h"
#include "services/log/local_log_service.h"
#include "services/update/verified_download.h"

#include <engine/outside_json.h>
#include <sqlite3.h>

namespace {

const QString kOffline =
    QStringLiteral("No hay conexión con el servidor. Revise la conexión a internet e intente de nuevo.");
// Used both for HttpTimeoutError and for the time-out codes of a transport error, so the two read
// the same to the user.
const QString kTimedOut =
    QStringLiteral("El servidor tardó demasiado en responder. Revise la conexión a internet e intente de nuevo.");

// `what` is looked at only for the two codes that can carry a refusal of the program's own; the
// other codes decide the sentence alone. Proxy failures count as being offline, since the server
// was not reached either way.
QString networkText(QNetworkReply::NetworkError code, const char* what) {
  switch (code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyConnectionClosedError:
      return kOffline;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
      return kTimedOut;
    // The sentence points to the clock because a wrong date makes a valid certificate look expired
    // or not yet valid.
    case QNetworkReply::SslHandshakeFailedError:
      return QStringLiteral("No se pudo establecer una conexión segura con el servidor. Revise la fecha y hora del "
                            "equipo.");
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolUnknownError: {
      // The download service's own refusals already speak Spanish.
      const QString text = QString::fromUtf8(what);
      // The known sentences are searched for inside the text, and the bare constant is returned,
      // so anything around it stays off the screen. Without a match the switch is left for the
      // general sentence at the end.
      if (text.contains(HttpAnswerRefusedError::kTooLarge)) return HttpAnswerRefusedError::kTooLarge;
      if (text.contains(HttpAnswerRefusedError::kNotJson)) return HttpAnswerRefusedError::kNotJson;
      if (text.contains(VerifiedDownload::kBodyTooLarge)) return VerifiedDownload::kBodyTooLarge;
      if (text.contains(VerifiedDownload::kNotSecure)) return VerifiedDownload::kNotSecure;
      break;
    }
    default:
      break;
  }
  return QStringLiteral("No se pudo comunicar con el servidor. Intente de nuevo en un momento.");
}

// Switches on the primary code, which groups SQLite's finer extended codes; only the constraint
// case needs the extended one.
QString databaseText(const DbError& e) {
  switch (e.primaryCode()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return QStringLiteral("La base de datos está ocupada por otra operación. Intente de nuevo en unos segundos.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return QStringLiteral("La base de datos está dañada. Restaure una copia de seguridad o llame a soporte técnico.");
    case SQLITE_FULL:
      return QStringLiteral("El disco está lleno: libere espacio e intente de nuevo.");
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
      return QStringLiteral("No se pudo leer o escribir la base de datos en el disco.");
    // One primary code covers all broken constraints, so the checks below narrow it down. What
    // none of them matches, such as a failed CHECK, gets the general sentence about a rule.
    case SQLITE_CONSTRAINT:
      // A rule the program wrote itself (RAISE in a trigger) says what it means.
      if (e.extendedCode() == SQLITE_CONSTRAINT_TRIGGER) return e.message();
      if (e.isForeignKey())
        return QStringLiteral("La operación se refiere a un dato que ya no existe (por ejemplo, una caja que no está "
                              "abierta o un registro eliminado).");
      if (e.isUnique()) return QStringLiteral("Ya existe un registro con esos datos.");
      if (e.isNotNull()) return QStringLiteral("Falta un dato obligatorio.");
      return QStringLiteral("Los datos no cumplen una regla de la base de datos.");
    default:
      return QStringLiteral("Ocurrió un error en la base de datos.");
  }
}

}  // namespace

// A null pointer answers an empty text. The clauses are tried from top to bottom and the first
// match wins, so a clause for a derived type has to stand above one for its base.
QString userErrorText(std::exception_ptr error) {
  if (!error) return QString();
  try {
    std::rethrow_exception(error);
  } catch (const outside_json::Error& e) {
    return QStringLiteral("El archivo no es válido: ") + QString::fromUtf8(e.what());
  } catch (const DbError& e) {
    return databaseText(e);
  } catch (const InvalidDataError&) {
    // The record kit's own report is English and names columns: the log keeps it.
    return QStringLiteral("Los datos no cumplen las reglas para guardarse. Revise los campos e intente de nuevo.");
  } catch (const TooManyRowsError&) {
    return QStringLiteral("Los datos leídos no tienen el formato esperado.");
  } catch (const RecordTypeError&) {
    return QStringLiteral("Los datos leídos no tienen el formato esperado.");
  } catch (const HttpTimeoutError&) {
    return kTimedOut;
  } catch (const HttpTransportError& e) {
    return networkText(e.code(), e.what());
  } catch (const DownloadException& e) {
    return e.message();
  } catch (const CallableFunctionException& e) {
    // Both statuses show the offline sentence, "deadline-exceeded" included, although kTimedOut
    // exists. With other statuses the message that came with the exception is shown.
    if (e.status() == QLatin1String("unavailable") || e.status() == QLatin1String("deadline-exceeded")) return kOffline;
    return e.message();
  } catch (const nlohmann::json::exception&) {
    // A value of the wrong kind in data the program read: the library's English stays in the log.
    return QStringLiteral("Los datos leídos no tienen el formato esperado.");
  } catch (const std::bad_alloc&) {
    return QStringLiteral("No hay memoria suficiente para completar la operación.");
  } catch (...) {
    // NewerSchemaError, InstallConfigError and the program's own failures speak Spanish.
    return currentExceptionText();
  }
}

QString userErrorText(const AsyncError& error) {
  // A message without an exception is shown unchanged, so whoever makes such an error must already
  // word it for the user.
  return error.exception ? userErrorText(error.exception) : error.message;
}

QString userErrorTextLogged(const QString& logMessage) {
  // Only a catch block has a current exception; elsewhere this is null and the user would get an
  // empty text. The pointer also keeps the exception alive for the call below.
  const std::exception_ptr error = std::current_exception();
  LocalLogService::log(logMessage, currentExceptionText());
  return userErrorText(error);
}
