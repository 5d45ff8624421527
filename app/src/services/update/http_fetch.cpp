/*
 * Carries out one HTTP GET over a plain or TLS socket and hands the body out in pieces. Socket
 * signals drive it: bytes move from the socket into pending_, readHead() parses them as head
 * lines, and decodeBody() strips the framing and fills body_, which read() empties. The buffers
 * are bounded, so progress also depends on the reader, and read() pumps again once it has made
 * room. The outcome is set once, by finish() or abort(), and news_ tells the owner that there is
 * something to look at.
 */
#include "services/update/http_fetch.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>

namespace {

// A chunk-size line is a hexadecimal number and perhaps extensions.
constexpr qsizetype kMaxChunkLineBytes = 4 * 1024;

// Header names may hold only these characters. An empty name fails, and so does one with a blank
// before the colon, as in "Host :".
bool isToken(const QByteArray& name) {
  if (name.isEmpty()) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
    if (!ok) return false;
  }
  return true;
}

// Digits only, no sign, no blanks, in range.
std::optional<qint64> decimal(const QByteArray& text) {
  // Eighteen digits at most: even 999999999999999999 fits a qint64, so the sum below cannot
  // overflow.
  if (text.isEmpty() || text.size() > 18) return std::nullopt;
  qint64 value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<qint64> hexadecimal(const QByteArray& text) {
  // Fifteen hexadecimal digits are 60 bits, which stay positive in a qint64. "1a" gives 1 * 16 +
  // 10 = 26.
  if (text.isEmpty() || text.size() > 15) return std::nullopt;
  qint64 value = 0;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

// Takes one line (without its line end) off the front of `buffer`; none while
// no line end has arrived.
std::optional<QByteArray> takeLine(QByteArray& buffer, qsizetype& consumed) {
  const qsizetype end = buffer.indexOf('\n');
  if (end < 0) return std::nullopt;
  QByteArray line = buffer.left(end);
  // A bare "\n" ends a line as well as "\r\n" does.
  if (line.endsWith('\r')) line.chop(1);
  buffer.remove(0, end + 1);
  // Counts the line end too, so that size caps cover every byte taken: "abc\r\n" returns "abc" and
  // adds 5.
  consumed += end + 1;
  return line;
}

}  // namespace

// The scheme alone decides on TLS; a configuration passed with another scheme is not used. All
// signals are connected before the connection is started, with the socket as context object, so
// that one disconnect on the socket cuts every callback into this object.
HttpFetch::HttpFetch(const QUrl& url, std::optional<QSslConfiguration> tls, std::function<void()> news)
    : url_(url), news_(std::move(news)), tls_(url.scheme() == QLatin1String("https")) {
  if (tls_) {
    auto* socket = new QSslSocket;
    socket->setSslConfiguration(tls ? *tls : QSslConfiguration::defaultConfiguration());
    // The request waits for the finished handshake, not just for the TCP connection, so it is
    // never written in clear text on a TLS socket.
    QObject::connect(socket, &QSslSocket::encrypted, socket, [this] { sendRequest(); });
    socket_ = socket;
  } else {
    socket_ = new QTcpSocket;
    QObject::connect(socket_, &QTcpSocket::connected, socket_, [this] { sendRequest(); });
  }
  // Bounded, so a reader that stops reading stops the sender.
  socket_->setReadBufferSize(kBufferBytes);
  QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this] { pump(); });
  QObject::connect(socket_, &QTcpSocket::readChannelFinished, socket_, [this] { onClosed(); });
  QObject::connect(socket_, &QTcpSocket::disconnected, socket_, [this] { onClosed(); });
  QObject::connect(socket_, &QAbstractSocket::errorOccurred, socket_,
                   [this](QAbstractSocket::SocketError error) { onSocketError(int(error)); });
  const QString host = url.host();
  if (tls_) {
    static_cast<QSslSocket*>(socket_)->connectToHostEncrypted(host, quint16(url.port(443)));
  } else {
    socket_->connectToHost(host, quint16(url.port(80)));
  }
}

