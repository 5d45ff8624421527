/*
 * Checks that userErrorText turns exceptions from the database, network, download and JSON layers
 * into Spanish sentences for the user. Each table row holds a captured exception, a piece of text
 * the result must contain and, for some, a technical piece it must not show. One loop runs all
 * rows through the same checks.
 */
#include "services/log/user_error_text.h"

#include "store/engine/db_errors.h"
#include "services/cloud/http_transport.h"
#include "services/update/verified_download.h"

#include <engine/outside_json.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

// An exception_ptr keeps the concrete type of the exception, so one table can hold DbError,
// HttpTimeoutError and the rest side by side. If raise throws nothing, the result is a null
// pointer.
std::exception_ptr caught(const std::function<void()>& raise) {
  try {
    raise();
  } catch (...) {
    return std::current_exception();
  }
  return {};
}

TEST(UserErrorText, KnownFailuresReadAsSpanishSentencesWithoutTheTechnicalText) {
  const struct {
    const char* name;
    std::exception_ptr error;
    const char* says;
    const char* never;
  } cases[] = {
      {"checkout without an open register",
       caught([] { throw DbError(787, QStringLiteral("FOREIGN KEY constraint failed")); }), "caja que no está abierta",
       "FOREIGN KEY"},
      {"a repeated value",
       caught([] { throw DbError(2067, QStringLiteral("UNIQUE constraint failed: users.username")); }),
       "Ya existe un registro", "UNIQUE"},
      {"busy", caught([] { throw DbError(5, QStringLiteral("database is locked")); }), "ocupada", "locked"},
      {"damaged", caught([] { throw DbError(26, QStringLiteral("file is not a database")); }), "dañada", "file is not"},
      {"disk full", caught([] { throw DbError(13, QStringLiteral("database or disk is full")); }), "disco está lleno",
       "disk is full"},
      {"the program's own rule", caught([] { throw DbError(1811, QStringLiteral("disco lleno")); }), "disco lleno", ""},
      {"network unreachable", caught([] {
         throw HttpTransportError(QNetworkReply::ConnectionRefusedError, QStringLiteral("Connection refused"));
       }),
       "No hay conexión con el servidor", "Connection refused"},
      {"time-out", caught([] { throw HttpTimeoutError(std::chrono::milliseconds(15000)); }), "tardó demasiado", ""},
      {"a manifest too large",
       caught([] { throw HttpTransportError(QNetworkReply::UnknownContentError, VerifiedDownload::kBodyTooLarge); }),
       "demasiado grande", "Error de red"},
      {"a file that is not valid", caught([] { (void)outside_json::parse("{\"a\": [1,"); }), "El archivo no es válido",
       "json.exception"},
      {"anything else keeps its own text", caught([] { throw std::runtime_error("ID de factura inválido."); }),
       "ID de factura inválido.", ""},
  };
  for (const auto& c : cases) {
    // Adds the row's name to a failure message, since all rows share the same expectations.
    SCOPED_TRACE(c.name);
    const QString text = userErrorText(c.error);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
    // Every string contains the empty string, so a row without forbidden text has to skip this
    // check or it would fail.
    if (*c.never) {
      EXPECT_FALSE(text.contains(QString::fromUtf8(c.never))) << text.toStdString();
    }
  }
}

}  // namespace
