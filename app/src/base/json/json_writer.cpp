/*
 * Builds JSON text by appending to one string, settling separators just before each value. A stack
 * of open brackets tells whether a comma is due, and key() leaves a flag so that its value follows
 * the colon directly. value() walks a decoded tree through the same calls. The caller must pair
 * the brackets and follow each key with one value.
 */
#include "base/json/json_writer.h"

#include "base/format/shortest_double.h"

#include <nlohmann/json.hpp>

#include <cmath>

void JsonWriter::newline(std::size_t depth) {
  // A negative indent means compact text. With indent 2, depth 3 gives a line break and six
  // spaces.
  if (indent_ < 0) return;
  out_ += '\n';
  out_.append(depth * std::size_t(indent_), ' ');
}

void JsonWriter::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  // At the top level there is nothing to separate. In [1,2] the 1 finds the flag false and sets
  // it, so the 2 gets a comma.
  if (filled_.empty()) return;
  if (filled_.back()) out_ += ',';
  filled_.back() = true;
  newline(filled_.size());
}

void JsonWriter::open(char bracket) {
  // The bracket is itself an element of its parent, so this must run before the new level is
  // pushed.
  beforeValue();
  out_ += bracket;
  filled_.push_back(false);
}

void JsonWriter::close(char bracket) {
  const bool filled = filled_.back();
  // Popping first lines the closing bracket up with its parent. An empty container stays together
  // as {} or [].
  filled_.pop_back();
  if (filled) newline(filled_.size());
  out_ += bracket;
}

void JsonWriter::beginObject() { open('{'); }
void JsonWriter::endObject() { close('}'); }
void JsonWriter::beginArray() { open('['); }
void JsonWriter::endArray() { close(']'); }

void JsonWriter::key(std::string_view name) {
  // string() adds the comma and the escaping. The flag is set afterwards, because string() would
  // otherwise use it up.
  string(name);
  out_ += indent_ >= 0 ? ": " : ":";
  afterKey_ = true;
}

void JsonWriter::string(std::string_view text) {
  beforeValue();
  static const char* const kHex = "0123456789abcdef";
  out_ += '"';
  for (const char ch : text) {
    // As a signed char, a UTF-8 byte from 0x80 up would be negative and pass for a control
    // character below.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        if (c < 0x20) {
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 0xf];
        } else {
          out_ += ch;
        }
    }
  }
  out_ += '"';
}

void JsonWriter::string(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  string(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

void JsonWriter::integer(std::int64_t value) {
  beforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::number(double value) {
  beforeValue();
  out_ += std::isfinite(value) ? shortestDoubleUtf8(value) : std::string("null");
}

void JsonWriter::boolean(bool value) {
  beforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  beforeValue();
  out_ += "null";
}

void JsonWriter::value(const nlohmann::ordered_json& json) {
  using Type = nlohmann::ordered_json::value_t;
  switch (json.type()) {
    case Type::object:
      beginObject();
      for (auto it = json.begin(); it != json.end(); ++it) {
        key(it.key());
        value(it.value());
      }
      endObject();
      return;
    case Type::array:
      beginArray();
      for (const auto& element : json) value(element);
      endArray();
      return;
    case Type::string:
      string(json.get_ref<const std::string&>());
      return;
    case Type::boolean:
      boolean(json.get<bool>());
      return;
    case Type::number_integer:
      integer(json.get<std::int64_t>());
      return;
    case Type::number_unsigned:
      // integer() takes a signed value, so unsigned ones are written here to keep those above the
      // int64 range.
      beforeValue();
      out_ += std::to_string(json.get<std::uint64_t>());
      return;
    case Type::number_float:
      number(json.get<double>());
      return;
    default:
      null();
      return;
  }
}
