// The common controls: confirm answers, the automatic-backup progress dialog
// (phases, timing, and the failure text for a failed backup), AppButton and the
// keyboard floating field.

#include "ui/shell/app_router.h"
#include "base/time/virtual_time_source.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_dialog.h"
#include "ui/backup/auto_backup_progress_dialog.h"
#include "ui/widgets/flow_layout.h"
#include "domain/settings/general_settings_model.h"
#include "ui/widgets/keyboard_floating_field.h"
#include "support/async_test.h"
#include "support/quiet_auth.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Gives the dialog tests a real window with a navigator and router, on a clock that moves when a
// test says so. Phases lasting seconds are thus checked to the millisecond without waiting.
class ShellWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Installed before the navigator and router are built, so timers they start already run on the
    // virtual clock.
    TimeSource::setCurrent(&time_);
    window_.resize(1000, 700);
    navigator_ = new Navigator(&window_, &appNavigatorKey);
    navigator_->resize(window_.size());
    router_ = new Router(container_.ref(), navigator_, &window_);
    // A shell page that raises no sign-in dialog of its own ("/inicio" does).
    router_->go(QStringLiteral("/produccion"));
    window_.show();
    QApplication::setActiveWindow(&window_);
  }
  // The current time source is global while time_ belongs to this fixture, so it is detached
  // before the fixture is destroyed.
  void TearDown() override { TimeSource::setCurrent(nullptr); }

  PopupRoute* topPopup() const { return qobject_cast<PopupRoute*>(navigator_->topRoute()); }
  template <class W>
  W* shown() const {
    PopupRoute* route = topPopup();
    return route ? qobject_cast<W*>(route->content()) : nullptr;
  }

  // Members are destroyed in reverse order: the window, with the navigator and router under it,
  // goes first, then the container, then the clock. Moving time_ or container_ below window_ would
  // break that.
  VirtualTimeSource time_;
  ProviderContainer container_{std::vector<ProviderOverride>{testing_support::quietAuthBackend()}};
  QWidget window_;
  Navigator* navigator_ = nullptr;
  Router* router_ = nullptr;
};

using ConfirmTest = ShellWindowTest;

AppDialog::Options exitOptions() {
  AppDialog::Options o;
  o.title = QStringLiteral("Salir");
  o.message = QStringLiteral("¿Desea cerrar completamente la aplicación?");
  o.confirmLabel = QStringLiteral("Salir del programa");
  o.icon = AppIcon::logout;
  return o;
}

// An empty answer means the dialog was dismissed, by the veil or Escape, and stays distinct from
// false, which is an explicit "Cancelar".
TEST_F(ConfirmTest, AnswersYesNoOrNothing) {
  enum class Act { confirm, cancel, veil, escape };
  const std::pair<Act, std::optional<bool>> cases[] = {
      {Act::confirm, true}, {Act::cancel, false}, {Act::veil, std::nullopt}, {Act::escape, std::nullopt}};
  for (const auto& [act, expected] : cases) {
    SCOPED_TRACE(int(act));
    // confirm() has already shown the dialog when it returns its task, so the dialog can be looked
    // up at once. The task is finished after the click, when there is an answer to collect.
    auto task = AppDialog::confirm(container_.ref(), exitOptions());
    auto* dialog = shown<AppDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->cancelButton(), nullptr);
    EXPECT_EQ(dialog->cancelButton()->text(), "Cancelar");
    EXPECT_EQ(dialog->confirmButton()->text(), "Salir del programa");
    switch (act) {
      case Act::confirm:
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        break;
      case Act::cancel:
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        break;
      case Act::veil:
        QTest::mouseClick(topPopup(), Qt::LeftButton, {}, QPoint(3, 3));
        break;
      case Act::escape:
        // Sent to the focused widget, as a real key press would be, which is why SetUp makes the
        // window active.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
    }
    EXPECT_EQ(testing_support::runTask(std::move(task)), expected);
    EXPECT_EQ(navigator_->popupCount(), 0);
  }
}

TEST_F(ConfirmTest, WithoutCancelLabelOnlyTheConfirmButtonFillsTheRow) {
  AppDialog::Options o = exitOptions();
  // An absent label removes the button altogether, and the remaining one takes the full content
  // width. The veil can still dismiss the dialog with no answer.
  o.cancelLabel = std::nullopt;
  auto task = AppDialog::confirm(container_.ref(), o);
  auto* dialog = shown<AppDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->cancelButton(), nullptr);
  EXPECT_EQ(dialog->confirmButton()->width(), AppDialog::contentWidth);
  QTest::mouseClick(topPopup(), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(testing_support::runTask(std::move(task)), std::nullopt);
}

