/*
 * Builds the sales page in code and keeps keyboard focus where the next key should go. The
 * constructor lays out a title bar above search, product grid and cart, and passes the children
 * guarded callbacks that give focus back to the page or take it away before a dialog. Provider
 * listeners push later changes into the title, the user label and the grid. The first show applies
 * the column split and starts a one-time asynchronous startup that empties the previous sale's
 * state. Key presses reaching the root widget go through one event filter, which offers them to
 * the shared key buffer before treating them as shortcuts.
 */
#include "ui/sale/ventas_screen.h"

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "base/console/console.h"
#include "ui/design/app_theme.h"
#include "domain/settings/general_settings_model.h"
#include "services/log/local_log_service.h"
#include "services/sale/billing_printer_helper.h"
#include "state/access/auth_provider.h"
#include "state/sale/cart_panel_state.h"
#include "state/sale/cart_provider.h"
#include "state/sale/payment_method_provider.h"
#include "state/sale/sale_key_buffer.h"
#include "state/sale/sales_port.h"
#include "state/sale/ventas_rules.h"
#include "state/settings/general_settings_provider.h"
#include "ui/sale/ventas_widgets.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_dialog.h"
#include "ui/widgets/key_focus.h"
#include "ui/widgets/keyboard_floating_field.h"

#include "ui/widgets/app_icons.h"
#include "ui/widgets/tween.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The back button, drawn at the scale it is animating to (0.92 pressed).
class ScaledBackButton : public QPushButton {
public:
  ScaledBackButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}
  // Only the painting is scaled; the widget keeps its geometry, so the layout and the clickable
  // area do not move while the button shrinks.
  void setShownScale(qreal scale) {
    scale_ = scale;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moving the origin to the centre, scaling and moving back shrinks the button evenly on all
    // sides. For 120 by 36 at 0.92 the centre is (60, 18), so the left edge is drawn at 60 - 55.2
    // = 4.8.
    const QPointF centre = QRectF(rect()).center();
    p.translate(centre);
    p.scale(scale_, scale_);
    p.translate(-centre);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.setBrush(QColor(255, 255, 255, underMouse() ? 60 : 30));
    // The half-pixel inset keeps the one-pixel outline inside the widget instead of having its
    // outer half cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    const int iconSize = 18;
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    // Icon, 6-pixel gap and text are centred as one group. With a text width of 40 in a 120-wide
    // button, left is (120 - 18 - 6 - 40) / 2 = 28 and the text begins at 52.
    const int left = (width() - iconSize - 6 - textWidth) / 2;
    p.drawPixmap(left, (height() - iconSize) / 2,
                 appIconPixmap(AppIcon::arrowBack, Qt::white, iconSize, devicePixelRatioF()));
    p.setPen(Qt::white);
    p.drawText(QRect(left + iconSize + 6, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }

private:
  qreal scale_ = 1.0;
};

// The checkout's messages on this page.
class ScreenMessages : public SalesMessageSink {
public:
  // Shown on the root of `screen`, the page that owns this sink.
  ScreenMessages(Ref ref, QWidget* screen) : ref_(ref), screen_(screen) {}
  // The checkout's refusals: 450 wide at the top of the window.
  void errorBar(const QString& message) override {
    // When no host is found for the screen, the message is dropped without an error.
    if (SnackBarHost* host = SnackBarHost::of(screen_))
      host->show(SnackBar{message, SnackBarRole::error, 4000, kErrorBarWidth, SnackBarPlacement::top});
  }
  static constexpr int kErrorBarWidth = 450;
  void errorDialog(const QString& title, const QString& detail) override {
    AppDialog::Options options;
    options.title = title;
    options.message = detail;
    options.confirmLabel = QStringLiteral("OK");
    options.cancelLabel = std::nullopt;
    PopupOptions popup = dialogOptions();
    // A click outside does not dismiss this dialog, and it has no cancel label, so the user has to
    // acknowledge it.
    popup.barrierDismissible = false;
    detach(showOk(new AppDialog(options), popup), QStringLiteral("VentasScreen::errorDialog"));
  }
  void errorSnackBar(const QString& message) override { showSnackBar(screen_, message, SnackBarRole::error); }
  void redSnackBar(const QString& message) override { showSnackBar(screen_, message, SnackBarRole::red); }

private:
  // Static, with its arguments taken by value, so the suspended coroutine does not depend on the
  // sink, which may be destroyed while the dialog is still open. Any answer closes the dialog,
  // whatever its bool says.
  static QCoro::Task<void> showOk(AppDialog* dialog, PopupOptions popup) {
    QObject::connect(dialog, &AppDialog::answered, dialog, [dialog](bool) { ::closeDialog(dialog); });
    auto shown = showPopup(nullptr, dialog, popup);
    co_await std::move(shown);
  }
  Ref ref_;
  // Guarded because the sink does not own the page; it reads as null once the widget is gone.
  QPointer<QWidget> screen_;
};

}  // namespace

