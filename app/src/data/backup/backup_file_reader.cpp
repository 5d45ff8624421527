#include "data/backup/backup_file_reader.h"

#include "store/engine/record_kit_impl.h"
#include "store/engine/table_descriptor.h"
#include "data/backup/backup_repository.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <nlohmann/json.hpp>

namespace backup_file {

namespace {

[[noreturn]] void refuse(const QString& detail) { throw BackupFileError(detail); }

QString quoted(const char* name) { return QLatin1Char('"') + QString::fromLatin1(name) + QLatin1Char('"'); }
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Byte classes for the two hot loops: blanks between tokens, and the bytes
// that end the plain run of a string (quote, backslash, control, non-ASCII).
constexpr std::uint8_t kBlank = 1;
constexpr std::uint8_t kStringStop = 2;
constexpr auto kByteClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c : {' ', '\n', '\r', '\t'}) table[std::size_t(c)] = kBlank;
  for (int c = 0; c < 0x20; ++c) table[std::size_t(c)] |= kStringStop;
  for (int c = 0x80; c < 0x100; ++c) table[std::size_t(c)] = kStringStop;
  table['"'] = kStringStop;
  table['\\'] = kStringStop;
  return table;
}();
bool is(char c, std::uint8_t byteClass) { return kByteClass[static_cast<unsigned char>(c)] & byteClass; }

// Column lengths are counted in UTF-16 code units; the text is valid UTF-8.
qsizetype utf16Length(const char* s, std::size_t n) {
  qsizetype count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) ++count;
    if (c >= 0xF0) ++count;  // outside the basic plane: a surrogate pair
  }
  return count;
}

// At most `limit` characters of UTF-8 text, cut on a character boundary.
QString shortText(const char* s, std::size_t n, qsizetype limit) {
  std::size_t bytes = std::min(n, std::size_t(limit) * 4);
  while (bytes < n && bytes > 0 && (static_cast<unsigned char>(s[bytes]) & 0xC0) == 0x80) --bytes;
  return QString::fromUtf8(s, qsizetype(bytes)).left(limit);
}

// Whether a number that does not fit a double is too small (it reads as 0)
// rather than too large: the decimal exponent of its first significant digit.
bool isTiny(const char* s, const char* end) {
  if (s < end && *s == '-') ++s;
  long digits = 0;
  long zerosAfterPoint = 0;
  bool significant = false;
  for (; s < end && isDigit(*s); ++s)
    if (significant || *s != '0') {
      significant = true;
      ++digits;
    }
  if (s < end && *s == '.')
    for (++s; s < end && isDigit(*s); ++s)
      if (!significant) {
        if (*s == '0')
          ++zerosAfterPoint;
        else
          significant = true;
      }
  long exponent = 0;
  if (s < end && (*s == 'e' || *s == 'E')) {
    ++s;
    const bool negative = s < end && *s == '-';
    if (s < end && (*s == '-' || *s == '+')) ++s;
    for (; s < end && isDigit(*s); ++s) exponent = std::min(exponent * 10 + (*s - '0'), 1L << 40);
    if (negative) exponent = -exponent;
  }
  const long magnitude = digits > 0 ? digits - 1 + exponent : exponent - zerosAfterPoint - 1;
  return !significant || magnitude < 0;
}

}  // namespace

QString rowFault(const TableSpec& spec, std::size_t index, const Cell* row, const QString& reason, int storedColumns) {
  return QStringLiteral("%1, fila %2: %3: %4")
      .arg(quoted(spec.key))
      .arg(index + 1)
      .arg(reason, quoteRow(*spec.table, row, storedColumns));
}

