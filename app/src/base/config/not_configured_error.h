#pragma once
// A feature that needs a value the installation's config does not have (an
// update host, the cloud functions). Not a network failure: said as such.

#include <QString>
#include <stdexcept>

class NotConfiguredError : public std::runtime_error {
public:
  explicit NotConfiguredError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

private:
  QString message_;
};
