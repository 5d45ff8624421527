#pragma once
// Writes JSON text as it goes, in the form of jsonText (json_text.h): keys in
// the order written, UTF-8 as is, doubles in their shortest round-trip form
// with a fraction part, compact or indented like nlohmann's dump(indent). For
// large exports, where building the whole document first costs more than
// writing it.
//
//   JsonWriter w(2);
//   w.beginObject();
//   w.key("productionHistory");
//   w.beginArray();
//   …
//   w.endArray();
//   w.endObject();
//   const std::string text = w.take();

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
public:
  explicit JsonWriter(int indent = -1) : indent_(indent) {}

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // The key of the next member (inside an object).
  void key(std::string_view name);

  void string(std::string_view text);
  void string(const QString& text);
  void integer(std::int64_t value);
  void number(double value);  // null when not finite
  void boolean(bool value);
  void null();
  // A decoded value, written the same way.
  void value(const nlohmann::ordered_json& json);

  std::string take() { return std::move(out_); }

private:
  void beforeValue();
  void open(char bracket);
  void close(char bracket);
  void newline(std::size_t depth);

  int indent_;
  std::string out_;
  // Per open bracket: whether it holds an element yet.
  std::vector<bool> filled_;
  bool afterKey_ = false;
};