VentasScreen::VentasScreen(Ref ref, QWidget* parent)
    : QWidget(parent),
      ref_(ref),
      sink_(std::make_unique<ScreenMessages>(ref, this)),
      messageSlot_(ref.read(salesMessageSlotProvider)) {
  setObjectName(QStringLiteral("VentasScreen"));
  // The slot holds a plain pointer to an object this screen owns, so the destructor has to clear
  // it before sink_ is destroyed.
  messageSlot_.install(sink_.get());
  const AppTheme& theme = AppTheme::current();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  root_ = new QWidget(this);
  root_->setObjectName(QStringLiteral("VentasRoot"));
  root_->setFocusPolicy(Qt::StrongFocus);
  // The filter sees keys sent to root_ itself and also those a focused child ignores, since Qt
  // passes an ignored key press up to the parent.
  root_->installEventFilter(this);
  outer->addWidget(root_);
  auto* page = new QVBoxLayout(root_);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);

  auto* bar = new QFrame(root_);
  bar->setObjectName(QStringLiteral("VentasTitleBar"));
  bar->setFixedHeight(kTitleBarHeight);
  bar->setStyleSheet(QStringLiteral("#VentasTitleBar{background:%1;} QLabel{color:%2;}")
                         .arg(theme.scheme.primary.name(), theme.scheme.onPrimary.name()));
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(16, 0, 16, 0);
  auto* back = new ScaledBackButton(QStringLiteral("Inicio"), bar);
  back_ = back;
  back_->setObjectName(QStringLiteral("BackButton"));
  // Without a focus policy, clicking the button does not take the focus away from the search
  // field.
  back_->setFocusPolicy(Qt::NoFocus);
  back_->setFixedSize(120, 36);
  // Hover tracking repaints the button when the pointer enters or leaves, which the custom
  // painting needs because its fill depends on underMouse().
  back_->setAttribute(Qt::WA_Hover);
  QFont backFont = back_->font();
  backFont.setWeight(QFont::DemiBold);
  back_->setFont(backFont);
  backTween_ = std::make_unique<Tween>(
      this, kBackScaleMs, [back](qreal v) { back->setShownScale(v); }, 1.0);
  // The title area: its content slides down from half its height while fading in.
  titleHost_ = new QWidget(bar);
  titleHost_->setMinimumWidth(420);
  titleHost_->setFixedHeight(kTitleBarHeight);
  // The title is positioned by hand, not by a layout, so it has to be placed again whenever this
  // host is resized.
  titleHost_->installEventFilter(this);
  title_ = new QLabel(titleHost_);
  title_->setObjectName(QStringLiteral("VentasTitle"));
  title_->setAlignment(Qt::AlignCenter);
  titleOpacity_ = new QGraphicsOpacityEffect(title_);
  title_->setGraphicsEffect(titleOpacity_);
  // The tween starts at 1.0, the resting position, so the first title is drawn in place and fully
  // opaque.
  titleTween_ = std::make_unique<Tween>(
      this, kTitleSlideMs, [this](qreal t) { placeTitle(t); }, 1.0);
  user_ = new QLabel(bar);
  user_->setObjectName(QStringLiteral("VentasUser"));
  barRow->addWidget(back_);
  barRow->addStretch(1);
  barRow->addWidget(titleHost_);
  barRow->addStretch(1);
  barRow->addWidget(user_);
  page->addWidget(bar);

  auto* bodyHost = new QWidget(root_);
  body_ = new QHBoxLayout(bodyHost);
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(0);
  auto* left = new QWidget(bodyHost);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(16, 12, 16, 12);
  leftColumn->setSpacing(12);
  QPointer<VentasScreen> self(this);
  // These callbacks are kept by child widgets and may be called late, so they hold a guarded
  // pointer and do nothing once the screen is gone.
  auto restore = [self] {
    if (self) self->restoreSearchFocusFromRoot();
  };
  auto prepare = [self](bool capture) {
    if (self) self->prepareForDialog(capture);
  };
  header_ = new VentasHeader(ref_, restore, left);
  search_ = new VentasSearchSection(ref_, restore, prepare, left);
  grid_ = new VentasProductGrid(ref_, restore, prepare, left);
  leftColumn->addWidget(header_);
  leftColumn->addWidget(search_);
  leftColumn->addWidget(grid_, 1);
  auto* divider = new QFrame(bodyHost);
  divider->setFixedWidth(1);
  divider->setStyleSheet(QStringLiteral("background:%1;").arg(theme.semantic.hairline.name(QColor::HexArgb)));
  cart_ = new CartPanel(
      ref_,
      [self] {
        LocalLogService::log(QStringLiteral("🔙 [VentasScreen] Callback 'onSaleComplete'"));
        if (self) self->restoreSearchFocusFromRoot();
      },
      bodyHost);
  // The item order matters: the products column is item 0, the divider 1 and the cart 2, and
  // applySplit() addresses them by those indexes. The 7 to 3 given here lasts only until the first
  // show or resize.
  body_->addWidget(left, 7);
  body_->addWidget(divider);
  body_->addWidget(cart_, 3);
  page->addWidget(bodyHost, 1);
  // The drop-down stands above the grid.
  search_->raise();

  connect(back_, &QPushButton::pressed, this, [this] {
    backScale_ = 0.92;
    backTween_->animateTo(backScale_);
  });
  connect(back_, &QPushButton::released, this, [this] {
    backScale_ = 1.0;
    backTween_->animateTo(backScale_);
    if (!back_->underMouse() && back_->isDown()) return;
    QPointer<VentasScreen> me(this);
    // Leaving waits 100 ms after the release, so most of the 120 ms return to full size is seen
    // first. The guard is tested when the delay ends, as the screen may have closed meanwhile.
    TimeSource::current().singleShot(kBackDelayMs, this, [me] {
      if (me)
        if (Router* router = appRouter()) router->go(QStringLiteral("/inicio"));
    });
  });

  top_ = ref_.listen<StateController<std::optional<QString>>>(topMessageProvider, [this](auto&) { refreshTitle(); });
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](auto&) { refreshTitle(); });
  query_ = ref_.listen<StateController<QString>>(searchQueryProvider,
                                                 [this](StateController<QString>& q) { grid_->setQuery(q.state()); });
  // Fills in the title and user name now, so that they do not depend on a first provider change.
  refreshTitle();
  // Resumed or shown again: the key state may be stale.
  lifecycle_ = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) resyncKeyboard();
  });
}

