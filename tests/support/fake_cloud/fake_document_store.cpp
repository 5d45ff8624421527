/*
 * Keeps documents in a map from path to typed fields and answers REST requests for get, list,
 * batchGet, runQuery and commit out of that map. attach() sends requests under the base path to
 * handle(), which splits the URL into a document path and a method and calls the matching handler.
 * Helpers report bad input by throwing StoreError, which handle() turns into an error answer.
 * Commit works on a copy of the map and swaps it in at the end, so a throw halfway leaves the
 * stored documents as they were. Reads and writes draw their times from one strictly increasing
 * counter.
 */
#include "support/fake_cloud/fake_document_store.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/time/time_source.h"

namespace fake_cloud {

using nlohmann::ordered_json;

namespace {

// A store error as the REST interface answers it.
struct StoreError {
  // Serves both as the HTTP status and as the "code" inside the JSON body.
  int code;
  // Held as a bare pointer, so it has to outlive the exception; the throws here pass string
  // literals.
  const char* status;
  std::string message;
};

HttpResponse errorResponse(const StoreError& error) {
  return HttpResponse::json({{"error", {{"code", error.code}, {"message", error.message}, {"status", error.status}}}},
                            error.code);
}

std::string text(const QString& value) { return value.toStdString(); }

// Anything but a string becomes an empty QString, so an absent member can be passed straight in.
QString str(const ordered_json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Absent members and non-objects give a reference to one shared null, which lets lookups nest
// without checks in between: member(member(x, "field"), "fieldPath") is null when either step is
// missing. The result otherwise points into `object`, so `object` must outlive it.
const ordered_json& member(const ordered_json& object, const char* key) {
  static const ordered_json none;
  if (!object.is_object()) return none;
  auto it = object.find(key);
  return it == object.end() ? none : *it;
}

// An enum sent by name or by number.
bool enumIs(const ordered_json& value, const char* name, int number) {
  if (value.is_string()) return value.get<std::string>() == name;
  if (value.is_number_integer()) return value.get<int>() == number;
  return false;
}

// "a.`b c`.d" → ["a", "b c", "d"]; backquoted segments unescaped.
QStringList parseFieldPath(const QString& path) {
  // The result has at least one segment, since the tail is appended after the loop; "" gives [""].
  // setAt and eraseAt rely on that when they call segments.back().
  QStringList segments;
  QString current;
  bool quoted = false;
  for (qsizetype i = 0; i < path.size(); ++i) {
    const QChar c = path[i];
    if (quoted) {
      // A backslash escapes the next character only inside backquotes. The index moves on as well,
      // so an escaped backquote does not end the quoted part.
      if (c == QLatin1Char('\\') && i + 1 < path.size()) {
        current += path[++i];
      } else if (c == QLatin1Char('`')) {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == QLatin1Char('`')) {
      quoted = true;
    } else if (c == QLatin1Char('.')) {
      segments << current;
      current.clear();
    } else {
      current += c;
    }
  }
  // The path ended inside a backquoted segment.
  if (quoted) throw StoreError{400, "INVALID_ARGUMENT", "Invalid field path: " + path.toStdString()};
  segments << current;
  return segments;
}

// The typed value at `segments` inside a "fields" object; nullptr when absent.
const ordered_json* valueAt(const ordered_json& fields, const QStringList& segments) {
  // Each level of nesting sits in a "mapValue"/"fields" wrapper. With a = {"mapValue": {"fields":
  // {"b": {"integerValue": "1"}}}}, the segments ["a", "b"] lead to {"integerValue": "1"}.
  const ordered_json* current = &fields;
  for (qsizetype i = 0; i < segments.size(); ++i) {
    if (!current->is_object()) return nullptr;
    auto it = current->find(text(segments[i]));
    if (it == current->end()) return nullptr;
    if (i + 1 == segments.size()) return &*it;
    // For a value that is not a map this is the shared null, and the is_object() check in the next
    // round ends the search with nullptr.
    current = &member(member(*it, "mapValue"), "fields");
  }
  return nullptr;
}

// Writes a typed value at a nested path and creates the maps on the way. `segments` must not be
// empty.
void setAt(ordered_json& fields, const QStringList& segments, const ordered_json& value) {
  ordered_json* current = &fields;
  for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
    ordered_json& slot = (*current)[text(segments[i])];
    // A scalar in the way is replaced by an empty map: setting "a.b" while a is {"integerValue":
    // "1"} discards the 1. An existing map keeps its other fields.
    if (!slot.is_object() || !slot.contains("mapValue")) slot = {{"mapValue", {{"fields", ordered_json::object()}}}};
    ordered_json& map = slot["mapValue"];
    if (!map.contains("fields") || !map["fields"].is_object()) map["fields"] = ordered_json::object();
    current = &map["fields"];
  }
  (*current)[text(segments.back())] = value;
}

// Removing a path whose parent is missing or is not a map does nothing. Parent maps stay even when
// they end up empty.
void eraseAt(ordered_json& fields, const QStringList& segments) {
  ordered_json* current = &fields;
  for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
    auto it = current->find(text(segments[i]));
    if (it == current->end() || !it->contains("mapValue")) return;
    current = &(*it)["mapValue"]["fields"];
  }
  current->erase(text(segments.back()));
}

// Numbers as the store compares them; none when not a number.
std::optional<double> numberOf(const ordered_json& value) {
  // Integers may arrive as a JSON string or as a number. Both number kinds become double, so
  // integer 3 and double 3.0 compare as equal.
  if (value.contains("integerValue")) {
    const ordered_json& v = value["integerValue"];
    return v.is_string() ? std::stod(v.get<std::string>()) : v.get<double>();
  }
  if (value.contains("doubleValue")) {
    const ordered_json& v = value["doubleValue"];
    return v.is_number() ? v.get<double>() : std::stod(v.get<std::string>());
  }
  return std::nullopt;
}

// Gives a value for "integerValue" only. Commit uses this to decide whether an increment stays an
// integer or turns into a double.
std::optional<qint64> integerOf(const ordered_json& value) {
  if (!value.is_object() || !value.contains("integerValue")) return std::nullopt;
  const ordered_json& v = value["integerValue"];
  return v.is_string() ? std::stoll(v.get<std::string>()) : v.get<qint64>();
}

// Microseconds since the epoch. QDateTime holds no more than milliseconds, so the fraction is read
// from the text itself; otherwise two update times 1 µs apart would look the same.
qint64 microsOf(const QString& time) {
  const QDateTime at = QDateTime::fromString(time, Qt::ISODateWithMs);
  qint64 micros = at.toMSecsSinceEpoch() * 1000;
  const qsizetype dot = time.indexOf(QLatin1Char('.'));
  if (dot >= 0) {
    QString digits;
    for (qsizetype i = dot + 1; i < time.size() && time[i].isDigit(); ++i) digits += time[i];
    // Pads or cuts the fraction to six digits: ".1234" becomes 123400 µs and ".123456789" becomes
    // 123456 µs.
    digits = (digits + QStringLiteral("000000")).left(6);
    micros = at.toSecsSinceEpoch() * 1'000'000 + digits.toLongLong();
  }
  return micros;
}

// -1, 0, 1 for values of one kind; none when the kinds differ.
std::optional<int> compareValues(const ordered_json& a, const ordered_json& b) {
  auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  if (auto x = numberOf(a)) {
    if (auto y = numberOf(b)) return sign(*x, *y);
    return std::nullopt;
  }
  for (const char* kind : {"stringValue", "referenceValue"}) {
    // Compares the UTF-8 bytes, which gives code point order and no locale rules.
    if (a.contains(kind) && b.contains(kind)) return sign(a[kind].get<std::string>(), b[kind].get<std::string>());
  }
  if (a.contains("booleanValue") && b.contains("booleanValue"))
    return sign(a["booleanValue"].get<bool>(), b["booleanValue"].get<bool>());
  if (a.contains("timestampValue") && b.contains("timestampValue")) {
    return sign(microsOf(str(a["timestampValue"])), microsOf(str(b["timestampValue"])));
  }
  if (a.contains("nullValue") && b.contains("nullValue")) return 0;
  // Maps, arrays and other kinds are only equal or not comparable; they have no order here.
  if (a == b) return 0;
  return std::nullopt;
}

// Tests one document against a filter tree, calling itself for composite filters. An operation
// other than AND is treated as OR.
bool matches(const ordered_json& fields, const ordered_json& filter) {
  if (filter.contains("compositeFilter")) {
    const ordered_json& composite = filter["compositeFilter"];
    const bool isAnd = enumIs(member(composite, "op"), "AND", 1);
    bool any = false;
    for (const auto& inner : member(composite, "filters")) {
      const bool hit = matches(fields, inner);
      if (isAnd && !hit) return false;
      any = any || hit;
    }
    // With no inner filters, AND matches and OR does not.
    return isAnd || any;
  }
  const ordered_json& field = member(filter, "fieldFilter");
  if (field.is_null()) throw StoreError{400, "INVALID_ARGUMENT", "unsupported filter"};
  const ordered_json* value = valueAt(fields, parseFieldPath(str(member(member(field, "field"), "fieldPath"))));
  // A missing field fails every operator, even EQUAL to null. This return also comes before the
  // operator is looked at, so an unsupported one raises its error only once a document has the
  // field.
  if (!value) return false;
  const ordered_json& op = member(field, "op");
  const ordered_json& wanted = member(field, "value");
  // An empty optional is not equal to 0, so values of different kinds do not match. The range
  // operators below test `c` first for the same reason.
  if (enumIs(op, "EQUAL", 5)) return compareValues(*value, wanted) == 0;
  if (enumIs(op, "GREATER_THAN_OR_EQUAL", 4)) {
    auto c = compareValues(*value, wanted);
    return c && *c >= 0;
  }
  if (enumIs(op, "GREATER_THAN", 3)) {
    auto c = compareValues(*value, wanted);
    return c && *c > 0;
  }
  if (enumIs(op, "LESS_THAN", 1)) {
    auto c = compareValues(*value, wanted);
    return c && *c < 0;
  }
  if (enumIs(op, "LESS_THAN_OR_EQUAL", 2)) {
    auto c = compareValues(*value, wanted);
    return c && *c <= 0;
  }
  if (enumIs(op, "IN", 8)) {
    // A missing value list reads as null, which iterates as empty, so IN then matches nothing.
    for (const auto& candidate : member(member(wanted, "arrayValue"), "values")) {
      if (compareValues(*value, candidate) == 0) return true;
    }
    return false;
  }
  throw StoreError{400, "INVALID_ARGUMENT", "unsupported operator " + op.dump()};
}

}  // namespace

FakeDocumentStore::FakeDocumentStore(QString projectId) : projectId_(std::move(projectId)) {}

QString FakeDocumentStore::basePath() const {
  return QStringLiteral("/v1/projects/") + projectId_ + QStringLiteral("/databases/(default)/documents");
}

// Names in the protocol carry no "/v1/", so its four characters are cut: "books/b1" becomes
// "projects/<id>/databases/(default)/documents/books/b1".
QString FakeDocumentStore::documentName(const QString& path) const {
  return basePath().mid(4) + QLatin1Char('/') + path;
}

// The inverse of documentName(). An empty name, or one from another project, raises a 400.
QString FakeDocumentStore::pathOfName(const QString& name) const {
  const QString root = basePath().mid(4) + QLatin1Char('/');
  if (!name.startsWith(root)) throw StoreError{400, "INVALID_ARGUMENT", "Invalid document name: " + name.toStdString()};
  return name.mid(root.size());
}

void FakeDocumentStore::attach(FakeCloudServer& server) {
  // The handlers capture `this`, so the store must live as long as the server may call these
  // routes.
  server.routePrefix(basePath(), [this](const HttpRequest& request) { return handle(request); });
  server.route(QStringLiteral("/__admin/documents"), [this](const HttpRequest&) { return HttpResponse::json(dump()); });
}

QString FakeDocumentStore::nextTime() {
  // The clock is looked up on each call, so a change of the current time source takes effect at
  // the next time stamp.
  TimeSource& clock = time_ ? *time_ : TimeSource::current();
  // Strictly increasing, so every write gets its own update time.
  lastMicros_ = std::max(clock.nowMsSinceEpoch() * 1000, lastMicros_ + 1);
  // Qt formats the whole seconds and the six-digit fraction is added by hand. With the clock
  // standing at 5 ms and the last value 5000 µs, the next is 5001 µs and prints as
  // "1970-01-01T00:00:00.005001Z".
  const QDateTime at = QDateTime::fromSecsSinceEpoch(lastMicros_ / 1'000'000, Qt::UTC);
  return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
         QStringLiteral(".%1Z").arg(lastMicros_ % 1'000'000, 6, 10, QLatin1Char('0'));
}

// Stores a document directly, without preconditions, the beforeCommit hook or the commit counter.
// The fields are replaced as a whole.
void FakeDocumentStore::put(const QString& path, ordered_json typedFields) {
  const QString now = nextTime();
  Document& doc = documents_[path];
  // An empty creation time marks an entry that operator[] has just made; an existing document
  // keeps its own.
  if (doc.createTime.isEmpty()) doc.createTime = now;
  doc.updateTime = now;
  doc.fields = std::move(typedFields);
}

// The pointer leads into documents_. A successful commit replaces the whole map, so do not hold
// the pointer across one, even when that commit touches other documents.
const FakeDocumentStore::Document* FakeDocumentStore::document(const QString& path) const {
  auto it = documents_.find(path);
  return it == documents_.end() ? nullptr : &it->second;
}

std::optional<ordered_json> FakeDocumentStore::fields(const QString& path) const {
  const Document* doc = document(path);
  if (!doc) return std::nullopt;
  return doc->fields;
}

// Returns the typed value, or null when the document or the field is missing. The path is split at
// every dot; backquotes have no meaning here, unlike in request paths.
ordered_json FakeDocumentStore::field(const QString& path, const QString& fieldPath) const {
  const Document* doc = document(path);
  if (!doc) return nullptr;
  const ordered_json* value = valueAt(doc->fields, fieldPath.split(QLatin1Char('.')));
  return value ? *value : ordered_json();
}

ordered_json FakeDocumentStore::dump() const {
  ordered_json all = ordered_json::object();
  for (const auto& [path, doc] : documents_) {
    all[text(path)] = {{"fields", doc.fields},
                       {"createTime", text(doc.createTime)},
                       {"updateTime", text(doc.updateTime)}};
  }
  return all;
}

ordered_json FakeDocumentStore::documentJson(const QString& path, const Document& doc) const {
  return {{"name", text(documentName(path))},
          {"fields", doc.fields},
          {"createTime", text(doc.createTime)},
          {"updateTime", text(doc.updateTime)}};
}

HttpResponse FakeDocumentStore::handle(const HttpRequest& request) {
  try {
    QStringList segments = request.pathSegments();
    // The base path has six segments when the project id holds no slash; what follows them is the
    // path inside the store.
    const int rootSegments = int(basePath().split(QLatin1Char('/'), Qt::SkipEmptyParts).size());
    QStringList rest = segments.mid(rootSegments);
    // A method rides on the last segment: "documents:commit", "…/b1:runQuery".
    QString method;
    // A reference, so cutting off the method below also changes `rest`, and `path` is joined
    // without it. With no path after the root, the method hangs on "documents" itself.
    QString& last = rest.isEmpty() ? segments.last() : rest.last();
    const qsizetype colon = last.lastIndexOf(QLatin1Char(':'));
    // Only POST carries a method, so a GET for an id containing a colon keeps the id whole. POST
    // "books/b1:runQuery" gives method "runQuery" and path "books/b1".
    if (colon >= 0 && request.method == "POST") {
      method = last.mid(colon + 1);
      last = last.left(colon);
      if (rest.isEmpty() && last != QLatin1String("documents")) return HttpResponse::notFound();
    }
    const QString path = rest.join(QLatin1Char('/'));
    const ordered_json body = request.json.value_or(ordered_json::object());
    if (method == QLatin1String("commit") && path.isEmpty()) return commit(body);
    if (method == QLatin1String("batchGet") && path.isEmpty()) return batchGet(body);
    if (method == QLatin1String("runQuery")) return runQuery(path, body);
    if (request.method == "GET" && !rest.isEmpty()) {
      // Collections and documents alternate along a path, so an even count names a document
      // ("books/b1") and an odd one a collection ("books/b1/pages").
      return rest.size() % 2 == 0 ? getDocument(path) : listDocuments(path, request);
    }
    return errorResponse({400, "INVALID_ARGUMENT", "unsupported request"});
  } catch (const StoreError& error) {
    return errorResponse(error);
  }
}

HttpResponse FakeDocumentStore::getDocument(const QString& path) {
  const Document* doc = document(path);
  if (!doc) return errorResponse({404, "NOT_FOUND", "Document \"" + text(documentName(path)) + "\" not found."});
  return HttpResponse::json(documentJson(path, *doc));
}

HttpResponse FakeDocumentStore::listDocuments(const QString& collection, const HttpRequest& request) {
  std::vector<QString> ids;
  // The closing slash keeps "books2/x" out of "books", and the test for a further slash keeps out
  // documents of nested collections such as "books/b1/pages/p1".
  const QString prefix = collection + QLatin1Char('/');
  for (const auto& [path, doc] : documents_) {
    if (path.startsWith(prefix) && !path.mid(prefix.size()).contains(QLatin1Char('/'))) ids.push_back(path);
  }
  bool ok = false;
  int pageSize = request.queryValue(QStringLiteral("pageSize")).toInt(&ok);
  if (!ok || pageSize <= 0) pageSize = 300;
  // The token is the index of the next document, and an absent one reads as 0. Five documents with
  // page size 2 give the tokens "2" and "4"; the page from 4 is the last and carries none.
  const int start = request.queryValue(QStringLiteral("pageToken")).toInt();
  ordered_json answer = ordered_json::object();
  ordered_json docs = ordered_json::array();
  for (int i = start; i < int(ids.size()) && i < start + pageSize; ++i) {
    docs.push_back(documentJson(ids[size_t(i)], documents_.at(ids[size_t(i)])));
  }
  if (!docs.empty()) answer["documents"] = docs;
  if (start + pageSize < int(ids.size())) answer["nextPageToken"] = std::to_string(start + pageSize);
  return HttpResponse::json(answer);
}

HttpResponse FakeDocumentStore::batchGet(const ordered_json& body) {
  // One read time covers the whole batch.
  const QString readTime = nextTime();
  ordered_json answer = ordered_json::array();
  for (const auto& name : member(body, "documents")) {
    // A malformed name throws, which fails the batch as a whole instead of marking that entry as
    // missing.
    const QString path = pathOfName(str(name));
    if (const Document* doc = document(path)) {
      answer.push_back({{"found", documentJson(path, *doc)}, {"readTime", text(readTime)}});
    } else {
      answer.push_back({{"missing", name}, {"readTime", text(readTime)}});
    }
  }
  return HttpResponse::json(answer);
}

HttpResponse FakeDocumentStore::runQuery(const QString& parentPath, const ordered_json& body) {
  const ordered_json& query = member(body, "structuredQuery");
  const ordered_json& from = member(query, "from");
  if (!from.is_array() || from.size() != 1) throw StoreError{400, "INVALID_ARGUMENT", "one collection expected"};
  const QString collection =
      (parentPath.isEmpty() ? QString() : parentPath + QLatin1Char('/')) + str(member(from.front(), "collectionId"));
  // Only direct children of the collection are scanned: parent "books/b1" with collectionId
  // "pages" gives the prefix "books/b1/pages/".
  const QString prefix = collection + QLatin1Char('/');
  std::vector<QString> hits;
  for (const auto& [path, doc] : documents_) {
    if (!path.startsWith(prefix) || path.mid(prefix.size()).contains(QLatin1Char('/'))) continue;
    if (query.contains("where") && !matches(doc.fields, query["where"])) continue;
    hits.push_back(path);
  }
  const ordered_json& orderBy = member(query, "orderBy");
  if (orderBy.is_array() && !orderBy.empty()) {
    // Documents without an ordering field are left out, as the store does.
    std::vector<std::pair<QStringList, bool>> keys;
    for (const auto& order : orderBy) {
      keys.emplace_back(parseFieldPath(str(member(member(order, "field"), "fieldPath"))),
                        enumIs(member(order, "direction"), "DESCENDING", 2));
    }
    std::erase_if(hits, [&](const QString& path) {
      for (const auto& key : keys) {
        // "__name__" orders by document path and is not among the fields, so it is exempt. This
        // step must come before the sort, which dereferences valueAt() for the remaining keys
        // without a check.
        if (key.first != QStringList{QStringLiteral("__name__")} && !valueAt(documents_.at(path).fields, key.first))
          return true;
      }
      return false;
    });
    // The hits come out of the map in path order, and the stable sort keeps that order for
    // documents equal on all keys.
    std::stable_sort(hits.begin(), hits.end(), [&](const QString& a, const QString& b) {
      for (const auto& [segments, descending] : keys) {
        int c = 0;
        if (segments == QStringList{QStringLiteral("__name__")}) {
          c = a < b ? -1 : (b < a ? 1 : 0);
        } else {
          // Values of different kinds have no order here and count as equal, leaving the decision
          // to the next key.
          c = compareValues(*valueAt(documents_.at(a).fields, segments), *valueAt(documents_.at(b).fields, segments))
                  .value_or(0);
        }
        if (c != 0) return descending ? c > 0 : c < 0;
      }
      return false;
    });
  }
  const ordered_json& limit = member(query, "limit");
  // The limit may be a bare number or an object {"value": n}. It is applied after filtering and
  // sorting, so the first n of the ordered result remain.
  const ordered_json& limitValue = limit.is_object() ? member(limit, "value") : limit;
  if (limitValue.is_number_integer() && int(hits.size()) > limitValue.get<int>())
    hits.resize(size_t(limitValue.get<int>()));

  const QString readTime = nextTime();
  ordered_json answer = ordered_json::array();
  for (const QString& path : hits) {
    answer.push_back({{"document", documentJson(path, documents_.at(path))}, {"readTime", text(readTime)}});
  }
  // A query without hits still answers one entry that holds only the read time.
  if (answer.empty()) answer.push_back({{"readTime", text(readTime)}});
  return HttpResponse::json(answer);
}

HttpResponse FakeDocumentStore::commit(const ordered_json& body) {
  // Runs before the map is copied, so a put() made from this hook is seen by the preconditions
  // below, as if another client had written first.
  if (beforeCommit) beforeCommit(body);
  // Shared by all writes of the commit and by their REQUEST_TIME transforms.
  const QString commitTime = nextTime();
  std::map<QString, Document> next = documents_;  // applied only when every write succeeds
  ordered_json results = ordered_json::array();

  // Each write looks at `next`, so it sees the effect of earlier writes in the same commit: a
  // second create of one path fails with 409.
  for (const auto& write : member(body, "writes")) {
    const bool isDelete = write.contains("delete");
    const ordered_json& update = member(write, "update");
    const QString name = isDelete ? str(write["delete"]) : str(member(update, "name"));
    const QString path = pathOfName(name);
    auto existing = next.find(path);
    const bool exists = existing != next.end();

    // Precondition first.
    const ordered_json& current = member(write, "currentDocument");
    if (current.contains("exists")) {
      const bool wanted = current["exists"].get<bool>();
      if (!wanted && exists) throw StoreError{409, "ALREADY_EXISTS", "Document already exists: " + text(name)};
      if (wanted && !exists) throw StoreError{404, "NOT_FOUND", "No document to update: " + text(name)};
    }
    if (current.contains("updateTime")) {
      // Compared as microseconds and not as text, so ".1Z" and ".100000Z" name the same version. A
      // missing document fails this check too.
      if (!exists || microsOf(existing->second.updateTime) != microsOf(str(current["updateTime"]))) {
        throw StoreError{400, "FAILED_PRECONDITION", "the stored version does not match the required base version."};
      }
    }

    if (isDelete) {
      // Deleting a document that does not exist succeeds unless a precondition forbids it.
      if (exists) next.erase(existing);
      results.push_back({{"updateTime", text(commitTime)}});
      continue;
    }

    // Then the write: a mask sets only its paths, no mask replaces the document.
    Document doc = exists ? existing->second : Document{};
    if (!exists) doc.createTime = commitTime;
    // A write without fields gets an empty object. The conditional yields a temporary copy, which
    // this reference keeps alive to the end of the iteration.
    const ordered_json& fields =
        member(update, "fields").is_object() ? member(update, "fields") : ordered_json::object();
    const ordered_json& mask = member(member(write, "updateMask"), "fieldPaths");
    // The presence of the mask decides, not its content: an empty mask leaves the stored fields
    // alone, while no mask replaces them.
    if (write.contains("updateMask")) {
      for (const auto& entry : mask) {
        const QStringList segments = parseFieldPath(str(entry));
        if (const ordered_json* value = valueAt(fields, segments)) {
          setAt(doc.fields, segments, *value);
        } else {
          // A path in the mask without a value in the update deletes that field. Mask ["a", "b"]
          // with fields {a} sets a, removes b and leaves c as it was.
          eraseAt(doc.fields, segments);
        }
      }
    } else {
      doc.fields = fields;
    }

    // Then the transforms.
    ordered_json transformResults = ordered_json::array();
    // Transforms act on the fields as the update above left them, so an increment adds to a value
    // set by the same write.
    for (const auto& transform : member(write, "updateTransforms")) {
      const QStringList segments = parseFieldPath(str(member(transform, "fieldPath")));
      ordered_json result;
      if (transform.contains("increment")) {
        const ordered_json& by = transform["increment"];
        const ordered_json* stored = valueAt(doc.fields, segments);
        const auto storedNumber = stored ? numberOf(*stored) : std::nullopt;
        if (!storedNumber) {
          result = by;  // a missing or non-numeric field takes the increment
        } else if (auto a = integerOf(*stored), b = integerOf(by); a && b) {
          // Integer plus integer stays an integer, sent as a string: 2 and 3 give "5". If either
          // is a double the sum is one too: 2 and 0.5 give 2.5.
          result = {{"integerValue", std::to_string(*a + *b)}};
        } else {
          result = {{"doubleValue", *storedNumber + numberOf(by).value_or(0.0)}};
        }
      } else if (enumIs(member(transform, "setToServerValue"), "REQUEST_TIME", 1)) {
        result = {{"timestampValue", text(commitTime)}};
      } else {
        throw StoreError{400, "INVALID_ARGUMENT", "unsupported transform " + transform.dump()};
      }
      // Stored at once, so two increments of one field in the same write add up.
      setAt(doc.fields, segments, result);
      transformResults.push_back(result);
    }
    doc.updateTime = commitTime;
    next[path] = std::move(doc);
    ordered_json writeResult = {{"updateTime", text(commitTime)}};
    if (!transformResults.empty()) writeResult["transformResults"] = transformResults;
    results.push_back(std::move(writeResult));
  }

  // Reached only when no write threw, which makes the commit all or nothing; the counter below
  // therefore counts successful commits only.
  documents_ = std::move(next);
  ++commits_;
  return HttpResponse::json({{"writeResults", results}, {"commitTime", text(commitTime)}});
}

}  // namespace fake_cloud