HttpFetch::~HttpFetch() {
  // Comes before abort(), whose signals would otherwise call back into an object being destroyed.
  QObject::disconnect(socket_, nullptr, socket_, nullptr);
  socket_->abort();
  // Later: the destructor may run inside one of the socket's own signals.
  socket_->deleteLater();
}

// A header that occurs more than once answers with its last value. An empty result means either
// absent or empty.
QByteArray HttpFetch::header(const QByteArray& name) const {
  QByteArray found;
  for (const auto& [key, value] : headers_) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) found = value;
  }
  return found;
}

// Returns at most `max` bytes, and an empty array when nothing is decoded yet. The pump below may
// call news_ before this returns, so the owner must be ready for a nested call. After the end,
// what is left in body_ can still be read.
QByteArray HttpFetch::read(qint64 max) {
  const QByteArray out = body_.left(max);
  body_.remove(0, out.size());
  // Room again: take what waits in the socket.
  if (!finished_) pump();
  return out;
}

// Ends the fetch at the caller's request with the same state a failure leaves, but without calling
// news_. After finish() it does nothing, so an outcome already reported stays.
void HttpFetch::abort() {
  if (finished_) return;
  QObject::disconnect(socket_, nullptr, socket_, nullptr);
  socket_->abort();
  finished_ = true;
  failure_ = Failure::Closed;
  detail_ = QStringLiteral("se canceló");
  networkError_ = QNetworkReply::OperationCanceledError;
}

void HttpFetch::sendRequest() {
  // onSocketError() uses this to tell a server that was never reached from a connection that
  // broke. With TLS it becomes true only after the handshake.
  connected_ = true;
  QByteArray target = url_.path(QUrl::FullyEncoded).toLatin1();
  if (target.isEmpty()) target = "/";
  if (url_.hasQuery()) target += '?' + url_.query(QUrl::FullyEncoded).toLatin1();
  QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
  // An IPv6 address needs brackets, or its colons could not be told from the one before the port.
  if (host.contains(':')) host = '[' + host + ']';
  const int defaultPort = tls_ ? 443 : 80;
  if (url_.port(defaultPort) != defaultPort) host += ':' + QByteArray::number(url_.port());
  // "identity" asks for the body uncompressed, as nothing here decompresses it. "Connection:
  // close" fits the one request per object and lets a body without a declared length end with the
  // connection.
  socket_->write("GET " + target + " HTTP/1.1\r\nHost: " + host +
                 "\r\nUser-Agent: TalloraPOS\r\nAccept: */*\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n");
}

qint64 HttpFetch::takeFromSocket(qint64 room) {
  const qint64 available = socket_->bytesAvailable();
  // `room` can be zero or negative, because onClosed() may push pending_ past its usual bound;
  // nothing is taken then.
  if (room <= 0 || available <= 0) return 0;
  const QByteArray bytes = socket_->read(std::min(room, available));
  pending_ += bytes;
  return bytes.size();
}

// Runs whenever bytes arrive, the reader makes room or the connection closes. While the head is
// incomplete it returns without news; a failure there has already been announced by finish().
void HttpFetch::pump() {
  if (finished_) return;
  if (!headersDone_ && !readHead()) return;
  if (!finished_) decodeBody();
  if (news_) news_();
}

