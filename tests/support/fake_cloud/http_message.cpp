/*
 * Parses HTTP/1.x requests from bytes that may arrive in pieces, and builds the responses to them.
 * feed collects bytes up to the blank line, parseHead then fills in method, path, query and
 * headers and finds the body length, and feed waits for that many body bytes before it reports
 * Complete. Once a request is complete or has failed, further bytes are ignored. The response
 * factories set a content type and a body; the callable ones wrap their payload in a "result" or
 * "error" object.
 */
#include "support/fake_cloud/http_message.h"

#include <QUrl>
#include <QUrlQuery>

namespace fake_cloud {

using nlohmann::ordered_json;

namespace {

// The first match wins, ignoring case. The found flag tells an absent header from one with an
// empty value, which the returned array alone can't.
QByteArray findHeader(const HeaderList& headers, const QByteArray& name, bool* found = nullptr) {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) {
      if (found) *found = true;
      return value;
    }
  }
  if (found) *found = false;
  return {};
}

// Escapes are read as UTF-8. For query parts the "+" is replaced before decoding, so an escaped
// plus survives: "a+b%2Bc" becomes "a b+c".
QString decode(const QByteArray& raw) { return QUrl::fromPercentEncoding(raw); }

// In a query "+" stands for a space.
QString decodeQueryPart(QByteArray raw) { return decode(raw.replace('+', ' ')); }

// Accepts the characters HTTP allows in a token, which covers methods and header names. Spaces and
// control characters are refused, and so is an empty text.
bool isToken(const QByteArray& text) {
  if (text.isEmpty()) return false;
  for (char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

QByteArray HttpRequest::header(const QByteArray& name) const { return findHeader(headers, name); }

bool HttpRequest::hasHeader(const QByteArray& name) const {
  bool found = false;
  findHeader(headers, name, &found);
  return found;
}

// Returns the first of repeated keys. An absent key and a key without a value both give an empty
// string; hasQuery tells them apart.
QString HttpRequest::queryValue(const QString& key) const {
  for (const auto& [k, v] : query) {
    if (k == key) return v;
  }
  return {};
}

bool HttpRequest::hasQuery(const QString& key) const {
  for (const auto& item : query) {
    if (item.first == key) return true;
  }
  return false;
}

// Splits the raw path before decoding, so an escaped slash stays inside its segment: "/a/b%2Fc"
// gives "a" and "b/c". Empty parts from leading, trailing or doubled slashes are dropped.
QStringList HttpRequest::pathSegments() const {
  QStringList segments;
  const QList<QByteArray> parts = rawPath.split('/');
  for (const QByteArray& part : parts) {
    if (!part.isEmpty()) segments << decode(part);
  }
  return segments;
}

// dump() throws if a string in the value isn't valid UTF-8.
HttpResponse HttpResponse::json(const ordered_json& value, int status) {
  HttpResponse response;
  response.status = status;
  response.headers.emplaceBack("Content-Type", "application/json; charset=utf-8");
  response.body = QByteArray::fromStdString(value.dump());
  return response;
}

HttpResponse HttpResponse::text(QByteArray body, int status, QByteArray contentType) {
  HttpResponse response;
  response.status = status;
  response.headers.emplaceBack("Content-Type", std::move(contentType));
  response.body = std::move(body);
  return response;
}

HttpResponse HttpResponse::bytes(QByteArray body, QByteArray contentType) {
  return text(std::move(body), 200, std::move(contentType));
}

// The body is held by a shared pointer to const, so copies of the response share one streamed
// body.
HttpResponse HttpResponse::stream(StreamedBody body, QByteArray contentType) {
  HttpResponse response;
  response.headers.append({"Content-Type", std::move(contentType)});
  response.streamed = std::make_shared<const StreamedBody>(std::move(body));
  return response;
}

HttpResponse HttpResponse::html(QByteArray body, int status) {
  return text(std::move(body), status, "text/html; charset=utf-8");
}

HttpResponse HttpResponse::notFound() {
  return html("<!DOCTYPE html><html><head><title>404 Not Found</title></head>"
              "<body><h1>Not Found</h1></body></html>",
              404);
}

HttpResponse HttpResponse::callableResult(const ordered_json& result) {
  ordered_json body = ordered_json::object();
  body["result"] = result;
  return json(body, 200);
}

// A positive httpStatus overrides the code that the table gives for the status name.
HttpResponse HttpResponse::callableError(const QString& status, const QString& message, int httpStatus) {
  ordered_json error = ordered_json::object();
  error["status"] = status.toStdString();
  error["message"] = message.toStdString();
  ordered_json body = ordered_json::object();
  body["error"] = std::move(error);
  return json(body, httpStatus > 0 ? httpStatus : callableErrorHttpStatus(status));
}

// Replaces the first header of that name, ignoring case and keeping its stored spelling, or
// appends a new one. This lets a caller change the Content-Type a factory has set without sending
// it twice. The returned reference allows chaining.
HttpResponse& HttpResponse::withHeader(QByteArray name, QByteArray value) {
  for (auto& header : headers) {
    if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
      header.second = std::move(value);
      return *this;
    }
  }
  headers.emplaceBack(std::move(name), std::move(value));
  return *this;
}

QByteArray HttpResponse::header(const QByteArray& name) const { return findHeader(headers, name); }

// Names are compared exactly, and one that isn't in the table gives 500.
int callableErrorHttpStatus(const QString& status) {
  static const QList<QPair<QString, int>> table = {
      {"OK", 200},
      {"CANCELLED", 499},
      {"UNKNOWN", 500},
      {"INVALID_ARGUMENT", 400},
      {"DEADLINE_EXCEEDED", 504},
      {"NOT_FOUND", 404},
      {"ALREADY_EXISTS", 409},
      {"PERMISSION_DENIED", 403},
      {"UNAUTHENTICATED", 401},
      {"RESOURCE_EXHAUSTED", 429},
      {"FAILED_PRECONDITION", 400},
      {"ABORTED", 409},
      {"OUT_OF_RANGE", 400},
      {"UNIMPLEMENTED", 501},
      {"INTERNAL", 500},
      {"UNAVAILABLE", 503},
      {"DATA_LOSS", 500},
  };
  for (const auto& [name, code] : table) {
    if (name == status) return code;
  }
  return 500;
}

QByteArray standardReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 409:
      return "Conflict";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 499:
      return "Client Closed Request";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "Unknown";
  }
}

