/*
 * Feeds text to outside_json::parse and checks both sides of its limits: which input is thrown
 * back as an outside_json::Error, with what kind and Spanish wording, and which edge values come
 * through intact. The refusals are rows of one table, each with its own limits and a fragment that
 * the message must contain. Both tests use the same bracket builder to probe the depth limit, one
 * from above and one from below.
 */
#include <engine/outside_json.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using Kind = outside_json::Error::Kind;

// nested(2, "") gives [[]], so depth is exactly the number of arrays open at the innermost point.
std::string nested(int depth, const std::string& tail) {
  return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']') + tail;
}

struct Refusal {
  const char* name;
  std::string text;
  outside_json::Limits limits;
  Kind kind;
  const char* says;  // part of the Spanish sentence
};

TEST(OutsideJson, RefusesWhatBreaksALimitWithASpanishReason) {
  // The brackets are balanced and a further member follows, so only the depth can be the ground
  // for refusal.
  const std::string deep = "{\"a\":" + std::string(100'000, '[') + std::string(100'000, ']') + ",\"b\":1}";
  const Refusal cases[] = {
      {"depth 100,000 then another member", deep, {}, Kind::TooDeep, "niveles de anidamiento"},
      {"one level over the limit", nested(65, ""), {}, Kind::TooDeep, "más de 64 niveles"},
      {"larger than the cap",
       std::string("[") + std::string(2000, ' ') + "]",
       {.maxBytes = 1024},
       Kind::TooLarge,
       "1 KB"},
      {"cut short", "{\"a\": [1, 2", {}, Kind::Truncated, "incompleto"},
      {"cut inside a text", "{\"a\": \"secr", {}, Kind::Truncated, "incompleto"},
      {"cut inside a number", "[1.", {}, Kind::Truncated, "incompleto"},
      {"empty", "", {}, Kind::Truncated, "incompleto"},
      {"not JSON", "{\"a\" 1}", {}, Kind::Syntax, "cerca del byte"},
      {"trailing comma", "[1,]", {}, Kind::Syntax, "no tiene un formato JSON válido"},
      {"bytes after the value", "{} x", {}, Kind::Syntax, "no tiene un formato JSON válido"},
      {"invalid UTF-8", "[\"\xff\"]", {}, Kind::Syntax, "no tiene un formato JSON válido"},
      {"2^64 - 1", "{\"sizeBytes\": 18446744073709551615}", {}, Kind::OutOfRange, "fuera del rango"},
      {"2^63", "[9223372036854775808]", {}, Kind::OutOfRange, "fuera del rango"},
      {"below -2^63", "[-9223372036854775809]", {}, Kind::OutOfRange, "fuera del rango"},
      {"beyond a double", "[1e400]", {}, Kind::OutOfRange, "fuera del rango"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)outside_json::parse(c.text, c.limits);
      // Coming back from parse at all is the failure; ADD_FAILURE is not fatal, so the rows after
      // this one still run.
      ADD_FAILURE() << "accepted";
    } catch (const outside_json::Error& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(OutsideJson, KeepsWhatIsWithinTheLimits) {
  const auto edge =
      outside_json::parse("{\"max\": 9223372036854775807, \"min\": -9223372036854775808, \"d\": 1.5e300}");
  EXPECT_EQ(edge["max"].get<std::int64_t>(), INT64_MAX);
  EXPECT_EQ(edge["min"].get<std::int64_t>(), INT64_MIN);
  // The default depth limit is inclusive: 64 levels pass here, while the 65 in the table above are
  // refused.
  EXPECT_TRUE(outside_json::parse(nested(64, "")).is_array());
  // Key order is kept, as everywhere else in the program.
  EXPECT_EQ(outside_json::parse("{\"b\":1,\"a\":2}").dump(), "{\"b\":1,\"a\":2}");
}

}  // namespace