using AutoBackupDialogTest = ShellWindowTest;

// Suspends a coroutine until the given time source has moved on by ms. It never counts as ready,
// so even a wait of 0 goes through a timer.
struct Wait {
  TimeSource* time;
  qint64 ms;
  TimerHandle handle{};
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    // The timer's handle is stored in the awaiter, which is a local of the waiting coroutine and
    // so lasts for the whole suspension.
    handle = time->singleShot(ms, nullptr, [h] { h.resume(); });
  }
  void await_resume() const noexcept {}
};

// The outcome is taken by value and therefore lives in the coroutine's frame until the wait is
// over; a reference to the caller's temporary would dangle.
QCoro::Task<BackupOutcome> answerAfter(TimeSource* time, qint64 ms, BackupOutcome outcome) {
  Wait wait{time, ms};
  co_await wait;
  co_return outcome;
}

// The exception is thrown after the suspension, so it reaches whoever awaits the task and not the
// code that called the action.
QCoro::Task<BackupOutcome> throwAfter(TimeSource* time, qint64 ms) {
  Wait wait{time, ms};
  co_await wait;
  throw std::runtime_error("disco lleno");
}

// Two things are checked apart: the text on screen and the outcome handed back. A skipped backup
// shows the failure text yet still returns skipped, while an exception is turned into failed.
TEST_F(AutoBackupDialogTest, ShowsTheFailureTextUnlessTheBackupReportsDone) {
  struct Case {
    const char* name;
    BackupAction action;
    QString text;
    BackupOutcome::Status status;
  };
  TimeSource* time = &time_;
  const Case cases[] = {
      {"done", [time] { return answerAfter(time, 1000, BackupOutcome::done(QStringLiteral("/r/a.json"))); },
       AutoBackupProgressDialog::completedText, BackupOutcome::Status::done},
      {"failed", [time] { return answerAfter(time, 1000, BackupOutcome::failed(QStringLiteral("sin permiso"))); },
       AutoBackupProgressDialog::failedText, BackupOutcome::Status::failed},
      {"skipped", [time] { return answerAfter(time, 1000, BackupOutcome::skipped(QStringLiteral("sin carpeta"))); },
       AutoBackupProgressDialog::failedText, BackupOutcome::Status::skipped},
      {"throws", [time] { return throwAfter(time, 1000); }, AutoBackupProgressDialog::failedText,
       BackupOutcome::Status::failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without an introduction text the dialog starts in the processing phase, and the backup
    // begins at once.
    auto task = showAutoBackupProgressDialog(container_.ref(), c.action);
    auto* dialog = shown<AutoBackupProgressDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->phase(), AutoBackupProgressDialog::Phase::processing);
    time_.advance(1000);  // the backup is over, the phase is not
    EXPECT_EQ(dialog->phase(), AutoBackupProgressDialog::Phase::processing);
    // Processing lasts at least 5000 ms: the backup ended at 1000, and 1000 + 4000 reaches the
    // minimum exactly.
    time_.advance(4000);
    EXPECT_EQ(dialog->phase(), AutoBackupProgressDialog::Phase::completed);
    EXPECT_EQ(dialog->statusText(), c.text);
    time_.advance(1500);
    const BackupOutcome outcome = testing_support::runTask(std::move(task));
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(navigator_->popupCount(), 0);
  }
}

