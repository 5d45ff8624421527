#pragma once
// A technician's request, in the chat, to connect to this computer: accept or
// reject it while the conversation is active, continue into the remote
// assistance dialog once accepted, otherwise the request's outcome.

#include <QCoro/QCoroTask>
#include <QFrame>
#include <optional>

#include "base/state/provider_container.h"
#include "services/support/support_chat.h"

class QLabel;
class QPushButton;

namespace support_chat {

class RemoteRequestCard : public QFrame {
  Q_OBJECT
public:
  RemoteRequestCard(Ref ref, SupportChatMessage message, std::optional<SupportChat> chat, bool readOnly,
                    QWidget* parent = nullptr);

  bool isActive() const;
  // The outcome shown when no action is offered ("Rechazada", "Equipo listo
  // para conectar", "Atendida"); empty while actions are shown.
  QString outcome() const;
  QStringList actions() const;
  QPushButton* action(const QString& text) const;
  bool isBusy() const { return busy_; }
  QString errorText() const;

  QCoro::Task<void> answer(bool accept);
  QCoro::Task<void> launchRemote();
  // Minimises the chat, then shows the remote assistance dialog until it closes.
  static QCoro::Task<void> launchRemoteFor(Ref ref, QString chatId);

private:
  void refresh();

  Ref ref_;
  SupportChatMessage message_;
  std::optional<SupportChat> chat_;
  bool readOnly_;
  bool busy_ = false;
  QString error_;
  QWidget* actionsBox_;
  QLabel* errorLabel_;
};

}  // namespace support_chat
