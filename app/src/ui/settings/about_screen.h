/*
 * Declares a settings page put together from cards, where a builder method returns a card and
 * members keep the widgets that need later access. The getters hand out those widgets, and the
 * update state is returned as a copy. Two provider subscriptions are held next to the widgets, and
 * the longer actions are coroutines.
 */
#pragma once
// "/ajustes/acerca-de": the installed version, whether a newer one is
// published, the bundled release notes, the installation's details with the
// performance-log export, and the way to the support chat. Writes nothing to
// the database.

#include "base/state/provider_container.h"
#include "state/settings/about_info.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class AsyncPage;
class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class AboutScreen : public QWidget {
  Q_OBJECT
public:
  explicit AboutScreen(Ref ref, QWidget* parent = nullptr);

  about::UpdateView updateView() const { return update_; }
  QLabel* updateTitle() const { return updateTitle_; }
  QToolButton* refreshButton() const { return refresh_; }
  QPushButton* downloadButton() const { return download_; }
  QPushButton* exportButton() const { return export_; }
  QPushButton* notesButton() const { return notes_; }
  QPushButton* historyButton() const { return history_; }
  QPushButton* chatButton() const { return chat_; }
  QLabel* highlightLine() const { return highlight_; }
  QLabel* moreLine() const { return more_; }

  // A coroutine does not keep this widget alive, so a body that suspends has to check that the
  // page still exists before it touches members again.
  QCoro::Task<void> exportLog();
  QCoro::Task<void> openHistoryPage();
  // The release-notes dialog.
  QCoro::Task<void> showNotes();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void rebuild();
  void refreshUpdate();
  void arrange();
  QWidget* headerCard(const AppVersionInfo& info);
  QWidget* updateCard();
  QWidget* notesCard(const AppVersionInfo& info);
  QWidget* detailsCard(const AppVersionInfo& info);
  QWidget* supportCard();

  Ref ref_;
  QString installed_;
  // Has no initializer, unlike the pointers below, so the constructor must set it before it is
  // read.
  AsyncPage* states_;
  QWidget* content_ = nullptr;
  QGridLayout* grid_ = nullptr;
  // As many slots as there are card builders above, all null at first.
  QWidget* cards_[5] = {};
  int layoutMode_ = -1;
  about::UpdateView update_;
  QLabel* updateIcon_ = nullptr;
  QLabel* updateTitle_ = nullptr;
  QLabel* updateSubtitle_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QPushButton* download_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* notes_ = nullptr;
  QPushButton* history_ = nullptr;
  QPushButton* chat_ = nullptr;
  QLabel* highlight_ = nullptr;
  QLabel* more_ = nullptr;
  QList<QLabel*> detailLabels_;
  // Declared last, so the subscriptions are destroyed first, while the other members still exist.
  ProviderSubscription version_;
  ProviderSubscription release_;
};
