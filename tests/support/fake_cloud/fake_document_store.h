#pragma once
// The document store's REST interface over an in-memory store: documents
// with typed fields, createTime and updateTime; GET of a document, paged
// listing, batchGet, runQuery (EQUAL, GREATER_THAN_OR_EQUAL, IN, AND,
// orderBy, limit) and all-or-nothing commits with masks, preconditions and
// transforms. Enums are accepted by name or by number, as both the JSON and
// the "enum-encoding=int" forms send them. Times come from the server's
// TimeSource (TimeSource::current() unless set).
//
// "GET /__admin/documents" dumps the store as JSON.

#include <QString>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "support/fake_cloud/fake_cloud_server.h"

class TimeSource;

namespace fake_cloud {

class FakeDocumentStore : public FakeCloudServer::Service {
public:
  struct Document {
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();  // typed field values
    QString createTime;
    QString updateTime;
  };

  explicit FakeDocumentStore(QString projectId = QStringLiteral("talloracloud"));
  void attach(FakeCloudServer& server) override;

  // "/v1/projects/<id>/databases/(default)/documents"
  QString basePath() const;
  // "projects/<id>/databases/(default)/documents/<path>"
  QString documentName(const QString& path) const;

  // Direct access for tests (paths like "negocios/b1").
  void put(const QString& path, nlohmann::ordered_json typedFields);
  const Document* document(const QString& path) const;
  std::optional<nlohmann::ordered_json> fields(const QString& path) const;
  // A typed field value by dotted path of plain segments; null when absent.
  nlohmann::ordered_json field(const QString& path, const QString& fieldPath) const;
  bool contains(const QString& path) const { return documents_.count(path) > 0; }
  void remove(const QString& path) { documents_.erase(path); }
  const std::map<QString, Document>& documents() const { return documents_; }
  // {path: {"fields", "createTime", "updateTime"}} in path order.
  nlohmann::ordered_json dump() const;

  int commitCount() const { return commits_; }
  void setTimeSource(TimeSource* time) { time_ = time; }
  // Runs right before a commit is applied (a test can change the store "meanwhile").
  std::function<void(const nlohmann::ordered_json& body)> beforeCommit;

private:
  HttpResponse handle(const HttpRequest& request);
  HttpResponse getDocument(const QString& path);
  HttpResponse listDocuments(const QString& collection, const HttpRequest& request);
  HttpResponse commit(const nlohmann::ordered_json& body);
  HttpResponse batchGet(const nlohmann::ordered_json& body);
  HttpResponse runQuery(const QString& parentPath, const nlohmann::ordered_json& body);
  nlohmann::ordered_json documentJson(const QString& path, const Document& doc) const;
  QString pathOfName(const QString& name) const;
  QString nextTime();

  QString projectId_;
  std::map<QString, Document> documents_;
  TimeSource* time_ = nullptr;
  qint64 lastMicros_ = 0;
  int commits_ = 0;
};

}  // namespace fake_cloud
