/*
 * Turns the loosely typed fields of a cloud document into support chat and message values. The
 * field readers treat a missing or null text or number as absent and throw for another kind,
 * whereas a time of the wrong kind just reads as absent. Both fromData methods are built on these
 * readers, so one bad text or number field fails the whole record and leaves the caller to handle
 * it.
 */
#include "services/support/support_chat.h"

#include <cmath>
#include <stdexcept>

#include "base/time/time_source.h"

namespace support_fields {

namespace {
[[noreturn]] void wrongKind(const QString& key, const CloudValue& value) {
  throw std::invalid_argument(
      QStringLiteral("El campo \"%1\" no es del tipo esperado (%2)").arg(key, value.typeName()).toStdString());
}
}  // namespace

std::optional<QString> optionalText(const CloudMap& data, const QString& key) {
  const CloudValue* v = data.find(key);
  if (!v || v->isNull()) return std::nullopt;
  if (!v->isString()) wrongKind(key, *v);
  return v->toString();
}

QString text(const CloudMap& data, const QString& key, const QString& fallback) {
  return optionalText(data, key).value_or(fallback);
}

std::optional<qint64> optionalInt(const CloudMap& data, const QString& key) {
  const CloudValue* v = data.find(key);
  if (!v || v->isNull()) return std::nullopt;
  if (v->isInt()) return v->toInt();
  // NaN and infinity go on to wrongKind, because converting them to an integer is undefined. 4.9
  // becomes 4 and -4.9 becomes -4.
  if (v->isDouble() && std::isfinite(v->toDouble())) return qint64(std::trunc(v->toDouble()));
  wrongKind(key, *v);
}

std::optional<QDateTime> time(const CloudMap& data, const QString& key) {
  const CloudValue* v = data.find(key);
  if (!v) return std::nullopt;
  if (v->isTimestamp()) return std::get<CloudTimestamp>(v->storage()).toDateTime().toLocalTime();
  if (v->isDateTime()) return std::get<QDateTime>(v->storage()).toLocalTime();
  return std::nullopt;
}

}  // namespace support_fields

using namespace support_fields;

SupportChat SupportChat::fromData(const QString& id, const CloudMap& data) {
  SupportChat c;
  c.id = id;
  c.number = optionalInt(data, QStringLiteral("number"));
  c.clientName = text(data, QStringLiteral("clientName"));
  c.problem = text(data, QStringLiteral("problem"));
  c.status = text(data, QStringLiteral("status"), QStringLiteral("waiting"));
  c.agentName = optionalText(data, QStringLiteral("agentName"));
  c.remote = optionalText(data, QStringLiteral("remote"));
  c.unreadClient = optionalInt(data, QStringLiteral("unreadClient")).value_or(0);
  c.rating = optionalInt(data, QStringLiteral("rating"));
  c.contactLeft = data.value(QStringLiteral("contactLeft")).toBool();
  c.createdAt = time(data, QStringLiteral("createdAt"));
  c.expiresAt = time(data, QStringLiteral("expiresAt"));
  c.closedAt = time(data, QStringLiteral("closedAt"));
  c.lastMessage = text(data, QStringLiteral("lastMessage"));
  c.lastMessageBy = optionalText(data, QStringLiteral("lastMessageBy"));
  c.agentTypingAt = time(data, QStringLiteral("agentTypingAt"));
  return c;
}

// Another status, even an unknown one, counts as closed. findOpenChat queries for the same two
// words, so both places have to change together.
bool SupportChat::isOpen() const { return status == QLatin1String("waiting") || status == QLatin1String("active"); }

QString SupportChat::tag() const {
  if (!number) return {};
  // Four digits is a minimum width: 7 gives "#0007", while 12345 stays "#12345".
  return QLatin1Char('#') + QString::number(*number).rightJustified(4, QLatin1Char('0'));
}

SupportChat SupportChat::withStatus(const QString& nextStatus) const {
  SupportChat c = *this;
  c.status = nextStatus;
  if (!c.closedAt) c.closedAt = TimeSource::current().localNow();
  return c;
}

SupportChatMessage SupportChatMessage::fromData(const QString& id, const CloudMap& data) {
  SupportChatMessage m;
  m.id = id;
  // The qualifier is needed here: the member named text hides the reader of the same name inside
  // this struct.
  m.by = support_fields::text(data, QStringLiteral("by"), QStringLiteral("system"));
  m.type = support_fields::text(data, QStringLiteral("type"), QStringLiteral("text"));
  m.text = support_fields::text(data, QStringLiteral("text"));
  m.name = optionalText(data, QStringLiteral("name"));
  m.at = time(data, QStringLiteral("at"));
  return m;
}