VentasScreen::~VentasScreen() {
  // Disconnected here rather than left to the QObject base destructor, which runs only after this
  // class's members are already destroyed.
  QObject::disconnect(lifecycle_);
  messageSlot_.clear(sink_.get());
}

void VentasScreen::resyncKeyboard() {
  // Counted before the query, so the counter records attempts, including those that throw.
  ++keyboardResyncs_;
  try {
    (void)QGuiApplication::queryKeyboardModifiers();
  } catch (...) {
    // A failed resynchronisation changes nothing.
  }
}

qreal VentasScreen::backScaleShown() const { return backTween_->value(); }
qreal VentasScreen::titleSlideProgress() const { return titleTween_->value(); }

// Maps progress from 0 to 1 onto opacity and vertical offset. In a 60-high host a 28-high title
// rests at y = 16; at progress 0 it stands 14 higher, at y = 2, and is transparent.
void VentasScreen::placeTitle(qreal progress) {
  titleOpacity_->setOpacity(progress);
  // Limiting the size to the host keeps a long message from getting a negative x and spilling over
  // the neighbouring widgets.
  const QSize hint = title_->sizeHint().boundedTo(titleHost_->size());
  const int x = (titleHost_->width() - hint.width()) / 2;
  const int y = (titleHost_->height() - hint.height()) / 2 - int((1.0 - progress) * hint.height() / 2.0);
  title_->setGeometry(x, y, hint.width(), hint.height());
}