QString quoteRow(const TableDescriptor& table, const Cell* row, int storedColumns) {
  const qsizetype limit = kQuoteLimit;
  QString out = QStringLiteral("{");
  bool first = true;
  for (int i = 0; i < int(table.columns().size()); ++i) {
    const Cell& v = row[i];
    if (v.kind == Cell::Absent) continue;
    const ColumnDecl& c = table.columnAt(i);
    const bool stored = i < storedColumns;
    out += (first ? QString() : QStringLiteral(", ")) + c.fieldName() + QStringLiteral(": ");
    first = false;
    const qsizetype room = std::max<qsizetype>(limit - out.size(), 0) + 1;
    if (c.isSecret() && v.kind != Cell::Null) {
      out += QString::fromLatin1(record_kit::kRedacted);
    } else {
      switch (v.kind) {
        case Cell::Absent:
        case Cell::Null:
          out += QStringLiteral("null");
          break;
        case Cell::Integer:
          if (stored && c.type() == SqlType::Boolean)
            out += v.integer ? QStringLiteral("true") : QStringLiteral("false");
          else if (stored && c.type() == SqlType::DateTime)
            out += QString::number(v.integer * 1000);
          else
            out += QString::number(v.integer);
          break;
        case Cell::Real:
          out += realToText(v.real);
          break;
        case Cell::Text:
          out += QLatin1Char('"') + shortText(v.text, v.size, room) + QLatin1Char('"');
          break;
        case Cell::Boolean:
          out += v.integer ? QStringLiteral("true") : QStringLiteral("false");
          break;
        case Cell::OutOfRange:
          out += shortText(v.text, v.size, room);
          break;
        case Cell::Object:
          out += QStringLiteral("{…}");
          break;
        case Cell::Array:
          out += QStringLiteral("[…]");
          break;
      }
    }
    if (out.size() >= limit) break;
  }
  out += QLatin1Char('}');
  if (out.size() > limit) out = out.left(limit - 1) + QStringLiteral("…");
  return out;
}

namespace {

// One pass over the bytes: RFC 8259 syntax, UTF-8 inside strings, nesting
// depth, and the values of known members straight into their cells.
//
// The file is read into one buffer a piece at a time. A refill keeps the
// bytes from the token being scanned and from the first row not yet handed
// on, moving them to the front of the buffer (or to a larger one when they
// fill half of it); every pointer into them is moved along.
class Reader {
public:
  Reader(QFile& file, const QString& path, std::size_t bufferBytes, const std::vector<TableSpec>& specs, RowSink& sink)
      : file_(file), path_(path), sink_(sink), capacity_(std::max<std::size_t>(bufferBytes, 1)) {
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    p_ = end_ = buffer_.get();
    for (const TableSpec& spec : specs) {
      Table t{&spec, {}, {}, false};
      for (const ColumnDecl& c : spec.table->columns()) {
        t.keys.push_back(c.fieldName().toStdString());
        t.zeroWhenMissing.push_back(spec.zeroWhenMissing.contains(c.fieldName()));
      }
      tables_.push_back(std::move(t));
    }
  }

  Summary document() {
    ensure(3);
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;  // a byte-order mark is tolerated
    if (peek() != '{') {
      skipValue();
      atEnd();
      refuse(QStringLiteral("no es un objeto JSON."));
    }
    enum Member { Data, Meta, Other };
    members(
        [](std::string_view key) {
          if (key == "data") return Data;
          if (key == "metadata") return Meta;
          return Other;
        },
        [this](Member member) {
          if (member == Data)
            data();
          else if (member == Meta)
            metadata();
          else
            skipValue();
        });
    atEnd();
    if (data_ == Section::Missing) refuse(QStringLiteral("falta la sección \"data\"."));
    if (data_ == Section::NotObject) refuse(QStringLiteral("la sección \"data\" no es un objeto."));
    Summary summary;
    summary.metadata = metadata_;
    for (const Table& t : tables_)
      if (t.present) summary.present.push_back(t.spec);
    return summary;
  }

private:
  enum class Section { Missing, NotObject, Object };

  struct Table {
    const TableSpec* spec;
    std::vector<std::string> keys;  // the columns' JSON keys, in column order
    std::vector<bool> zeroWhenMissing;
    bool present;  // given as a list of rows
    bool handedOn = false;

    int match(std::string_view key, int next) const {
      // Files list the members in column order: try the next column first.
      if (next < int(keys.size()) && keys[size_t(next)] == key) return next;
      for (int i = 0; i < int(keys.size()); ++i)
        if (keys[size_t(i)] == key) return i;
      return -1;
    }
  };

  // Rows handed on together: as many as a batch of the insert takes.
  static constexpr std::size_t kBatchRows = 100;

  // ---- input --------------------------------------------------------------

