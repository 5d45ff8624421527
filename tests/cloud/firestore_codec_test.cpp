// Typed field values and commit writes as the document store receives them.

#include <gtest/gtest.h>

#include <QPoint>
#include <QTimeZone>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "services/cloud/firestore_rest_client.h"

using nlohmann::ordered_json;

namespace {

// Checks the translation between the program's values and the document store's typed JSON, in both
// directions, without sending a request. Values pass through the static encodeValue and
// decodeValue, while encodeWrite also needs the configured client, since the project id becomes
// part of the full document name. A write is split into plain fields, a mask of field paths, a
// list of transforms and a precondition, and the tests compare these parts. Many comparisons use
// the dumped text, so key order and number format count too.
class FirestoreCodecTest : public ::testing::Test {
protected:
  void SetUp() override { client.configure({QStringLiteral("http://127.0.0.1:1"), QStringLiteral("talloracloud")}); }
  QString invalidArgument(const RestWrite& write) const;

  FirestoreRestClient client;
};

// Returns the message of the std::invalid_argument that encoding raises, or an empty string when
// the write encodes. Any other exception passes through and fails the calling test.
QString FirestoreCodecTest::invalidArgument(const RestWrite& write) const {
  try {
    client.encodeWrite(write);
  } catch (const std::invalid_argument& error) {
    return QString::fromUtf8(error.what());
  }
  return {};
}

}  // namespace

TEST_F(FirestoreCodecTest, EncodesEveryPlainValueKind) {
  // 09:30:05.250 local time is six hours behind UTC, so the encoder has to convert it to
  // 15:30:05.250 and keep the milliseconds.
  const QDateTime local(QDate(2026, 1, 15), QTime(9, 30, 5, 250), QTimeZone::systemTimeZone());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    CloudValue value;
    const char* json;
  };
  // Integers travel as strings: 9007199254740993 is 2^53 + 1, which a double cannot hold, so a
  // JSON number could lose its last digit in a reader. NaN and both infinities have no JSON number
  // and are written as 0.0. A CloudTimestamp holds seconds and nanoseconds, so 5,000,000 becomes
  // .005.
  const std::vector<Case> cases = {
      {"none", CloudValue(), R"({"nullValue":null})"},
      {"bool", true, R"({"booleanValue":true})"},
      {"int", 5, R"({"integerValue":"5"})"},
      {"int64", qint64(9007199254740993LL), R"({"integerValue":"9007199254740993"})"},
      {"double", 2.5, R"({"doubleValue":2.5})"},
      {"whole double", 3.0, R"({"doubleValue":3.0})"},
      {"nan", nan, R"({"doubleValue":0.0})"},
      {"+inf", inf, R"({"doubleValue":0.0})"},
      {"-inf", -inf, R"({"doubleValue":0.0})"},
      {"text", "Caja ñ", R"({"stringValue":"Caja ñ"})"},
      // TZ is America/Costa_Rica (UTC-6) in the tests.
      {"local date-time", local, R"({"timestampValue":"2026-01-15T15:30:05.250Z"})"},
      {"timestamp", CloudTimestamp{0, 5'000'000}, R"({"timestampValue":"1970-01-01T00:00:00.005Z"})"},
      {"list", CloudList{1, "a"}, R"({"arrayValue":{"values":[{"integerValue":"1"},{"stringValue":"a"}]}})"},
      {"ordered map", CloudMap{{"z", 1}, {"a", false}},
       R"({"mapValue":{"fields":{"z":{"integerValue":"1"},"a":{"booleanValue":false}}}})"},
      {"empty map", CloudMap{}, R"({"mapValue":{"fields":{}}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared as text because the JSON library treats 3.0 and 3 as equal; only the dump shows
    // that a whole double keeps its decimal point.
    EXPECT_EQ(FirestoreRestClient::encodeValue(c.value).dump(), c.json);
  }

  // The unsupported value sits inside a map, so the error must come up through the recursive
  // encoding and still name the Qt type.
  const CloudValue point = CloudValue::fromVariant(QPoint(1, 2));
  try {
    FirestoreRestClient::encodeValue(CloudMap{{"p", point}});
    ADD_FAILURE() << "an unsupported type was encoded";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "Tipo no soportado en Firestore REST: QPoint");
  }
}

