/*
 * Turns a PDF on disk into one request to a cloud function that mails it. The public senders
 * differ in the kind they name and the parameters they pack, then hand the work to send(), which
 * reads and encodes the file, builds the payload, awaits the call and prints the outcome. A
 * process-wide time limit, held in an atomic, applies to the calls. Arguments are taken by value
 * because the coroutines may still need them after suspending.
 */
#include "services/email/email_service.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/io/file_system_exception.h"
#include "base/session/installation_id.h"
#include "services/cloud/callable_function_client.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <exception>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

std::atomic<std::chrono::milliseconds::rep> timeoutMs{EmailService::kTimeout.count()};


}  // namespace

std::chrono::milliseconds EmailService::timeout() { return std::chrono::milliseconds(timeoutMs.load()); }

void EmailService::setTimeout(std::chrono::milliseconds limit) { timeoutMs.store(limit.count()); }

QCoro::Task<void> EmailService::sendEmailWithAttachment(CallableFunctions functions, QString pdfPath, int closingNumber,
                                                        QString fromName, QString recipient, QString status) {
  ordered_json params = ordered_json::object();
  params["closingNumber"] = closingNumber;
  params["status"] = utf8(status);
  const QString fileName = QFileInfo(pdfPath).fileName();
  // The name is the last part of the path, so "/tmp/cierre_12.pdf" gives "cierre_12.pdf". A path
  // ending in a slash gives no name, and the key is then left out instead of sent empty.
  if (!fileName.isEmpty()) params["fileName"] = utf8(fileName);
  co_await send(std::move(functions), std::move(pdfPath), std::move(fromName), QStringLiteral("closure"),
                std::move(params), std::move(recipient));
}

QCoro::Task<void> EmailService::sendPayrollEmail(CallableFunctions functions, QString pdfPath, QString fromName,
                                                 int periodId, QString recipient) {
  ordered_json params = ordered_json::object();
  params["periodId"] = periodId;
  co_await send(std::move(functions), std::move(pdfPath), std::move(fromName), QStringLiteral("payroll"),
                std::move(params), std::move(recipient));
}

QCoro::Task<void> EmailService::sendCustomReportEmail(CallableFunctions functions, QString pdfPath, QString fromName,
                                                      QString period, QString recipient) {
  ordered_json params = ordered_json::object();
  params["period"] = utf8(period);
  co_await send(std::move(functions), std::move(pdfPath), std::move(fromName), QStringLiteral("sales"),
                std::move(params), std::move(recipient));
}

QCoro::Task<void> EmailService::send(CallableFunctions functions, QString pdfPath, QString fromName, QString kind,
                                     ordered_json params, QString recipient) {
  QFile file(pdfPath);
  if (!file.exists() || !file.open(QIODevice::ReadOnly))
    throw FileSystemException(QStringLiteral("No se encontró el PDF del reporte"), pdfPath);
  // Base64 makes text that JSON can carry, at four characters for every three bytes: a
  // 300,000-byte PDF becomes 400,000 characters, held in memory beside the rest of the payload.
  const QByteArray encoded = file.readAll().toBase64();
  file.close();

  ordered_json data = ordered_json::object();
  // An installation without an id still sends; the payload then has no "clientId" key.
  if (const auto clientId = InstallationId::current()) data["clientId"] = utf8(*clientId);
  data["kind"] = utf8(kind);
  data["recipient"] = utf8(recipient.trimmed());
  data["fromName"] = utf8(fromName);
  data["params"] = std::move(params);
  data["pdfBase64"] = encoded.toStdString();

  const auto client = functions.client();
  std::exception_ptr failure;
  try {
    // The limit is read here, so a change through setTimeout() reaches later calls and not one
    // already under way.
    co_await client->call(QString::fromLatin1(kFunctionName), std::move(data), timeout());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    Console::print(QStringLiteral("❌ Error enviando correo (") + kind + QStringLiteral("): ") + exceptionText(failure));
    // Rethrows the captured exception itself, so its type and details survive the console line
    // printed first.
    std::rethrow_exception(failure);
  }
  Console::print(QStringLiteral("✅ Correo (") + kind + QStringLiteral(") enviado correctamente a ") + recipient);
}