  // Reads more of the file; false at its end. Keeps the bytes from *held (a
  // token being scanned), from p_ and from the rows not yet handed on.
  bool more(const char** held = nullptr) {
    if (eof_) return false;
    char* const base = buffer_.get();
    const char* from = p_;
    if (held && *held < from) from = *held;
    if (pin_ && pin_ < from) from = pin_;
    // The lines given up, for the position of a later syntax fault.
    const char* const start = base;
    if (const qint64 lines = std::count(start, from, '\n'); lines > 0) {
      line_ += lines;
      const auto last = std::find(std::make_reverse_iterator(from), std::make_reverse_iterator(start), '\n');
      lineStart_ = dropped_ + (from - base) - (last - std::make_reverse_iterator(from));
    }
    dropped_ += from - base;
    const std::size_t kept = std::size_t(end_ - from);
    char* target = base;
    if (kept > capacity_ / 2) {
      std::size_t grown = capacity_ * 2;
      while (kept > grown / 2) grown *= 2;
      auto bigger = std::make_unique_for_overwrite<char[]>(grown);
      std::memcpy(bigger.get(), from, kept);
      target = bigger.get();
      moveTo(from, target, held);
      buffer_ = std::move(bigger);
      capacity_ = grown;
    } else {
      std::memmove(target, from, kept);
      moveTo(from, target, held);
    }
    char* const free = target + kept;
    const qint64 n = file_.read(free, qint64(capacity_ - kept));
    if (n < 0) throw std::runtime_error(("No se pudo leer " + path_ + ": " + file_.errorString()).toStdString());
    end_ = free + n;
    if (n == 0) eof_ = true;
    return n > 0;
  }

  // The bytes from `from` now start at `to`.
  void moveTo(const char* from, char* to, const char** held) {
    const auto moved = [from, to](const char* q) { return to + (q - from); };
    p_ = moved(p_);
    end_ = moved(end_);
    if (pin_) pin_ = moved(pin_);
    if (held) *held = moved(*held);
    for (std::size_t i = 0; i < pending_; ++i) {
      Cell& c = batch_[i];
      if ((c.kind == Cell::Text || c.kind == Cell::OutOfRange) && !c.decoded) c.text = moved(c.text);
    }
  }

  // At least n bytes at p_ unless the file ends first.
  void ensure(std::size_t n) {
    while (std::size_t(end_ - p_) < n && more()) {
    }
  }

  // ---- syntax -------------------------------------------------------------

  [[noreturn]] void syntax() const {
    qint64 line = line_;
    qint64 lineStart = lineStart_;
    const char* base = buffer_.get();
    for (const char* q = base; q < p_ && q < end_; ++q)
      if (*q == '\n') {
        ++line;
        lineStart = dropped_ + (q - base) + 1;
      }
    const qint64 at = dropped_ + (p_ - base);
    refuse(QStringLiteral("no es un documento JSON (línea %1, columna %2).").arg(line).arg(at - lineStart + 1));
  }

  void ws() {
    for (;;) {
      while (p_ < end_ && is(*p_, kBlank)) ++p_;
      if (p_ < end_ || !more()) return;
    }
  }
  char peek() {
    ws();
    if (p_ >= end_) syntax();
    return *p_;
  }
  bool consume(char c) {
    ws();
    if (p_ < end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!consume(c)) syntax();
  }
  void atEnd() {
    ws();
    if (p_ != end_) syntax();
  }
  void enter() {
    if (++depth_ > kMaxDepth) refuse(QStringLiteral("tiene más de %1 niveles de anidamiento.").arg(kMaxDepth));
  }

  // The members of the object at p_. A key is known only until the next
  // read, so `classify(key)` turns it into what `onMember(…)`, which reads
  // the value, needs.
  template <class Classify, class OnMember>
  void members(Classify&& classify, OnMember&& onMember) {
    enter();
    ++p_;
    if (!consume('}')) {
      do {
        if (peek() != '"') syntax();
        const auto member = classify(string().text);
        expect(':');
        onMember(member);
      } while (consume(','));
      expect('}');
    }
    --depth_;
  }

  // The elements of the array at p_.
  template <class F>
  void elements(F&& onElement) {
    enter();
    ++p_;
    if (!consume(']')) {
      do onElement();
      while (consume(','));
      expect(']');
    }
    --depth_;
  }

  void literal(const char* word, std::size_t n) {
    ensure(n);
    if (std::size_t(end_ - p_) < n || std::memcmp(p_, word, n) != 0) syntax();
    p_ += n;
  }

  struct Text {
    std::string_view text;
    bool decoded;  // in scratch_ until the next string, not in the buffer
  };

