/*
 * Lays out the dashboard page and raises the sign-in dialog when nobody is signed in. Two paths
 * lead there: the first show event queues signInCheck, and the auth listener starts
 * afterSupportSession once a support session has ended with no user left. Both run as detached
 * coroutines that sleep first, so they hold a QPointer to the page and test it on waking.
 * MainContent stacks header, summary and sales table, while the support widgets float above it
 * outside the layout.
 */
#include "ui/dashboard/home_screen.h"

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/time/time_source.h"
#include "state/access/auth_provider.h"
#include "ui/access/login_dialog.h"
#include "ui/support/support_access_dialog.h"
#include "ui/support/support_fab.h"
#include "ui/shell/navigator.h"
#include "ui/dashboard/dashboard_header.h"
#include "ui/dashboard/ventas_table.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

HomeScreen::HomeScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("HomeScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new MainContent(ref_, this));
  // Floating over the dashboard: the support button and the support session banner.
  supportFab_ = new SupportFab(ref_, this);
  supportBanner_ = new SupportSessionBanner(ref_, this);
  // Taken before listening, so the first notification has an earlier state to compare with.
  hadSupportSession_ = ref_.read(authProvider).state().supportSessionUntil.has_value();
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier& n) {
    // Must be worked out before the flag is overwritten on the next line, since it needs the
    // previous value.
    const bool ended = hadSupportSession_ && !n.state().currentUser;
    hadSupportSession_ = n.state().supportSessionUntil.has_value();
    if (ended) detach(afterSupportSession(), QStringLiteral("HomeScreen::afterSupportSession"));
  });
}

void HomeScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again whenever the page is hidden and shown; the sign-in check is queued for
  // the first one.
  if (checked_) return;
  checked_ = true;
  // After the first frame.
  QPointer<HomeScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) detach(self->signInCheck(), QStringLiteral("HomeScreen::signInCheck"));
  });
}

QCoro::Task<void> HomeScreen::signInCheck() {
  QPointer<HomeScreen> self(this);
  Ref ref = ref_;
  if (ref.read(authProvider).state().currentUser) co_return;
  co_await TimeSource::current().sleep(kSignInDelayMs);
  // The page may be gone after the sleep, or another path may already have raised the dialog.
  if (!self || LoginDialog::isShowing()) co_return;
  QCoro::Task<bool> login = showLoginDialog(ref);
  co_await std::move(login);
}

QCoro::Task<void> HomeScreen::afterSupportSession() {
  QPointer<HomeScreen> self(this);
  Ref ref = ref_;
  co_await TimeSource::current().sleep(kSupportEndDelayMs);
  if (!self || LoginDialog::isShowing()) co_return;
  if (Navigator* root = appNavigatorKey.currentState()) root->popAllPopups();
  Router* router = appRouter();
  if (!router || router->currentPath() == QLatin1String("/inicio")) {
    QCoro::Task<bool> login = showLoginDialog(ref);
    co_await std::move(login);
  } else {
    router->go(QStringLiteral("/inicio"));
  }
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The floating widgets are in no layout, so each resize places them by hand. In a 1000 by 700
  // page a 56 by 56 button lands at x = 1000 - 56 - 56 = 888, y = 700 - 65 - 56 = 579.
  supportFab_->move(width() - 56 - supportFab_->width(), height() - 65 - supportFab_->height());
  supportFab_->raise();
  supportBanner_->move((width() - supportBanner_->width()) / 2, 10);
  supportBanner_->raise();
}

void HomeScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), AppTheme::current().scheme.surface);
}

MainContent::MainContent(Ref ref, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MainContent"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(32, 28, 32, 0);
  column->setSpacing(0);
  header_ = new DashboardHeader(ref, this);
  column->addWidget(header_);
  summary_ = new SummarySection(ref, this);
  column->addWidget(summary_);
  column->addSpacing(10);
  table_ = new VentasTable(ref, this);
  column->addWidget(table_, 1);
  column->addSpacing(10);
}

void MainContent::paintEvent(QPaintEvent*) {
  const AppTheme& t = AppTheme::current();
  QPainter p(this);
  p.fillRect(rect(), t.scheme.surface);
  p.setPen(t.semantic.hairline);
  p.drawLine(0, 0, 0, height());
}

#include "moc_home_screen.cpp"