bool HttpFetch::readHead() {
  for (;;) {
    // Never more than the cap (and one byte to see it passed) is taken in.
    const qint64 taken = takeFromSocket(kMaxHeaderBytes + 1 - headBytes_ - pending_.size());
    bool parsed = false;
    while (!headersDone_) {
      const std::optional<QByteArray> line = takeLine(pending_, headBytes_);
      // headBytes_ counts the lines already taken and pending_ the unfinished one, so a line that
      // never ends also hits the cap. Body bytes that came along with the last head line are not
      // counted.
      if (headBytes_ > kMaxHeaderBytes || (!line && headBytes_ + pending_.size() > kMaxHeaderBytes)) {
        finish(Failure::BadAnswer,
               QStringLiteral("los encabezados de la respuesta pasan de %1 bytes").arg(kMaxHeaderBytes),
               QNetworkReply::ProtocolFailure);
        return false;
      }
      if (!line) break;
      parsed = true;
      if (!parseHeadLine(*line)) return false;
    }
    if (headersDone_) return true;
    // No new bytes and no complete line: looping again would change nothing, so the next signal
    // has to continue.
    if (taken == 0 && !parsed) break;
  }
  if (closed_) {
    finish(Failure::Closed, QStringLiteral("el servidor cerró la conexión sin responder"),
           QNetworkReply::RemoteHostClosedError);
  }
  return false;
}

bool HttpFetch::parseHeadLine(const QByteArray& line) {
  const auto bad = [this](const QString& what) {
    finish(Failure::BadAnswer, what, QNetworkReply::ProtocolFailure);
    return false;
  };
  if (!statusRead_) {
    // "HTTP/1.1 200 OK"
    const QList<QByteArray> parts = line.split(' ');
    // The code must have exactly three characters, and decimal() then refuses anything but digits.
    if (parts.size() < 2 || !(parts[0] == "HTTP/1.1" || parts[0] == "HTTP/1.0") || parts[1].size() != 3)
      return bad(QStringLiteral("la respuesta no es HTTP"));
    const std::optional<qint64> code = decimal(parts[1]);
    if (!code || *code < 100) return bad(QStringLiteral("la respuesta no es HTTP"));
    status_ = int(*code);
    // Skips the protocol, one blank and the three digits: for "HTTP/1.1 200 OK" that is 8 + 1 + 3
    // = 12, leaving " OK" before trimming. The reason may be empty.
    reason_ = line.mid(parts[0].size() + 1 + 3).trimmed();
    statusRead_ = true;
    return true;
  }
  if (line.isEmpty()) return endOfHead();
  if (line.startsWith(' ') || line.startsWith('\t')) {
    // A folded line continues the header before it.
    if (headers_.isEmpty()) return bad(QStringLiteral("encabezado inválido"));
    headers_.last().second += ' ' + line.trimmed();
    return true;
  }
  const qsizetype colon = line.indexOf(':');
  // A line without a colon, or with one at the start, yields an empty name, which isToken()
  // refuses.
  const QByteArray name = colon > 0 ? line.left(colon) : QByteArray();
  if (!isToken(name)) return bad(QStringLiteral("encabezado inválido"));
  if (headers_.size() >= kMaxHeaderFields)
    return bad(QStringLiteral("la respuesta trae más de %1 encabezados").arg(kMaxHeaderFields));
  headers_.append({name, line.mid(colon + 1).trimmed()});
  return true;
}

// Decides from the status and headers how the end of the body will be recognised. The order
// matters: 204 and 304 have no body whatever their headers say, and chunked framing takes
// precedence over a declared length.
bool HttpFetch::endOfHead() {
  if (status_ < 200) {
    // An interim answer ("100 Continue"): the real one follows, under the same cap.
    statusRead_ = false;
    headers_.clear();
    return true;
  }
  headersDone_ = true;
  const QByteArray coding = header("Transfer-Encoding").trimmed().toLower();
  std::optional<qint64> length;
  for (const auto& [key, value] : headers_) {
    if (key.compare("Content-Length", Qt::CaseInsensitive) != 0) continue;
    const std::optional<qint64> one = decimal(value.trimmed());
    // Repeated lengths are accepted when they agree. Two different ones would leave the end of the
    // body ambiguous, so they are refused, even when the body is chunked.
    if (!one || (length && *length != *one)) {
      finish(Failure::BadAnswer, QStringLiteral("el largo declarado no es válido"), QNetworkReply::ProtocolFailure);
      return false;
    }
    length = one;
  }
  if (status_ == 204 || status_ == 304) {
    framing_ = Framing::None;
  } else if (!coding.isEmpty() && coding != "identity") {
    if (!coding.endsWith("chunked")) {
      finish(Failure::BadAnswer, QStringLiteral("codificación desconocida"), QNetworkReply::ProtocolFailure);
      return false;
    }
    framing_ = Framing::Chunked;
  } else if (length) {
    framing_ = Framing::Length;
    contentLength_ = length;
    left_ = *length;
  } else {
    framing_ = Framing::UntilClose;
  }
  return true;
}

