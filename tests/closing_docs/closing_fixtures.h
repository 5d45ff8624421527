/*
 * Builds closing records as insertion-ordered JSON, wraps them in ClosingReportData and pairs them
 * with preview settings. A test takes plainReport() or withShifts(), picks a paper with design()
 * and sections with switches(), then hands both to Laid, whose constructor turns the record into
 * its typed report and lays the document out once. The text queries read that stored layout, so
 * their order does not matter. Sample amounts are text with two decimals, as in "25000.00".
 */
#pragma once
// Records and designs for the closing document tests, and what the laid-out
// pages say.

#include "domain/register/closing_preview_model.h"
#include "domain/register/closing_report_data.h"
#include "services/register/closing_pdf.h"
#include "services/printing/layout/document_layout.h"

#include <QStringList>
#include <nlohmann/json.hpp>

#include <initializer_list>
#include <utility>

namespace closing_test {

using json = nlohmann::ordered_json;

// Key order follows the argument order, because ordered_json keeps insertion order. A repeated key
// keeps its first position and takes the last value.
inline json rec(std::initializer_list<std::pair<const char*, json>> fields) {
  json r = json::object();
  for (const auto& [k, v] : fields) r[k] = v;
  return r;
}

inline json method(const char* name, json expected, json counted) {
  return rec({{"name", name}, {"expected", std::move(expected)}, {"amount", std::move(counted)}});
}

// A null type leaves the key out instead of storing null: movement(nullptr, "x", "40.00") gives
// just detail and amount.
inline json movement(json type, const char* detail, json amount) {
  json r = rec({{"detail", detail}, {"amount", std::move(amount)}});
  if (!type.is_null()) r["type"] = std::move(type);
  return r;
}

// Sets the paper and the header texts; the switches and the printer name keep the model's
// defaults.
inline ClosingPreviewModel design(const char* paper) {
  ClosingPreviewModel s;
  s.paperSize = QString::fromUtf8(paper);
  s.businessName = QStringLiteral("Panadería La Espiga");
  s.address = QStringLiteral("Avenida 2");
  s.phone = QStringLiteral("2222-3333");
  return s;
}

// Every section switch set to `on`.
inline ClosingPreviewModel switches(ClosingPreviewModel s, bool on) {
  // A switch added to the model must join this chain, or it keeps whatever value s came with.
  s.showClosingNumber = s.showOpenCloseTime = s.showUsers = s.showTotalSales = s.showTotalReported =
      s.showOpeningAmount = s.showWithdrawals = s.showAdditions = s.showDifference = s.showMovementsDetail =
          s.showPaymentMethodsDetail = s.showObservations = on;
  return s;
}

// A plain closing as the register writes it.
inline ClosingReportData plainReport() {
  // The figures agree with each other: 120000 sales + 12000 additions - 2000 withdrawals = 130000
  // expected, and 129850 - 130000 = -150. The 25000 opening amount is not part of that sum.
  json r = rec({{"closingNumber", "57"},
                {"date", "05/03/2026"},
                {"userOpen", "admin"},
                {"userClose", "ana"},
                {"openTime", "6:30 AM"},
                {"closeTime", "8:15 PM"},
                {"openingAmount", "25000.00"},
                {"totalSales", "120000.00"},
                {"expectedAdjusted", "130000.00"},
                {"totalReported", "129850.00"},
                {"difference", "-150.00"},
                {"withdrawals", "2000.00"},
                {"additions", "12000.00"},
                {"observations", "Faltaron ₡150 en el cajón."},
                {"reportTitle", "REPORTE CAJA"}});
  // The two methods add up to the totals above: 90000 + 40000 = 130000 expected, 89850 + 40000 =
  // 129850 counted.
  r["paymentMethods"] =
      json::array({method("Efectivo", "90000.00", "89850.00"), method("Sinpe Móvil", "40000.00", "40000.00")});
  r["movementsList"] = json::array({movement("Ingreso", "Cambio del banco", "12000.00"),
                                    movement("Retiro", "GASTO PERSONAL - Almuerzo", "2000.00")});
  r["shiftsList"] = json::array();
  return ClosingReportData(r);
}

// The diff is fixed at "0.00" whatever the two amounts are.
inline json shiftLine(const char* method, json expected, json reported) {
  return rec(
      {{"method", method}, {"expected", std::move(expected)}, {"reported", std::move(reported)}, {"diff", "0.00"}});
}

inline json shift(json id, const char* user, double opening, std::vector<json> lines, json extra = json::object()) {
  json s = rec({{"id", std::move(id)},
                {"user", user},
                {"start", "6:30 AM"},
                {"end", "11:30 AM"},
                {"sales", "0.00"},
                {"diff", "0.00"},
                {"openingAmount", closingAmountText(opening).toStdString()},
                {"additions", "0.00"},
                {"withdrawals", "0.00"}});
  s["details"] = json::array();
  for (json& l : lines) s["details"].push_back(std::move(l));
  // Merged last, so extra can replace any default, details included, and append new keys.
  for (auto it = extra.begin(); it != extra.end(); ++it) s[it.key()] = it.value();
  return s;
}

// Replaces any shifts the base already had; the other fields stay as they were.
inline ClosingReportData withShifts(std::vector<json> shifts, json base = plainReport().values()) {
  base["shiftsList"] = json::array();
  for (json& s : shifts) base["shiftsList"].push_back(std::move(s));
  return ClosingReportData(base);
}

// A record's typed report, as the documents take it.
inline std::optional<ClosingReport> typed(const std::optional<ClosingReportData>& data) {
  return data ? std::optional<ClosingReport>(data->report()) : std::nullopt;
}

struct Laid {
  doc::LaidOutDocument doc;

  Laid(const ClosingPreviewModel& settings, const std::optional<ClosingReportData>& data)
      : doc(doc::layoutDocument(generateClosingPreviewPdf(settings, typed(data)))) {}

  // Every page's lines, in order.
  QStringList lines() const {
    QStringList out;
    for (const doc::LaidOutPage& p : doc.pages) out << p.textLines();
    return out;
  }
  // Needs a whole line to match, while mentions() accepts a part of one.
  bool has(const QString& line) const { return lines().contains(line); }
  bool mentions(const QString& text) const { return lines().join(u'\n').contains(text); }
  // Every run whose text is `text`, on any page.
  std::vector<const doc::TextItem*> runs(const QString& text) const {
    // The pointers are borrowed from the stored layout, so keep the Laid alive while using them.
    std::vector<const doc::TextItem*> out;
    for (const doc::LaidOutPage& p : doc.pages)
      for (const doc::TextItem* t : p.texts())
        if (t->text == text) out.push_back(t);
    return out;
  }
  // The page (0-based) of the first run that contains `text`; -1 when none.
  int pageOf(const QString& text) const {
    // Looks inside single runs: a phrase split over two runs is not found.
    for (std::size_t i = 0; i < doc.pages.size(); ++i)
      for (const doc::TextItem* t : doc.pages[i].texts())
        if (t->text.contains(text)) return int(i);
    return -1;
  }
};

}  // namespace closing_test
