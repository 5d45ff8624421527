/*
 * Converts closing reports between loose JSON records and typed structs without losing what the
 * structs do not know. Reading goes through field and the readers, which turn absent or null
 * values into empty optionals, and fromJson also keeps the whole source record. Writing goes
 * through RecordWriter, which starts from that kept record and replaces only values that now read
 * differently. Nested lists follow the same path, line by line. ClosingReportData is the untyped
 * side: it holds one JSON object and gives keyed access to it.
 */
#include "domain/register/closing_report_data.h"

#include "base/format/decimal_parser.h"
#include "base/format/number_format.h"
#include "base/json/json_text.h"

#include <cmath>

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(QStringView text) { return text.toString().toStdString(); }

// One shared array that lives as long as the program, so that list() can return a reference even
// when the key holds no list.
const Json& emptyList() {
  static const Json list = Json::array();
  return list;
}

// Treats a non-object record, a missing key and a null value alike. The pointer leads into the
// record, so it must not be used after the record changes or goes away.
const Json* field(const Json& record, const char* key) {
  if (!record.is_object()) return nullptr;
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return nullptr;
  return &*it;
}

// Typed reading: absent or null is an empty field.
std::optional<QString> readText(const Json& record, const char* key) {
  const Json* v = field(record, key);
  return v ? std::optional<QString>(jsonValueText(*v)) : std::nullopt;
}

std::optional<double> readAmount(const Json& record, const char* key) {
  const Json* v = field(record, key);
  // A value that is present but does not read as a number gives 0.0, not an empty field.
  return v ? std::optional<double>(closingNumber(*v)) : std::nullopt;
}

std::optional<bool> readFlag(const Json& record, const char* key) {
  const Json* v = field(record, key);
  // Only a real JSON boolean counts; a text "true" or a number 1 leaves the field empty.
  return v && v->is_boolean() ? std::optional<bool>(v->get<bool>()) : std::nullopt;
}

std::optional<ClosingReadAmount> readAsStored(const Json& record, const char* key) {
  const Json* v = field(record, key);
  // Keeps the number and the original text side by side, so that amountShown can tell later
  // whether the figure was changed.
  return v ? std::optional<ClosingReadAmount>(ClosingReadAmount{closingNumber(*v), jsonValueText(*v)}) : std::nullopt;
}

// The text a record shows for a figure: what was read while the figure still
// reads so (or was emptied), else the figure's amount form.
QString amountShown(const std::optional<double>& figure, const std::optional<ClosingReadAmount>& read) {
  // A stored "1,500.00" reads as 0, so while the figure is 0 the original text is shown. Once the
  // figure is set to 20, it no longer matches and the amount form of 20 is shown instead.
  if (read && (!figure || *figure == read->figure)) return read->text;
  return figure ? closingAmountText(*figure) : QString();
}

// Has no general definition: each line type needs its own specialisation, declared before readList
// is first used with that type.
template <class Line>
Line readLine(const Json& record);

template <>
ClosingMethodLine readLine<ClosingMethodLine>(const Json& record) {
  ClosingMethodLine l;
  l.name = readText(record, "name");
  l.expected = readAmount(record, "expected");
  l.amount = readAmount(record, "amount");
  l.expectedRead = readAsStored(record, "expected");
  l.amountRead = readAsStored(record, "amount");
  return l;
}

template <>
ClosingMovementLine readLine<ClosingMovementLine>(const Json& record) {
  ClosingMovementLine l;
  l.type = readText(record, "type");
  l.detail = readText(record, "detail");
  l.amount = readAmount(record, "amount");
  return l;
}

template <>
ClosingShiftCountLine readLine<ClosingShiftCountLine>(const Json& record) {
  ClosingShiftCountLine l;
  l.method = readText(record, "method");
  l.expected = readAmount(record, "expected");
  l.reported = readAmount(record, "reported");
  l.diff = readAmount(record, "diff");
  return l;
}

// Declared ahead of its body because a shift entry holds a list of its own, while readList in turn
// calls readLine for each element.
template <class Line>
std::optional<std::vector<Line>> readList(const Json& record, const char* key);

template <>
ClosingShiftEntry readLine<ClosingShiftEntry>(const Json& record) {
  ClosingShiftEntry e;
  e.id = readText(record, "id");
  e.user = readText(record, "user");
  e.start = readText(record, "start");
  e.end = readText(record, "end");
  e.sales = readAmount(record, "sales");
  e.diff = readAmount(record, "diff");
  e.details = readList<ClosingShiftCountLine>(record, "details");
  e.observations = readText(record, "observations");
  // A separate key from "observations"; both are read and written back independently.
  e.observation = readText(record, "observation");
  e.openingAmount = readAmount(record, "openingAmount");
  e.additions = readAmount(record, "additions");
  e.withdrawals = readAmount(record, "withdrawals");
  return e;
}

