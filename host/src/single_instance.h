#pragma once
// One running copy per data folder. The first copy holds a lock file in the
// folder for its whole life and listens on a local socket named after the
// folder; a second start finds the lock, asks the first copy to come forward
// over the socket and ends without touching the data.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class SingleInstance : public QObject {
  Q_OBJECT
public:
  explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True for the first copy (the lock is taken and held); false when another
  // running copy holds it.
  bool claim();
  // From a second copy: asks the first to bring its window forward. False
  // when it could not be reached.
  bool askFirstToShow();

signals:
  void showRequested();

private:
  QString folder_;
  QString socketName_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer server_;
};

// The notice of a second start, shown for `ms` milliseconds or until closed.
void showAlreadyOpenNotice(int ms);