// Failed is final, because feed returns at once in any state other than NeedMore.
HttpRequestParser::State HttpRequestParser::fail(int status, QByteArray reason) {
  failureStatus_ = status;
  failureReason_ = std::move(reason);
  state_ = State::Failed;
  return state_;
}

HttpRequestParser::State HttpRequestParser::feed(const QByteArray& bytes) {
  if (state_ != State::NeedMore) return state_;
  buffer_.append(bytes);
  if (!headParsed_) {
    const qsizetype headEnd = buffer_.indexOf("\r\n\r\n");
    if (headEnd < 0) {
      // Without this limit, a client that never sends the blank line would make the buffer grow
      // without end.
      if (buffer_.size() > kMaxHeaderBytes) return fail(431, "request head too large");
      return state_;
    }
    // The blank line can arrive in the same chunk that passes the limit, so the size is tested
    // here as well.
    if (headEnd > kMaxHeaderBytes) return fail(431, "request head too large");
    // headParsed_ keeps this from running again on later chunks, which would append the headers
    // and query items twice.
    if (parseHead(headEnd) == State::Failed) return state_;
  }
  // With a head of 50 bytes the body starts at 54, so a length of 10 needs 64 bytes in the buffer.
  if (buffer_.size() - bodyStart_ < contentLength_) return state_;

  request_.body = buffer_.mid(bodyStart_, contentLength_);
  if (!request_.body.isEmpty()) {
    // Parsing without exceptions returns a discarded value for a body that isn't JSON, such as a
    // form; request_.json is then left alone and the request still completes.
    ordered_json parsed = ordered_json::parse(request_.body.constBegin(), request_.body.constEnd(), nullptr, false);
    if (!parsed.is_discarded()) request_.json = std::move(parsed);
  }
  // Bytes beyond the declared body length are dropped here.
  buffer_.clear();
  state_ = State::Complete;
  return state_;
}

HttpRequestParser::State HttpRequestParser::parseHead(qsizetype headEnd) {
  const QList<QByteArray> lines = buffer_.left(headEnd).split('\n');
  const QByteArray requestLine = lines.value(0).trimmed();
  const QList<QByteArray> parts = requestLine.split(' ');
  // Doubled spaces make more than three parts and are refused. The target must be a path, so "*"
  // and absolute URLs fail too.
  if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/') || !parts[2].startsWith("HTTP/1.")) {
    return fail(400, "malformed request line");
  }
  request_.method = parts[0];
  request_.target = parts[1];

  for (qsizetype i = 1; i < lines.size(); ++i) {
    QByteArray line = lines[i];
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) continue;
    const qsizetype colon = line.indexOf(':');
    // Refuses a missing colon, an empty name and a space before the colon. A continuation line,
    // which begins with a space, fails the token test as well.
    if (colon <= 0 || !isToken(line.left(colon))) return fail(400, "malformed header");
    request_.headers.emplaceBack(line.left(colon), line.mid(colon + 1).trimmed());
  }

  const qsizetype mark = request_.target.indexOf('?');
  request_.rawPath = mark < 0 ? request_.target : request_.target.left(mark);
  request_.rawQuery = mark < 0 ? QByteArray() : request_.target.mid(mark + 1);
  // Decoding the whole path turns an escaped slash into a plain one; pathSegments works from
  // rawPath to keep them apart.
  request_.path = decode(request_.rawPath);
  for (const QByteArray& item : request_.rawQuery.split('&')) {
    if (item.isEmpty()) continue;
    // Splits at the first "=": "k=a=b" gives "k" with "a=b", and a bare "k" gets an empty value.
    const qsizetype eq = item.indexOf('=');
    request_.query.emplaceBack(decodeQueryPart(eq < 0 ? item : item.left(eq)),
                               decodeQueryPart(eq < 0 ? QByteArray() : item.mid(eq + 1)));
  }

  // The body is measured by Content-Length alone, so a transfer encoding can't be handled.
  if (!request_.header("Transfer-Encoding").isEmpty()) return fail(501, "chunked bodies are not supported");
  if (request_.hasHeader("Content-Length")) {
    bool ok = false;
    const QByteArray text = request_.header("Content-Length");
    contentLength_ = text.toLongLong(&ok);
    // toLongLong takes a leading plus, which HTTP doesn't allow, hence the separate test. Text
    // that isn't a number or doesn't fit clears ok.
    if (!ok || contentLength_ < 0 || text.startsWith('+')) return fail(400, "bad Content-Length");
    if (contentLength_ > kMaxBodyBytes) return fail(413, "body too large");
  }
  headParsed_ = true;
  // Skips the four bytes of the blank line. The state is still NeedMore, and feed goes on to check
  // whether the body has already arrived.
  bodyStart_ = headEnd + 4;
  return state_;
}

}  // namespace fake_cloud