  // The string at p_. Without escapes it points into the buffer until the
  // next read; with escapes it is decoded into scratch_.
  Text string() {
    const char* start = ++p_;
    bool decoded = false;
    for (;;) {
      while (p_ < end_ && !is(*p_, kStringStop)) ++p_;
      if (p_ >= end_) {
        if (!more(&start)) syntax();
        continue;
      }
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        std::string_view text(start, std::size_t(p_ - start));
        if (decoded) {
          scratch_.append(text);
          text = scratch_;
        }
        ++p_;
        return {text, decoded};
      }
      if (c < 0x20) syntax();
      if (c >= 0x80) {
        utf8(&start);
        continue;
      }
      if (!decoded) scratch_.clear();
      decoded = true;
      scratch_.append(start, p_);
      escape();
      start = p_;
    }
  }

  // One UTF-8 sequence (RFC 3629: no overlong forms, no surrogates, up to U+10FFFF).
  void utf8(const char** held) {
    if (end_ - p_ < 4)
      while (end_ - p_ < 4 && more(held)) {
      }
    const auto* s = reinterpret_cast<const unsigned char*>(p_);
    const std::size_t left = std::size_t(end_ - p_);
    const auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
      return i < left && s[i] >= lo && s[i] <= hi;
    };
    const unsigned char c = s[0];
    std::size_t n = 0;
    if (c >= 0xC2 && c <= 0xDF)
      n = cont(1) ? 2 : 0;
    else if (c == 0xE0)
      n = cont(1, 0xA0) && cont(2) ? 3 : 0;
    else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
      n = cont(1) && cont(2) ? 3 : 0;
    else if (c == 0xED)
      n = cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    else if (c == 0xF0)
      n = cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    else if (c >= 0xF1 && c <= 0xF3)
      n = cont(1) && cont(2) && cont(3) ? 4 : 0;
    else if (c == 0xF4)
      n = cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    if (n == 0) syntax();
    p_ += n;
  }

  unsigned hex4() {
    ensure(4);
    if (end_ - p_ < 4) syntax();
    unsigned value = 0;
    for (int i = 0; i < 4; ++i, ++p_) {
      const char c = *p_;
      value <<= 4;
      if (isDigit(c))
        value |= unsigned(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= unsigned(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value |= unsigned(c - 'A' + 10);
      else
        syntax();
    }
    return value;
  }

  void escape() {
    ++p_;  // the backslash
    ensure(1);
    if (p_ >= end_) syntax();
    const char e = *p_++;
    switch (e) {
      case '"':
        scratch_ += '"';
        return;
      case '\\':
        scratch_ += '\\';
        return;
      case '/':
        scratch_ += '/';
        return;
      case 'b':
        scratch_ += '\b';
        return;
      case 'f':
        scratch_ += '\f';
        return;
      case 'n':
        scratch_ += '\n';
        return;
      case 'r':
        scratch_ += '\r';
        return;
      case 't':
        scratch_ += '\t';
        return;
      case 'u':
        break;
      default:
        --p_;
        syntax();
    }
    unsigned cp = hex4();
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      ensure(2);
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') syntax();
      p_ += 2;
      const unsigned low = hex4();
      if (low < 0xDC00 || low > 0xDFFF) syntax();
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      syntax();
    }
    if (cp < 0x80) {
      scratch_ += char(cp);
    } else if (cp < 0x800) {
      scratch_ += char(0xC0 | (cp >> 6));
      scratch_ += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      scratch_ += char(0xE0 | (cp >> 12));
      scratch_ += char(0x80 | ((cp >> 6) & 0x3F));
      scratch_ += char(0x80 | (cp & 0x3F));
    } else {
      scratch_ += char(0xF0 | (cp >> 18));
      scratch_ += char(0x80 | ((cp >> 12) & 0x3F));
      scratch_ += char(0x80 | ((cp >> 6) & 0x3F));
      scratch_ += char(0x80 | (cp & 0x3F));
    }
  }

  static bool inNumber(char c) { return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

  // The number at p_: a whole number (sign, digits) is an Integer when it fits
  // 64 signed bits and OutOfRange otherwise; anything with a fraction or an
  // exponent is a Real.
  Cell number() {
    const char* start = p_;
    // The bytes that could belong to it are read first; the grammar below
    // stops where the number does.
    for (;;) {
      while (p_ < end_ && inNumber(*p_)) ++p_;
      if (p_ < end_ || !more(&start)) break;
    }
    const char* const end = p_;
    p_ = start;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ >= end) syntax();
    std::uint64_t magnitude = 0;
    bool overflow = false;
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      for (; p_ < end && isDigit(*p_); ++p_) {
        const unsigned digit = unsigned(*p_ - '0');
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
          overflow = true;
        else
          magnitude = magnitude * 10 + digit;
      }
    } else {
      syntax();
    }
    bool whole = true;
    if (p_ < end && *p_ == '.') {
      ++p_;
      if (p_ >= end || !isDigit(*p_)) syntax();
      while (p_ < end && isDigit(*p_)) ++p_;
      whole = false;
    }
    if (p_ < end && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ >= end || !isDigit(*p_)) syntax();
      while (p_ < end && isDigit(*p_)) ++p_;
      whole = false;
    }
    Cell cell;
    if (whole) {
      const std::uint64_t limit = negative ? (std::uint64_t(1) << 63) : (std::uint64_t(1) << 63) - 1;
      if (!overflow && magnitude <= limit) {
        cell.kind = Cell::Integer;
        cell.integer = std::int64_t(negative ? 0 - magnitude : magnitude);  // -2^63 wraps to itself
        return cell;
      }
    } else {
      const auto [stop, error] = std::from_chars(start, p_, cell.real);
      if (stop == p_ && error == std::errc()) {
        cell.kind = Cell::Real;
        return cell;
      }
      if (stop == p_ && error == std::errc::result_out_of_range && isTiny(start, p_)) {
        cell.kind = Cell::Real;
        cell.real = negative ? -0.0 : 0.0;
        return cell;
      }
    }
    cell.kind = Cell::OutOfRange;
    cell.text = start;
    cell.size = std::uint32_t(std::min<std::ptrdiff_t>(p_ - start, std::numeric_limits<std::uint32_t>::max()));
    return cell;
  }

  // Any value, checked and dropped.
  void skipValue() {
    switch (peek()) {
      case '{':
        members([](std::string_view) { return 0; }, [this](int) { skipValue(); });
        return;
      case '[':
        elements([this] { skipValue(); });
        return;
      case '"':
        string();
        return;
      case 't':
        literal("true", 4);
        return;
      case 'f':
        literal("false", 5);
        return;
      case 'n':
        literal("null", 4);
        return;
      default:
        if (*p_ != '-' && !isDigit(*p_)) syntax();
        number();
    }
  }

  // A member of a row, kept as given; the row's checks judge it.
  void value(Cell& cell) {
    switch (peek()) {
      case '"': {
        const Text text = string();
        if (text.text.size() > std::numeric_limits<std::uint32_t>::max())
          refuse(QStringLiteral("tiene un texto demasiado largo."));
        cell.kind = Cell::Text;
        cell.size = std::uint32_t(text.text.size());
        cell.decoded = text.decoded;
        if (!text.decoded) {
          cell.text = text.text.data();
        } else {
          auto copy = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(text.text.size(), 1));
          std::memcpy(copy.get(), text.text.data(), text.text.size());
          cell.text = copy.get();
          decoded_.push_back(std::move(copy));
        }
        return;
      }
      case '{':
        cell = Cell();
        cell.kind = Cell::Object;
        skipValue();
        return;
      case '[':
        cell = Cell();
        cell.kind = Cell::Array;
        skipValue();
        return;
      case 't':
        literal("true", 4);
        cell = Cell();
        cell.kind = Cell::Boolean;
        cell.integer = 1;
        return;
      case 'f':
        literal("false", 5);
        cell = Cell();
        cell.kind = Cell::Boolean;
        cell.integer = 0;
        return;
      case 'n':
        literal("null", 4);
        cell = Cell();
        cell.kind = Cell::Null;
        return;
      default:
        if (*p_ != '-' && !isDigit(*p_)) syntax();
        cell = number();
    }
  }

  // ---- the document ---------------------------------------------------------

  // What was handed on of `t` no longer counts.
  void forget(Table& t) {
    t.present = false;
    if (!t.handedOn) return;
    t.handedOn = false;
    sink_.begin(*t.spec);
    sink_.end(*t.spec);
  }

  void data() {
    for (Table& t : tables_) forget(t);
    if (peek() != '{') {
      skipValue();
      data_ = Section::NotObject;
      return;
    }
    data_ = Section::Object;
    members(
        [this](std::string_view key) -> Table* {
          for (Table& t : tables_)
            if (key == t.spec->key) return &t;
          return nullptr;
        },
        [this](Table* table) {
          if (!table) return skipValue();
          const char c = peek();
          if (c == 'n') {
            forget(*table);
            return literal("null", 4);
          }
          if (c != '[') {
            skipValue();
            refuse(QStringLiteral("%1 no es una lista de filas.").arg(quoted(table->spec->key)));
          }
          rows(*table);
        });
  }

  void metadata() {
    Metadata& m = metadata_;
    m = Metadata();
    m.present = true;
    if (peek() != '{') return skipValue();
    m.isObject = true;
    enum Member { Version, Schema, Other };
    members(
        [](std::string_view key) {
          if (key == "version") return Version;
          if (key == "schema_version") return Schema;
          return Other;
        },
        [this, &m](Member member) {
          if (member == Version && peek() == '"') {
            const std::string_view text = string().text;
            m.version = QString::fromUtf8(text.data(), qsizetype(text.size()));
          } else if (member == Schema) {
            m.schemaGiven = true;
            m.schemaVersion.reset();
            const char c = peek();
            if (c != '-' && !isDigit(c)) return skipValue();
            const Cell n = number();
            if (n.kind == Cell::Integer) m.schemaVersion = n.integer;
          } else {
            if (member == Version) m.version.reset();
            skipValue();
          }
        });
  }

  void rows(Table& t) {
    t.present = true;
    t.handedOn = true;
    sink_.begin(*t.spec);
    const std::size_t columns = t.keys.size();
    batch_.resize(std::max(batch_.size(), kBatchRows * columns));
    pending_ = 0;
    std::size_t index = 0;
    std::size_t first = 0;
    elements([this, &t, &index, &first, columns] {
      if (peek() != '{') {
        skipValue();
        refuse(QStringLiteral("%1, fila %2: no es un objeto.").arg(quoted(t.spec->key)).arg(index + 1));
      }
      if (pending_ == 0) pin_ = p_;
      row(t, index++);
      if (pending_ == kBatchRows * columns) {
        handOn(t, first);
        first = index;
      }
    });
    handOn(t, first);
    sink_.end(*t.spec);
  }

  void handOn(const Table& t, std::size_t first) {
    if (pending_ > 0) sink_.rows(*t.spec, batch_.data(), pending_ / t.keys.size(), first);
    pending_ = 0;
    pin_ = nullptr;
    decoded_.clear();
  }

  void row(Table& t, std::size_t index) {
    Cell* const cells = batch_.data() + pending_;
    const std::size_t columns = t.keys.size();
    std::fill(cells, cells + columns, Cell());
    pending_ += columns;  // moved along by a refill from here on
    int next = 0;
    members([&t, &next](std::string_view key) { return t.match(key, next); },
            [this, cells, &next](int column) {
              if (column < 0) return skipValue();
              value(cells[column]);
              next = column + 1;
            });
    finishRow(t, cells, index);
  }

  // Checks every member of a row against its column and turns it into its
  // stored form; the first fault refuses the file, quoting the row.
  void finishRow(const Table& t, Cell* row, std::size_t index) {
    const TableDescriptor& table = *t.spec->table;
    for (int i = 0; i < int(t.keys.size()); ++i) {
      const ColumnDecl& c = table.columnAt(i);
      Cell& v = row[i];
      const auto fail = [&](const QString& reason) {
        refuse(rowFault(*t.spec, index, row, QStringLiteral("el campo %1 %2").arg(quoted(c.fieldName()), reason), i));
      };
      if (v.kind == Cell::Absent && t.zeroWhenMissing[size_t(i)]) {
        v.kind = c.type() == SqlType::Boolean ? Cell::Boolean : Cell::Integer;
        v.integer = 0;
      }
      if (v.kind == Cell::Absent || v.kind == Cell::Null) {
        if (!c.isNullable())
          fail(v.kind == Cell::Absent ? QStringLiteral("falta") : QStringLiteral("no puede ser nulo"));
        v.kind = Cell::Null;
        continue;
      }
      if (v.kind == Cell::OutOfRange) fail(QStringLiteral("tiene un número fuera de rango"));
      switch (c.type()) {
        case SqlType::Integer:
          if (v.kind != Cell::Integer) fail(QStringLiteral("debe ser un número entero"));
          break;
        case SqlType::Real:
          if (v.kind == Cell::Integer) {
            v.real = double(v.integer);
            v.kind = Cell::Real;
          }
          if (v.kind != Cell::Real) fail(QStringLiteral("debe ser un número"));
          break;
        case SqlType::Text:
          if (v.kind != Cell::Text) fail(QStringLiteral("debe ser un texto"));
          if (c.hasLength()) {
            const qsizetype length = utf16Length(v.text, v.size);
            if (length < c.minLength() || length > c.maxLength())
              fail(QStringLiteral("debe tener entre %1 y %2 caracteres").arg(c.minLength()).arg(c.maxLength()));
          }
          break;
        case SqlType::Boolean:
          if (v.kind != Cell::Boolean) fail(QStringLiteral("debe ser verdadero o falso"));
          v.kind = Cell::Integer;
          break;
        case SqlType::DateTime:
          if (v.kind == Cell::Integer) {
            v.integer /= 1000;  // milliseconds in the file, whole seconds stored
          } else if (v.kind == Cell::Text) {
            // An ISO-8601 text, as the row records read it.
            std::optional<QDateTime> parsed;
            try {
              parsed = record_kit::dateTimeFromJson(record_kit::Json(std::string(v.text, v.size)),
                                                    table.actualTableName() + QLatin1Char('.') + c.fieldName());
            } catch (const RecordTypeError&) {
            }
            if (!parsed) fail(QStringLiteral("debe ser una fecha"));
            v = Cell();
            v.kind = Cell::Integer;
            v.integer = dateTimeToSeconds(*parsed);
          } else {
            fail(QStringLiteral("debe ser una fecha"));
          }
          break;
      }
    }
  }

  QFile& file_;
  const QString& path_;
  RowSink& sink_;

  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  const char* pin_ = nullptr;  // the first byte of the rows not yet handed on
  bool eof_ = false;
  qint64 dropped_ = 0;    // bytes of the file before the buffer
  qint64 line_ = 1;       // the line of the buffer's first byte
  qint64 lineStart_ = 0;  // where that line starts in the file

  int depth_ = 0;
  Section data_ = Section::Missing;
  Metadata metadata_;
  std::string scratch_;
  std::vector<Table> tables_;
  std::vector<Cell> batch_;                       // the rows not yet handed on
  std::size_t pending_ = 0;                       // their cells in batch_
  std::vector<std::unique_ptr<char[]>> decoded_;  // their texts that had escapes
};

