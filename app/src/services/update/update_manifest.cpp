/*
 * Turns the bytes of an update manifest into checked values and builds the addresses used to fetch
 * it and the files it names. The host from updateHost() feeds manifestUrl() and fileUrl(), and the
 * root object from parse() feeds platformEntry() and release(). Those two read members through the
 * helpers in the unnamed namespace, which treat missing and null alike and mostly throw
 * std::invalid_argument naming the member when its type is wrong. Nothing is downloaded here and
 * no state is kept between calls.
 */
#include "services/update/update_manifest.h"

#include "base/config/not_configured_error.h"

#include "base/config/install_config.h"
#include "base/platform/platform.h"

#include <cmath>
#include <cstdint>
#include <engine/outside_json.h>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace update_manifest {

namespace {

using nlohmann::json;

[[noreturn]] void wrongType(const char* member, const char* expected) {
  throw std::invalid_argument(std::string("\"") + member + "\" no es " + expected);
}

// A member that is missing or null reads as none.
const json* member(const json& object, const char* name) {
  const auto it = object.find(name);
  // The pointer refers into `object`, so it is valid only while that document lives unchanged.
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<QString> text(const json& object, const char* name) {
  const json* value = member(object, name);
  if (!value) return std::nullopt;
  if (!value->is_string()) wrongType(name, "texto");
  return QString::fromStdString(value->get<std::string>());
}

// Never throws on a wrong type: the text "true" and the number 1 both read as false.
bool isTrue(const json& object, const char* name) {
  const json* value = member(object, name);
  return value && value->is_boolean() && value->get<bool>();
}

std::optional<qint64> wholeNumber(const json& object, const char* name) {
  const json* value = member(object, name);
  if (!value) return std::nullopt;
  // 2^64 - 1 must not wrap to -1.
  if (value->is_number_unsigned() && value->get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
    return qint64(value->get<std::uint64_t>());
  // Signed values land here, and so do unsigned ones above INT64_MAX, because is_number_integer()
  // holds for both; 2^64 - 1 converts to -1, fails the sign test and ends in wrongType().
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) return qint64(value->get<std::int64_t>());
  if (value->is_number_float()) {
    const double d = value->get<double>();
    // Accepts 1048576.0 but not 1.5. The bound lies just under 2^53, where doubles still hold
    // every whole number exactly and the cast cannot overflow.
    if (d >= 0 && d < 9.0e15 && std::floor(d) == d) return qint64(d);
  }
  wrongType(name, "un número entero no negativo");
}

}  // namespace

QCoro::Task<QString> updateHost() {
  const InstallConfig config = co_await InstallConfig::load(Platform::messenger());
  QString host = config.updateHost.value_or(QString()).trimmed();
  while (host.endsWith(QLatin1Char('/'))) host.chop(1);
  // Tested after trimming, so a host of only blanks or slashes counts as not configured too.
  if (host.isEmpty())
    throw NotConfiguredError(
        QStringLiteral("Este equipo no tiene configurado un servidor de actualizaciones (updateHost)."));
  co_return host;
}

QUrl manifestUrl(const QString& host, qint64 nowMs) {
  return QUrl(host + QStringLiteral("/version.json?t=") + QString::number(nowMs));
}

QString fileUrl(const QString& host, const QString& file) { return host + QLatin1Char('/') + file; }

json parse(const QByteArray& body) {
  json root;
  try {
    // The view carries an explicit length, so the body is parsed without a copy and needs no
    // terminating zero.
    root = outside_json::parse<json>(std::string_view(body.constData(), std::size_t(body.size())),
                                     {.maxBytes = kMaxBytes});
  } catch (const outside_json::Error& e) {
    throw std::invalid_argument(std::string("el manifiesto no se puede leer: ") + e.what());
  }
  if (!root.is_object()) throw std::invalid_argument("el manifiesto no es un objeto JSON");
  return root;
}

std::optional<UpdateManifestEntry> platformEntry(const json& root, const QString& installSource) {
  // Any source other than exactly "microsoft_store", an empty one included, selects "macos".
  const char* key = installSource == QLatin1String("microsoft_store") ? "microsoftStore" : "macos";
  const json* entry = member(root, key);
  if (!entry || !entry->is_object()) return std::nullopt;
  UpdateManifestEntry out;
  out.version = text(*entry, "version").value_or(QString());
  out.file = text(*entry, "file");
  // Only the type is checked; the build number is not handed on.
  if (const json* build = member(*entry, "build"); build && !build->is_number()) wrongType("build", "un número");
  // A text that is no date leaves releasedAt empty, while a value that is not a text throws.
  if (const std::optional<QString> released = text(*entry, "releasedAt")) out.releasedAt = parseIsoDateTime(*released);
  out.sha256 = text(*entry, "sha256");
  out.sizeBytes = wholeNumber(*entry, "sizeBytes");
  out.mandatory = isTrue(*entry, "mandatory");
  return out;
}

std::optional<UpdateManifestRelease> release(const json& root, const QString& version) {
  const json* releases = member(root, "releases");
  if (!releases) return std::nullopt;
  if (!releases->is_array()) wrongType("releases", "una lista");
  const std::string wanted = version.toStdString();
  for (const json& element : *releases) {
    if (!element.is_object()) continue;
    const json* v = member(element, "version");
    // A version of the wrong type just skips the element, since it cannot be the wanted one.
    if (!v || !v->is_string() || v->get<std::string>() != wanted) continue;
    UpdateManifestRelease out;
    out.mandatory = isTrue(element, "mandatory");
    if (const json* highlights = member(element, "highlights")) {
      if (!highlights->is_array()) wrongType("highlights", "una lista");
      for (const json& h : *highlights)
        if (h.is_string()) out.highlights << QString::fromStdString(h.get<std::string>());
    }
    // The first match ends the search, so later duplicates are never examined.
    return out;
  }
  return std::nullopt;
}

std::optional<QDateTime> parseIsoDateTime(const QString& text) {
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!parsed.isValid()) parsed = QDateTime::fromString(text, Qt::ISODate);
  if (!parsed.isValid()) {
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // A date alone becomes the start of that day in local time.
    if (day.isValid()) parsed = day.startOfDay();
  }
  if (!parsed.isValid()) return std::nullopt;
  return parsed;
}

}  // namespace update_manifest
