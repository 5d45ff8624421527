/*
 * Gives a test a private folder and a temporary change to the environment, both undone by
 * destructors. Reading and writing files throw on failure, so a test stops at the broken step
 * instead of going on with missing data.
 */
#pragma once
// Temporary folders and environment for tests.
//
//   testing_support::TempDir dir;                       // removed at the end
//   dir.write("install_config.json", R"({"projectId":"p"})");
//   testing_support::ScopedEnv env("TALLORA_CONFIG", dir.filePath("other.json"));

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <stdexcept>

namespace testing_support {

class TempDir {
public:
  TempDir() {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
  }
  QString path() const { return dir_.path(); }
  QString filePath(const QString& name) const { return dir_.filePath(name); }
  // Creates (with parents) and returns a sub-folder.
  QString mkdir(const QString& name) const {
    const QString p = filePath(name);
    QDir().mkpath(p);
    return p;
  }
  QString write(const QString& name, const QByteArray& bytes) const {
    const QString p = filePath(name);
    // Parent folders are made first, so a name such as "a/b.json" works in an empty folder.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    // A short write counts as a failure too.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
      throw std::runtime_error("cannot write " + p.toStdString());
    return p;
  }
  QByteArray read(const QString& name) const {
    QFile f(filePath(name));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + name.toStdString());
    return f.readAll();
  }
  bool exists(const QString& name) const { return QFile::exists(filePath(name)); }

private:
  QTemporaryDir dir_;
};

// Sets (or with nullopt unsets) an environment variable for the scope.
class ScopedEnv {
public:
  // Only the pointer to the name is kept, so the text must outlive this object, as a string
  // literal does. The old value is saved before the change; a variable that was not set leaves
  // `previous_` empty, and the destructor then unsets it.
  ScopedEnv(const char* name, std::optional<QString> value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) previous_ = qEnvironmentVariable(name);
    if (value)
      qputenv(name, value->toLocal8Bit());
    else
      qunsetenv(name);
  }
  // Nested scopes on one variable must end in reverse order, or an outer value is restored too
  // early.
  ~ScopedEnv() {
    if (previous_)
      qputenv(name_, previous_->toLocal8Bit());
    else
      qunsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* name_;
  std::optional<QString> previous_;
};

}  // namespace testing_support