// Passes the rows on until the sink fails; its fault is thrown once the file
// has been read.
class Deferred : public RowSink {
public:
  explicit Deferred(RowSink& sink) : sink_(sink) {}
  void begin(const TableSpec& table) override {
    guard([&] { sink_.begin(table); });
  }
  void rows(const TableSpec& table, const Cell* cells, std::size_t count, std::size_t first) override {
    guard([&] { sink_.rows(table, cells, count, first); });
  }
  void end(const TableSpec& table) override {
    guard([&] { sink_.end(table); });
  }
  void rethrow() const {
    if (fault_) std::rethrow_exception(fault_);
  }

private:
  template <class F>
  void guard(F&& call) {
    if (fault_) return;
    try {
      call();
    } catch (...) {
      fault_ = std::current_exception();
    }
  }

  RowSink& sink_;
  std::exception_ptr fault_;
};

// Hands the members of "data" from the reading thread to the inserting one,
// a few batches ahead at most. A batch owns copies of its texts: the reader's
// buffer moves on while the database inserts them.
class Relay : public RowSink {
public:
  enum class Kind { Begin, Rows, End, Done };
  struct Batch {
    std::vector<Cell> cells;
    std::string texts;
  };
  struct Event {
    Kind kind;
    const TableSpec* spec = nullptr;
    Batch* batch = nullptr;
    std::size_t count = 0;
    std::size_t first = 0;
  };

