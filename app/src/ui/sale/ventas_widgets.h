#pragma once
// The parts of the sales screen: the cart panel with its pay button, the
// product search with its drop-down, the favourite grid and the header. The
// rules they follow without widgets live in state/sale/ventas_rules.h
// and cart_panel_state.h.

#include "base/state/provider_container.h"
#include "base/time/time_source.h"
#include "domain/catalog/catalog_product.h"
#include "ui/sale/payment_dialog.h"
#include "ui/sale/select_customer_dialog.h"
#include "ui/widgets/tween.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLineEdit;
class QVBoxLayout;
class QGridLayout;
class QScrollArea;
class CartPanelState;
class TourTarget;

using FocusCallback = std::function<void()>;
using PrepareCallback = std::function<void(bool captureKeys)>;

// A round button with a white glyph on `colour` (40 wide on the cart lines).
QPushButton* roundGlyphButton(const QString& glyph, const QColor& colour, QWidget* parent, int diameter = 40);

// ---- Cart panel.

class AnimatedQuantity : public QWidget {
  Q_OBJECT
public:
  static constexpr int kPulseMs = 150;
  explicit AnimatedQuantity(qint64 quantity, QWidget* parent = nullptr);
  void setQuantity(qint64 quantity);
  qint64 quantity() const { return quantity_; }
  // Pulses started since construction (a changed quantity starts one).
  int pulses() const { return pulses_; }
  qreal scale() const { return scale_; }
  QSize sizeHint() const override { return {44, 40}; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void step();
  qint64 quantity_;
  int pulses_ = 0;
  qreal scale_ = 1.0;
  qint64 startedAt_ = -1;
  TimerHandle tick_;
};

class CheckoutButton : public QPushButton {
  Q_OBJECT
public:
  explicit CheckoutButton(QWidget* parent = nullptr);
  void setCart(double total, bool empty);
  double total() const { return total_; }

  // None without a dialog: the caller's route is not the front route (a
  // popup is above the page) or a checkout is running.
  static QCoro::Task<std::optional<PaymentDialogResult>> openPaymentDialog(QPointer<QWidget> context, Ref ref);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  double total_ = 0.0;
  bool empty_ = true;
};

class CartPanel : public QWidget {
  Q_OBJECT
public:
  CartPanel(Ref ref, std::function<void()> onSaleComplete, QWidget* parent = nullptr);
  ~CartPanel() override;

  CartPanelState& state() { return *state_; }
  CheckoutButton* checkoutButton() const { return button_; }
  QLabel* totalLabel() const { return totalLabel_; }
  // The quantity shown for the line of `productId`; null without that line.
  AnimatedQuantity* quantityOf(qint64 productId) const;

private:
  void rebuild();

  Ref ref_;
  CartPanelState* state_;
  QVBoxLayout* lines_;
  QWidget* linesHost_;
  QLabel* empty_;
  QLabel* totalLabel_;
  CheckoutButton* button_;
  TourTarget* target_;
  QMap<qint64, QPointer<AnimatedQuantity>> quantities_;
  ProviderSubscription cart_;
};

// ---- Search.

// The drop-down's rows are painted: at most a few, their highlight fading
// over 100 ms without a widget restyled per step.
class SearchResultsDropdown : public QFrame {
  Q_OBJECT
public:
  static constexpr int kMaxHeight = 350;
  static constexpr int kHighlightMs = 100;
  static constexpr int kRowHeight = 40;
  SearchResultsDropdown(Ref ref, std::function<void(const domain::Product&)> onClick, QWidget* parent = nullptr);
  void setResults(const QList<domain::Product>& shown);
  void setHighlight(int index);
  // 0 when the highlight just moved, 1 once its 100 ms tint change is done.
  qreal highlightProgress() const { return fade_.value(); }
  int rowCount() const { return int(products_.size()); }
  // Where row `i` is drawn, in the drop-down's coordinates.
  QRect rowRect(int i) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  Ref ref_;
  QList<domain::Product> products_;
  std::function<void(const domain::Product&)> onClick_;
  bool inventory_ = false;
  int highlight_ = -1;
  int previous_ = -1;
  Tween fade_;
};

class VentasSearchBar : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSecondTryMs = 30;
  VentasSearchBar(Ref ref, FocusCallback submit, FocusCallback up, FocusCallback down, QWidget* parent = nullptr);