template <>
ClosingInvoiceLine readLine<ClosingInvoiceLine>(const Json& record) {
  ClosingInvoiceLine l;
  l.amount = readAmount(record, "amount");
  l.description = readText(record, "description");
  l.at = readText(record, "at");
  return l;
}

template <class Line>
std::optional<std::vector<Line>> readList(const Json& record, const char* key) {
  const Json* v = field(record, key);
  // Empty and absent stay distinct: an empty array gives a set but empty list, anything other than
  // an array gives none.
  if (!v || !v->is_array()) return std::nullopt;
  std::vector<Line> lines;
  lines.reserve(v->size());
  // An element that is not an object still yields a line with empty fields. Skipping it would
  // shift the later lines away from their stored elements, which are matched by index on writing.
  for (const Json& e : *v) lines.push_back(readLine<Line>(e));
  return lines;
}

// These must be declared before RecordWriter: its list template calls them by name, and lookup
// through the argument types does not reach into this unnamed namespace.
Json writeLine(const ClosingMethodLine& l, const Json& stored);
Json writeLine(const ClosingMovementLine& l, const Json& stored);
Json writeLine(const ClosingShiftCountLine& l, const Json& stored);
Json writeLine(const ClosingShiftEntry& e, const Json& stored);
Json writeLine(const ClosingInvoiceLine& l, const Json& stored);

// Writes typed fields over the record they were read from: a field that
// still reads as stored keeps its stored form and place, a changed one is
// written in its place, a new one goes at the end; an empty field leaves
// what was stored.
class RecordWriter {
public:
  // Starting from a copy of the stored object is what preserves keys that no typed field covers.
  // Only a reference to the stored record is kept, so it must outlive the writer.
  explicit RecordWriter(const Json& stored) : stored_(stored), out_(stored.is_object() ? stored : Json::object()) {}

  RecordWriter& text(const char* key, const std::optional<QString>& value) {
    // Compares text forms, so a stored number whose text equals the value stays a number instead
    // of becoming a string.
    if (value && (!field(out_, key) || jsonValueText(out_[key]) != *value)) out_[key] = utf8(*value);
    return *this;
  }
  RecordWriter& amount(const char* key, const std::optional<double>& value) {
    // Compares as numbers: a stored "5" stays "5" for a value of 5.0, while a value of 7 replaces
    // it with the amount form as text. New amounts are thus written as strings, not as JSON
    // numbers.
    if (value && (!field(out_, key) || closingNumber(out_[key]) != *value)) out_[key] = utf8(closingAmountText(*value));
    return *this;
  }
  RecordWriter& flag(const char* key, const std::optional<bool>& value) {
    // The type check comes before get<bool>, which throws on a value that is not a boolean.
    if (value && (!field(out_, key) || !out_[key].is_boolean() || out_[key].get<bool>() != *value)) out_[key] = *value;
    return *this;
  }
  // Each line over the stored list's element in its place, if any.
  template <class Line>
  RecordWriter& list(const char* key, const std::optional<std::vector<Line>>& lines) {
    // No list leaves the stored value alone, whereas a set but empty list replaces it with an
    // empty array.
    if (!lines) return *this;
    const Json* stored = field(stored_, key);
    // A null record stands for "nothing stored", from which a line writer starts with an empty
    // object.
    static const Json none;
    Json list = Json::array();
    // The typed list decides the length: two lines over three stored elements write two, and a
    // fourth line over three starts from an empty record. Lines are paired by position, not by
    // name.
    for (std::size_t i = 0; i < lines->size(); ++i)
      list.push_back(writeLine((*lines)[i], stored && stored->is_array() && i < stored->size() ? (*stored)[i] : none));
    out_[key] = std::move(list);
    return *this;
  }
  // A value that was not a map (a list's odd element) and gained no field
  // stays as it was.
  Json done() { return !stored_.is_object() && !stored_.is_null() && out_.empty() ? stored_ : std::move(out_); }

private:
  const Json& stored_;
  Json out_;
};

Json writeLine(const ClosingMethodLine& l, const Json& stored) {
  RecordWriter w(stored);
  w.text("name", l.name);
  // In a new record this puts "amount" ahead of "expected". The second call below finds the key
  // already there and does not move it.
  if (l.countedFirst) w.amount("amount", l.amount);
  w.amount("expected", l.expected).amount("amount", l.amount);
  return w.done();
}

Json writeLine(const ClosingMovementLine& l, const Json& stored) {
  RecordWriter w(stored);
  w.text("type", l.type).text("detail", l.detail).amount("amount", l.amount);
  return w.done();
}

Json writeLine(const ClosingShiftCountLine& l, const Json& stored) {
  RecordWriter w(stored);
  w.text("method", l.method).amount("expected", l.expected).amount("reported", l.reported).amount("diff", l.diff);
  return w.done();
}

