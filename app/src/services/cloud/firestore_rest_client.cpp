/*
 * Turns document reads, commits, queries and polling into JSON requests and decodes the answers.
 * The public operations hand over to coroutines that hold their own copy of the client; these
 * build a URL and body and go through exchange(), which adds the headers, sends the request and
 * leaves the verdict to check(), apart from a 404 on a single-document read. Writes pass through
 * encodeWrite() and splitFields(), which part plain fields from transforms; answers come back
 * through docOf() and decodeFields(). Copies of a client share one State, so configure() and
 * reset() also affect requests that those copies start later. Failures reach the caller as
 * exceptions when the task is awaited.
 */
#include "services/cloud/firestore_rest_client.h"

#include <engine/outside_json.h>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/json/json_text.h"

using nlohmann::ordered_json;

// what_ is built by toString() from the other members, so it has to stay declared after them in
// the class: members are initialised in declaration order.
FirestoreRestException::FirestoreRestException(int code, QString status, QString message)
    : code_(code), status_(std::move(status)), message_(std::move(message)), what_(toString().toStdString()) {}

// Status and message are filled in by one two-argument arg() call, so a "%2" or "%3" inside the
// store's text is not taken for a placeholder.
QString FirestoreRestException::toString() const {
  return QStringLiteral("Firestore REST %1 %2: %3").arg(code_).arg(status_, message_);
}

// Held through a shared_ptr by every copy of a client. An empty config means unconfigured; the
// accessors below then fall back to empty text, an empty session or the current clock.
struct FirestoreRestClient::State {
  std::optional<FirestoreConfig> config;
};

namespace {

// Without a "/" lastIndexOf() gives -1, so mid(0) returns the whole text: "a/b/c" gives "c" and
// "c" gives "c".
QString lastSegment(const QString& name) { return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1); }

// Each "/"-separated segment encoded as a URL path component.
QString encodePath(const QString& path) {
  // Splitting first keeps the "/" separators literal while everything else in a segment is
  // escaped: "negocios/a b" becomes "negocios/a%20b".
  QStringList segments = path.split(QLatin1Char('/'));
  for (QString& segment : segments) segment = QString::fromLatin1(QUrl::toPercentEncoding(segment));
  return segments.join(QLatin1Char('/'));
}

// Strict mode does not repair its input, so variable parts must already be percent-encoded (see
// encodePath()).
QUrl urlOf(const QString& text) { return QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode); }

