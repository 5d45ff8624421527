/*
 * Runs the openssl program three times in one folder to make a root certificate, a server key with
 * its signing request, and a server certificate signed by that root. Later runs read files that
 * earlier ones left in the folder, so the order is fixed and the first failure ends the sequence.
 * The server pair is then loaded into Qt types, while the root stays on disk and is handed back as
 * a path.
 */
#include "support/fake_cloud/test_certificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace fake_cloud {

namespace {

// Running inside `dir` lets the arguments name their files without a path. The channels are merged
// because openssl writes its diagnostics to stderr, and the message in `error` is built from a
// single read.
bool runOpenssl(const QString& dir, const QStringList& arguments, QString* error) {
  QProcess openssl;
  openssl.setWorkingDirectory(dir);
  openssl.setProcessChannelMode(QProcess::MergedChannels);
  openssl.start(QStringLiteral("openssl"), arguments);
  if (!openssl.waitForStarted(10000)) {
    if (error) *error = QStringLiteral("openssl did not start: ") + openssl.errorString();
    return false;
  }
  openssl.waitForFinished(30000);
  if (openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
    if (error)
      *error =
          QStringLiteral("openssl %1 failed: %2").arg(arguments.value(0), QString::fromLocal8Bit(openssl.readAll()));
    return false;
  }
  return true;
}

// An unreadable file gives an empty array, which parses to a null certificate or key, so make()
// catches it in its isNull() check.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

std::optional<TestCertificates> TestCertificates::make(const QString& dir, QString* error) {
  const QDir folder(dir);
  const QString ext = folder.filePath(QStringLiteral("server.ext"));
  {
    // The inner scope closes the file, and so flushes it, before openssl reads it in the last
    // step.
    QFile file(ext);
    if (!file.open(QIODevice::WriteOnly)) {
      if (error) *error = QStringLiteral("cannot write ") + ext;
      return std::nullopt;
    }
    // Clients match the host against subjectAltName, so both the address and the name are listed.
    file.write("basicConstraints=CA:FALSE\n"
               "keyUsage=critical,digitalSignature,keyEncipherment\n"
               "extendedKeyUsage=serverAuth\n"
               "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
  }
  // With -nodes the keys are written unencrypted: openssl asks for no passphrase, and QSslKey
  // needs none to load them.
  const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
  const QStringList steps[] = {
      QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
          QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                      QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("3"), QStringLiteral("-subj"),
                      QStringLiteral("/CN=Tallora Test Root CA"), QStringLiteral("-addext"),
                      QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                      QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
      QStringList{QStringLiteral("req")} + ecKey +
          QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                      QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
      QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                  QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                  QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                  QStringLiteral("-days"), QStringLiteral("3"), QStringLiteral("-extfile"),
                  QStringLiteral("server.ext")},
  };
  for (const QStringList& step : steps) {
    if (!runOpenssl(dir, step, error)) return std::nullopt;
  }
  TestCertificates made;
  made.caPemPath = folder.filePath(QStringLiteral("ca.pem"));
  made.server = QSslCertificate(readAll(folder.filePath(QStringLiteral("server.pem"))), QSsl::Pem);
  // The algorithm must agree with the key type requested in `ecKey`, or the key loads as null.
  made.serverKey = QSslKey(readAll(folder.filePath(QStringLiteral("server.key"))), QSsl::Ec, QSsl::Pem);
  if (made.server.isNull() || made.serverKey.isNull()) {
    if (error) *error = QStringLiteral("the certificate or key openssl made cannot be read");
    return std::nullopt;
  }
  return made;
}

}  // namespace fake_cloud