  Relay() {
    for (std::size_t i = 0; i < kBatches; ++i) {
      pool_.push_back(std::make_unique<Batch>());
      free_.push_back(pool_.back().get());
    }
  }

  // ---- the reading thread
  void begin(const TableSpec& table) override { push({Kind::Begin, &table}); }
  void end(const TableSpec& table) override { push({Kind::End, &table}); }
  void rows(const TableSpec& table, const Cell* cells, std::size_t count, std::size_t first) override {
    Batch* batch = nullptr;
    {
      std::unique_lock lock(mutex_);
      if (free_.empty()) {
        // Woken when half the batches are free again, not for each one.
        readerWaits_ = true;
        changed_.wait(lock, [this] { return free_.size() >= kBatches / 2; });
        readerWaits_ = false;
      }
      batch = free_.back();
      free_.pop_back();
    }
    batch->cells.assign(cells, cells + count * table.table->columns().size());
    std::size_t bytes = 0;
    for (const Cell& c : batch->cells)
      if (c.kind == Cell::Text) bytes += c.size;
    batch->texts.clear();
    batch->texts.reserve(bytes);  // no reallocation below: the pointers stay
    for (Cell& c : batch->cells)
      if (c.kind == Cell::Text) {
        const std::size_t at = batch->texts.size();
        batch->texts.append(c.text, c.size);
        c.text = batch->texts.data() + at;
        c.decoded = true;
      }
    push({Kind::Rows, &table, batch, count, first});
  }
  void finish() { push({Kind::Done}); }