bool HttpFetch::decodeBody() {
  // An empty body ends at once, without waiting for the server to close.
  if (framing_ == Framing::None || (framing_ == Framing::Length && left_ == 0)) {
    finish(Failure::None);
    return true;
  }
  for (;;) {
    const qint64 taken = takeFromSocket(kBufferBytes - pending_.size());
    const qsizetype before = pending_.size();
    if (framing_ == Framing::Chunked) {
      if (!decodeChunked()) return false;
    } else {
      // Takes no more than body_ has room for and, with a declared length, no more than is still
      // owed. With 10 bytes owed and 14 pending, 10 are moved and finish() drops the other 4.
      qint64 take = std::min<qint64>(kBufferBytes - body_.size(), pending_.size());
      if (framing_ == Framing::Length) take = std::min(take, left_);
      body_ += pending_.left(take);
      pending_.remove(0, take);
      if (framing_ == Framing::Length) {
        left_ -= take;
        if (left_ == 0) {
          finish(Failure::None);  // bytes past the declared length are not the body
          return true;
        }
      }
    }
    // Returning here skips the check for a closed connection below. That is harmless to the
    // outcome, since closed_ stays set and the next read() pumps again.
    if (finished_ || body_.size() >= kBufferBytes) return true;  // the reader makes room
    if (taken == 0 && pending_.size() == before) break;          // more must come from the network
  }
  if (closed_ && socket_->bytesAvailable() == 0) {
    // Only a body without declared framing may end by closing. With a length still owed, or a
    // chunked body whose last block has not come, the same close means a truncated answer.
    if (framing_ == Framing::UntilClose && pending_.isEmpty()) {
      finish(Failure::None);
    } else {
      finish(Failure::Closed, QStringLiteral("la conexión se cerró antes de terminar"),
             QNetworkReply::RemoteHostClosedError);
    }
  }
  return true;
}

// A state machine that can stop after any byte and resume, as chunkStep_ and left_ persist between
// calls. For "5\r\nhello\r\n0\r\n\r\n" it reads size 5, copies "hello", takes the line end, reads
// size 0, and the empty trailer line finishes the body. True means no error, not that the body is
// complete.
bool HttpFetch::decodeChunked() {
  const auto bad = [this](const QString& what) {
    finish(Failure::BadAnswer, what, QNetworkReply::ProtocolFailure);
    return false;
  };
  while (!pending_.isEmpty() && body_.size() < kBufferBytes) {
    switch (chunkStep_) {
      case ChunkStep::Size: {
        qsizetype used = 0;
        const std::optional<QByteArray> line = takeLine(pending_, used);
        if (!line) return pending_.size() > kMaxChunkLineBytes ? bad(QStringLiteral("bloque inválido")) : true;
        if (used > kMaxChunkLineBytes) return bad(QStringLiteral("bloque inválido"));
        // Extensions after ";" are ignored.
        const qsizetype extension = line->indexOf(';');
        // For "1a;x=1" only "1a" is converted, giving 26.
        const std::optional<qint64> size = hexadecimal((extension < 0 ? *line : line->left(extension)).trimmed());
        if (!size) return bad(QStringLiteral("bloque inválido"));
        left_ = *size;
        chunkStep_ = *size == 0 ? ChunkStep::Trailer : ChunkStep::Data;
        break;
      }
      case ChunkStep::Data: {
        const qint64 take = std::min<qint64>({left_, qint64(pending_.size()), kBufferBytes - body_.size()});
        body_ += pending_.left(take);
        pending_.remove(0, take);
        left_ -= take;
        if (left_ == 0) chunkStep_ = ChunkStep::DataEnd;
        break;
      }
      case ChunkStep::DataEnd: {
        qsizetype used = 0;
        const std::optional<QByteArray> line = takeLine(pending_, used);
        // At most "\r\n" may stand here, so more than two bytes without a line end cannot become
        // valid. Fewer may be a line end cut in half, and it waits.
        if (!line) return pending_.size() > 2 ? bad(QStringLiteral("bloque inválido")) : true;
        if (!line->isEmpty()) return bad(QStringLiteral("bloque inválido"));
        chunkStep_ = ChunkStep::Size;
        break;
      }
      case ChunkStep::Trailer: {
        const std::optional<QByteArray> line = takeLine(pending_, trailerBytes_);
        // trailerBytes_ keeps its count between calls, so the cap holds for all trailer lines
        // together. Their content is dropped.
        if (trailerBytes_ > kMaxHeaderBytes || (!line && trailerBytes_ + pending_.size() > kMaxHeaderBytes))
          return bad(QStringLiteral("los encabezados finales pasan de %1 bytes").arg(kMaxHeaderBytes));
        if (!line) return true;
        if (line->isEmpty()) {
          finish(Failure::None);
          return true;
        }
        break;
      }
    }
  }
  return true;
}

