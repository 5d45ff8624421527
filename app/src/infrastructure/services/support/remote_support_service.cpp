/*
 * Redeems a support code through callSupportFunction() and turns the "minutes" of the answer into
 * a session length within fixed limits.
 */
#include "infrastructure/services/support/remote_support_service.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "infrastructure/services/support/support_chat_service.h"

using nlohmann::ordered_json;

const QString RemoteSupportService::kCodeNotVerified =
    QStringLiteral("No se pudo verificar el código. Por favor, revise su conexión a internet.");

QCoro::Task<qint64> RemoteSupportService::redeemAccessCode(QString code) {
  QCoro::Task<ordered_json> call =
      callSupportFunction(QStringLiteral("redeemSupportAccessCode"), ordered_json{{"code", code.trimmed().toStdString()}},
                          SupportChatService::kCallLimitMs, kCodeNotVerified);
  const ordered_json result = co_await std::move(call);
  qint64 minutes = kDefaultSessionMinutes;
  auto found = result.find("minutes");
  // A missing or non-numeric value, a text such as "90" included, keeps the default of 60.
  if (found != result.end() && found->is_number()) {
    const double value = found->get<double>();
    // Bounded before the cast, because converting a double outside the qint64 range is undefined.
    // 90.9 becomes 90; 0.5 becomes 0, which the final clamp raises to 1; 5000 ends as 1440.
    if (std::isfinite(value)) minutes = qint64(std::clamp(std::trunc(value), -1e12, 1e12));
  }
  co_return std::clamp(minutes, kMinSessionMinutes, kMaxSessionMinutes);
}
