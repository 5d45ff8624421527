#pragma once
// The support chat window's small pieces: the rules that decide what a
// conversation shows (day dividers, sender names, the hidden first message),
// the window geometry, the header's subtitle, and the display elements
// (bubbles, notes, the agent avatar, banners, the labelled field).

#include "ui/widgets/clear_layout.h"
#include <QDateTime>
#include <QFrame>
#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "base/state/provider_container.h"
#include "base/time/time_source.h"
#include "services/support/support_chat.h"

struct SupportChatUiState;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QVariantAnimation;

namespace support_chat {

// ---- rules ----------------------------------------------------------------------

// True when either is none, else whether both fall on the same local day.
bool sameDay(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b);
// "Hoy", "Ayer" or "d 'de' MMMM yyyy" in Spanish; none counts as now.
QString dayLabel(const std::optional<QDateTime>& at, const QDateTime& now);
// "m:ss" of the whole seconds left; "0:00" without an end or once it passed.
QString remainingText(const std::optional<QDateTime>& end, const QDateTime& now);
// "" for 0, the count up to 9, "9+" from 10.
QString badgeText(qint64 unread);
// "h:mm a" in Spanish.
QString timeText(const QDateTime& at);

// One entry of a conversation's list.
struct ChatRow {
  enum class Kind { divider, message, pending, typing };
  Kind kind = Kind::message;
  std::optional<QDateTime> at;                // divider
  std::optional<SupportChatMessage> message;  // message
  bool showName = false;                      // message: the agent's name above it
  QString text;                               // pending text, or the typing agent's name
};
// Messages oldest first, the first one left out when it repeats the problem,
// day dividers, pending texts and, when `agentTyping`, the typing bubble.
std::vector<ChatRow> conversationRows(const std::vector<SupportChatMessage>& messages,
                                      const std::optional<SupportChat>& chat, const QStringList& pending, bool readOnly,
                                      bool agentTyping);

struct ChatGeometry {
  int width = 0;
  int height = 0;
  bool topAnchored = false;
  int top = 0;     // from the top edge (top-anchored)
  int bottom = 0;  // from the bottom edge (otherwise)
  int right = 0;
  // The panel's rectangle inside a window of `window` size.
  QRect panelRect(const QSize& window) const;
};
ChatGeometry chatGeometry(const QSize& window, bool onSalesRoute);

QString headerSubtitle(const SupportChatUiState& state);
// The end confirmation's question and confirming button by status.
QString endQuestion(const QString& status);
QString endConfirmLabel(const QString& status);

// ---- elements --------------------------------------------------------------------

using ::clearLayout;

class AgentAvatar : public QWidget {
  Q_OBJECT
public:
  AgentAvatar(int size, bool online, qint64 unread, QWidget* parent = nullptr);
  void set(bool online, qint64 unread);
  QString badge() const { return badgeText(unread_); }
  bool online() const { return online_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int size_;
  bool online_;
  qint64 unread_;
};

// The support agent's figure (head and headset), drawn in `color`.
void paintAgentIcon(class QPainter& p, const QRectF& box, const QColor& color);

class Bubble : public QWidget {
  Q_OBJECT
public:
  Bubble(const QString& text, bool own, std::optional<QDateTime> at, std::optional<QString> senderName, bool pending,
         QWidget* parent = nullptr);
  bool isOwn() const { return own_; }

private:
  bool own_;
};

class SystemNote : public QWidget {
  Q_OBJECT
public:
  explicit SystemNote(const SupportChatMessage& message, QWidget* parent = nullptr);
};


class TypingDots : public QWidget {
  Q_OBJECT
public:
  TypingDots(int cycleMs, QColor color, qreal baseOpacity, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {30, 14}; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QVariantAnimation* anim_;
  QColor color_;
  qreal base_;
};

class TypingBubble : public QWidget {
  Q_OBJECT
public:
  explicit TypingBubble(const QString& agentName, QWidget* parent = nullptr);
};

class WaitingBanner : public QFrame {
  Q_OBJECT
public:
  WaitingBanner(std::optional<QDateTime> end, QWidget* parent = nullptr);
  ~WaitingBanner() override;
  QString remaining() const;

private:
  void refresh();
  std::optional<QDateTime> end_;
  QLabel* remaining_;
  TimerHandle tick_;
};

class PinnedTopic : public QFrame {
  Q_OBJECT
public:
  explicit PinnedTopic(const SupportChat& chat, QWidget* parent = nullptr);
  QString title() const;

private:
  QLabel* title_;
};

// A labelled field: one line (60 characters) or several (800 characters).
class ChatField : public QWidget {
  Q_OBJECT
public:
  ChatField(const QString& label, const QString& hint, int maxLines, QWidget* parent = nullptr);
  QString text() const;
  void setText(const QString& text);
  void setEnabledField(bool enabled);
  QWidget* input() const;
  QLineEdit* line() const { return line_; }
  QPlainTextEdit* area() const { return area_; }

signals:
  void submitted();

private:
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* area_ = nullptr;
};

// The message's element: the remote-request card, a note or a bubble.
QWidget* messageItem(Ref ref, const SupportChatMessage& message, const std::optional<SupportChat>& chat, bool readOnly,
                     bool showName, QWidget* parent);

}  // namespace support_chat