Json writeLine(const ClosingShiftEntry& e, const Json& stored) {
  RecordWriter w(stored);
  // The order of these calls is the key order of a new entry; keys already stored keep their old
  // places.
  w.text("id", e.id).text("user", e.user).text("start", e.start).text("end", e.end);
  w.amount("sales", e.sales).amount("diff", e.diff).list("details", e.details);
  w.text("observations", e.observations).text("observation", e.observation);
  w.amount("openingAmount", e.openingAmount).amount("additions", e.additions).amount("withdrawals", e.withdrawals);
  return w.done();
}

Json writeLine(const ClosingInvoiceLine& l, const Json& stored) {
  RecordWriter w(stored);
  w.amount("amount", l.amount).text("description", l.description).text("at", l.at);
  return w.done();
}

}  // namespace

QString closingAmountTextCents(std::int64_t cents) { return formatCents(cents, NumberStyle::plain(2)); }

// An amount that cannot be rounded to cents, such as an infinite one, takes the form of 0.
QString closingAmountText(double amount) { return closingAmountTextCents(roundToCents(amount).value_or(0)); }

double closingNumber(const Json& value) {
  if (value.is_number()) {
    const double d = value.get<double>();
    // Keeps infinities and not-a-number out of the figures; a not-a-number would never compare
    // equal to itself in RecordWriter.
    return std::isfinite(d) ? d : 0.0;
  }
  if (value.is_null()) return 0.0;
  // Thousands commas are not dropped: "1,500.00" reads as nothing, so 0.
  return parseDecimal(jsonValueText(value)).value_or(0.0);
}

QString closingText(const Json& record, const char* key, const QString& missing) {
  // The fallback serves absent and null values only; a stored empty text is returned as it is.
  const Json* v = field(record, key);
  return v ? jsonValueText(*v) : missing;
}

ClosingReportData::ClosingReportData(Json values) {
  // Anything but an object is dropped, since the keyed setters below need an object to write into.
  if (values.is_object()) values_ = std::move(values);
}

// A snapshot: later changes to the typed report do not reach these values.
ClosingReportData::ClosingReportData(const ClosingReport& report) : values_(report.toJson()) {}

// Reads the values anew on each call, so the result reflects earlier setters but is not linked to
// them.
ClosingReport ClosingReportData::report() const { return ClosingReport::fromJson(values_); }

ClosingReport ClosingReport::demo() {
  // Counted amounts only: the demo's methods state nothing expected.
  auto method = [](const char* name, double amount) {
    ClosingMethodLine line;
    line.name = QString::fromUtf8(name);
    line.amount = amount;
    return line;
  };
  // Fields not set here, such as expectedAdjusted and the movement and shift lists, stay empty, so
  // toJson writes no keys for them.
  ClosingReport r;
  r.closingNumber = QStringLiteral("00123");
  r.date = QStringLiteral("30/10/2025");
  r.openTime = QStringLiteral("08:00 AM");
  r.closeTime = QStringLiteral("06:00 PM");
  r.userOpen = QStringLiteral("Admin");
  r.userClose = QStringLiteral("Admin");
  r.openingAmount = 25000;
  r.totalSales = 150000;
  r.totalReported = 150000;
  r.difference = 0;
  r.withdrawals = 2000;
  r.additions = 5000;
  r.paymentMethods =
      std::vector<ClosingMethodLine>{method("Efectivo", 50000), method("Tarjeta", 80000), method("Sinpe Móvil", 20000)};
  r.observations = QStringLiteral("Cierre de prueba generado desde configuración.");
  return r;
}

ClosingReportData& ClosingReportData::set(const char* key, const QString& text) {
  values_[key] = text.toStdString();
  return *this;
}

ClosingReportData& ClosingReportData::setAmount(const char* key, double amount) {
  // Stores the formatted text, so the value is rounded to cents and reads back through
  // closingNumber like other amounts.
  return set(key, closingAmountText(amount));
}

ClosingReportData& ClosingReportData::setList(const char* key, std::vector<Json> entries) {
  // Replaces the whole list under the key; nothing is merged with earlier entries.
  Json list = Json::array();
  for (Json& e : entries) list.push_back(std::move(e));
  values_[key] = std::move(list);
  return *this;
}

ClosingReportData& ClosingReportData::setValue(const char* key, Json value) {
  values_[key] = std::move(value);
  return *this;
}

// A key holding null counts as not contained, in line with text(), which then returns its
// fallback.
bool ClosingReportData::contains(const char* key) const { return field(values_, key) != nullptr; }

QString ClosingReportData::text(const char* key, const QString& missing) const {
  return closingText(values_, key, missing);
}

