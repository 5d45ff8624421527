/*
 * Checks outside JSON in one streaming pass without building a tree, and turns the first fault
 * into an Error with a Spanish message. check() tests the size, then lets the parser drive a
 * Checker, whose callbacks return false to stop the pass and record the kind of fault. check()
 * reads that record afterwards to pick the message.
 */
#include <engine/outside_json.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace outside_json {

namespace {

// Uses a larger unit only when it divides evenly: 16777216 gives "16 MB", 2048 gives "2 KB" and
// 1536 gives "1536 bytes".
std::string sizeText(std::size_t bytes) {
  if (bytes >= 1024u * 1024u && bytes % (1024u * 1024u) == 0) return std::to_string(bytes / (1024u * 1024u)) + " MB";
  if (bytes >= 1024u && bytes % 1024u == 0) return std::to_string(bytes / 1024u) + " KB";
  return std::to_string(bytes) + " bytes";
}

// Counts the depth and looks at every number; the first fault stops the pass.
class Checker : public nlohmann::json_sax<nlohmann::json> {
public:
  explicit Checker(int maxDepth) : maxDepth_(maxDepth) {}

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t value) override {
    // The parser reports whole numbers without a minus sign here, and they may exceed the signed
    // range: 9223372036854775807 passes, 9223372036854775808 does not.
    if (value <= number_unsigned_t(std::numeric_limits<std::int64_t>::max())) return true;
    return fail(Error::Kind::OutOfRange);
  }
  bool number_float(number_float_t value, const string_t& text) override {
    // A whole number too large for 64 bits arrives here as a decimal.
    const bool whole = text.find_first_of(".eE") == string_t::npos;
    // For example 18446744073709551616 has no point or exponent and is refused, while 1e3 passes
    // as a decimal.
    if (whole || !std::isfinite(value)) return fail(Error::Kind::OutOfRange);
    return true;
  }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    // 406: a number beyond a double; "unexpected end of input": the text stops short.
    if (e.id == 406) {
      kind_ = Error::Kind::OutOfRange;
    } else if (cutShort(position, e.what())) {
      kind_ = Error::Kind::Truncated;
    } else {
      kind_ = Error::Kind::Syntax;
    }
    failed_ = true;
    position_ = position;
    return false;
  }

  bool failed() const { return failed_; }
  // Must be set before parsing: with the size left at 0, cutShort() would take an unclosed string
  // or number anywhere in the text for a cut at its end.
  void setSize(std::size_t size) { size_ = size; }
  Error::Kind kind() const { return kind_; }
  std::size_t position() const { return position_; }

private:
  bool enter() {
    // Objects and arrays count together. With a limit of 64 the 64th open level passes and the
    // 65th is refused.
    if (++depth_ > maxDepth_) return fail(Error::Kind::TooDeep);
    return true;
  }
  bool leave() {
    --depth_;
    return true;
  }
  // Leaves position_ at 0, which Error defines as not known, since these callbacks are given no
  // position.
  bool fail(Error::Kind kind) {
    failed_ = true;
    kind_ = kind;
    return false;
  }

  // The text ends inside a value: the input ran out, or a string or a number
  // was still open at its last byte.
  bool cutShort(std::size_t position, std::string_view message) const {
    // This relies on the wording of the library's messages; if that changes, cut texts are
    // reported as Syntax instead. The position tells a cut from a plain mistake: "[1." fails past
    // its last byte and is Truncated, "[1.x]" fails at the x and is Syntax.
    if (message.find("unexpected end of input") != std::string_view::npos) return true;
    if (position < size_) return false;
    return message.find("missing closing quote") != std::string_view::npos ||
           message.find("expected digit") != std::string_view::npos ||
           message.find("or digit after exponent") != std::string_view::npos;
  }

  int maxDepth_;
  std::size_t size_ = 0;
  int depth_ = 0;
  bool failed_ = false;
  Error::Kind kind_ = Error::Kind::Syntax;
  std::size_t position_ = 0;
};

}  // namespace

Error tooLarge(std::size_t maxBytes) {
  return Error(Error::Kind::TooLarge, 0, "El contenido es demasiado grande (más de " + sizeText(maxBytes) + ").");
}

void check(std::string_view text, const Limits& limits) {
  // Tested first, so an oversized text costs no parsing. A text of exactly maxBytes passes.
  if (text.size() > limits.maxBytes) throw tooLarge(limits.maxBytes);
  Checker checker(limits.maxDepth);
  checker.setSize(text.size());
  // Strict mode also refuses anything but whitespace after the first complete value.
  const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &checker, nlohmann::json::input_format_t::json,
                                            /*strict=*/true);
  if (ok && !checker.failed()) return;
  const std::size_t byte = checker.position();
  switch (checker.kind()) {
    case Error::Kind::TooDeep:
      throw Error(Error::Kind::TooDeep, byte,
                  "El contenido tiene más de " + std::to_string(limits.maxDepth) + " niveles de anidamiento.");
    case Error::Kind::OutOfRange:
      throw Error(Error::Kind::OutOfRange, byte, "El contenido tiene un número fuera del rango admitido.");
    case Error::Kind::Truncated:
      throw Error(Error::Kind::Truncated, byte, "El contenido está incompleto: termina antes de tiempo.");
    // Syntax lands here and is thrown below; the Checker does not produce TooLarge, which was
    // dealt with above.
    default:
      break;
  }
  throw Error(Error::Kind::Syntax, byte,
              "El contenido no tiene un formato JSON válido (cerca del byte " + std::to_string(byte) + ").");
}

}  // namespace outside_json