  void requestFocusExternally();
  void cancelPendingFocus();
  void clearSearch(bool requestFocus);
  QLineEdit* field() const { return field_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void focusTry();
  Ref ref_;
  FocusCallback submit_, up_, down_;
  QLineEdit* field_;
  QPushButton* clear_;
  TimerHandle pending_;
  ProviderSubscription query_;
};

class VentasSearchSection : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSettingsWaitMs = 3000;
  VentasSearchSection(Ref ref, FocusCallback restoreFocus, PrepareCallback prepare, QWidget* parent = nullptr);

  VentasSearchBar* bar() const { return bar_; }
  SearchResultsDropdown* dropdown() const { return dropdown_; }
  int highlighted() const { return selected_; }
  const QList<domain::Product>& results() const { return results_; }
  bool busy() const { return busy_; }
  // Takes `product` (ignored while busy).
  QCoro::Task<void> handleProductSelected(domain::Product product);

protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

private:
  void rebuild();
  void moveSelection(int step);
  void handleSubmit();
  void placeDropdown();
  QCoro::Task<void> selectProduct(domain::Product product);

  Ref ref_;
  FocusCallback restoreFocus_;
  PrepareCallback prepare_;
  VentasSearchBar* bar_;
  SearchResultsDropdown* dropdown_;
  QList<domain::Product> results_;
  int selected_ = -1;
  bool busy_ = false;
  ProviderSubscription query_;
  ProviderSubscription products_;
};

// ---- Favourite grid.

class VentasProductGrid : public QWidget {
  Q_OBJECT
public:
  VentasProductGrid(Ref ref, FocusCallback restoreFocus, PrepareCallback prepare, QWidget* parent = nullptr);
  void setQuery(const QString& query);
  int columns() const { return columns_; }
  QList<QWidget*> tiles() const { return tiles_; }
  QLabel* message() const { return message_; }
  // True while a quantity dialog opened from a tile is showing (every grid).
  static bool quantityDialogOpen();
  QCoro::Task<void> tileClicked(domain::Product product);

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void rebuild();
  void clearTiles();
  void layoutTiles();
  Ref ref_;
  FocusCallback restoreFocus_;
  PrepareCallback prepare_;
  QString query_;
  // What the tiles show: the favourites and, per tile, its price text and out-of-stock mark.
  QList<domain::Product> shown_;
  QList<std::pair<QString, bool>> looks_;
  QWidget* placeholder_;
  QLabel* searchIcon_;
  QLabel* message_;
  QScrollArea* scroll_;
  QWidget* canvas_;
  QList<QWidget*> tiles_;
  int columns_ = 2;
  ProviderSubscription products_;
  ProviderSubscription settings_;
};

// ---- Header and customer picker.

class VentasHeader : public QFrame {
  Q_OBJECT
public:
  static constexpr int kRefocusAfterPickerMs = 150;
  static constexpr int kRefocusAfterResetMs = 100;
  VentasHeader(Ref ref, FocusCallback restoreFocus, QWidget* parent = nullptr);

  QLabel* invoiceLabel() const { return invoice_; }
  QLabel* changeLabel() const { return change_; }
  QLabel* customerLabel() const { return customer_; }
  QPushButton* resetButton() const { return reset_; }
  QPushButton* changeButton() const { return pick_; }
  QCoro::Task<void> openSelectCustomerDialog();
  void resetCustomer();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void refresh();
  Ref ref_;
  FocusCallback restoreFocus_;
  QLabel* invoice_;
  QLabel* change_;
  QLabel* customer_;
  QPushButton* reset_;
  QPushButton* pick_;
  ProviderSubscription number_, customerSub_, last_;
};