TEST_F(FirestoreCodecTest, DecodesTypedValuesFirstKeyWins) {
  struct Case {
    const char* name;
    const char* json;
    CloudValue value;
  };
  // The timestamp's six decimals become nanoseconds: .123456 is 123456000. The server leaves out
  // "fields" or "values" when a map or list is empty, so their absence means empty and not null. A
  // reference is read as plain text, and a kind the decoder does not know becomes null without an
  // exception.
  const std::vector<Case> cases = {
      {"text", R"({"stringValue":"x"})", "x"},
      {"int", R"({"integerValue":"-42"})", -42},
      {"double", R"({"doubleValue":1.5})", 1.5},
      {"bool", R"({"booleanValue":true})", true},
      {"timestamp", R"({"timestampValue":"2026-01-15T15:30:05.123456Z"})", CloudTimestamp{1768491005, 123456000}},
      {"map without fields", R"({"mapValue":{}})", CloudMap{}},
      {"list without values", R"({"arrayValue":{}})", CloudList{}},
      {"reference", R"({"referenceValue":"projects/p/databases/(default)/documents/a/b"})",
       "projects/p/databases/(default)/documents/a/b"},
      {"null", R"({"nullValue":null})", CloudValue()},
      {"null by number", R"({"nullValue":0})", CloudValue()},
      {"unknown", R"({"geoPointValue":{"latitude":1}})", CloudValue()},
      {"nested", R"({"mapValue":{"fields":{"b":{"arrayValue":{"values":[{"integerValue":"1"}]}}}}})",
       CloudMap{{"b", CloudList{1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FirestoreRestClient::decodeValue(ordered_json::parse(c.json)), c.value);
  }
  // A default-constructed JSON value is null, not an object; it must give an empty map and not
  // throw.
  EXPECT_TRUE(FirestoreRestClient::decodeFields(ordered_json()).empty());
  // Integer and double stay apart through a round trip.
  const CloudMap round = FirestoreRestClient::decodeFields(
      FirestoreRestClient::encodeValue(CloudMap{{"n", 2}, {"d", 2.0}})["mapValue"]["fields"]);
  // The kinds are tested directly, since 2 and 2.0 are the same number and a comparison by value
  // might hide a change of type.
  EXPECT_TRUE(round.value("n").isInt());
  EXPECT_TRUE(round.value("d").isDouble());
}

TEST_F(FirestoreCodecTest, MergeWritesMaskLeavesAndSendTransformsApart) {
  // One map holds both a plain leaf and a transform. The timestamp leaves "fields" and moves to
  // updateTransforms under its full dotted path, and the mask lists just cantidad.
  RestWrite pending{
      QStringLiteral("negocios/b1"),
      CloudMap{{"envioPendiente", CloudMap{{"cantidad", 3}, {"actualizado", RestValue::serverTimestamp}}}}, true};
  EXPECT_EQ(client.encodeWrite(pending).dump(),
            R"({"update":{"name":"projects/talloracloud/databases/(default)/documents/negocios/b1",)"
            R"("fields":{"envioPendiente":{"mapValue":{"fields":{"cantidad":{"integerValue":"3"}}}}}},)"
            R"("updateMask":{"fieldPaths":["envioPendiente.cantidad"]},)"
            R"("updateTransforms":[{"fieldPath":"envioPendiente.actualizado","setToServerValue":"REQUEST_TIME"}]})");

  // With transforms alone, the mask must still be sent as an empty list. A missing mask means
  // replacing the document, so leaving it out would wipe the other fields. The map cierre, emptied
  // of its one transform, does not appear in "fields" either.
  RestWrite onlyTransforms{
      QStringLiteral("a/b"),
      CloudMap{{"total", RestValue::increment(2.5)}, {"cierre", CloudMap{{"n", RestValue::increment(1)}}}}, true};
  EXPECT_EQ(client.encodeWrite(onlyTransforms).dump(),
            R"({"update":{"name":"projects/talloracloud/databases/(default)/documents/a/b","fields":{}},)"
            R"("updateMask":{"fieldPaths":[]},"updateTransforms":[)"
            R"({"fieldPath":"total","increment":{"doubleValue":2.5}},)"
            R"({"fieldPath":"cierre.n","increment":{"integerValue":"1"}}]})");

  // Quoted in masks and transforms, plain as keys of "fields".
  RestWrite accents{QStringLiteral("a/b"),
                    CloudMap{{"pagos_tarjeta_de_crédito", RestValue::increment(100.0)},
                             {"a b", 1},
                             {"1x", CloudMap{{"c`d\\", true}}},
                             {"plain_1", 2}},
                    true};
  const ordered_json encoded = client.encodeWrite(accents);
  EXPECT_EQ(encoded["updateTransforms"][0]["fieldPath"], "`pagos_tarjeta_de_crédito`");
  EXPECT_EQ(encoded["updateMask"]["fieldPaths"], ordered_json({"`a b`", R"(`1x`.`c\`d\\`)", "plain_1"}));
  EXPECT_TRUE(encoded["update"]["fields"].contains("a b"));
  EXPECT_TRUE(encoded["update"]["fields"]["1x"]["mapValue"]["fields"].contains("c`d\\"));
}

TEST_F(FirestoreCodecTest, PreconditionsAndPlainWrites) {
  struct Case {
    const char* name;
    RestWrite write;
    const char* mask;     // "" = no updateMask
    const char* current;  // "" = no currentDocument
  };
  // Each case uses the same two fields, the plain a and the map m with x inside, so that a mask
  // shows whether it stops at the top level or goes down to the leaves.
  auto write = [](bool merge, bool mustExist, bool mustNotExist, std::optional<QString> updateTime = {}) {
    RestWrite w{QStringLiteral("c/d"), CloudMap{{"a", 1}, {"m", CloudMap{{"x", 1}}}}, merge, mustExist, mustNotExist};
    w.updateTime = std::move(updateTime);
    return w;
  };
  // Merge masks leaves (m.x), whereas must-exist without merge masks the given top-level names
  // (m), so there the whole map m is replaced. When both existence flags are set, the precondition
  // says exists false, but must-exist still adds its mask.
  const std::vector<Case> cases = {
      {"plain replaces", write(false, false, false), "", ""},
      {"must exist masks given fields", write(false, true, false), R"({"fieldPaths":["a","m"]})", R"({"exists":true})"},
      {"must not exist", write(false, false, true), "", R"({"exists":false})"},
      {"must not exist wins", write(false, true, true), R"({"fieldPaths":["a","m"]})", R"({"exists":false})"},
      {"update time", write(true, false, false, QStringLiteral("2026-01-15T15:00:00.000001Z")),
       R"({"fieldPaths":["a","m.x"]})", R"({"updateTime":"2026-01-15T15:00:00.000001Z"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ordered_json encoded = client.encodeWrite(c.write);
    // The object is const, and reading a missing key from a const JSON object is undefined, so
    // contains has to come first.
    EXPECT_EQ(encoded.contains("updateMask") ? encoded["updateMask"].dump() : "", c.mask);
    EXPECT_EQ(encoded.contains("currentDocument") ? encoded["currentDocument"].dump() : "", c.current);
  }
}

TEST_F(FirestoreCodecTest, ANestedTransformNeedsMerge) {
  // The message names the top-level key that holds the nested transform, here a, and not the path
  // a.b.
  RestWrite nested{QStringLiteral("a/b"), CloudMap{{"a", CloudMap{{"b", RestValue::increment(1)}}}}};
  EXPECT_EQ(invalidArgument(nested), QStringLiteral("RestValue anidado solo se admite con merge ([a])"));
  // At the top level a transform is fine without merge.
  RestWrite top{QStringLiteral("a/b"), CloudMap{{"n", RestValue::increment(1)}}};
  EXPECT_TRUE(invalidArgument(top).isEmpty());
}
