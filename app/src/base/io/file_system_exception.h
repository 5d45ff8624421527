#pragma once
// A file operation failed: a message for the user and the path it concerns.

#include <QString>
#include <stdexcept>

class FileSystemException : public std::runtime_error {
public:
  FileSystemException(QString message, QString path)
      : std::runtime_error((message + QStringLiteral(" (") + path + QStringLiteral(")")).toStdString()),
        message_(std::move(message)),
        path_(std::move(path)) {}

  const QString& message() const { return message_; }
  const QString& path() const { return path_; }

private:
  QString message_;
  QString path_;
};
