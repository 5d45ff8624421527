// Runs the fake cloud server for manual end-to-end runs and prints every
// request it receives: callable functions, the identity service and the
// document store. Point the installation configuration's endpoints at the
// printed addresses, or let --write-config write that file (for TALLORA_CONFIG).
// "GET /__admin/documents" dumps the document store as JSON.
//
//   fake-cloud [--port N] [--function NAME=JSON] [--json PATH=FILE] [--file PATH=FILE] [--strict]
//              [--write-config FILE]

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "base/io/file_bytes.h"
#include "support/fake_cloud/fake_cloud_server.h"
#include "support/fake_cloud/fake_document_store.h"
#include "support/fake_cloud/fake_identity_service.h"
#include "support/fake_cloud/fake_support_chat.h"

using fake_cloud::FakeCloudServer;
using fake_cloud::HttpRequest;
using fake_cloud::HttpResponse;
using nlohmann::ordered_json;

namespace {

// Goes both to the document store and into the written configuration, which must name the same
// project.
constexpr const char* kProjectId = "talloracloud";

// One stream for all normal output, created on first use. Sharing it keeps the text from main and
// from printRequest in order, which two buffers over stdout would not.
QTextStream& out() {
  static QTextStream stream(stdout);
  return stream;
}

QTextStream& err() {
  static QTextStream stream(stderr);
  return stream;
}

// Splits at the first '=', so the value may contain more of them: "a=b=c" gives "a" and "b=c". A
// missing or leading '=' is refused, while "a=" passes with an empty value. The outputs are
// written only on success.
bool splitPair(const QString& text, QString* key, QString* value) {
  const qsizetype eq = text.indexOf(QLatin1Char('='));
  if (eq <= 0) return false;
  *key = text.left(eq);
  *value = text.mid(eq + 1);
  return true;
}

// Called for requests through the server's observer. Headers come first, then the body: indented
// JSON if it was parsed, just the size if it is something else, nothing if it is empty.
void printRequest(const HttpRequest& request) {
  QTextStream& s = out();
  s << QDateTime::currentDateTime().toString(Qt::ISODateWithMs) << ' ' << request.method << ' ' << request.target
    << '\n';
  for (const auto& [name, value] : request.headers) {
    // Bearer tokens stay out of the terminal and of any saved transcript.
    const bool secret = name.compare("Authorization", Qt::CaseInsensitive) == 0;
    // Keeps the scheme and hides the rest: "Bearer abc" prints as "Bearer <oculto>". Without a
    // space indexOf gives -1, so left(0) keeps nothing and the whole value is hidden.
    s << "  " << name << ": " << (secret ? value.left(value.indexOf(' ') + 1) + "<oculto>" : value) << '\n';
  }
  if (request.json) {
    s << "  " << QString::fromStdString(request.json->dump(2)).replace(QLatin1Char('\n'), QStringLiteral("\n  "))
      << '\n';
  } else if (!request.body.isEmpty()) {
    s << "  <" << request.body.size() << " bytes>\n";
  }
  // Without the flush, requests would sit in the buffer while the event loop waits, and a piped
  // log would lag behind.
  s.flush();
}

}  // namespace

