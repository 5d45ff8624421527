#pragma once
// "/ajustes/respaldo": the export on demand, the restore behind its safety
// question and paced progress dialog (the program must then be closed), and
// the automatic-backup card. Side by side from 1300 wide, else in the tabs
// "RESPALDAR", "RESTAURAR" and "AUTO".

#include "base/state/provider_container.h"
#include "state/backup/auto_backup_settings_provider.h"
#include "state/backup/backup_provider.h"
#include "ui/shell/navigator.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QWidget>

class AsyncPage;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;
class SettingsSwitch;

class BackupExportCard : public QFrame {
  Q_OBJECT
public:
  BackupExportCard(BackupProvider* provider, std::function<void()> onExport, QWidget* parent = nullptr);
  QPushButton* button() const { return button_; }

private:
  void sync();
  QPointer<BackupProvider> provider_;
  QPushButton* button_;
  QWidget* spinner_;
};

class BackupRestoreCard : public QFrame {
  Q_OBJECT
public:
  BackupRestoreCard(std::function<void()> onRestore, QWidget* parent = nullptr);
  QPushButton* button() const { return button_; }

private:
  QPushButton* button_;
};

class AutoBackupSettingsCard : public QFrame {
  Q_OBJECT
public:
  explicit AutoBackupSettingsCard(Ref ref, QWidget* parent = nullptr);
  SettingsSwitch* masterSwitch() const { return master_; }
  QPushButton* chooseButton() const { return choose_; }
  QRadioButton* onClosureChoice() const { return onClosure_; }
  QRadioButton* onExitChoice() const { return onExit_; }
  QLabel* folderLabel() const { return folder_; }
  QLabel* lastRunLabel() const { return lastRun_; }
  QLabel* errorLabel() const;
  QWidget* details() const { return details_; }

  QCoro::Task<void> chooseFolder();

private:
  void refresh();
  void write(AutoBackupSettingsUpdate values);

  Ref ref_;
  AsyncPage* states_;
  QWidget* content_;
  SettingsSwitch* master_;
  QWidget* details_;
  QLabel* folder_;
  QPushButton* choose_;
  QRadioButton* onClosure_;
  QRadioButton* onExit_;
  QLabel* lastRun_;
  ProviderSubscription settings_;
};

// The restore progress: seven steps paced on the time source; only the
// restore flow closes it.
// Stays up while the restore runs: neither the veil, Escape nor a pop from
// code closes it; the screen closes it when the restore has ended.
class RestoreProgressDialog : public QWidget, public PopGuardedPage {
  Q_OBJECT
public:
  explicit RestoreProgressDialog(QWidget* parent = nullptr);
  bool allowsPop() override { return false; }
  QString message() const;
  QString percentage() const;

private:
  QLabel* message_;
  class QProgressBar* bar_;
  QLabel* percent_;
  QList<TimerHandle> timers_;
};

class BackupScreen : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSideBySideWidth = 1300;
  static constexpr int kFullHeaderWidth = 1024;

  explicit BackupScreen(Ref ref, QWidget* parent = nullptr);

  BackupProvider* provider() const { return provider_; }
  BackupExportCard* exportCard() const { return export_; }
  BackupRestoreCard* restoreCard() const { return restore_; }
  AutoBackupSettingsCard* autoCard() const { return auto_; }
  bool sideBySide() const { return sideBySide_; }
  QTabWidget* tabs() const { return tabs_; }
  QLabel* subtitle() const { return subtitle_; }

  QCoro::Task<void> handleExport();
  QCoro::Task<void> handleRestore();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void arrange();

  Ref ref_;
  BackupProvider* provider_;
  QLabel* subtitle_;
  QStackedWidget* body_;
  QWidget* wide_;
  QVBoxLayout* wideColumn_;
  class QHBoxLayout* wideRow_;
  QTabWidget* tabs_;
  BackupExportCard* export_;
  BackupRestoreCard* restore_;
  AutoBackupSettingsCard* auto_;
  bool sideBySide_ = false;
  bool arranged_ = false;
};
