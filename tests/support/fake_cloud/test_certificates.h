#pragma once
// A certificate authority made for one test run with the openssl program, so
// it is in no system's root store, and a server certificate it signed for
// 127.0.0.1 and localhost. A client that trusts only the system's roots
// refuses the server; one that also trusts `caPemPath` accepts it.
//
//   static std::optional<TestCertificates> certs = TestCertificates::make(dir.path(), &error);
//   server.startHttps(certs->server, certs->serverKey);

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <optional>

namespace fake_cloud {

struct TestCertificates {
  QString caPemPath;  // the authority's certificate, PEM
  QSslCertificate server;
  QSslKey serverKey;

  // Writes the files into `dir`. None, with the reason in `error`, when
  // openssl is missing or fails.
  static std::optional<TestCertificates> make(const QString& dir, QString* error = nullptr);
};

}  // namespace fake_cloud
