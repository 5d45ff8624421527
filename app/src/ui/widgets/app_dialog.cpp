/*
 * Builds a fixed-width dialog from its options and turns a press on either button into a yes or
 * no. Both buttons go through answer(), which first emits the signal and then closes the route
 * with the same value. confirm() is the awaiting side: it creates the dialog, shows it and hands
 * back what the route ended with, which is empty when no button decided it.
 */
#include "ui/widgets/app_dialog.h"

#include "ui/design/app_theme.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/icon_badge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

AppDialog::AppDialog(Options options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("appDialog"));
  setAttribute(Qt::WA_TranslucentBackground);
  const AppTheme& theme = AppTheme::current();
  const int side = 24;
  // The 24 on both sides comes on top of the content width: 360 + 48 = 408.
  setFixedWidth(contentWidth + 2 * side);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(side, 28, side, 16);
  column->setSpacing(0);
  if (options.icon) {
    // A default-constructed QColor is invalid, which is how an omitted colour is recognised.
    const QColor color = options.iconColor.isValid() ? options.iconColor : theme.scheme.primary;
    column->addWidget(new IconBadge(*options.icon, color, 32, 14, this), 0, Qt::AlignHCenter);
    column->addSpacing(16);
  }
  auto* title = new QLabel(options.title, this);
  title->setObjectName(QStringLiteral("appDialogTitle"));
  title->setProperty("textRole", "titleLarge");
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  column->addWidget(title);
  column->addSpacing(8);
  auto* message = new QLabel(options.message, this);
  message->setObjectName(QStringLiteral("appDialogMessage"));
  message->setProperty("textRole", "bodyMedium");
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  column->addWidget(message);
  if (options.extra) {
    column->addSpacing(16);
    options.extra->setParent(this);
    column->addWidget(options.extra);
  }
  column->addSpacing(24);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  if (options.cancelLabel) {
    cancel_ = new AppButton(*options.cancelLabel, AppButtonVariant::secondary, this);
    cancel_->setObjectName(QStringLiteral("appDialogCancel"));
    cancel_->setOnPressed([this] { answer(false); });
    actions->addWidget(cancel_, 1);
  }
  confirm_ = new AppButton(options.confirmLabel, AppButtonVariant::primary, this);
  confirm_->setObjectName(QStringLiteral("appDialogConfirm"));
  confirm_->setOnPressed([this] { answer(true); });
  actions->addWidget(confirm_, 1);
  column->addLayout(actions);
}

void AppDialog::answer(bool confirmed) {
  // A slot connected to answered() may delete the dialog, so the guarded pointer is tested before
  // the dialog is used again.
  QPointer<AppDialog> self(this);
  emit answered(confirmed);
  if (self) closeDialog(self, confirmed);
}

void AppDialog::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), AppRadius::brSheet, AppRadius::brSheet);
  painter.fillPath(path, theme.semantic.surfaceRaised);
}

QCoro::Task<std::optional<bool>> AppDialog::confirm(Ref ref, Options options) {
  // Created without a parent and passed straight to showDialog(). The bool type there matches the
  // value that answer() passes to closeDialog().
  auto* dialog = new AppDialog(std::move(options));
  std::optional<bool> result = co_await showDialog<bool>(ref, dialog);
  co_return result;
}

#include "moc_app_dialog.cpp"
