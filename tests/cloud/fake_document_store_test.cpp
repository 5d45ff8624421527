// The fake store's commit rules, which the mirroring tests rely on.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloud_test_support.h"

using cloud_test::CloudFixture;
using fake_cloud::Fault;
using nlohmann::ordered_json;
using testing_support::runTask;
using namespace std::chrono_literals;

namespace {

// Sends writes through the real client's commit and then inspects the store directly, so what is
// checked is the stored result and not the client's view of it. The commit helper blocks until the
// coroutine ends and lets its exceptions reach the test; the field helper reads one typed value by
// dotted path. Where a test needs existing data it either commits it first or seeds it with put,
// which goes around the client. Googletest builds a new fixture for each test, so documents with
// the same path in two tests are unrelated.
class FakeDocumentStoreTest : public ::testing::Test, public CloudFixture {
protected:
  void commit(std::vector<RestWrite> writes) { runTask(firestore.commit(std::move(writes), 5s)); }
  ordered_json field(const char* path, const char* field) const {
    return store->field(QString::fromLatin1(path), QString::fromLatin1(field));
  }
};

}  // namespace

TEST_F(FakeDocumentStoreTest, ANestedMaskKeepsSiblingsAndNoMaskReplaces) {
  commit({RestWrite{"n/b", CloudMap{{"envio", CloudMap{{"cantidad", 1}, {"nota", "x"}}}, {"otro", true}}}});
  // The third member turns on merge, so the mask names the leaf envio.cantidad and not envio. A
  // mask on envio would replace the whole map and lose nota.
  commit({RestWrite{"n/b", CloudMap{{"envio", CloudMap{{"cantidad", 3}}}}, true}});
  EXPECT_EQ(field("n/b", "envio.cantidad"), ordered_json::parse(R"({"integerValue":"3"})"));
  EXPECT_EQ(field("n/b", "envio.nota"), ordered_json::parse(R"({"stringValue":"x"})"));
  EXPECT_EQ(field("n/b", "otro"), ordered_json::parse(R"({"booleanValue":true})"));
  const QString created = store->document("n/b")->createTime;

  // Without merge there is no mask and the document becomes exactly these fields: envio and otro
  // go. It is still the same document, so createTime stays while updateTime moves on.
  commit({RestWrite{"n/b", CloudMap{{"solo", 1}}}});
  EXPECT_EQ(*store->fields("n/b"), ordered_json::parse(R"({"solo":{"integerValue":"1"}})"));
  EXPECT_EQ(store->document("n/b")->createTime, created);
  EXPECT_GT(store->document("n/b")->updateTime, created);
}

TEST_F(FakeDocumentStoreTest, IncrementsKeepIntegersAndServerTimeIsTheCommitTime) {
  store->put(
      "n/b",
      ordered_json::parse(
          R"({"i":{"integerValue":"2"},"d":{"doubleValue":1.5},"t":{"stringValue":"x"},"j":{"integerValue":"2"}})"));
  // An increment stays an integer while both sides are integers: 2 + 3 gives 5 for i, but 2 + 0.5
  // gives the double 2.5 for j. A stored double stays one, 1.5 + 1. The text in t counts as no
  // number and is replaced by 4, and the absent nuevo starts from zero.
  commit({RestWrite{"n/b",
                    CloudMap{{"i", RestValue::increment(3)},
                             {"j", RestValue::increment(0.5)},
                             {"d", RestValue::increment(1)},
                             {"t", RestValue::increment(4)},
                             {"nuevo", RestValue::increment(2.5)},
                             {"`raro` é", RestValue::increment(1)},
                             {"hora", RestValue::serverTimestamp}},
                    true}});
  struct Case {
    const char* field;
    const char* value;
  };
  for (const Case& c : std::vector<Case>{{"i", R"({"integerValue":"5"})"},
                                         {"j", R"({"doubleValue":2.5})"},
                                         {"d", R"({"doubleValue":2.5})"},
                                         {"t", R"({"integerValue":"4"})"},
                                         {"nuevo", R"({"doubleValue":2.5})"}}) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(field("n/b", c.field), ordered_json::parse(c.value));
  }
  // Read by its raw key, because the field helper takes a dotted path and converts it from
  // Latin-1, which would not match this name.
  EXPECT_EQ((*store->fields("n/b"))["`raro` é"], ordered_json::parse(R"({"integerValue":"1"})"));
  EXPECT_EQ(field("n/b", "hora")["timestampValue"], store->document("n/b")->updateTime.toStdString());
}

TEST_F(FakeDocumentStoreTest, ACommitIsAllOrNothing) {
  store->put("n/existe", ordered_json::object());
  const QString stamp = store->document("n/existe")->updateTime;
  struct Case {
    const char* name;
    RestWrite second;
    const char* status;
  };
  // An empty field map is enough here: the conflict comes from the document's existence, not from
  // its content.
  RestWrite create{"n/existe", CloudMap{}};
  create.mustNotExist = true;
  RestWrite update{"n/falta", CloudMap{{"a", 1}}};
  update.mustExist = true;
  RestWrite stale{"n/existe", CloudMap{{"a", 1}}, true};
  stale.updateTime = QStringLiteral("2020-01-01T00:00:00.000001Z");
  const std::vector<Case> cases = {{"exists false", create, "ALREADY_EXISTS"},
                                   {"exists true", update, "NOT_FOUND"},
                                   {"update time", stale, "FAILED_PRECONDITION"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // The first write would succeed on its own, so its absence afterwards can come only from the
      // refusal of the second one.
      commit({RestWrite{"n/primero", CloudMap{{"n", RestValue::increment(1)}}, true}, c.second});
      ADD_FAILURE() << "committed";
    } catch (const FirestoreRestException& error) {
      EXPECT_EQ(error.status(), QString::fromLatin1(c.status));
      // ALREADY_EXISTS counts as a failed precondition, so callers need not tell it from a stale
      // update time.
      EXPECT_TRUE(error.isNotFound() || error.isPreconditionFailed());
    }
    EXPECT_FALSE(store->contains("n/primero")) << "the first write stays unapplied";
    EXPECT_EQ(store->document("n/existe")->updateTime, stamp);
  }
  // The right update time passes.
  RestWrite current{"n/existe", CloudMap{{"a", 1}}, true};
  current.updateTime = runTask(firestore.getDocument("n/existe"))->updateTime;
  commit({current});
  EXPECT_EQ(field("n/existe", "a"), ordered_json::parse(R"({"integerValue":"1"})"));
}

TEST_F(FakeDocumentStoreTest, ApplyThenDropTakesEffectWithoutAnswer) {
  // The fault fires once. The client sees a transport error although the increment has landed, and
  // a count of 1 shows that the commit was not sent again, which would have made n 2.
  server.setFault(store->basePath() + ":commit", Fault::applyThenDrop().times(1));
  EXPECT_THROW(commit({RestWrite{"n/b", CloudMap{{"n", RestValue::increment(1)}}, true}}), HttpTransportError);
  EXPECT_EQ(field("n/b", "n"), ordered_json::parse(R"({"integerValue":"1"})"));
  EXPECT_EQ(store->commitCount(), 1);
}
