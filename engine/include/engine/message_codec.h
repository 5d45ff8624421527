#pragma once
// The standard method codec: a call is the CBOR map {"method": text, "args": value};
// a reply is [0, result] on success or [1, code, message, details] on error.

#include <QByteArray>
#include <QCborValue>
#include <QString>
#include <optional>

namespace engine {

struct MethodCall {
  QString method;
  QCborValue args;
};

struct MethodEnvelope {
  bool ok = true;
  QCborValue result;  // when ok
  QString code;       // when !ok
  QString message;
  QCborValue details;
};

namespace codec {
QByteArray encodeValue(const QCborValue& value);
QCborValue decodeValue(const QByteArray& bytes);

QByteArray encodeMethodCall(const MethodCall& call);
std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes);

QByteArray encodeSuccess(const QCborValue& result);
QByteArray encodeError(const QString& code, const QString& message, const QCborValue& details = {});
// nullopt for a malformed envelope. An empty reply must be checked by the caller first.
std::optional<MethodEnvelope> decodeEnvelope(const QByteArray& bytes);
}  // namespace codec

}  // namespace engine