  // ---- the inserting thread
  Event next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !events_.empty(); });
    const Event event = events_.front();
    events_.pop_front();
    return event;
  }
  void release(Batch* batch) {
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      free_.push_back(batch);
      wake = readerWaits_ && free_.size() == kBatches / 2;
    }
    if (wake) changed_.notify_all();
  }

private:
  static constexpr std::size_t kBatches = 16;

  void push(const Event& event) {
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      wake = events_.empty();
      events_.push_back(event);
    }
    if (wake) changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Event> events_;
  std::vector<std::unique_ptr<Batch>> pool_;
  std::vector<Batch*> free_;
  bool readerWaits_ = false;
};

}  // namespace

bool Summary::has(const char* key) const {
  for (const TableSpec* spec : present)
    if (std::strcmp(spec->key, key) == 0) return true;
  return false;
}

BackupFile::BackupFile(const QString& path, std::size_t bufferBytes)
    : path_(path), file_(std::make_unique<QFile>(path)), bufferBytes_(bufferBytes) {
  // Read rather than mapped: a mapped file that shrinks while it is read (a
  // pulled USB stick, a copy still being written) ends the process instead of
  // failing this restore.
  if (!file_->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    throw std::runtime_error(("No se pudo leer " + path_ + ": " + file_->errorString()).toStdString());
}

BackupFile::~BackupFile() = default;

Summary BackupFile::read(const std::vector<TableSpec>& specs, RowSink& sink) {
  // A fault of the sink (a full disk) waits until the whole file is read: a
  // fault of the file itself is the one to tell, as when it was read first.
  Deferred deferred(sink);
  if (file_->size() <= qint64(kBufferBytes)) {
    const Summary summary = Reader(*file_, path_, bufferBytes_, specs, deferred).document();
    deferred.rethrow();
    return summary;
  }
  // A large file is parsed on a thread of its own while the caller inserts
  // what it has already handed on.
  Relay relay;
  Summary summary;
  std::exception_ptr readFault;
  std::thread reading;
  try {
    reading = std::thread([this, &specs, &relay, &summary, &readFault] {
      try {
        summary = Reader(*file_, path_, bufferBytes_, specs, relay).document();
      } catch (...) {
        readFault = std::current_exception();
      }
      relay.finish();
    });
  } catch (const std::system_error&) {
    // No thread to be had: one after the other.
    const Summary alone = Reader(*file_, path_, bufferBytes_, specs, deferred).document();
    deferred.rethrow();
    return alone;
  }
  for (;;) {
    const Relay::Event event = relay.next();
    if (event.kind == Relay::Kind::Done) break;
    if (event.kind == Relay::Kind::Begin)
      deferred.begin(*event.spec);
    else if (event.kind == Relay::Kind::End)
      deferred.end(*event.spec);
    else
      deferred.rows(*event.spec, event.batch->cells.data(), event.count, event.first);
    if (event.batch) relay.release(event.batch);
  }
  reading.join();
  if (readFault) std::rethrow_exception(readFault);
  deferred.rethrow();
  return summary;
}

}  // namespace backup_file
