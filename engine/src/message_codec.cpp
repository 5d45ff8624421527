/*
 * Turns method calls and their answers into CBOR bytes and back. A call is a map with "method" and
 * "args"; an answer is an array whose first item is 0 for success or 1 for an error. The decoders
 * return nullopt for bytes of another shape, so the channels can answer or throw in their own way.
 */
#include "engine/message_codec.h"

#include <QCborArray>
#include <QCborMap>

namespace engine::codec {

QByteArray encodeValue(const QCborValue& value) { return value.toCbor(); }

QCborValue decodeValue(const QByteArray& bytes) { return QCborValue::fromCbor(bytes); }

QByteArray encodeMethodCall(const MethodCall& call) {
  QCborMap map;
  map.insert(QStringLiteral("method"), call.method);
  map.insert(QStringLiteral("args"), call.args);
  return QCborValue(map).toCbor();
}

std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes) {
  QCborParserError error;
  const QCborValue value = QCborValue::fromCbor(bytes, &error);
  if (error.error != QCborError::NoError || !value.isMap()) return std::nullopt;
  const QCborMap map = value.toMap();
  const QCborValue method = map.value(QStringLiteral("method"));
  if (!method.isString()) return std::nullopt;
  // Missing args are accepted and come out as an undefined value; only the method name is
  // required.
  return MethodCall{method.toString(), map.value(QStringLiteral("args"))};
}

QByteArray encodeSuccess(const QCborValue& result) {
  // Even an undefined result gives a two-item array, so a success cannot be mistaken for the empty
  // reply that means not implemented.
  QCborArray array{0, result};
  return QCborValue(array).toCbor();
}

QByteArray encodeError(const QString& code, const QString& message, const QCborValue& details) {
  QCborArray array{1, code, message, details};
  return QCborValue(array).toCbor();
}

std::optional<MethodEnvelope> decodeEnvelope(const QByteArray& bytes) {
  QCborParserError error;
  const QCborValue value = QCborValue::fromCbor(bytes, &error);
  if (error.error != QCborError::NoError || !value.isArray()) return std::nullopt;
  const QCborArray array = value.toArray();
  if (array.isEmpty() || !array.at(0).isInteger()) return std::nullopt;
  MethodEnvelope envelope;
  // The tag and the length must agree: [0, x] is a success and [1, code, message, details] an
  // error, while [0] or [1, code] is refused below.
  if (array.at(0).toInteger() == 0 && array.size() == 2) {
    envelope.ok = true;
    envelope.result = array.at(1);
    return envelope;
  }
  if (array.at(0).toInteger() == 1 && array.size() == 4) {
    envelope.ok = false;
    envelope.code = array.at(1).toString();
    envelope.message = array.at(2).toString();
    envelope.details = array.at(3);
    return envelope;
  }
  return std::nullopt;
}

}  // namespace engine::codec
