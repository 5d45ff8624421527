#pragma once
// Sends a report that already exists as a PDF file to one address. There is no
// mail client here: the file travels Base64-encoded to the cloud function
// "sendReportEmail", which composes and sends the mail.

#include <QCoro/QCoroTask>
#include <QString>

#include "services/cloud/callable_function_client.h"
#include <chrono>
#include <nlohmann/json_fwd.hpp>

class EmailService {
public:
  static constexpr const char* kFunctionName = "sendReportEmail";
  static constexpr std::chrono::milliseconds kTimeout{60000};
  // The call's time limit: kTimeout, unless a test shortens it.
  static std::chrono::milliseconds timeout();
  static void setTimeout(std::chrono::milliseconds limit);

  // The register closing report (kind "closure").
  // Each goes through `functions`, the app root's callable functions.
  static QCoro::Task<void> sendEmailWithAttachment(CallableFunctions functions, QString pdfPath, int closingNumber,
                                                   QString fromName, QString recipient, QString status);
  // The report of a payroll period (kind "payroll").
  static QCoro::Task<void> sendPayrollEmail(CallableFunctions functions, QString pdfPath, QString fromName,
                                            int periodId, QString recipient);
  // A report of the reports centre (kind "sales").
  static QCoro::Task<void> sendCustomReportEmail(CallableFunctions functions, QString pdfPath, QString fromName,
                                                 QString period, QString recipient);

  // Shared by the three: reads the file (FileSystemException "No se encontró el
  // PDF del reporte" when it is missing or unreadable, before anything is sent),
  // calls the function and prints the outcome to the console. Failures of the
  // call reach the caller unchanged.
  static QCoro::Task<void> send(CallableFunctions functions, QString pdfPath, QString fromName, QString kind,
                                nlohmann::ordered_json params, QString recipient);
};
