// docgen: renders a registered document from a JSON fixture to a PDF, so a
// reviewer can check it with pdfinfo, pdftotext -layout and pdftoppm.
//
//   docgen sample --fixture tools/docgen/fixtures/sample.json --paper 80mm --out /tmp/sample.pdf
//   docgen --list

#include "docgen_registry.h"

#include "services/printing/layout/document_layout.h"
#include "services/printing/layout/pdf_renderer.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

QTextStream& err() {
  static QTextStream s(stderr);
  return s;
}

int usage() {
  err() << "uso: docgen <documento> [--fixture <json>] [--paper <A4|80mm|58mm|44mm>] --out <pdf> [--dump]\n"
           "     docgen --list\n";
  err().flush();
  // Exit code 2 marks command-line mistakes; reading, building or writing failures return 1.
  return 2;
}

// Awaits the builder and stores either its document or its exception, then quits the loop.
// Catching everything here lets main report a builder's failure after the wait. The three pointers
// must outlive the coroutine, which holds in main because they point to its locals.
QCoro::Task<void> drive(DocgenBuilder build, DocgenRequest request, std::optional<doc::Document>* out,
                        std::exception_ptr* error, QEventLoop* loop) {
  try {
    doc::Document d = co_await build(std::move(request));
    out->emplace(std::move(d));
  } catch (...) {
    *error = std::current_exception();
  }
  loop->quit();
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin on construction. The offscreen
  // plugin needs no display; a value already set in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // QApplication has already removed the options it handles itself, such as -platform; mid(1)
  // drops the program name.
  const QStringList args = app.arguments().mid(1);

  if (args.contains(QStringLiteral("--list"))) {
    QTextStream out(stdout);
    for (const DocgenEntry& e : DocgenRegistry::instance().entries()) out << e.name << "\t" << e.description << "\n";
    return 0;
  }

  QString name, fixturePath, outPath;
  DocgenRequest request;
  bool dump = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // Takes the next argument and advances i, so the loop does not read it again as an option. At
    // the end of the list it returns an empty string, which the check after the loop rejects for
    // --out and --paper.
    auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
    if (a == u"--fixture")
      fixturePath = value();
    else if (a == u"--paper")
      request.paper = value();
    else if (a == u"--out")
      outPath = value();
    else if (a == u"--dump")
      dump = true;
    else if (!a.startsWith(u"--") && name.isEmpty())
      name = a;
    else
      return usage();
  }
  if (name.isEmpty() || outPath.isEmpty() || request.paper.isEmpty()) return usage();

  const DocgenEntry* entry = DocgenRegistry::instance().find(name);
  if (!entry) {
    err() << "docgen: documento desconocido \"" << name << "\"; los hay: ";
    for (const DocgenEntry& e : DocgenRegistry::instance().entries()) err() << e.name << " ";
    err() << "\n";
    return 2;
  }
  static const QStringList kPapers = {QStringLiteral("a4"), QStringLiteral("80mm"), QStringLiteral("58mm"),
                                      QStringLiteral("44mm")};
  // Compared in lower case, so "80MM" raises no notice. Another size such as "A5" only warns, and
  // the builder decides what to do with it.
  if (!kPapers.contains(request.paper.toLower()))
    err() << "docgen: aviso: papel \"" << request.paper << "\" fuera de A4, 80mm, 58mm, 44mm; se pasa tal cual\n";

  if (!fixturePath.isEmpty()) {
    QFile f(fixturePath);
    if (!f.open(QIODevice::ReadOnly)) {
      err() << "docgen: no se pudo leer " << fixturePath << ": " << f.errorString() << "\n";
      return 1;
    }
    const QByteArray bytes = f.readAll();
    try {
      // Malformed text, an empty file included, throws and ends the run with code 1.
      request.fixture = nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const std::exception& e) {
      err() << "docgen: el fixture no es JSON válido: " << e.what() << "\n";
      return 1;
    }
    request.fixturePath = fixturePath;
  }

  std::optional<doc::Document> document;
  std::exception_ptr error;
  QEventLoop loop;
  auto task = drive(entry->build, request, &document, &error, &loop);
  // A QCoro task starts running when called, so a builder that never suspends has finished by now
  // and its quit() came before exec(). Entering the loop then would wait forever, hence the test.
  if (!document && !error) loop.exec();
  try {
    // Rethrown inside this try so that builder, layout and rendering errors share one handler.
    if (error) std::rethrow_exception(error);
    const doc::LaidOutDocument laid = doc::layoutDocument(*document);
    const QByteArray pdf = doc::renderPdf(laid);
    QFile out(outPath);
    // A short write counts as a failure too, since write returns the number of bytes accepted.
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size()) {
      err() << "docgen: no se pudo escribir " << outPath << ": " << out.errorString() << "\n";
      return 1;
    }
    // The dump goes to stdout and the summary to stderr, so the dump can be piped on its own.
    if (dump) QTextStream(stdout) << laid.dump();
    err() << "docgen: " << outPath << " (" << laid.pages.size() << (laid.pages.size() == 1 ? " página" : " páginas")
          << ")\n";
  } catch (const std::exception& e) {
    err() << "docgen: " << name << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
