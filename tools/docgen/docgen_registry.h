#pragma once
// The documents docgen can render. Each document registers itself from a file
// of its own in this folder:
//
//   static const DocgenRegistration invoice(
//       "invoice", "Factura de venta (A4 y rollos)",
//       [](DocgenRequest request) -> QCoro::Task<doc::Document> {
//         co_return buildInvoice(invoiceFromFixture(request.fixture), request.paper);
//       });
//
// A builder that needs no waiting may return doc::Document directly.

#include "services/printing/layout/document.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

struct DocgenRequest {
  nlohmann::ordered_json fixture = nlohmann::ordered_json::object();  // {} without --fixture
  QString paper = QStringLiteral("A4");                               // as typed: "A4", "80mm", "58mm", "44mm"
  QString fixturePath;
};

using DocgenBuilder = std::function<QCoro::Task<doc::Document>(DocgenRequest)>;
using DocgenSyncBuilder = std::function<doc::Document(const DocgenRequest&)>;

struct DocgenEntry {
  QString name;
  QString description;
  DocgenBuilder build;
};

class DocgenRegistry {
public:
  static DocgenRegistry& instance();

  void add(DocgenEntry entry);
  const DocgenEntry* find(const QString& name) const;
  const std::vector<DocgenEntry>& entries() const { return entries_; }

private:
  std::vector<DocgenEntry> entries_;
};

// The fixture's text under `key`, or `fallback` when it has none.
inline QString fixtureText(const nlohmann::ordered_json& j, const char* key, const char* fallback) {
  return QString::fromStdString(j.value(key, std::string(fallback)));
}

struct DocgenRegistration {
  DocgenRegistration(const char* name, const char* description, DocgenBuilder build);
  DocgenRegistration(const char* name, const char* description, DocgenSyncBuilder build);
};
