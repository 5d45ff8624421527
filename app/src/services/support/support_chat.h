#pragma once
// The support chat's records as read from the cloud documents: a conversation
// ("support_chats/<id>") and one of its messages ("…/messages/<id>"), and the
// one failure every support callable raises, whose sentence is shown as is.
//
//   SupportChat c = SupportChat::fromData(id, fields);   // throws on a field of the wrong kind
//   if (c.isOpen()) title += c.tag();                      // "#0042"

#include <QDateTime>
#include <QString>
#include <exception>
#include <optional>
#include <string>

#include "services/cloud/cloud_value.h"

class SupportException : public std::exception {
public:
  explicit SupportException(QString message) : message_(std::move(message)), what_(message_.toStdString()) {}
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return what_.c_str(); }

private:
  QString message_;
  std::string what_;
};

struct SupportChat {
  QString id;
  std::optional<qint64> number;
  QString clientName;
  QString problem;
  QString status = QStringLiteral("waiting");
  std::optional<QString> agentName;
  std::optional<QString> remote;
  qint64 unreadClient = 0;
  std::optional<qint64> rating;
  bool contactLeft = false;
  std::optional<QDateTime> createdAt;  // local time, as every time below
  std::optional<QDateTime> expiresAt;
  std::optional<QDateTime> closedAt;
  QString lastMessage;
  std::optional<QString> lastMessageBy;
  std::optional<QDateTime> agentTypingAt;

  // Throws std::invalid_argument when a text or number field holds another kind.
  static SupportChat fromData(const QString& id, const CloudMap& data);
  bool isOpen() const;
  QString tag() const;
  // closedAt kept when set, else the current local time.
  SupportChat withStatus(const QString& nextStatus) const;
  bool operator==(const SupportChat&) const = default;
};

struct SupportChatMessage {
  QString id;
  QString by = QStringLiteral("system");
  QString type = QStringLiteral("text");
  QString text;
  std::optional<QString> name;
  std::optional<QDateTime> at;

  static SupportChatMessage fromData(const QString& id, const CloudMap& data);
  bool operator==(const SupportChatMessage&) const = default;
};

namespace support_fields {
// The field's text, `fallback` when missing or null; throws for another kind.
QString text(const CloudMap& data, const QString& key, const QString& fallback = {});
std::optional<QString> optionalText(const CloudMap& data, const QString& key);
// A number truncated towards zero; throws for another kind.
std::optional<qint64> optionalInt(const CloudMap& data, const QString& key);
// A timestamp as local time; anything else reads as none.
std::optional<QDateTime> time(const CloudMap& data, const QString& key);
}  // namespace support_fields