// Serves both the message and the login listeners, so it rereads both states each time. A null
// message brings back the default title.
void VentasScreen::refreshTitle() {
  const std::optional<QString>& message = ref_.read(topMessageProvider).state();
  const QString before = title_->text();
  if (message) {
    title_->setText(QStringLiteral("✓ ") + *message);
    title_->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:14px;padding:4px 14px;"
                                         "font-weight:700;")
                              .arg(AppTheme::current().semantic.success.name()));
  } else {
    title_->setText(QStringLiteral("Punto de Venta"));
    title_->setStyleSheet(QStringLiteral("font-size:20px;font-weight:700;"));
  }
  const auto& user = ref_.read(authProvider).state().currentUser;
  user_->setText(user ? user->username : QStringLiteral("Cajero no asignado"));
  title_->adjustSize();
  // The slide restarts only when the text really changed, and not on the constructor's first fill,
  // where the old text is empty. Otherwise the title is placed at the tween's current value, so a
  // login change during a slide recentres it without starting over.
  if (title_->text() != before && !before.isEmpty())
    titleTween_->restart(0.0, 1.0);
  else
    placeTitle(titleTween_->value());
}

std::pair<int, int> VentasScreen::bodyStretch() const { return {body_->stretch(0), body_->stretch(2)}; }

void VentasScreen::applySplit() {
  // The ratio depends on the whole screen's width, not on the body's, and is recomputed on every
  // resize and show.
  const ventas::BodySplit split = ventas::bodySplitFor(width());
  body_->setStretch(0, split.left);
  body_->setStretch(2, split.right);
}

void VentasScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applySplit();
}

void VentasScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applySplit();
  // A page that is hidden and shown again passes here again; the flag keeps a later show from
  // running startup once more and emptying a cart in progress.
  if (started_) return;
  started_ = true;
  root_->setFocus(Qt::OtherFocusReason);
  QPointer<VentasScreen> self(this);
  // The zero timer lets the show event finish before startup runs.
  QTimer::singleShot(0, this, [self] {
    if (self) detach(self->startUp(), QStringLiteral("VentasScreen::startUp"));
  });
}

// The screen can be destroyed while the payment methods load. The Ref is therefore copied into the
// coroutine, and self is checked after the wait before any member is touched.
QCoro::Task<void> VentasScreen::startUp() {
  QPointer<VentasScreen> self(this);
  Ref ref = ref_;
  Console::print(QStringLiteral("🕓 [VentasScreen] Iniciando pantalla de ventas..."));
  LocalLogService::log(QStringLiteral("🖥️ [VentasScreen] Inicializando pantalla..."));
  auto load = ref.read(paymentMethodProvider).loadMethods();
  co_await std::move(load);
  if (!self) co_return;
  // The cart, customer and message live in providers that outlast this widget, so a newly opened
  // screen would otherwise show what the last one left there.
  ref.read(cartProvider).clearCart();
  ref.read(selectedCustomerProvider).set(std::nullopt);
  ref.read(topMessageProvider).set(std::nullopt);
  try {
    // The warm-up is detached, so a slow printer does not hold back the focus or the end of
    // startup.
    detach(BillingPrinterHelper::warmUp(), QStringLiteral("VentasScreen::warmUp"));
  } catch (const std::exception& e) {
    Console::print(QStringLiteral("⚠️ Error leve al calentar impresora: ") + QString::fromUtf8(e.what()));
  }
  restoreSearchFocusFromRoot();
  startupDone_ = true;
}

bool VentasScreen::isFrontRoute() const {
  Navigator* nav = Navigator::rootOf(this);
  // A screen hosted without a navigator counts as being in front, so shortcuts and focus still
  // work there.
  return !nav || nav->isInTopRoute(this);
}