void HttpFetch::onSocketError(int error) {
  if (finished_) return;
  const auto code = QAbstractSocket::SocketError(error);
  switch (code) {
    case QAbstractSocket::RemoteHostClosedError:
      // A close by the server is not yet a failure: it is the regular end of a body without
      // declared length, so the framing decides.
      onClosed();
      return;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
      finish(Failure::Tls, socket_->errorString(), QNetworkReply::SslHandshakeFailedError);
      return;
    case QAbstractSocket::ConnectionRefusedError:
      finish(Failure::Unreachable, QStringLiteral("conexión rechazada"), QNetworkReply::ConnectionRefusedError);
      return;
    case QAbstractSocket::HostNotFoundError:
      finish(Failure::Unreachable, QStringLiteral("no se encontró el servidor"), QNetworkReply::HostNotFoundError);
      return;
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::TemporaryError:
      // Before the request went out, these errors mean the server could not be reached; afterwards
      // they mean that the answer was cut off.
      if (!connected_) {
        finish(Failure::Unreachable, QStringLiteral("sin conexión"), QNetworkReply::UnknownNetworkError);
        return;
      }
      finish(Failure::Closed, QStringLiteral("la conexión falló"), QNetworkReply::RemoteHostClosedError);
      return;
    default:
      finish(Failure::Closed, QStringLiteral("la conexión falló"), QNetworkReply::UnknownNetworkError);
      return;
  }
}

void HttpFetch::onClosed() {
  // A close can be announced by several signals, and only the first one counts.
  if (finished_ || closed_) return;
  closed_ = true;
  // What the socket still holds is bounded by its read buffer.
  const qint64 available = socket_->bytesAvailable();
  // Moves the rest over at once, beyond the usual bound of pending_, so that decoding can go on
  // from there as the reader makes room.
  if (available > 0) pending_ += socket_->read(available);
  pump();
}

void HttpFetch::finish(Failure failure, QString detail, QNetworkReply::NetworkError code) {
  // The first outcome wins; later errors and signals cannot replace it.
  if (finished_) return;
  finished_ = true;
  failure_ = failure;
  detail_ = std::move(detail);
  networkError_ = code;
  // Undecoded bytes are dropped, but body_ stays for the reader to empty.
  pending_.clear();
  // Disconnected first, so that abort() cannot come back in through onClosed() or onSocketError().
  QObject::disconnect(socket_, nullptr, socket_, nullptr);
  socket_->abort();
  // Called last, when the whole outcome is in place for the owner to read.
  if (news_) news_();
}
