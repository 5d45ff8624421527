#pragma once
// Keeps one small secret document (the identity session's JSON) out of reach
// of other users of the machine. On macOS it lives in one Keychain item (an
// old file found there moves into it and is deleted); elsewhere, and whenever
// the keychain fails, in the given file, written owner-only (0600, also its
// ".tmp") and replaced atomically, so the file is always the old or the new
// complete content.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class SecretStore {
public:
  // `filePath` is where the content lives without a keychain; `service` and
  // `account` name the keychain item.
  explicit SecretStore(QString filePath, QString service = QStringLiteral("Tallora POS"),
                       QString account = QStringLiteral("rest_auth_session"));

  // The stored content; none when nothing is stored. Throws std::runtime_error
  // when it exists but cannot be read.
  QCoro::Task<std::optional<QByteArray>> read() const;
  // Throws std::runtime_error when it cannot be stored; the old content stays.
  QCoro::Task<void> write(QByteArray content) const;

  const QString& filePath() const { return filePath_; }

  // The file form: writes `<path>.tmp` created 0600 before the first byte,
  // flushes it to disk, then renames it onto `path`. Throws std::runtime_error.
  static void writeOwnerOnly(const QString& path, const QByteArray& content);
  static std::optional<QByteArray> readFile(const QString& path);

private:
  QString filePath_;
  QString service_;
  QString account_;
};
