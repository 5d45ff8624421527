#pragma once
// The support chat window, floating above every page and dialog: the root's
// outermost layer. It shows nothing, the chat panel or the minimised bubble,
// by the chat's mode, at the bottom right (top right on the sales route).
// Outside the panel and the bubble, input passes through to the page.
//
//   SupportChatLayer::install(ref, root);   // after every other layer

#include <QPointer>
#include <QWidget>

#include "base/state/provider_container.h"
#include "state/support/support_chat_provider.h"

class AppRootView;
class Router;
class QLabel;
class QPushButton;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace support_chat {

class AgentAvatar;

class ChatHeader : public QWidget {
  Q_OBJECT
public:
  ChatHeader(Ref ref, std::function<void()> onClose, QWidget* parent = nullptr);
  void refresh(const SupportChatUiState& s);
  QString subtitle() const;
  // Tooltips of the controls shown, in order.
  QStringList controls() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Ref ref_;
  AgentAvatar* avatar_;
  QPushButton* back_;
  QPushButton* history_;
  QPushButton* minimize_;
  QPushButton* close_;
  QLabel* subtitle_;
};

class ChatPanel : public QWidget {
  Q_OBJECT
public:
  explicit ChatPanel(Ref ref, QWidget* parent = nullptr);
  ChatHeader* header() const { return header_; }
  QWidget* body() const { return body_; }
  bool confirming() const { return confirming_; }
  QString confirmQuestion() const;
  void onClose();
  void answerConfirm(int button);  // 0 "Minimizar", 1 end, 2 "Volver"

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void rebuild();
  void showConfirm(bool show);

  Ref ref_;
  ChatHeader* header_;
  QWidget* bodyBox_;
  QWidget* body_ = nullptr;
  QString bodyKey_;
  QWidget* confirm_;
  QLabel* question_;
  QPushButton* endButton_;
  bool confirming_ = false;
  ProviderSubscription sub_;
};

class MinimizedBubble : public QWidget {
  Q_OBJECT
public:
  MinimizedBubble(Ref ref, bool compact, QWidget* parent = nullptr);
  void refresh(const SupportChatUiState& s);
  bool compact() const { return compact_; }
  AgentAvatar* avatar() const { return avatar_; }
  QPushButton* closeButton() const { return close_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  Ref ref_;
  bool compact_;
  AgentAvatar* avatar_;
  QPushButton* close_;
};

}  // namespace support_chat

class SupportChatLayer : public QWidget {
  Q_OBJECT
public:
  static constexpr int kOpenMs = 300;
  static constexpr int kCloseMs = 240;

  SupportChatLayer(Ref ref, Router* router, QWidget* parent = nullptr);
  // Adds the layer to `root`, above the layers added before.
  static SupportChatLayer* install(Ref ref, AppRootView* root);

  support_chat::ChatPanel* panel() const { return panel_; }
  support_chat::MinimizedBubble* bubble() const { return bubble_; }
  bool onSalesRoute() const { return onSales_; }
  // Whether the panel is on screen (open, or animating).
  bool panelShown() const;
  // Ends the panel animation at once (tests and renders).
  void finishAnimations();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void refresh();
  void settlePanel();
  void place();
  void updateMask();
  void onRoute();
  bool isSalesRoute() const;

  Ref ref_;
  QPointer<Router> router_;
  bool onSales_ = false;
  bool openedOnce_ = false;
  bool panelOpen_ = false;
  support_chat::ChatPanel* panel_ = nullptr;
  QVariantAnimation* anim_ = nullptr;
  QGraphicsOpacityEffect* fade_ = nullptr;
  qreal v_ = 0;
  support_chat::MinimizedBubble* bubble_ = nullptr;
  ProviderSubscription sub_;
};