// Steps to one millisecond before each change and then onto it: 2999 + 1 ends the introduction,
// 4999 + 1 the processing, 1499 + 1 the result. The backup itself takes 10 ms, so the minimum
// decides the middle phase.
TEST_F(AutoBackupDialogTest, IntroductionThenAtLeastFiveSecondsThenTheResultAndTheUserCannotCloseIt) {
  TimeSource* time = &time_;
  int runs = 0;
  auto task = showAutoBackupProgressDialog(
      container_.ref(),
      [time, &runs] {
        ++runs;
        return answerAfter(time, 10, BackupOutcome::done());
      },
      QStringLiteral("Se configuró hacer un respaldo automático antes de cerrar. Iniciando..."));
  auto* dialog = shown<AutoBackupProgressDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->phase(), AutoBackupProgressDialog::Phase::intro);

  QTest::keyClick(topPopup(), Qt::Key_Escape);
  QTest::mouseClick(topPopup(), Qt::LeftButton, {}, QPoint(3, 3));
  // Lets a close that was merely queued take effect, so the count below would notice it.
  QCoreApplication::processEvents();
  EXPECT_EQ(navigator_->popupCount(), 1);

  time_.advance(2999);
  // The backup must not start during the introduction, and the count of 1 that follows shows it is
  // started once.
  EXPECT_EQ(runs, 0);
  time_.advance(1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(dialog->phase(), AutoBackupProgressDialog::Phase::processing);
  EXPECT_EQ(dialog->statusText(), "Procesando copia de seguridad automática...");
  time_.advance(4999);
  EXPECT_EQ(dialog->phase(), AutoBackupProgressDialog::Phase::processing);
  time_.advance(1);
  EXPECT_EQ(dialog->phase(), AutoBackupProgressDialog::Phase::completed);
  EXPECT_EQ(dialog->statusText(), "Copia de seguridad completada");
  time_.advance(1499);
  EXPECT_EQ(navigator_->popupCount(), 1);
  time_.advance(1);  // 3 + 5 + 1.5 s in all
  EXPECT_EQ(navigator_->popupCount(), 0);
  EXPECT_TRUE(testing_support::runTask(std::move(task)).isDone());
}

namespace {

// A chip of a given width, as a payment method's name makes it.
class Chip : public QWidget {
public:
  explicit Chip(int width, QWidget* parent) : QWidget(parent), width_(width) {}
  // The layout works from this hint. No minimum width is set, so a chip wider than the line can be
  // cut down to it.
  QSize sizeHint() const override { return {width_, 30}; }

private:
  int width_;
};

}  // namespace

// Gaps are 8 across and 6 down. The chips need 100 + 8 + 150 + 8 + 120 = 386, which fits in 400
// but not in 300, so there the third starts at 30 + 6 = 36. Flush right shifts each line by its
// own rest: 300 - 258 = 42 and 300 - 120 = 180. At 130 the chip of 150 is cut to 130.
TEST(FlowLayoutTest, WrapsWholeChipsOverLinesLeftOrFlushRight) {
  const struct {
    const char* what;
    int width;
    bool flushRight;
    QList<QRect> placed;
  } cases[] = {
      {"one line", 400, false, {QRect(0, 0, 100, 30), QRect(108, 0, 150, 30), QRect(266, 0, 120, 30)}},
      {"the third wraps", 300, false, {QRect(0, 0, 100, 30), QRect(108, 0, 150, 30), QRect(0, 36, 120, 30)}},
      {"flush right", 300, true, {QRect(42, 0, 100, 30), QRect(150, 0, 150, 30), QRect(180, 36, 120, 30)}},
      {"one each, the widest cut to the line",
       130,
       false,
       {QRect(0, 0, 100, 30), QRect(0, 36, 130, 30), QRect(0, 72, 120, 30)}},
  };
  for (const auto& c : cases) {
    QWidget box;
    auto* flow = new FlowLayout(8, 6, &box);
    flow->setFlushRight(c.flushRight);
    QList<Chip*> chips;
    for (int w : {100, 150, 120}) {
      chips << new Chip(w, &box);
      flow->addWidget(chips.last());
    }
    const int height = flow->heightForWidth(c.width);
    box.resize(c.width, height);
    // The box is never shown, so nothing would lay it out by itself; the geometry is set by hand.
    flow->setGeometry(box.rect());
    for (int i = 0; i < chips.size(); ++i) EXPECT_EQ(chips[i]->geometry(), c.placed[i]) << c.what << " " << i;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a chip at y 36 with
    // height 30 ends at 65 and the layout is 66 high.
    EXPECT_EQ(height, c.placed.last().bottom() + 1) << c.what;
  }
}

TEST(AppButtonTest, WithoutAnActionItIsDisabled) {
  AppButton button(QStringLiteral("Cobrar"));
  EXPECT_EQ(button.property("variant").toString(), "primary");
  EXPECT_EQ(button.height(), 52);
  int presses = 0;
  button.setOnPressed([&] { ++presses; });
  EXPECT_TRUE(button.isEnabled());
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(presses, 1);
  // An empty function counts as no action, so taking the action away disables the button again.
  button.setOnPressed({});
  EXPECT_FALSE(button.isEnabled());

  AppButton tertiary(QStringLiteral("Ver"), AppButtonVariant::tertiary);
  EXPECT_EQ(tertiary.property("variant").toString(), "tertiary");
}

class KeyboardFloatingFieldTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The switch is static and this lambda holds the fixture, so TearDown has to replace it before
    // the fixture goes.
    KeyboardFloatingField::setFeatureSwitch([this](const Ref&) { return enabled_; });
    window_.resize(800, 600);
    field_ = new KeyboardFloatingField(
        container_.ref(),
        [this](QWidget* parent) {
          // Called for the control in place and again for the floating copy. Both start from text_
          // and write to it, which keeps the two in step.
          auto* edit = new QLineEdit(parent);
          edit->setText(text_);
          // textEdited reports typing but not setText(), so filling a new control does not write
          // back.
          QObject::connect(edit, &QLineEdit::textEdited, &window_, [this](const QString& t) { text_ = t; });
          return edit;
        },
        QStringLiteral("Monto"), false, &window_);
    field_->setGeometry(10, 500, 300, 40);
    window_.show();
    QApplication::setActiveWindow(&window_);
  }
  void TearDown() override {
    // The insets are one shared object. Setting the bottom to 0 hides the keyboard but still
    // leaves it counted as present, so that mark is cleared separately.
    KeyboardInsets::instance().setBottom(0);
    KeyboardInsets::instance().setOnScreenKeyboard(false);
    KeyboardFloatingField::setFeatureSwitch({});
  }

  // Two rounds, because handling the first events can post others, such as a change of focus when
  // the panel appears.
  void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

  bool enabled_ = true;
  QString text_;
  ProviderContainer container_;
  QWidget window_;
  KeyboardFloatingField* field_ = nullptr;
};

TEST_F(KeyboardFloatingFieldTest, ShowsTheCopyOnlyWhileTheKeyboardCoversMoreThan120) {
  field_->control()->setFocus();
  // The limit is on the covered height, not on overlap: 120 covers the 600-pixel window from y
  // 480, already over the field at 500, yet the copy stays away until 121.
  KeyboardInsets::instance().setBottom(120);
  settle();
  EXPECT_FALSE(field_->isPanelShown());
  KeyboardInsets::instance().setBottom(121);
  settle();
  ASSERT_TRUE(field_->isPanelShown());
  EXPECT_TRUE(field_->floatingControl()->hasFocus());  // focus moved to the copy

  // Typing in the copy edits the caller's text; "Listo" hides the panel.
  QTest::keyClicks(field_->floatingControl(), QStringLiteral("1500"));
  EXPECT_EQ(text_, "1500");
  auto* done = field_->findChild<QToolButton*>();
  // The panel may hang under the field or under the window, so the button is looked for in both.
  if (!done) done = window_.findChild<QToolButton*>();
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->toolTip(), "Listo");
  QTest::mouseClick(done, Qt::LeftButton);
  settle();
  EXPECT_FALSE(field_->isPanelShown());
  EXPECT_EQ(text_, "1500");
}

// Without a keyboard the focus alone shows nothing. With 300 covered, well over the limit, it is
// the switch that keeps the copy away.
TEST_F(KeyboardFloatingFieldTest, StaysHiddenWhenSwitchedOffOrOnADesktop) {
  field_->control()->setFocus();
  settle();
  EXPECT_FALSE(field_->isPanelShown());  // no on-screen keyboard
  enabled_ = false;
  KeyboardInsets::instance().setBottom(300);
  settle();
  EXPECT_FALSE(field_->isPanelShown());
}

// The setting "Evitar que el teclado tape los campos" acts only where an
// on-screen keyboard is present (one that reported the part it covers), also
// while it is hidden; on a desktop without one it is as if it were off.
TEST(KeyboardSettingTest, ChangesNothingWithoutAnOnScreenKeyboard) {
  KeyboardInsets& insets = KeyboardInsets::instance();
  insets.setBottom(0);
  insets.setOnScreenKeyboard(false);
  GeneralSettingsModel on;
  on.keyboardFloatingFieldsEnabled = true;
  const GeneralSettingsModel off;
  EXPECT_FALSE(keepsFieldsClearOfKeyboard(&on));
  // Reporting a covered part marks an on-screen keyboard as present, and going back to 0 does not
  // undo it. That is why the same setting gives false before this line and true after the keyboard
  // hides.
  insets.setBottom(300);
  EXPECT_TRUE(keepsFieldsClearOfKeyboard(&on));
  EXPECT_FALSE(keepsFieldsClearOfKeyboard(&off));
  insets.setBottom(0);
  EXPECT_TRUE(keepsFieldsClearOfKeyboard(&on));
  // Null settings count as the option being off, even with a keyboard present.
  EXPECT_FALSE(keepsFieldsClearOfKeyboard(nullptr));
  insets.setOnScreenKeyboard(false);
}

}  // namespace
