#pragma once
// The frame of every page of the shell route: the sidebar on the left, the
// pages on the right (in the layout's own navigator), and the temporary
// administrator session's banner floating at the top.
//
//   Router::setShellBuilder(&buildMainLayoutShell);   // the app's router does this
//
// The sidebar follows the window width (expanded from 1024 up) until the user
// toggles it once; from then on it keeps the user's choice. When a temporary
// administrator session ends, every popup closes, "/inicio" is shown and a
// snack bar names the user who is signed in again.

#include "ui/shell/app_router.h"
#include "base/state/provider_container.h"

#include <QWidget>
#include <optional>

class AdminSessionBanner;
class Navigator;
class Sidebar;

class MainLayout : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWideFrom = 1024;

  explicit MainLayout(Ref ref, QWidget* parent = nullptr);

  Navigator* pages() const { return pages_; }
  Sidebar* sidebar() const { return sidebar_; }
  AdminSessionBanner* banner() const { return banner_; }
  bool isWide() const;
  bool isSidebarExpanded() const;
  // What the collapse and expand buttons do.
  void toggleSidebar();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void applyWidth();
  void placeBanner();
  void onAdminSessionEnded();

  Ref ref_;
  std::optional<bool> userChoice_;
  Sidebar* sidebar_;
  Navigator* pages_;
  AdminSessionBanner* banner_;
  bool hadAdminSession_ = false;
  ProviderSubscription auth_;
};

ShellFrame buildMainLayoutShell(Ref ref);