// Everything is set up before the server starts: arguments, services, routes, then the observer.
// The addresses and the configuration follow, because they need the port in use. Returns 2 for a
// bad argument and 1 when listening or writing the configuration fails.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("fake-cloud"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Loopback stand-in for the cloud services."));
  parser.addHelpOption();
  const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free one)."),
                                      QStringLiteral("port"), QStringLiteral("0"));
  const QCommandLineOption functionOption(QStringLiteral("function"),
                                          QStringLiteral("Callable function answering the JSON result."),
                                          QStringLiteral("name=json"));
  const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("Serve a JSON file at a path."),
                                      QStringLiteral("path=file"));
  const QCommandLineOption fileOption(QStringLiteral("file"), QStringLiteral("Serve a download at a path."),
                                      QStringLiteral("path=file"));
  const QCommandLineOption strictOption(QStringLiteral("strict"),
                                        QStringLiteral("Unknown functions answer 404 instead of {\"ok\": true}."));
  const QCommandLineOption configOption(QStringLiteral("write-config"),
                                        QStringLiteral("Write an installation configuration pointing here."),
                                        QStringLiteral("file"));
  parser.addOptions({portOption, functionOption, jsonOption, fileOption, strictOption, configOption});
  // Ends the process by itself for --help and for unknown options, so the code below sees only
  // options declared above.
  parser.process(app);

  bool portOk = false;
  // toUInt refuses empty, negative and non-numeric text through portOk. The range test after it is
  // what lets the later cast to quint16 keep the value.
  const uint port = parser.value(portOption).toUInt(&portOk);
  if (!portOk || port > 65535) {
    err() << "fake-cloud: puerto inválido: " << parser.value(portOption) << Qt::endl;
    return 2;
  }

  FakeCloudServer server;
  // The order matters: the support chat added below takes both the store and the identity service,
  // so they have to exist first.
  auto& identity = server.addService<fake_cloud::FakeIdentityService>();
  auto& store = server.addService<fake_cloud::FakeDocumentStore>(QString::fromLatin1(kProjectId));
  // The support service, and the technician's side of a chat for manual runs:
  // GET /__admin/support?action=take|write|typing|remote|close|expire&chat=<id>[&text=…][&name=…]
  auto& support = server.addService<fake_cloud::FakeSupportChat>(store, &identity);
  server.route(QStringLiteral("/__admin/support"), [&support](const HttpRequest& request) {
    QString chat = request.queryValue(QStringLiteral("chat"));
    // Leaving out the chat means the latest one, which spares copying an id during a manual run.
    if (chat.isEmpty()) chat = support.lastChatId();
    const QString action = request.queryValue(QStringLiteral("action"));
    const QString text = request.queryValue(QStringLiteral("text"));
    const QString name = request.queryValue(QStringLiteral("name"));
    // Checked before the action, so no action gets an empty id. It also means that an unknown
    // action answers 404 rather than 400 while there is no chat.
    if (chat.isEmpty()) return HttpResponse::json(ordered_json{{"error", "no chat"}}, 404);
    if (action == QLatin1String("take")) {
      support.take(chat, name.isEmpty() ? QStringLiteral("Técnico") : name);
    } else if (action == QLatin1String("write")) {
      // An absent name is passed on as nullopt, unlike "take", which fills in "Técnico".
      support.agentWrite(chat, text, name.isEmpty() ? std::nullopt : std::optional<QString>(name));
    } else if (action == QLatin1String("typing")) {
      support.agentTyping(chat);
    } else if (action == QLatin1String("remote")) {
      // Without a text the argument is left out, so requestRemote uses its own default instead of
      // an empty message.
      if (text.isEmpty()) {
        support.requestRemote(chat);
      } else {
        support.requestRemote(chat, text);
      }
    } else if (action == QLatin1String("close")) {
      support.agentClose(chat);
    } else if (action == QLatin1String("expire")) {
      support.expire(chat);
    } else {
      return HttpResponse::json(ordered_json{{"error", "unknown action"}}, 400);
    }
    return HttpResponse::json(ordered_json{{"ok", true}, {"chat", chat.toStdString()}});
  });
  // Reused by the three loops below; their contents count only after splitPair has returned true.
  QString key;
  QString value;
  for (const QString& spec : parser.values(functionOption)) {
    // Parsing with exceptions off gives a discarded value for bad JSON, and a spec that can't be
    // split is turned into the same value. One test below thus covers "name", "name=" and
    // "name={oops".
    const ordered_json result = splitPair(spec, &key, &value) ? ordered_json::parse(value.toStdString(), nullptr, false)
                                                              : ordered_json(ordered_json::value_t::discarded);
    if (result.is_discarded()) {
      err() << "fake-cloud: --function espera NOMBRE=JSON: " << spec << Qt::endl;
      return 2;
    }
    server.setFunctionResult(key, result);
  }
  for (const QString& spec : parser.values(jsonOption)) {
    if (!splitPair(spec, &key, &value)) {
      err() << "fake-cloud: --json espera RUTA=ARCHIVO: " << spec << Qt::endl;
      return 2;
    }
    // JSON files get an explicit content type; the downloads in the next loop leave it to the
    // server's default.
    server.serveFile(key, value, "application/json; charset=utf-8");
  }
  for (const QString& spec : parser.values(fileOption)) {
    if (!splitPair(spec, &key, &value)) {
      err() << "fake-cloud: --file espera RUTA=ARCHIVO: " << spec << Qt::endl;
      return 2;
    }
    server.serveFile(key, value);
  }
  // By default a function without a set result still succeeds, so a client can go on through calls
  // nobody prepared. With --strict no fallback is installed.
  if (!parser.isSet(strictOption)) {
    server.setFallbackFunction([](const ordered_json&, const HttpRequest&) {
      return HttpResponse::callableResult(ordered_json{{"ok", true}});
    });
  }
  // Set before start(), so the very first request is printed as well.
  server.setRequestObserver(printRequest);

  if (!server.start(static_cast<quint16>(port))) {
    err() << "fake-cloud: no se pudo escuchar en el puerto " << port << Qt::endl;
    return 1;
  }
  // Printed only after a successful start, since with port 0 the number isn't known until the
  // system has picked one.
  out() << "fake-cloud escuchando en " << server.baseUrl() << Qt::endl;
  out() << "  funciones:              " << server.functionsBaseUrl() << Qt::endl;
  out() << "  identidad y tokens:     " << server.baseUrl() << fake_cloud::FakeIdentityService::kSignUpPath << ", "
        << fake_cloud::FakeIdentityService::kTokenPath << Qt::endl;
  out() << "  almacén de documentos:  " << server.baseUrl() << store.basePath() << Qt::endl;
  out() << "  volcado del almacén:    " << server.baseUrl() << "/__admin/documents" << Qt::endl;
  out() << "  técnico del chat:       " << server.baseUrl() << "/__admin/support?action=take&name=Ana" << Qt::endl;
  if (parser.isSet(configOption)) {
    const QString file = parser.value(configOption);
    // Identity, token, store and updates share the base address, while functions have their own.
    // The file is written after the start so that it carries the port really in use; with port 0
    // it has to be written again for each run.
    ordered_json config = {{"projectId", kProjectId},
                           {"webApiKey", "fake-cloud-key"},
                           {"endpoints",
                            {{"identity", server.baseUrl().toStdString()},
                             {"token", server.baseUrl().toStdString()},
                             {"documentStore", server.baseUrl().toStdString()},
                             {"functions", server.functionsBaseUrl().toStdString()}}},
                           {"updateHost", server.baseUrl().toStdString()},
                           // This server speaks plain http on this machine only.
                           {"allowHttpLoopbackUpdates", true}};
    // A failed write ends the program instead of serving on, because a client would otherwise
    // start with an old configuration or none.
    try {
      writeFileBytes(file, config.dump(2) + "\n");
    } catch (const std::exception& error) {
      err() << "fake-cloud: no se pudo escribir " << file << ": " << error.what() << Qt::endl;
      return 1;
    }
    out() << "  configuración escrita:  " << file << " (TALLORA_CONFIG=" << file << ")" << Qt::endl;
  }
  return app.exec();
}
