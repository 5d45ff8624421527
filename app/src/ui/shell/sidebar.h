#pragma once
// The main layout's sidebar: the header (five quick taps open the log
// viewer), the collapse and expand buttons, the nine sections (locked ones
// borrow the administrator's rights through requestAdminSession), the
// signed-in user with the switch-user action, and "Salir del programa".
//
// Width: expanded, the window width × 0.22 kept between 240 and 290;
// collapsed, 90; changes animate over 320 ms.

#include "base/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QPushButton;
class QVariantAnimation;
class SidebarEntry;
class SidebarUserCard;
class SidebarExitButton;
class QLabel;

class Sidebar : public QWidget {
  Q_OBJECT
public:
  static constexpr int kCollapsedWidth = 90;
  static constexpr int kMinExpandedWidth = 240;
  static constexpr int kMaxExpandedWidth = 290;
  static constexpr int kAnimationMs = 320;

  Sidebar(Ref ref, QWidget* parent = nullptr);
  ~Sidebar() override;

  static int expandedWidth(int windowWidth);

  // The layout decides; `onToggle` is run by the collapse and expand buttons.
  void setExpanded(bool expanded, int windowWidth, bool animate = true);
  void setOnToggle(std::function<void()> onToggle) { onToggle_ = std::move(onToggle); }
  bool isExpanded() const { return expanded_; }
  int targetWidth() const { return target_; }

  int selectedIndex() const { return selected_; }
  // The selection callback of the entries.
  void select(int index);
  bool isLocked(int index) const;
  SidebarEntry* entry(int index) const { return entries_.value(index); }
  int entryCount() const { return int(entries_.size()); }
  QPushButton* collapseButton() const { return collapse_; }
  QPushButton* expandButton() const { return expand_; }
  SidebarUserCard* userCard() const { return userCard_; }
  SidebarExitButton* exitButton() const { return exit_; }
  // The name and avatar letter on the user card.
  QString userName() const;
  QString avatarLetter() const;

  // What a tap on an entry, the user card and the exit button run.
  QCoro::Task<void> tapEntry(int index);
  QCoro::Task<void> switchUser();
  QCoro::Task<void> exitProgram();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void applyAuth();
  void applyExpanded();

  Ref ref_;
  bool expanded_ = true;
  int target_ = kMaxExpandedWidth;
  int selected_ = 0;
  bool hadAdminSession_ = false;
  std::function<void()> onToggle_;
  QWidget* header_;
  QLabel* title_;
  QPushButton* collapse_;
  QPushButton* expand_;
  QList<SidebarEntry*> entries_;
  SidebarUserCard* userCard_;
  SidebarExitButton* exit_;
  QVariantAnimation* animation_;
  ProviderSubscription auth_;
};

// One section of the sidebar.
class SidebarEntry : public QWidget {
  Q_OBJECT
public:
  SidebarEntry(int index, QWidget* parent);
  void setLook(bool expanded, bool selected, bool locked);
  bool isLocked() const { return locked_; }
  bool isSelected() const { return selected_; }
  int index() const { return index_; }
  QSize sizeHint() const override;

signals:
  void tapped(int index);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  int index_;
  bool expanded_ = true;
  bool selected_ = false;
  bool locked_ = false;
  bool hover_ = false;
};

class SidebarUserCard : public QWidget {
  Q_OBJECT
public:
  explicit SidebarUserCard(QWidget* parent);
  void setUser(QString name, bool expanded);
  const QString& name() const { return name_; }
  QString letter() const;
  QSize sizeHint() const override;

signals:
  void tapped();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QString name_;
  bool expanded_ = true;
};

class SidebarExitButton : public QWidget {
  Q_OBJECT
public:
  explicit SidebarExitButton(QWidget* parent);
  void setExpanded(bool expanded);
  QSize sizeHint() const override;

signals:
  void tapped();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  bool expanded_ = true;
};
