/*
 * Places the sidebar beside a nested navigator and floats the admin banner over both. Sidebar
 * width follows the window until the user toggles it, and every resize applies the current choice
 * again. A listener on the auth state detects the end of an admin session and then sends the user
 * back to the start page.
 */
#include "ui/shell/main_layout.h"

#include "ui/design/app_theme.h"
#include "state/access/auth_provider.h"
#include "ui/shell/admin_session_banner.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>

MainLayout::MainLayout(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("MainLayout"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  sidebar_ = new Sidebar(ref_, this);
  pages_ = new Navigator(this);
  pages_->setObjectName(QStringLiteral("shellNavigator"));
  row->addWidget(sidebar_);
  row->addWidget(pages_, 1);
  banner_ = new AdminSessionBanner(ref_, this);
  // The banner is not in the row layout, so it has to be positioned by hand and kept on top.
  banner_->raise();
  sidebar_->setOnToggle([this] { toggleSidebar(); });
  // Read before listening, so the first notification is compared with the real state; only a
  // change from set to unset counts as an end.
  hadAdminSession_ = ref_.read(authProvider).state().adminSessionUntil.has_value();
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier& n) {
    const bool has = n.state().adminSessionUntil.has_value();
    const bool ended = hadAdminSession_ && !has;
    hadAdminSession_ = has;
    if (ended) {
      QPointer<MainLayout> self(this);
      // Deferred to the event loop, so popups and pages are not torn down while the notifier is
      // still calling its listeners.
      QTimer::singleShot(0, this, [self] {
        if (self) self->onAdminSessionEnded();
      });
    }
    placeBanner();
  });
  sidebar_->setExpanded(isSidebarExpanded(), window()->width(), false);
}

bool MainLayout::isWide() const { return window()->width() >= kWideFrom; }

// Once set, the user's choice outranks the width: a sidebar collapsed in a wide window stays
// collapsed through later resizes until the next toggle.
bool MainLayout::isSidebarExpanded() const { return userChoice_ ? *userChoice_ : isWide(); }

void MainLayout::toggleSidebar() {
  userChoice_ = !isSidebarExpanded();
  applyWidth();
}

void MainLayout::applyWidth() { sidebar_->setExpanded(isSidebarExpanded(), window()->width()); }

void MainLayout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyWidth();
  placeBanner();
}

void MainLayout::placeBanner() {
  if (!banner_->isVisible()) return;
  const QSize hint = banner_->sizeHint();
  // Leaves 16 pixels on each side when space is short: a layout 400 wide with a hint of 500 gives
  // a width of 368 at x = 16.
  const int w = std::min(hint.width(), std::max(0, width() - 32));
  banner_->setGeometry((width() - w) / 2, 10, w, hint.height());
  banner_->raise();
}

void MainLayout::onAdminSessionEnded() {
  // Popups live on the root navigator, above the pages, so changing the page inside the shell
  // would not by itself uncover it.
  if (Navigator* root = appNavigatorKey.currentState()) root->popAllPopups();
  Router* router = Router::of(this) ? Router::of(this) : appRouter();
  if (router && router->currentPath() != QLatin1String("/inicio")) router->go(QStringLiteral("/inicio"));
  if (SnackBarHost* host = SnackBarHost::of(this)) {
    const AuthState& s = ref_.read(authProvider).state();
    const QString text = s.currentUser ? QStringLiteral("Sesión de administrador terminada — de vuelta a ") +
                                             s.currentUser->username + QStringLiteral(".")
                                       : QStringLiteral("Sesión de administrador terminada.");
    host->show(SnackBar{text, SnackBarRole::neutral, 4000, 460});
  }
}

void MainLayout::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), AppTheme::current().scheme.surface);
}

// The layout is created without a parent, so the receiver of the frame must take it over; the
// navigator is its child and is destroyed with it.
ShellFrame buildMainLayoutShell(Ref ref) {
  auto* layout = new MainLayout(ref);
  return ShellFrame{layout, layout->pages()};
}

#include "moc_main_layout.cpp"