const Json& ClosingReportData::list(const char* key) const {
  // The reference may point into values_, so it should not be held across a setter call.
  const Json* v = field(values_, key);
  return v && v->is_array() ? *v : emptyList();
}

bool ClosingReportData::hasShifts() const { return !list("shiftsList").empty(); }

// --- the typed report ----------------------------------------------------------------

ClosingMethodLine ClosingMethodLine::of(const QString& name, double expected, double counted) {
  // The two "read" fields stay unset, so expectedText and amountText format the figures
  // themselves.
  ClosingMethodLine l;
  l.name = name;
  l.expected = expected;
  l.amount = counted;
  return l;
}

QString ClosingMethodLine::expectedText() const { return amountShown(expected, expectedRead); }

QString ClosingMethodLine::amountText() const { return amountShown(amount, amountRead); }

ClosingMovementLine ClosingMovementLine::of(const QString& type, const QString& detail, double amount) {
  ClosingMovementLine l;
  l.type = type;
  l.detail = detail;
  l.amount = amount;
  return l;
}

ClosingShiftCountLine ClosingShiftCountLine::of(const QString& method, double expected, double reported, double diff) {
  ClosingShiftCountLine l;
  l.method = method;
  l.expected = expected;
  l.reported = reported;
  l.diff = diff;
  return l;
}

ClosingReport ClosingReport::fromJson(const Json& record) {
  ClosingReport r;
  r.closingNumber = readText(record, "closingNumber");
  r.date = readText(record, "date");
  r.userOpen = readText(record, "userOpen");
  r.userClose = readText(record, "userClose");
  r.openTime = readText(record, "openTime");
  r.closeTime = readText(record, "closeTime");
  r.openingAmount = readAmount(record, "openingAmount");
  r.totalSales = readAmount(record, "totalSales");
  r.expectedAdjusted = readAmount(record, "expectedAdjusted");
  r.totalReported = readAmount(record, "totalReported");
  r.difference = readAmount(record, "difference");
  r.withdrawals = readAmount(record, "withdrawals");
  r.additions = readAmount(record, "additions");
  r.paymentMethods = readList<ClosingMethodLine>(record, "paymentMethods");
  r.observations = readText(record, "observations");
  r.movementsList = readList<ClosingMovementLine>(record, "movementsList");
  r.shiftsList = readList<ClosingShiftEntry>(record, "shiftsList");
  r.reportTitle = readText(record, "reportTitle");
  r.businessName = readText(record, "businessName");
  r.address = readText(record, "address");
  r.phone = readText(record, "phone");
  r.balanceStatus = readText(record, "balanceStatus");
  r.openedAt = readText(record, "openedAt");
  r.closedAt = readText(record, "closedAt");
  r.shiftsEnabled = readFlag(record, "shiftsEnabled");
  r.personalExpenses = readAmount(record, "personalExpenses");
  r.accumulatedInvoices = readAmount(record, "accumulatedInvoices");
  r.accumulatedInvoicesList = readList<ClosingInvoiceLine>(record, "accumulatedInvoicesList");
  // Keeps the full record, unknown keys included, as the base toJson writes over. Without it,
  // reading and writing back would drop those keys and reformat amounts that had not changed.
  r.stored = record;
  return r;
}

Json ClosingReport::toJson() const {
  RecordWriter w(stored);
  // Only matters when the key is not stored yet: the title then goes in first, and the later call
  // finds it in place.
  if (titleFirst) w.text("reportTitle", reportTitle);
  // The chain from here on sets the key order of a new report, so reordering the calls reorders
  // the output. Fields that are unset add nothing.
  w.text("closingNumber", closingNumber).text("date", date).text("userOpen", userOpen).text("userClose", userClose);
  w.text("openTime", openTime).text("closeTime", closeTime);
  w.amount("openingAmount", openingAmount).amount("totalSales", totalSales);
  w.amount("expectedAdjusted", expectedAdjusted).amount("totalReported", totalReported);
  w.amount("difference", difference).amount("withdrawals", withdrawals).amount("additions", additions);
  w.list("paymentMethods", paymentMethods).text("observations", observations);
  w.list("movementsList", movementsList).list("shiftsList", shiftsList).text("reportTitle", reportTitle);
  w.text("businessName", businessName).text("address", address).text("phone", phone);
  w.text("balanceStatus", balanceStatus).text("openedAt", openedAt).text("closedAt", closedAt);
  w.flag("shiftsEnabled", shiftsEnabled).amount("personalExpenses", personalExpenses);
  w.amount("accumulatedInvoices", accumulatedInvoices).list("accumulatedInvoicesList", accumulatedInvoicesList);
  // A stored value that is neither an object nor null can come back from done() unchanged when no
  // field was set, hence the check before returning.
  Json out = w.done();
  // Anything but a map reads as an empty report.
  return out.is_object() ? out : Json::object();
}
