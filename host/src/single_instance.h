#pragma once
// One running copy per data folder. The first copy holds the operating
// system's lock on `.tallora.lock` in the folder for its whole life (the
// kernel releases it when the process ends, however it ends; what the file
// contains never matters) and listens on a local socket named after the
// folder. A second start finds the lock held, asks the first copy to come
// forward over the socket and ends without touching the data.

#include <QLocalServer>
#include <QObject>
#include <QString>

class SingleInstance : public QObject {
  Q_OBJECT
public:
  enum class FirstCopy { Shown, NotAnswering };

  explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True for the first copy (the lock is taken and held, or no lock could be
  // had for a reason other than a live holder); false only when another
  // running copy holds it.
  bool claim();
  // From a second copy: asks the first to bring its window forward and waits
  // for its answer. NotAnswering when it cannot be reached or does not answer
  // (stopped, hung).
  FirstCopy askFirstToShow();

  // How long a second copy waits for the first one's answer.
  static constexpr int kAnswerMs = 5000;

signals:
  void showRequested();

private:
  enum class Lock { Taken, HeldByAnother, Unavailable };
  // Takes the lock of the file at `path` into `fd`.
  static Lock lockFile(const QString& path, int& fd);

  QString folder_;
  QString socketName_;
  int folderLockFd_ = -1;
  int machineLockFd_ = -1;
  QLocalServer server_;
};

// The notice of a second start, shown for `ms` milliseconds or until closed.
void showAlreadyOpenNotice(SingleInstance::FirstCopy first, int ms);
