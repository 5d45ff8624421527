#pragma once
// The one reader for JSON that comes from outside the program: files the
// user picks, the installation config, the preferences file, persisted
// queues, server answers.
//
//   const auto root = outside_json::parse<nlohmann::ordered_json>(bytes, {.maxBytes = 1 << 20});
//
// Before a tree is built the text is checked in one pass: its size, its
// nesting depth, and every number (whole numbers must fit a signed 64-bit
// integer, decimals must be finite). A refusal throws outside_json::Error,
// whose what() is a Spanish sentence fit for the user; nothing of the text
// itself is quoted, so a secret in a damaged file never reaches a message.
// Both the host and the application link this (each its own copy of engine).

#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace outside_json {

inline constexpr int kMaxDepth = 64;
inline constexpr std::size_t kMaxBytes = 16u * 1024u * 1024u;

struct Limits {
  std::size_t maxBytes = kMaxBytes;
  int maxDepth = kMaxDepth;
};

class Error : public std::runtime_error {
public:
  enum class Kind { TooLarge, TooDeep, Truncated, Syntax, OutOfRange };
  Error(Kind kind, std::size_t byte, const std::string& message)
      : std::runtime_error(message), kind_(kind), byte_(byte) {}
  Kind kind() const { return kind_; }
  std::size_t byte() const { return byte_; }  // where the text went wrong (0: not known)

private:
  Kind kind_;
  std::size_t byte_;
};

// Throws Error when the text breaks a limit or is not JSON.
void check(std::string_view text, const Limits& limits = {});

// check(), then the tree.
template <class Json = nlohmann::ordered_json>
Json parse(std::string_view text, const Limits& limits = {}) {
  check(text, limits);
  return Json::parse(text.begin(), text.end());
}

// parse(), or a discarded value (is_discarded()) on refusal, for callers that
// answer their own message.
template <class Json = nlohmann::ordered_json>
Json parseOrDiscarded(std::string_view text, const Limits& limits = {}) {
  try {
    return parse<Json>(text, limits);
  } catch (const Error&) {
    return Json(Json::value_t::discarded);
  }
}

// A byte array's bytes (QByteArray, std::string, …) as a view.
template <class Bytes>
std::string_view view(const Bytes& bytes) {
  return std::string_view(bytes.data(), std::size_t(bytes.size()));
}

// The same sentence as an Error for a text that could not be read as a whole
// because it was larger than `maxBytes` (a reader that stops early).
Error tooLarge(std::size_t maxBytes);

}  // namespace outside_json
