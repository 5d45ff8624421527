/*
 * Shows one automatic backup run as three stacked pages and drives them from a coroutine.
 * showAutoBackupProgressDialog opens the route, waits out the introduction if there is one, runs
 * the action through runGuarded, pads a short run to the minimum time, then shows the result and
 * closes the dialog. phase_ and failed_ hold what is on screen; the setters change them and
 * refresh() copies them to the widgets. The coroutine reaches the dialog through a QPointer and
 * tests it again after its waits, because the dialog may be destroyed while the coroutine is
 * suspended.
 */
#include "ui/backup/auto_backup_progress_dialog.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "base/time/time_source.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/spinner.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QLabel* centredText(const QString& text, int size, int weight, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QFont font = AppTheme::current().text.bodyMedium.font(DesignScale::of(parent));  // its size is set below
  font.setPixelSize(size);
  font.setWeight(QFont::Weight(weight));
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::current().scheme.onSurface.name(QColor::HexArgb)));
  return label;
}

QWidget* phasePage(QWidget* parent, QWidget* top, int gap, QLabel* text) {
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(top, 0, Qt::AlignHCenter);
  layout->addSpacing(gap);
  layout->addWidget(text);
  return page;
}

// Waits on the time source; the awaiter keeps its timer while suspended.
struct TimerWait {
  TimeSource* time;
  qint64 ms;
  TimerHandle handle{};
  // A zero or negative wait goes on without suspending, so a caller may pass a remainder that has
  // already run out.
  bool await_ready() const noexcept { return ms <= 0; }
  void await_suspend(std::coroutine_handle<> h) {
    // The null context ties the timer to no object: it still fires when the dialog is gone, and
    // the resumed coroutine learns that from its QPointer.
    handle = time->singleShot(ms, nullptr, [h] { h.resume(); });
  }
  void await_resume() const noexcept {}
};

// Takes the action by value so that the closure and its captures live in this coroutine's frame
// until the action's task has finished.
QCoro::Task<BackupOutcome> runGuarded(BackupAction action) {
  try {
    BackupOutcome outcome = co_await action();
    co_return outcome;
  } catch (...) {
    co_return BackupOutcome::failed(currentExceptionText());
  }
}

}  // namespace

AutoBackupProgressDialog::AutoBackupProgressDialog(const std::optional<QString>& introMessage, QWidget* parent)
    : QWidget(parent),
      phase_(introMessage ? Phase::intro : Phase::processing),
      intro_(introMessage.value_or(QString())) {
  setObjectName(QStringLiteral("autoBackupProgressDialog"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedWidth(320);
  const AppTheme& theme = AppTheme::current();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 28, 24, 28);
  pages_ = new QStackedLayout;
  outer->addLayout(pages_);

  auto* introIcon = new QLabel(this);
  introIcon->setPixmap(appIconPixmap(AppIcon::info, theme.scheme.primary, 44, devicePixelRatioF()));
  introText_ = centredText(intro_, 15, 600, this);
  // The pages are added in the order of Phase (intro 0, processing 1, completed 2), because
  // refresh() uses the enum value as the page index.
  pages_->addWidget(phasePage(this, introIcon, 16, introText_));

  auto* spinner = new Spinner(40, 4, AppTheme::current().scheme.primary, this);
  pages_->addWidget(phasePage(this, spinner, 20, centredText(processingText, 15, 600, this)));

  resultIcon_ = new QLabel(this);
  resultText_ = centredText(completedText, 16, 700, this);
  pages_->addWidget(phasePage(this, resultIcon_, 16, resultText_));
  refresh();
}

void AutoBackupProgressDialog::setPhase(Phase phase) {
  phase_ = phase;
  refresh();
}

void AutoBackupProgressDialog::setFailed(bool failed) {
  failed_ = failed;
  refresh();
}

QString AutoBackupProgressDialog::statusText() const {
  switch (phase_) {
    case Phase::intro:
      return intro_;
    case Phase::processing:
      return processingText;
    case Phase::completed:
      break;
  }
  return failed_ ? failedText : completedText;
}

void AutoBackupProgressDialog::refresh() {
  const AppTheme& theme = AppTheme::current();
  pages_->setCurrentIndex(int(phase_));
  // The result page is updated in the other phases too, while it is hidden, so it is already right
  // when it comes up.
  resultIcon_->setPixmap(appIconPixmap(failed_ ? AppIcon::error : AppIcon::checkCircle,
                                       failed_ ? theme.scheme.error : theme.semantic.success, 48, devicePixelRatioF()));
  resultText_->setText(failed_ ? failedText : completedText);
}

// The translucent window has no background of its own; this fills the rounded panel and leaves the
// corners clear.
void AutoBackupProgressDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 20, 20);
  painter.fillPath(path, AppTheme::current().semantic.surfaceRaised);
}

QCoro::Task<BackupOutcome> showAutoBackupProgressDialog(Ref ref, BackupAction action,
                                                        std::optional<QString> introMessage) {
  auto* dialog = new AutoBackupProgressDialog(introMessage);
  QPointer<AutoBackupProgressDialog> self(dialog);
  PopupOptions options = dialogOptions();
  options.name = QStringLiteral("auto-backup");
  options.barrierDismissible = false;
  options.escapeDismissible = false;
  // Started now (the route is pushed at once); awaited at the end.
  QCoro::Task<std::optional<bool>> route = showDialog<bool>(ref, dialog, options);

  TimeSource& time = TimeSource::current();
  if (introMessage) {
    TimerWait intro{&time, AutoBackupProgressDialog::introMs};
    co_await intro;
    if (!self) co_return BackupOutcome::skipped(QStringLiteral("dialog closed before the backup started"));
    self->setPhase(AutoBackupProgressDialog::Phase::processing);
  }

  // The action and the minimum processing time run together.
  const qint64 started = time.monotonicMs();
  BackupOutcome outcome = co_await runGuarded(std::move(action));
  // A backup of 1200 ms leaves 3800 ms to wait; one of 7000 ms gives -2000, which TimerWait passes
  // without a pause.
  const qint64 remaining = AutoBackupProgressDialog::minimumProcessingMs - (time.monotonicMs() - started);
  TimerWait minimum{&time, remaining};
  co_await minimum;

  if (self) {
    // Set before the phase changes, so the success text never flashes up for a failed run. A
    // skipped outcome is not done either and shows as failed.
    self->setFailed(!outcome.isDone());
    self->setPhase(AutoBackupProgressDialog::Phase::completed);
    TimerWait shown{&time, AutoBackupProgressDialog::completedMs};
    co_await shown;
    if (self) closeDialog(self.data());
  }
  // Returns to the caller after the route has ended, not merely after the close was asked for.
  co_await std::move(route);
  co_return outcome;
}

#include "moc_auto_backup_progress_dialog.cpp"
