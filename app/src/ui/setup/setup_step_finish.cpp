/*
 * Builds the closing page of the wizard, a centred mark with two texts above one button, and runs
 * the work behind that button. A click starts handleFinish(), which awaits finishFirstSetup() and
 * then calls close_, so the wizard goes away after the setup has been marked. The coroutine runs
 * detached from the click, so it guards itself against a second click and against the page being
 * deleted while it waits.
 */
#include "ui/setup/setup_step_finish.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "state/setup/setup_forms.h"
#include "ui/setup/setup_step_widgets.h"
#include "ui/widgets/app_icons.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

SetupStepFinish::SetupStepFinish(Ref ref, std::function<void()> close, QWidget* parent)
    : QWidget(parent), ref_(ref), close_(std::move(close)) {
  const DesignScale& scale = ref_.read(designScaleProvider);
  setObjectName(QStringLiteral("setupStepFinish"));
  const AppTheme& t = AppTheme::current();
  QVBoxLayout* column = setupPageColumn(this, scale);
  // This stretch and the equal one after the text share the spare height, which centres the block
  // above the button.
  column->addStretch(1);
  auto* mark = new QLabel(this);
  const int size = scale.wi(96);
  mark->setPixmap(appIconPixmap(AppIcon::checkCircle, t.semantic.success, size, devicePixelRatioF()));
  mark->setAlignment(Qt::AlignCenter);
  column->addWidget(mark);
  column->addSpacing(scale.hi(20));
  auto* title = new QLabel(QStringLiteral("¡Listo para comenzar!"), this);
  title->setProperty("textRole", "headlineSmall");
  title->setStyleSheet(QStringLiteral("font-weight: 700;"));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  column->addSpacing(scale.hi(10));
  auto* lines = new QLabel(QStringLiteral("Guardamos tu configuración inicial.\n"
                                          "Podrás cambiar cualquier detalle más adelante desde el menú de ajustes."),
                           this);
  lines->setProperty("textRole", "bodyMedium");
  lines->setProperty("tone", "muted");
  lines->setAlignment(Qt::AlignCenter);
  lines->setWordWrap(true);
  column->addWidget(lines);
  column->addStretch(1);
  finish_ = new SetupButton(QStringLiteral("Finalizar configuración"), this);
  finish_->setObjectName(QStringLiteral("setupFinish"));
  column->addWidget(finish_);
  connect(finish_, &QPushButton::clicked, this,
          [this] { detach(handleFinish(), QStringLiteral("SetupStepFinish::handleFinish")); });
}

QCoro::Task<void> SetupStepFinish::handleFinish() {
  // A click during the wait ends here, so one pass marks and closes.
  if (finishing_) co_return;
  finishing_ = true;
  QPointer<SetupStepFinish> self(this);
  QCoro::Task<void> marking = finishFirstSetup(ref_);
  co_await std::move(marking);
  // The page may be gone after the wait; its members, close_ included, must not be touched then.
  if (!self) co_return;
  // Reset before close_(), which may delete this page.
  finishing_ = false;
  close_();
}

#include "moc_setup_step_finish.cpp"
