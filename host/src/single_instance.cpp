#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int kConnectMs = 2000;
const QByteArray kShowRequest = "show\n";
const QByteArray kShownAnswer = "shown\n";

QString canonicalFolder(const QString& folder) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}

}  // namespace

SingleInstance::SingleInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent), folder_(canonicalFolder(dataFolder)) {
  const QByteArray hash = QCryptographicHash::hash(folder_.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  socketName_ = QStringLiteral("tallora-") + QString::fromLatin1(hash);
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (socket->readAll().contains("show")) {
          emit showRequested();
          // The answer tells the second copy that this one is alive.
          socket->write(kShownAnswer);
        }
        socket->disconnectFromServer();
      });
    }
  });
}

SingleInstance::~SingleInstance() {
  server_.close();
  // Closing the descriptors releases the locks; the files stay (removing one
  // would let a copy that opened it just before lock a file nobody else sees).
  if (folderLockFd_ >= 0) ::close(folderLockFd_);
  if (machineLockFd_ >= 0) ::close(machineLockFd_);
}

SingleInstance::Lock SingleInstance::lockFile(const QString& path, int& fd) {
  const QByteArray name = QFile::encodeName(path);
  // Close-on-exec: a program started from here (the PDF viewer) must not
  // inherit the lock and keep it after this copy ends.
  fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
  // A file made read-only or left by another user still takes the lock
  // through a descriptor opened for reading.
  if (fd < 0) fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Lock::Unavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    fd = -1;
    return held ? Lock::HeldByAnother : Lock::Unavailable;
  }
  // For a person looking at the folder only; nothing ever reads it.
  if (::ftruncate(fd, 0) == 0) {
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    (void)!::write(fd, pid.constData(), size_t(pid.size()));
  }
  return Lock::Taken;
}

bool SingleInstance::claim() {
  // In the data folder, so that copies on two machines sharing it see each
  // other; and beside the system's temporary files, named after the folder,
  // so that copies on this machine see each other even when the folder cannot
  // hold a lock (missing, read-only: said later by the program itself). A
  // lock that cannot be had for any reason other than a live holder never
  // keeps the program shut.
  if (lockFile(QDir(folder_).filePath(QStringLiteral(".tallora.lock")), folderLockFd_) == Lock::HeldByAnother)
    return false;
  if (lockFile(QDir(QDir::tempPath()).filePath(socketName_ + QStringLiteral(".lock")), machineLockFd_) ==
      Lock::HeldByAnother) {
    ::close(folderLockFd_);
    folderLockFd_ = -1;
    return false;
  }
  // The socket of a copy that crashed is left behind; the lock says it is ours now.
  QLocalServer::removeServer(socketName_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.listen(socketName_);
  return true;
}

SingleInstance::FirstCopy SingleInstance::askFirstToShow() {
  QLocalSocket socket;
  socket.connectToServer(socketName_);
  if (!socket.waitForConnected(kConnectMs)) return FirstCopy::NotAnswering;
  socket.write(kShowRequest);
  if (!socket.waitForBytesWritten(kConnectMs)) return FirstCopy::NotAnswering;
  // A stopped copy's socket still takes the connection and the request (the
  // system queues them); only its answer says that it runs.
  QByteArray answer;
  QElapsedTimer waited;
  waited.start();
  while (!answer.contains(kShownAnswer) && waited.elapsed() < kAnswerMs) {
    const bool more = socket.waitForReadyRead(int(qMax<qint64>(1, kAnswerMs - waited.elapsed())));
    answer += socket.readAll();
    if (!more) break;
  }
  socket.abort();
  return answer.contains(kShownAnswer) ? FirstCopy::Shown : FirstCopy::NotAnswering;
}

void showAlreadyOpenNotice(SingleInstance::FirstCopy first, int ms) {
  const bool answers = first == SingleInstance::FirstCopy::Shown;
  QMessageBox box(answers ? QMessageBox::Information : QMessageBox::Warning, QStringLiteral("Tallora POS"),
                  answers ? QStringLiteral("Tallora POS ya está abierto en este equipo.")
                          : QStringLiteral("Tallora POS ya está abierto en este equipo, pero no responde."),
                  QMessageBox::Ok);
  box.setInformativeText(
      answers ? QStringLiteral("Use la ventana que ya está abierta. No se abrió una segunda copia para no mezclar las "
                               "ventas de las dos.")
              : QStringLiteral("Espere un momento y vuelva a abrirlo. Si sigue sin responder, ciérrelo desde el "
                               "administrador de tareas o reinicie el equipo. No se abrió una segunda copia para no "
                               "mezclar las ventas de las dos."));
  box.setObjectName(QStringLiteral("alreadyOpenNotice"));
  box.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
  QTimer::singleShot(ms, &box, &QMessageBox::accept);
  box.exec();
}
