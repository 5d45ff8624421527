#pragma once
// "/ventas": the counter screen. The search field holds the focus between
// sales; F2 opens the payment dialog, Esc goes home; keys typed while a dialog
// opens are held by SaleKeyBuffer through the page's root focus widget
// "VentasRoot" and replayed into the dialog.

#include "base/state/provider_container.h"
#include "base/time/time_source.h"
#include "state/sale/sales_port.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QHBoxLayout;
class CartPanel;
class VentasHeader;
class VentasSearchSection;
class VentasProductGrid;
class Tween;

class VentasScreen : public QWidget {
  Q_OBJECT
public:
  static constexpr int kTitleBarHeight = 60;
  static constexpr int kBackDelayMs = 100;
  static constexpr int kBackScaleMs = 120;
  static constexpr int kTitleSlideMs = 300;

  explicit VentasScreen(Ref ref, QWidget* parent = nullptr);
  ~VentasScreen() override;

  void prepareForDialog(bool captureKeys = true);
  void restoreSearchFocusFromRoot();
  void openCheckout();
  bool isFrontRoute() const;
  // Asks the toolkit to read the keyboard's state again, so that keys released
  // while the window was in the background do not stay "pressed". Runs when
  // the application becomes active again and before the search takes the focus.
  void resyncKeyboard();
  int keyboardResyncs() const { return keyboardResyncs_; }

  QWidget* root() const { return root_; }
  CartPanel* cartPanel() const { return cart_; }
  VentasHeader* header() const { return header_; }
  VentasSearchSection* search() const { return search_; }
  VentasProductGrid* grid() const { return grid_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* userLabel() const { return user_; }
  QPushButton* backButton() const { return back_; }
  qreal backScale() const { return backScale_; }
  // The scale drawn now, on its way to backScale() over 120 ms.
  qreal backScaleShown() const;
  // 0 when the title just changed, 1 once its 300 ms slide is done.
  qreal titleSlideProgress() const;
  // The body's column stretch factors (6 : 4 or 7 : 3).
  std::pair<int, int> bodyStretch() const;
  bool startupDone() const { return startupDone_; }

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QCoro::Task<void> startUp();
  void refreshTitle();
  void placeTitle(qreal progress);
  void applySplit();

  Ref ref_;
  QWidget* root_;
  QWidget* titleHost_;
  QLabel* title_;
  class QGraphicsOpacityEffect* titleOpacity_;
  std::unique_ptr<Tween> titleTween_;
  std::unique_ptr<Tween> backTween_;
  QLabel* user_;
  QPushButton* back_;
  qreal backScale_ = 1.0;
  QHBoxLayout* body_;
  VentasHeader* header_;
  VentasSearchSection* search_;
  VentasProductGrid* grid_;
  CartPanel* cart_;
  std::unique_ptr<SalesMessageSink> sink_;
  SalesMessageSlot messageSlot_;  // the container's, where sink_ is installed while the screen is up
  bool started_ = false;
  int keyboardResyncs_ = 0;
  QMetaObject::Connection lifecycle_;
  bool startupDone_ = false;
  ProviderSubscription top_, query_, auth_;
};
