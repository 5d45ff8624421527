#pragma once
// The bodies of the support chat panel: a conversation (live or read-only),
// the intro form that starts one, the list of past conversations, and the
// cards at the end of a missed or closed conversation.

#include <QCoro/QCoroTask>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "base/state/provider_container.h"
#include "services/support/support_chat.h"
#include "services/support/support_chat_service.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class Spinner;

namespace support_chat {

class ChatField;

// The text field of the input bar: Enter sends, Shift+Enter breaks the line.
class MessageInput : public QPlainTextEdit {
  Q_OBJECT
public:
  static constexpr int kMaxLength = 1000;
  explicit MessageInput(QWidget* parent = nullptr);

signals:
  void sendRequested();

protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class ConversationView : public QWidget {
  Q_OBJECT
public:
  ConversationView(Ref ref, QString chatId, bool readOnly, QWidget* parent = nullptr);

  const QString& chatId() const { return chatId_; }
  bool readOnly() const { return readOnly_; }
  MessageInput* input() const { return input_; }
  QPushButton* sendButton() const { return send_; }
  QString errorText() const;
  const QStringList& pending() const { return pending_; }

  QCoro::Task<void> send();

private:
  void rebuild();
  void rebuildBottom();
  std::optional<SupportChat> chatCopy() const;

  Ref ref_;
  QString chatId_;
  bool readOnly_;
  QStringList pending_;
  QString error_;
  QString bottomKey_;
  QVBoxLayout* top_;
  QScrollArea* scroll_;
  QWidget* list_;
  QVBoxLayout* rows_;
  Spinner* spinner_;
  QLabel* errorLine_;
  QWidget* bottom_;
  MessageInput* input_ = nullptr;
  QPushButton* send_ = nullptr;
  ProviderSubscription messagesSub_;
  ProviderSubscription chatSub_;
};

class IntroForm : public QWidget {
  Q_OBJECT
public:
  static const QString kWhatsappText;  // "Hola, necesito asistencia con Tallora POS."
  explicit IntroForm(Ref ref, QWidget* parent = nullptr);

  ChatField* nameField() const { return name_; }
  ChatField* problemField() const { return problem_; }
  QPushButton* startButton() const { return start_; }
  QString errorText() const;
  bool isStarting() const { return starting_; }

  QCoro::Task<void> startChat();
  QCoro::Task<void> loadName();

private:
  void setError(const QString& text);
  void setStarting(bool starting);

  Ref ref_;
  ChatField* name_;
  ChatField* problem_;
  QWidget* errorRow_;
  QLabel* error_;
  QPushButton* start_;
  bool starting_ = false;
};

class HistoryView : public QWidget {
  Q_OBJECT
public:
  explicit HistoryView(Ref ref, QWidget* parent = nullptr);
  // Rows shown, as "problem | subtitle | chip".
  QStringList rowTexts() const;
  QString stateText() const;

private:
  QCoro::Task<void> load();
  void show(const std::vector<SupportChat>& chats);

  Ref ref_;
  QVBoxLayout* col_;
  QLabel* state_ = nullptr;
  QStringList rows_;
};

// The chip of a conversation's status in the history.
QString statusChip(const QString& status);
// "Caso #0042 · 3 feb 2026 · 4:05 p. m."
QString historySubtitle(const SupportChat& chat);

class MissedCard : public QFrame {
  Q_OBJECT
public:
  MissedCard(Ref ref, QString chatId, QWidget* parent = nullptr);
  QLineEdit* contactField() const { return contact_; }
  QString errorText() const;
  QCoro::Task<void> submit();

private:
  SupportChatService chats_;
  QString chatId_;
  QLineEdit* contact_;
  QLabel* error_;
  QPushButton* send_;
};

class ClosedCard : public QFrame {
  Q_OBJECT
public:
  ClosedCard(Ref ref, SupportChat chat, QWidget* parent = nullptr);
  QString title() const;
  bool showsStars() const;
  bool showsThanks() const;
  QCoro::Task<void> rate(int stars);

private:
  void refresh();

  Ref ref_;
  SupportChat chat_;
  int chosen_ = 0;
  bool sending_ = false;
  bool rated_ = false;
  QLabel* title_;
  QLabel* question_;
  QWidget* stars_;
  QList<QPushButton*> starButtons_;
  QLabel* thanks_;
};

}  // namespace support_chat
