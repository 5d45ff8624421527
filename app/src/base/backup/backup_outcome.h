#pragma once
// What a backup run ended in. Backup actions report this instead of throwing or
// returning normally after a failure, so a caller can tell the user the truth.

#include <QString>
#include <utility>

struct BackupOutcome {
  enum class Status { done, skipped, failed };

  Status status = Status::skipped;
  QString detail;  // the file written, why nothing was done, or what went wrong

  static BackupOutcome done(QString file = {}) { return {Status::done, std::move(file)}; }
  static BackupOutcome skipped(QString reason = {}) { return {Status::skipped, std::move(reason)}; }
  static BackupOutcome failed(QString error) { return {Status::failed, std::move(error)}; }

  bool isDone() const { return status == Status::done; }
  bool isFailed() const { return status == Status::failed; }
  bool isSkipped() const { return status == Status::skipped; }
};