// Anything but a JSON string gives an empty text, so callers can pass an optional member without
// testing its type first.
QString jsonString(const ordered_json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Searches maps at any depth but not lists. A transform inside a list is caught later, when
// encodeValue() finds no branch for it and throws.
bool holdsTransform(const CloudValue& value) {
  if (value.isTransform()) return true;
  if (value.isMap()) {
    for (const auto& [key, item] : value.map()) {
      if (holdsTransform(item)) return true;
    }
  }
  return false;
}

// Readable form of a field path for error text: the segments "a" and "b" give "[a, b]".
QString segmentsText(const QStringList& segments) {
  return QLatin1Char('[') + segments.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The one way to the network for all operations. Parameters are taken by value because the
// coroutine suspends and references to the caller's objects could dangle. With notFoundIsNone a
// 404 returns a discarded JSON value; any other status except 200 throws from check().
QCoro::Task<ordered_json> exchange(FirestoreRestClient client, QByteArray method, QUrl url,
                                   std::optional<ordered_json> body, std::chrono::milliseconds timeout,
                                   bool notFoundIsNone) {
  // Held across the request: without a configured manager the identity's is used.
  const RestAuthSession auth = client.auth();
  auto headers = client.requestHeaders();
  HttpRequestData request;
  request.method = method;
  request.url = std::move(url);
  request.headers = co_await std::move(headers);
  if (body) request.body = QByteArray::fromStdString(body->dump());
  request.maxAnswerBytes = FirestoreRestClient::kMaxAnswerBytes;
  request.expectJson = true;
  auto send = sendHttpRequest(client.network(), std::move(request), timeout, client.timeSource());
  const HttpResponseData response = co_await std::move(send);
  // A missing document is an answer, whatever the body (an HTML page included).
  if (notFoundIsNone && response.status == 404) co_return ordered_json(ordered_json::value_t::discarded);
  ordered_json answer = FirestoreRestClient::check(response);
  co_return answer;
}

// Only the last segment of the full resource name is kept as the id. updateTime stays in the
// store's own text, undecoded, so that it can be sent back unchanged as a precondition without
// losing digits below a millisecond.
RestDoc docOf(const ordered_json& document) {
  RestDoc doc;
  doc.id = lastSegment(jsonString(jsonMember(document, "name")));
  doc.fields = FirestoreRestClient::decodeFields(jsonMember(document, "fields"));
  const ordered_json& updateTime = jsonMember(document, "updateTime");
  if (updateTime.is_string()) doc.updateTime = jsonString(updateTime);
  return doc;
}

}  // namespace

FirestoreRestClient::FirestoreRestClient() : state_(std::make_shared<State>()) {}

void FirestoreRestClient::configure(FirestoreConfig c) { state_->config = std::move(c); }
void FirestoreRestClient::reset() { state_->config.reset(); }
bool FirestoreRestClient::isConfigured() const { return state_->config.has_value(); }

// A configured clock wins; otherwise the current one is looked up anew on each call.
TimeSource* FirestoreRestClient::timeSource() const {
  const auto& config = state_->config;
  return config && config->time ? config->time : &TimeSource::current();
}

RestAuthSession FirestoreRestClient::auth() const { return state_->config ? state_->config->auth : RestAuthSession(); }

// The fallback pointer comes from a temporary session. Code that uses it beyond this call should
// hold its own copy of auth() meanwhile, as exchange() does, since a reset() during a request
// drops the configuration's copy.
QNetworkAccessManager* FirestoreRestClient::network() const {
  const auto& config = state_->config;
  return config && config->network ? config->network : auth().network();
}

// Strips all trailing slashes, so appending "/v1/" never yields a double one: "host//" becomes
// "host".
QString FirestoreRestClient::endpoint() const {
  QString url = state_->config ? state_->config->endpoint : QString();
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

QString FirestoreRestClient::documentsRoot() const {
  return QStringLiteral("projects/") + (state_->config ? state_->config->projectId : QString()) +
         QStringLiteral("/databases/(default)/documents");
}

// The path is left unescaped because names inside a JSON body are plain text; only URLs need
// encodePath().
QString FirestoreRestClient::documentName(const QString& path) const {
  return documentsRoot() + QLatin1Char('/') + path;
}

QString FirestoreRestClient::baseUrl() const { return endpoint() + QStringLiteral("/v1/") + documentsRoot(); }

// --- values -------------------------------------------------------------------

ordered_json FirestoreRestClient::encodeValue(const CloudValue& value) {
  const auto& v = value.storage();
  if (value.isNull()) return {{"nullValue", nullptr}};
  if (value.isBool()) return {{"booleanValue", value.toBool()}};
  // 64-bit integers travel as decimal text, since a JSON number read as a double is exact only up
  // to 2^53. The number 1500 becomes {"integerValue": "1500"}, while 1500.0 becomes a doubleValue,
  // so the two kinds survive a round trip.
  if (value.isInt()) return {{"integerValue", std::to_string(value.toInt())}};
  if (value.isDouble()) {
    const double d = value.toDouble();
    // JSON has no literal for NaN or infinity, so these are sent as 0.0.
    return {{"doubleValue", std::isfinite(d) ? d : 0.0}};
  }
  if (value.isString()) return {{"stringValue", value.toString().toStdString()}};
  if (const auto* at = std::get_if<CloudTimestamp>(&v)) {
    // The detour through QDateTime cuts the value to milliseconds: .123456 seconds is sent as
    // .123. A timestamp read from the store and written back can therefore differ from the
    // original.
    return {{"timestampValue", CloudTimestamp::fromDateTime(at->toDateTime()).toIsoText().toStdString()}};
  }
  if (const auto* at = std::get_if<QDateTime>(&v)) {
    return {{"timestampValue", at->toUTC().toString(Qt::ISODateWithMs).toStdString()}};
  }
  if (value.isList()) {
    ordered_json values = ordered_json::array();
    for (const CloudValue& item : value.list()) values.push_back(encodeValue(item));
    return {{"arrayValue", {{"values", values}}}};
  }
  if (value.isMap()) {
    ordered_json fields = ordered_json::object();
    for (const auto& [key, item] : value.map()) fields[key.toStdString()] = encodeValue(item);
    return {{"mapValue", {{"fields", fields}}}};
  }
  // Reached by field transforms and unsupported types. Transforms are valid only where
  // splitFields() takes them out before encoding.
  throw std::invalid_argument(("Tipo no soportado en Firestore REST: " + value.typeName()).toStdString());
}

// A typed value is an object with a single key naming its type, so the loop decides on the first
// key and returns. nullValue, unknown types and malformed input all become none rather than an
// error.
CloudValue FirestoreRestClient::decodeValue(const ordered_json& value) {
  if (!value.is_object()) return {};
  for (const auto& [key, item] : value.items()) {
    if (key == "stringValue") return jsonString(item);
    if (key == "integerValue") {
      // Accepts a plain JSON number as well as the usual decimal text. Text that is not a valid
      // 64-bit integer gives 0.
      if (item.is_number_integer()) return qint64(item.get<std::int64_t>());
      return jsonString(item).toLongLong();
    }
    if (key == "doubleValue") return item.is_number() ? item.get<double>() : jsonString(item).toDouble();
    if (key == "booleanValue") return item.is_boolean() && item.get<bool>();
    if (key == "timestampValue") {
      CloudTimestamp at;
      if (CloudTimestamp::parse(jsonString(item), &at)) return at;
      return {};
    }
    if (key == "mapValue") return decodeFields(jsonMember(item, "fields"));
    if (key == "arrayValue") {
      CloudList list;
      const ordered_json& values = jsonMember(item, "values");
      if (values.is_array()) {
        for (const auto& element : values) list.push_back(decodeValue(element));
      }
      return list;
    }
    // A reference is kept as its full resource name in text; encoding it again produces a
    // stringValue, not a reference.
    if (key == "referenceValue") return jsonString(item);
    return {};
  }
  return {};
}

// Anything other than an object, such as the missing "fields" of an empty document, gives an empty
// map.
CloudMap FirestoreRestClient::decodeFields(const ordered_json& fields) {
  CloudMap map;
  if (!fields.is_object()) return map;
  for (const auto& [key, item] : fields.items()) map.set(QString::fromStdString(key), decodeValue(item));
  return map;
}

// --- writes -------------------------------------------------------------------

QString FirestoreRestClient::joinFieldPath(const QStringList& segments) {
  // Names of this shape can stand bare in a field path; others need backquotes. The segments "a"
  // and "b-c" give a.`b-c`, and a single key "a.b" gives `a.b`, one field rather than a nested
  // path.
  static const QRegularExpression simple(QStringLiteral("^[a-zA-Z_][a-zA-Z_0-9]*$"));
  QStringList parts;
  for (const QString& segment : segments) {
    if (simple.match(segment).hasMatch()) {
      parts << segment;
      continue;
    }
    QString quoted = segment;
    // Backslashes are doubled before backquotes are escaped; in the other order the backslashes
    // added for the backquotes would be doubled too.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('`'), QStringLiteral("\\`"));
    parts << QLatin1Char('`') + quoted + QLatin1Char('`');
  }
  return parts.join(QLatin1Char('.'));
}

// Sorts the entries into three outputs, calling itself for nested maps when merging. Merging {"a":
// {"b": 1, "n": increment(2)}} gives the fields a → b = 1, the mask ["a.b"] and one transform on
// "a.n". Because the mask names leaves, siblings of "b" in the stored map are kept.
void FirestoreRestClient::splitFields(const CloudMap& data, bool merge, const QStringList& parents,
                                      ordered_json& fields, ordered_json& transforms, QStringList& mask) {
  for (const auto& [key, value] : data) {
    const QStringList path = parents + QStringList{key};
    if (const RestValue* transform = value.transform()) {
      ordered_json entry = {{"fieldPath", joinFieldPath(path).toStdString()}};
      // increment keeps the integer or double kind of its amount. Every other kind is sent as the
      // request time, so a new kind of RestValue needs its own branch here.
      if (transform->kind() == QLatin1String("increment")) {
        entry["increment"] =
            std::visit([](auto amount) { return encodeValue(CloudValue(amount)); }, transform->amount());
      } else {
        entry["setToServerValue"] = "REQUEST_TIME";
      }
      transforms.push_back(std::move(entry));
      continue;
    }
    // An empty map is not descended into: it would leave no trace in fields or mask. It goes to
    // the plain branch below instead, which masks its own path, so the stored map is replaced by
    // an empty one.
    if (value.isMap() && !value.map().empty() && merge) {
      ordered_json nested = ordered_json::object();
      splitFields(value.map(), true, path, nested, transforms, mask);
      // A map holding nothing but transforms leaves no field behind; the transforms alone carry
      // the change.
      if (!nested.empty()) fields[key.toStdString()] = {{"mapValue", {{"fields", nested}}}};
      continue;
    }
    // Without merge, transforms are accepted only at the top level; deeper ones are refused here
    // with the path of the enclosing map in the message.
    if (value.isMap() && !merge && holdsTransform(value)) {
      throw std::invalid_argument(
          ("RestValue anidado solo se admite con merge (" + segmentsText(path) + ")").toStdString());
    }
    // Field and mask entry are added together. A masked path with no value in fields would tell
    // the store to delete that field.
    fields[key.toStdString()] = encodeValue(value);
    mask << joinFieldPath(path);
  }
}

// The flags pick the write's reach: without a mask the store replaces the whole document, with one
// it touches only the masked paths. updateTime alone adds no mask, so such a write still replaces
// everything.
ordered_json FirestoreRestClient::encodeWrite(const RestWrite& write) const {
  ordered_json fields = ordered_json::object();
  ordered_json transforms = ordered_json::array();
  QStringList mask;
  splitFields(write.data, write.merge, {}, fields, transforms, mask);

  ordered_json encoded = ordered_json::object();
  encoded["update"] = {{"name", documentName(write.documentPath).toStdString()}, {"fields", fields}};
  // The mask is sent even when empty. A merge made only of transforms would otherwise replace the
  // document with an empty one.
  if (write.merge || write.mustExist) {
    ordered_json paths = ordered_json::array();
    for (const QString& path : mask) paths.push_back(path.toStdString());
    encoded["updateMask"] = {{"fieldPaths", paths}};
  }
  if (!transforms.empty()) encoded["updateTransforms"] = transforms;
  // A write carries at most one precondition, so the order of these tests is the precedence:
  // mustNotExist, then updateTime, then mustExist. A matching update time already implies that the
  // document exists.
  if (write.mustNotExist) {
    encoded["currentDocument"] = {{"exists", false}};
  } else if (write.updateTime) {
    encoded["currentDocument"] = {{"updateTime", write.updateTime->toStdString()}};
  } else if (write.mustExist) {
    encoded["currentDocument"] = {{"exists", true}};
  }
  return encoded;
}

// --- answers ------------------------------------------------------------------

ordered_json FirestoreRestClient::check(const HttpResponseData& response) {
  ordered_json body;
  if (!response.body.isEmpty()) {
    // Query answers can be long; anything beyond this is not a store's answer.
    body = outside_json::parseOrDiscarded(outside_json::view(response.body), {.maxBytes = 256u * 1024u * 1024u});
    // Tested before the status, so a proxy's HTML error page ends as this runtime_error, not as a
    // FirestoreRestException. Handlers that catch only the latter miss it.
    if (body.is_discarded()) {
      throw std::runtime_error("Respuesta no JSON de Firestore REST (" + std::to_string(response.status) + ")");
    }
  }
  if (response.status == 200) return body;
  const ordered_json* error = nullptr;
  if (body.is_object()) {
    // Plain calls answer an error as {"error": {…}}; streamed ones such as runQuery wrap it in an
    // array, where the first element is read. If neither form fits, the status stays "UNKNOWN" and
    // the message is the HTTP reason.
    error = &jsonMember(body, "error");
  } else if (body.is_array() && !body.empty()) {
    error = &jsonMember(body.front(), "error");
  }
  QString status = QStringLiteral("UNKNOWN");
  QString message = QString::fromLatin1(response.reason);
  if (error && error->is_object()) {
    const ordered_json& s = jsonMember(*error, "status");
    if (s.is_string()) status = jsonString(s);
    const ordered_json& m = jsonMember(*error, "message");
    if (m.is_string()) message = jsonString(m);
  }
  throw FirestoreRestException(response.status, status, message);
}

namespace {
// A free coroutine with its own session, so it does not depend on the client while it waits for
// the token. Without a token the Authorization header is left out and the request is still sent.
QCoro::Task<HttpHeaderList> headersOf(RestAuthSession auth) {
  HttpHeaderList headers;
  headers.emplaceBack("Content-Type", "application/json");
  auto ask = auth.getIdToken();
  const std::optional<QString> token = co_await std::move(ask);
  if (token && !token->isEmpty()) headers.emplaceBack("Authorization", "Bearer " + token->toUtf8());
  co_return headers;
}
}  // namespace

QCoro::Task<HttpHeaderList> FirestoreRestClient::requestHeaders() const { return headersOf(auth()); }

// --- operations ---------------------------------------------------------------
// Each operation runs on a copy of the client, so it may outlive the caller's.

namespace {

QCoro::Task<std::optional<RestDoc>> getDocumentOn(FirestoreRestClient client, QString path) {
  auto request = exchange(client, "GET", urlOf(client.baseUrl() + QLatin1Char('/') + encodePath(path)), std::nullopt,
                          FirestoreRestClient::kGetTimeout, true);
  const ordered_json answer = co_await std::move(request);
  // Discarded can only mean the 404 here: check() throws on an unreadable body instead of
  // returning it.
  if (answer.is_discarded()) co_return std::nullopt;
  RestDoc doc = docOf(answer);
  if (doc.id.isEmpty()) doc.id = lastSegment(path);
  co_return doc;
}

QCoro::Task<std::optional<CloudMap>> getOn(FirestoreRestClient client, QString path) {
  auto request = getDocumentOn(client, std::move(path));
  std::optional<RestDoc> doc = co_await std::move(request);
  if (!doc) co_return std::nullopt;
  co_return std::move(doc->fields);
}

QCoro::Task<void> commitOn(FirestoreRestClient client, std::vector<RestWrite> writes,
                           std::chrono::milliseconds timeout) {
  // Encoded first: a write that cannot be sent fails before any request.
  ordered_json encoded = ordered_json::array();
  // encodeWrite() throws on a misplaced transform or unsupported type, which stops the whole
  // batch, not just that write.
  for (const RestWrite& write : writes) encoded.push_back(client.encodeWrite(write));
  ordered_json body = {{"writes", std::move(encoded)}};
  auto request =
      exchange(client, "POST", urlOf(client.baseUrl() + QStringLiteral(":commit")), std::move(body), timeout, false);
  co_await std::move(request);
}

QCoro::Task<std::vector<RestDoc>> queryOn(FirestoreRestClient client, QString collectionPath,
                                          std::vector<RestFilter> where, std::optional<QString> orderBy,
                                          bool descending, std::optional<int> limit) {
  // The query is addressed to the parent document and names the collection in its body:
  // "negocios/b1/ventas" gives parent "negocios/b1" and collection "ventas". A top-level
  // collection has no parent and is queried at the documents root.
  const qsizetype slash = collectionPath.lastIndexOf(QLatin1Char('/'));
  const QString parentPath = slash >= 0 ? collectionPath.left(slash) : QString();
  const QString collectionId = slash >= 0 ? collectionPath.mid(slash + 1) : collectionPath;

  ordered_json structured = ordered_json::object();
  structured["from"] = ordered_json::array({{{"collectionId", collectionId.toStdString()}}});
  ordered_json filters = ordered_json::array();
  // Field paths are sent as given, here and in orderBy. Names that need backquotes must arrive
  // already quoted, for instance by joinFieldPath().
  for (const RestFilter& filter : where) {
    filters.push_back({{"fieldFilter",
                        {{"field", {{"fieldPath", filter.fieldPath.toStdString()}}},
                         {"op", filter.op.toStdString()},
                         {"value", FirestoreRestClient::encodeValue(filter.value)}}}});
  }
  // A lone filter is sent bare, several are joined with AND, and with none "where" is left out.
  if (filters.size() == 1) {
    structured["where"] = filters.front();
  } else if (filters.size() > 1) {
    structured["where"] = {{"compositeFilter", {{"op", "AND"}, {"filters", filters}}}};
  }
  if (orderBy) {
    structured["orderBy"] = ordered_json::array(
        {{{"field", {{"fieldPath", orderBy->toStdString()}}}, {"direction", descending ? "DESCENDING" : "ASCENDING"}}});
  }
  if (limit) structured["limit"] = *limit;
  ordered_json body = {{"structuredQuery", std::move(structured)}};

  const QString parentUrl =
      client.documentsRoot() + (parentPath.isEmpty() ? QString() : QLatin1Char('/') + encodePath(parentPath));
  auto request = exchange(client, "POST",
                          urlOf(client.endpoint() + QStringLiteral("/v1/") + parentUrl + QStringLiteral(":runQuery")),
                          std::move(body), FirestoreRestClient::kQueryTimeout, false);
  const ordered_json answer = co_await std::move(request);
  std::vector<RestDoc> docs;
  if (answer.is_array()) {
    for (const auto& element : answer) {
      // The stream also holds elements without a document, such as the one carrying just a read
      // time when nothing matches; they are skipped.
      if (element.is_object() && element.contains("document")) docs.push_back(docOf(element.at("document")));
    }
  }
  co_return docs;
}

// Follows page tokens one request at a time. With 300 per page, 700 documents take three full
// requests at the least. A failure on a later page throws and discards the pages already read.
QCoro::Task<std::vector<RestDoc>> listOn(FirestoreRestClient client, QString collectionPath) {
  std::vector<RestDoc> docs;
  QString pageToken;
  const QString collectionUrl = client.baseUrl() + QLatin1Char('/') + encodePath(collectionPath);
  for (;;) {
    QString url = collectionUrl + QStringLiteral("?pageSize=%1").arg(FirestoreRestClient::kPageSize);
    if (!pageToken.isEmpty())
      url += QStringLiteral("&pageToken=") + QString::fromLatin1(QUrl::toPercentEncoding(pageToken));
    auto request = exchange(client, "GET", urlOf(url), std::nullopt, FirestoreRestClient::kQueryTimeout, false);
    const ordered_json answer = co_await std::move(request);
    const ordered_json& documents = jsonMember(answer, "documents");
    if (documents.is_array()) {
      for (const auto& document : documents) docs.push_back(docOf(document));
    }
    pageToken = jsonString(jsonMember(answer, "nextPageToken"));
    // Only a missing token ends the loop; a short or even empty page with a token is followed by
    // another request.
    if (pageToken.isEmpty()) break;
  }
  co_return docs;
}

// Asks for all documents in one batch. Each element of the answer holds "found" or "missing", and
// only the found names are reduced to ids, so repeated ids collapse in the set.
QCoro::Task<QSet<QString>> existingIdsOn(FirestoreRestClient client, QString collectionPath, QStringList ids) {
  QSet<QString> found;
  if (ids.isEmpty()) co_return found;
  ordered_json names = ordered_json::array();
  for (const QString& id : ids) {
    names.push_back(client.documentName(collectionPath + QLatin1Char('/') + id).toStdString());
  }
  ordered_json body = {{"documents", std::move(names)}};
  auto request = exchange(client, "POST", urlOf(client.baseUrl() + QStringLiteral(":batchGet")), std::move(body),
                          FirestoreRestClient::kQueryTimeout, false);
  const ordered_json answer = co_await std::move(request);
  if (answer.is_array()) {
    for (const auto& element : answer) {
      const ordered_json& doc = jsonMember(element, "found");
      if (doc.is_object()) found.insert(lastSegment(jsonString(jsonMember(doc, "name"))));
    }
  }
  co_return found;
}

}  // namespace

QCoro::Task<std::optional<RestDoc>> FirestoreRestClient::getDocument(QString path) const {
  return getDocumentOn(*this, std::move(path));
}

QCoro::Task<std::optional<CloudMap>> FirestoreRestClient::get(QString path) const {
  return getOn(*this, std::move(path));
}

// Sets no precondition, so the document is created when absent. Without merge, stored fields not
// in data are lost.
QCoro::Task<void> FirestoreRestClient::set(QString path, CloudMap data, bool merge) const {
  return commitOn(*this, {RestWrite{std::move(path), std::move(data), merge}}, kGetTimeout);
}

// mustExist brings both the precondition and a mask of top-level keys: other fields stay, but a
// map given as a value replaces the stored map whole.
QCoro::Task<void> FirestoreRestClient::update(QString path, CloudMap data, std::chrono::milliseconds timeout) const {
  RestWrite write{std::move(path), std::move(data)};
  write.mustExist = true;
  return commitOn(*this, {std::move(write)}, timeout);
}

QCoro::Task<void> FirestoreRestClient::commit(std::vector<RestWrite> writes, std::chrono::milliseconds timeout) const {
  return commitOn(*this, std::move(writes), timeout);
}

QCoro::Task<std::vector<RestDoc>> FirestoreRestClient::query(QString collectionPath, std::vector<RestFilter> where,
                                                             std::optional<QString> orderBy, bool descending,
                                                             std::optional<int> limit) const {
  return queryOn(*this, std::move(collectionPath), std::move(where), std::move(orderBy), descending, limit);
}

QCoro::Task<std::vector<RestDoc>> FirestoreRestClient::list(QString collectionPath) const {
  return listOn(*this, std::move(collectionPath));
}

QCoro::Task<QSet<QString>> FirestoreRestClient::existingIds(QString collectionPath, QStringList ids) const {
  return existingIdsOn(*this, std::move(collectionPath), std::move(ids));
}

// Each poll is a full get() on a copy of the client, so the stream can outlive this one. The copy
// sees later configure() calls, but the clock is fixed here.
std::shared_ptr<DocumentStream> FirestoreRestClient::watch(QString path, std::chrono::milliseconds interval) const {
  // Starts without a text, which equals no string, so the first successful poll is emitted even
  // for a missing document. Failed polls never reach the filter and leave the remembered text as
  // it was.
  auto previous = std::make_shared<std::optional<QString>>();
  auto changed = [previous](const std::optional<CloudMap>& fields) {
    const QString text = fields ? CloudValue(*fields).toText() : QStringLiteral("null");
    if (*previous == text) return false;
    *previous = text;
    return true;
  };
  return std::make_shared<DocumentStream>([client = *this, path] { return getOn(client, path); }, interval,
                                          timeSource(), std::move(changed));
}