// The order matters. A pending focus request is cancelled first, or it could pull the focus back
// to the search field; then root_ takes the focus, because the event filter feeds the buffer only
// while root_ holds it; only then does capturing start.
void VentasScreen::prepareForDialog(bool captureKeys) {
  if (VentasSearchBar* bar = search_->bar()) bar->cancelPendingFocus();
  root_->setFocus(Qt::OtherFocusReason);
  if (captureKeys) ref_.read(saleKeyBufferProvider).start();
}

// Chooses among three targets: root_ in on-screen keyboard mode, the search bar when there is one,
// and root_ again when there is none. Both moves to root_ require this page to be in front, so
// they do not take the focus from an open dialog.
void VentasScreen::restoreSearchFocusFromRoot() {
  resyncKeyboard();
  try {
    const GeneralSettingsModel* settings = ref_.read(generalSettingsProvider).record();
    if (keepsFieldsClearOfKeyboard(settings)) {
      // On-screen keyboard mode: the field is not focused, so no keyboard pops up.
      if (isFrontRoute() && !holdsKeyFocus(root_)) root_->setFocus(Qt::OtherFocusReason);
      return;
    }
    if (VentasSearchBar* bar = search_->bar())
      bar->requestFocusExternally();
    else if (isFrontRoute())
      root_->setFocus(Qt::OtherFocusReason);
  } catch (const std::exception& e) {
    LocalLogService::log(QStringLiteral("🔥 CRASH: Error al restaurar foco"), QString::fromUtf8(e.what()));
  }
}

void VentasScreen::openCheckout() {
  Console::print(QStringLiteral("⚡ F2 detectado → abrir modal de pago"));
  if (!cart_ || !isFrontRoute()) return;
  // With an empty cart the panel is still asked to open payment, but the focus stays put, no keys
  // are captured and no completion callback is passed, so there is nothing to undo afterwards.
  if (ref_.read(cartProvider).state().isEmpty()) {
    detach(cart_->state().openPaymentDialogOnly(), QStringLiteral("VentasScreen::openCheckout"));
    return;
  }
  prepareForDialog(true);
  QPointer<VentasScreen> self(this);
  // The callback undoes prepareForDialog(). It carries its own Ref, so capturing can be stopped
  // even if the screen has gone, while the focus is restored only if the screen still exists.
  detach(cart_->state().openPaymentDialogOnly([self, ref = ref_] {
    if (ref.isValid()) ref.read(saleKeyBufferProvider).stop();
    if (self) self->restoreSearchFocusFromRoot();
  }),
         QStringLiteral("VentasScreen::openCheckout"));
}

bool VentasScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == titleHost_ && event->type() == QEvent::Resize) placeTitle(titleTween_->value());
  if (watched == root_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The buffer comes before the shortcuts, so a key it accepts while capturing, even F2 or Esc,
    // goes no further. The focus check leaves out keys that merely bubbled up from a child.
    if (holdsKeyFocus(root_) && ref_.read(saleKeyBufferProvider).handle(*key)) return true;
    // Combinations such as Ctrl+F2 are not shortcuts here and continue to normal handling; the
    // keypad flag alone is tolerated.
    if (key->modifiers() & ~(Qt::KeypadModifier)) return false;
    if (key->key() == Qt::Key_F2 || key->key() == Qt::Key_Escape) {
      // Holding the key down sends repeated presses; they are swallowed so that one hold triggers
      // the action once.
      if (key->isAutoRepeat()) return true;
      if (key->key() == Qt::Key_F2) {
        openCheckout();
      } else if (isFrontRoute()) {
        Console::print(QStringLiteral("🔙 ESC presionado - Navegando a inicio"));
        if (Router* router = appRouter()) router->go(QStringLiteral("/inicio"));
      }
      // Both keys are consumed even when another route is in front and nothing was done.
      return true;
    }
  }
  if (watched == root_ && event->type() == QEvent::KeyRelease && holdsKeyFocus(root_)) {
    // Releases never count; let them pass.
    return false;
  }
  return QWidget::eventFilter(watched, event);
}

#include "moc_ventas_screen.cpp"
