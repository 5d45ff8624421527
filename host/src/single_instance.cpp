#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kConnectMs = 2000;
const QByteArray kShowRequest = "show\n";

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
        if (socket->readAll().contains("show")) emit showRequested();
        socket->disconnectFromServer();
      });
    }
  });
}

SingleInstance::~SingleInstance() {
  server_.close();
  if (lock_) lock_->unlock();
}

bool SingleInstance::claim() {
  // In the data folder, so that copies on two machines sharing it see each
  // other; beside the system's temporary files when the folder cannot hold it
  // (a read-only folder, said later by the program itself).
  lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(QStringLiteral(".tallora.lock")));
  // Only a live process keeps the lock: a copy that crashed left a stale file.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    if (lock_->error() == QLockFile::LockFailedError) return false;
    lock_ = std::make_unique<QLockFile>(QDir(QDir::tempPath()).filePath(socketName_ + QStringLiteral(".lock")));
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0) && lock_->error() == QLockFile::LockFailedError) return false;
  }
  // The socket of a copy that crashed is left behind; the lock says it is ours now.
  QLocalServer::removeServer(socketName_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.listen(socketName_);
  return true;
}

bool SingleInstance::askFirstToShow() {
  QLocalSocket socket;
  socket.connectToServer(socketName_);
  if (!socket.waitForConnected(kConnectMs)) return false;
  socket.write(kShowRequest);
  const bool sent = socket.waitForBytesWritten(kConnectMs);
  socket.disconnectFromServer();
  return sent;
}

void showAlreadyOpenNotice(int ms) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("Tallora POS"),
                  QStringLiteral("Tallora POS ya está abierto en este equipo."), QMessageBox::Ok);
  box.setInformativeText(
      QStringLiteral("Use la ventana que ya está abierta. No se abrió una segunda copia para no mezclar las ventas "
                     "de las dos."));
  box.setObjectName(QStringLiteral("alreadyOpenNotice"));
  box.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
  QTimer::singleShot(ms, &box, &QMessageBox::accept);
  box.exec();
}
