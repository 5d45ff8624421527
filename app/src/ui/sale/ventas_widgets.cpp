/*
 * Builds the parts of the sale screen: the cart panel with its checkout button, the search bar
 * with its results dropdown, the grid of favourite products and the header with invoice number,
 * last change and customer. State lives in providers reached through a Ref; widgets write to them
 * on input and repaint or rebuild when a listener fires, so two widgets meet through a provider or
 * a constructor callback. Picking a product in the dropdown or the grid runs a coroutine that
 * checks whether it can be sold, then adds it to the cart or asks for a quantity. Coroutines and
 * timers outlive a click, hence the QPointer checks before widget members are used again.
 */
#include "ui/sale/ventas_widgets.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "ui/design/app_theme.h"
#include "domain/settings/billing_settings_model.h"
#include "domain/customers/customer_model.h"
#include "domain/settings/general_settings_model.h"
#include "state/catalog/products_provider.h"
#include "state/sale/cart_panel_state.h"
#include "state/sale/cart_provider.h"
#include "state/sale/invoice_provider.h"
#include "state/sale/payment_method_provider.h"
#include "state/sale/payment_provider.h"
#include "state/sale/ventas_rules.h"
#include "state/settings/billing_settings_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/sale/quantity_dialog.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "state/sale/checkout_processor.h"
#include "state/sale/checkout_utils.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/clear_layout.h"
#include "ui/tour/tour_target.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {


// Draws the pixmap at the parent's device pixel ratio so it stays sharp on scaled screens; without
// a parent the ratio falls back to 1.0. The ratio is read once, when the label is made.
QLabel* iconLabel(AppIcon icon, const QColor& colour, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(appIconPixmap(icon, colour, size, parent ? parent->devicePixelRatioF() : 1.0));
  label->setFixedSize(size, size);
  label->setStyleSheet(QStringLiteral("background:transparent;"));
  return label;
}

// Answers whether the widget may take focus or open a dialog, meaning no other route covers it. A
// null widget, or one outside any Navigator, counts as being in front.
bool isFront(const QWidget* w) {
  Navigator* nav = w ? Navigator::rootOf(w) : nullptr;
  return !nav || nav->isInTopRoute(w);
}

QColor toneColour(ventas::StockTone tone) {
  switch (tone) {
    case ventas::StockTone::success:
      return AppTheme::current().semantic.success;
    case ventas::StockTone::warning:
      return AppTheme::current().semantic.warning;
    // Leaves the switch for the final return, which therefore also answers for a value outside the
    // enum.
    case ventas::StockTone::error:
      break;
  }
  return AppTheme::current().scheme.error;
}

}  // namespace

// Derives everything from the diameter: 24 gives a 12 px radius, a 10 px font and a fixed 24 px
// box. NoFocus lets a click leave the keyboard focus where it was, which on this screen is usually
// wanted in the search field.
QPushButton* roundGlyphButton(const QString& glyph, const QColor& colour, QWidget* parent, int diameter) {
  auto* b = new QPushButton(glyph, parent);
  b->setFixedSize(diameter, diameter);
  b->setFocusPolicy(Qt::NoFocus);
  // Sizes in the style sheet too: the theme's button minimums would win otherwise.
  b->setStyleSheet(QStringLiteral("QPushButton{border-radius:%1px;background:%2;color:white;font-size:%3px;"
                                  "font-weight:700;padding:0;min-width:%4px;max-width:%4px;min-height:%4px;"
                                  "max-height:%4px;}")
                       .arg(diameter / 2)
                       .arg(colour.name())
                       .arg(diameter / 2 - 2)
                       .arg(diameter));
  return b;
}

// ---------------------------------------------------------------- payment

// ---------------------------------------------------------------- cart panel

AnimatedQuantity::AnimatedQuantity(qint64 quantity, QWidget* parent) : QWidget(parent), quantity_(quantity) {
  setFixedSize(44, 40);
}

// The new number is shown at once; the pulse only animates its size and colour. An equal value
// returns early, which is what keeps unchanged cart lines still. The old timer is cancelled first,
// so a change in mid-pulse starts the animation over with a single timer running, and the direct
// call to step() draws the first frame without waiting 16 ms.
void AnimatedQuantity::setQuantity(qint64 quantity) {
  if (quantity == quantity_) return;
  quantity_ = quantity;
  ++pulses_;
  startedAt_ = TimeSource::current().monotonicMs();
  tick_.cancel();
  tick_ = TimeSource::current().repeating(16, this, [this] { step(); });
  step();
}

// Works from the elapsed time instead of counting ticks, so late or dropped ticks do not stretch
// the pulse.
void AnimatedQuantity::step() {
  const qint64 elapsed = TimeSource::current().monotonicMs() - startedAt_;
  // Forward 150 ms then back 150 ms, ease-out.
  qreal t = elapsed <= kPulseMs ? qreal(elapsed) / kPulseMs : 1.0 - qreal(elapsed - kPulseMs) / kPulseMs;
  // The clamp covers a tick that arrives after the end, where the return leg would go below zero.
  t = std::clamp<qreal>(t, 0.0, 1.0);
  // Maps t from 0..1 to a scale of 1.0..1.5 along a quadratic curve. Halfway through either leg t
  // is 0.5, so the scale is 1 + 0.5 * (1 - 0.25) = 1.375.
  scale_ = 1.0 + 0.5 * (1.0 - (1.0 - t) * (1.0 - t));
  // Once both legs are over the scale is set to exactly 1.0 and the timer stops; without the
  // cancel the widget would go on repainting every 16 ms.
  if (elapsed >= 2 * kPulseMs) {
    scale_ = 1.0;
    tick_.cancel();
  }
  update();
}

void AnimatedQuantity::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(AppTheme::current().scheme.primary, 2));
  p.drawEllipse(QRectF(rect()).adjusted(3, 1, -3, -1));
  // Works on a copy of the widget's font, so the scale applies afresh to the base size in each
  // frame and does not build up.
  QFont f = font();
  f.setBold(true);
  // The theme sizes fonts in pixels, where pointSizeF() answers -1.
  if (f.pixelSize() > 0)
    f.setPixelSize(std::max(1, qRound(f.pixelSize() * scale_)));
  else if (f.pointSizeF() > 0)
    f.setPointSizeF(f.pointSizeF() * scale_);
  p.setFont(f);
  // Turns the scale back into 0..1 to blend the text colour: at 1.0 the number has the normal text
  // colour, at 1.5 the full primary colour, at 1.25 an even mix.
  const qreal t = (scale_ - 1.0) / 0.5;
  const QColor base = palette().color(QPalette::WindowText);
  const QColor to = AppTheme::current().scheme.primary;
  p.setPen(QColor::fromRgbF(base.redF() + (to.redF() - base.redF()) * t,
                            base.greenF() + (to.greenF() - base.greenF()) * t,
                            base.blueF() + (to.blueF() - base.blueF()) * t));
  p.drawText(rect(), Qt::AlignCenter, QString::number(quantity_));
}

CheckoutButton::CheckoutButton(QWidget* parent) : QPushButton(parent) {
  setObjectName(QStringLiteral("CheckoutButton"));
  setFixedHeight(60);
  setFocusPolicy(Qt::NoFocus);
  setCart(0.0, true);
}

// Total and emptiness must arrive together: the label, the enabled state and the colours in
// paintEvent all derive from this pair. An empty cart disables the button, so it emits no clicked
// signal and no payment starts from it.
void CheckoutButton::setCart(double total, bool empty) {
  total_ = total;
  empty_ = empty;
  setText(ventas::checkoutLabel(total, empty));
  setEnabled(!empty);
  update();
}

// Paints the whole button without calling the base class, so a style sheet or theme rule for
// QPushButton has no effect on its look. The background and text colours follow empty_, not the
// enabled state.
void CheckoutButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor bg = empty_ ? AppTheme::current().semantic.hairline : AppTheme::current().semantic.success;
  p.setPen(Qt::NoPen);
  p.setBrush(bg);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  QFont f = font();
  f.setBold(true);
  f.setPixelSize(18);
  p.setFont(f);
  p.setPen(empty_ ? AppTheme::current().semantic.muted : QColor(Qt::white));
  QRect textRect = rect();
  // Keeps the label clear of the bubble, which takes the last 56 px. On a 300 px wide button the
  // label is centred in 0..244 and the bubble covers 244..284, leaving a 16 px margin.
  if (!empty_) textRect.adjust(0, 0, -56, 0);
  p.drawText(textRect, Qt::AlignCenter, text());
  if (!empty_) {
    // The "F2" bubble.
    const QRect bubble(width() - 56, height() / 2 - 12, 40, 24);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawRoundedRect(bubble, 8, 8);
    f.setPixelSize(12);
    p.setFont(f);
    p.drawText(bubble, Qt::AlignCenter, QStringLiteral("F2"));
  }
}

// Static, and given a QPointer and a Ref by value, so the coroutine does not depend on the button
// staying alive while the dialog is open. An empty optional means that no dialog was shown.
QCoro::Task<std::optional<PaymentDialogResult>> CheckoutButton::openPaymentDialog(QPointer<QWidget> context, Ref ref) {
  // Two gates against a second payment: another route already on top, or a checkout still running
  // for this Ref. A context that has already gone skips the first gate and leaves the decision to
  // the second.
  if ((context && !isFront(context)) || CheckoutProcessor::isRunning(ref)) co_return std::nullopt;
  auto shown = showPaymentDialog(context, ref);
  const PaymentDialogResult result = co_await std::move(shown);
  co_return result;
}

CartPanel::CartPanel(Ref ref, std::function<void()> onSaleComplete, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("CartPanel"));
  // The callbacks handed to state_ and to the tour target can run after an await, so they hold
  // this guarded pointer in place of a bare this.
  QPointer<CartPanel> self(this);
  // The state object runs the payment flow and knows nothing of the widgets: it reaches the dialog
  // and the error snack bar through these two callbacks. onSaleComplete is moved in here and must
  // not be used further down.
  state_ = new CartPanelState(
      ref_, this,
      [self, ref]() -> QCoro::Task<std::optional<PaymentDialogResult>> {
        return CheckoutButton::openPaymentDialog(QPointer<QWidget>(self.data()), ref);
      },
      [self](const QString& message, int ms) { showSnackBar(self, message, SnackBarRole::error, ms); },
      std::move(onSaleComplete), this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(8);
  auto* heading = new QLabel(QStringLiteral("Carrito"), this);
  heading->setAlignment(Qt::AlignCenter);
  heading->setStyleSheet(QStringLiteral("font-size:22px;font-weight:700;"));
  column->addWidget(heading);
  auto divider = [this] {
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("background:%1;").arg(AppTheme::current().semantic.hairline.name(QColor::HexArgb)));
    return line;
  };
  column->addWidget(divider());
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  linesHost_ = new QWidget(scroll);
  lines_ = new QVBoxLayout(linesHost_);
  lines_->setContentsMargins(0, 0, 0, 0);
  lines_->setSpacing(12);
  empty_ = new QLabel(QStringLiteral("Tu carrito está vacío"), linesHost_);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setStyleSheet(QStringLiteral("font-style:italic;color:%1;").arg(AppTheme::current().semantic.muted.name()));
  // The empty text and the stretch are the two trailing items that rebuild() tells clearLayout to
  // keep. Adding another permanent item after the lines means raising that count too.
  lines_->addWidget(empty_);
  lines_->addStretch(1);
  scroll->setWidget(linesHost_);
  column->addWidget(scroll, 1);
  column->addWidget(divider());
  auto* totalRow = new QHBoxLayout;
  auto* totalCaption = new QLabel(QStringLiteral("Total:"), this);
  totalCaption->setStyleSheet(QStringLiteral("font-size:20px;font-weight:700;"));
  totalLabel_ = new QLabel(this);
  totalLabel_->setObjectName(QStringLiteral("CartTotal"));
  totalLabel_->setStyleSheet(
      QStringLiteral("font-size:20px;font-weight:700;color:%1;").arg(AppTheme::current().scheme.primary.name()));
  totalRow->addWidget(totalCaption);
  totalRow->addStretch();
  totalRow->addWidget(totalLabel_);
  column->addLayout(totalRow);
  column->addSpacing(16);
  button_ = new CheckoutButton(this);
  column->addWidget(button_);
  // Answers true while the cart holds at least one line, reading the provider at the time of the
  // question. A destroyed panel answers false.
  target_ = new TourTarget(QStringLiteral("checkout"), button_, [self] {
    return std::optional<bool>(self && !self->ref_.read(cartProvider).state().isEmpty());
  });
  // payTapped() returns a task, and a slot cannot await it; detach lets it run on by itself, with
  // a label naming its origin.
  connect(button_, &QPushButton::clicked, this,
          [this] { detach(state_->payTapped(), QStringLiteral("CheckoutButton")); });
  // Comes after all the widgets are built, because rebuild() writes to the empty text, the total
  // label and the button. The direct call that follows fills the panel with the present cart
  // without waiting for a change.
  cart_ = ref_.listen<CartNotifier>(cartProvider, [this](CartNotifier&) { rebuild(); });
  rebuild();
}

CartPanel::~CartPanel() = default;

// Answers null for a product that has no line in the cart.
AnimatedQuantity* CartPanel::quantityOf(qint64 productId) const { return quantities_.value(productId); }

// Recreates every line on each cart change and carries over only the old quantities, which decide
// what pulses. It may run inside the click of a button that sits on one of the lines, so the old
// cards are handed to deleteLater: destroying them at once would delete the button while it is
// still emitting its signal.
void CartPanel::rebuild() {
  const CartList cart = ref_.read(cartProvider).state();
  const double total = cartTotal(cart);
  // Lines are kept by product so only a changed line's number pulses.
  // The lines go; the empty text and the closing stretch stay last.
  clearLayout(lines_, ClearedWidgets::deleteLater, 2);
  // Reads the old widgets after the layout was cleared. That works because their deletion is
  // deferred; with immediate deletion there would be no quantities left to read.
  QMap<qint64, qint64> previous;
  for (auto it = quantities_.begin(); it != quantities_.end(); ++it)
    if (it.value()) previous.insert(it.key(), it.value()->quantity());
  quantities_.clear();
  int row = 0;
  for (const CartItem& item : cart) {
    auto* card = new QFrame(linesHost_);
    card->setObjectName(QStringLiteral("CartLine"));
    card->setStyleSheet(QStringLiteral("#CartLine{border:1px solid %1;border-radius:12px;}")
                            .arg(AppTheme::current().semantic.hairline.name(QColor::HexArgb)));
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(10, 8, 10, 8);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(item.product.name, card);
    name->setWordWrap(true);
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    name->setStyleSheet(QStringLiteral("font-weight:600;"));
    auto* lineTotal = new QLabel(formatCurrency(ref_, item.total()), card);
    lineTotal->setStyleSheet(
        QStringLiteral("color:%1;font-weight:600;").arg(AppTheme::current().semantic.success.name()));
    texts->addWidget(name);
    texts->addWidget(lineTotal);
    h->addLayout(texts, 1);
    auto* minus = roundGlyphButton(QStringLiteral("−"), AppTheme::current().scheme.error, card);
    minus->setObjectName(QStringLiteral("LineMinus"));
    // Starts from the shown quantity so that only a changed line pulses.
    auto* qty = new AnimatedQuantity(previous.value(item.product.id, item.quantity), card);
    // A line going from 2 to 3 is built with 2 and then set to 3, which starts the pulse. A
    // product new to the cart has no earlier entry, so it is built with its own quantity and this
    // call returns early.
    qty->setQuantity(item.quantity);
    auto* plus = roundGlyphButton(QStringLiteral("+"), AppTheme::current().semantic.success, card);
    plus->setObjectName(QStringLiteral("LinePlus"));
    auto* remove = roundGlyphButton(QString(), AppTheme::current().semantic.muted, card);
    remove->setIcon(appIcon(AppIcon::trash, Qt::white, 18));
    remove->setIconSize(QSize(18, 18));
    remove->setToolTip(QStringLiteral("Quitar del carrito"));
    remove->setObjectName(QStringLiteral("LineDelete"));
    h->addWidget(minus);
    h->addWidget(qty);
    h->addWidget(plus);
    h->addWidget(remove);
    // The click handlers hold their own product and Ref, not the loop's item, which refers into a
    // local list that is gone when this method returns. With the card as context, the connections
    // end together with it.
    const domain::Product product = item.product;
    Ref ref = ref_;
    connect(minus, &QPushButton::clicked, card, [ref, product] { ref.read(cartProvider).removeProduct(product); });
    // The plus button adds without the stock guard.
    connect(plus, &QPushButton::clicked, card, [ref, product] { ref.read(cartProvider).addProduct(product); });
    connect(remove, &QPushButton::clicked, card,
            [ref, product] { ref.read(cartProvider).removeProductCompletely(product); });
    // Counting up from row 0 keeps the cart's order and places each card ahead of the empty text
    // and the stretch.
    lines_->insertWidget(row++, card);
    quantities_.insert(item.product.id, qty);
  }
  empty_->setVisible(cart.isEmpty());
  totalLabel_->setText(formatCurrency(ref_, total));
  button_->setCart(total, cart.isEmpty());
}

// ---------------------------------------------------------------- search

SearchResultsDropdown::SearchResultsDropdown(Ref ref, std::function<void(const domain::Product&)> onClick,
                                             QWidget* parent)
    : QFrame(parent),
      ref_(ref),
      onClick_(std::move(onClick)),
      fade_(
          this, kHighlightMs, [this](qreal) { update(); }, 1.0) {
  setObjectName(QStringLiteral("SearchResultsDropdown"));
  // Together with the attribute below, keeps the keyboard focus in the search field while the list
  // appears, so typing and the arrow keys go on working.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(
      QStringLiteral("#SearchResultsDropdown{background:%1;border:1px solid %2;border-radius:12px;}")
          .arg(AppTheme::current().scheme.surface.name(), AppTheme::current().semantic.hairline.name(QColor::HexArgb)));
  setMaximumHeight(kMaxHeight);
}

// Takes a copy of the rows and sizes the list to fit: each row needs kRowHeight plus 1 px for the
// divider, and 8 px are split between top and bottom. Rows beyond kMaxHeight are cut off, as there
// is no scrolling. Call it before placing the list, since the placement reuses this height.
void SearchResultsDropdown::setResults(const QList<domain::Product>& shown) {
  products_ = shown;
  const GeneralSettingsModel* general = ref_.read(generalSettingsProvider).record();
  // Without a settings record the list behaves as if inventory were off and shows no stock badges.
  inventory_ = general && general->enableInventory;
  setFixedHeight(std::min<int>(kMaxHeight, int(shown.size()) * (kRowHeight + 1) + 8));
  // Passing the current index starts no fade and just repaints; the caller sets the new index
  // afterwards.
  setHighlight(highlight_);
  update();
}

// The one source of row geometry, shared by painting and hit testing so that a click lands on the
// row that was drawn. Rows start 4 px down and leave 1 px between them for the divider.
QRect SearchResultsDropdown::rowRect(int i) const { return QRect(0, 4 + i * (kRowHeight + 1), width(), kRowHeight); }

// Remembers the row that loses the highlight so both can fade at once: while one gains weight, the
// other loses the same amount. An index that matches no row, as with an empty list, simply paints
// no highlight.
void SearchResultsDropdown::setHighlight(int index) {
  if (index != highlight_) {
    previous_ = highlight_;
    highlight_ = index;
    fade_.restart(0.0, 1.0);  // repaints on every step
    return;
  }
  update();
}

void SearchResultsDropdown::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  // The rows are painted: the highlight's 100 ms fade repaints, it restyles nothing.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppTheme& t = AppTheme::current();
  const qreal progress = fade_.value();
  QFont bold = font();
  bold.setWeight(QFont::DemiBold);
  QFont heavy = font();
  heavy.setWeight(QFont::Bold);
  QFont small = font();
  small.setPixelSize(11);
  small.setWeight(QFont::DemiBold);
  const QFontMetrics boldMetrics(bold), plainMetrics(font()), heavyMetrics(heavy), smallMetrics(small);
  for (int i = 0; i < products_.size(); ++i) {
    const domain::Product& product = products_[i];
    const QRect row = rowRect(i);
    // Rows outside the area to be repainted are skipped before any text is measured.
    if (!row.intersects(event->rect())) continue;
    // At a progress of 0.25 the new row is tinted at a quarter of full strength and the old one at
    // three quarters; at 1.0 the old row has no tint left.
    const qreal weight = i == highlight_ ? progress : i == previous_ ? 1.0 - progress : 0.0;
    if (weight > 0) {
      QColor tint = t.scheme.primary;
      tint.setAlphaF(float(0.12 * weight));
      p.fillRect(row, tint);
    }
    if (i + 1 < products_.size()) p.fillRect(QRect(row.left(), row.bottom() + 1, row.width(), 1), t.semantic.hairline);
    // From the right: the price chip, the stock badge, the barcode, the id; the name takes the rest.
    const QRect inner = row.adjusted(12, 6, -12, -6);
    // QRect::right() answers left + width - 1, so 1 is added to get the true outer edge. From here
    // on, right is the free edge: each block is drawn to its left and then moves it further left
    // by its width and a 6 px gap.
    int right = inner.right() + 1;
    const QString price = QStringLiteral("₡") + QString::number(product.price, 'f', 2);
    QColor chip = t.scheme.primary;
    chip.setAlphaF(float(0.08 + 0.12 * weight));
    // The 16 px added to the text width give 8 px of padding on each side. The chip's alpha runs
    // from 0.08 to 0.20 with the highlight, so it stands out from the tinted row.
    const QRect priceRect(right - heavyMetrics.horizontalAdvance(price) - 16, inner.top(),
                          heavyMetrics.horizontalAdvance(price) + 16, inner.height());
    p.setPen(Qt::NoPen);
    p.setBrush(chip);
    p.drawRoundedRect(priceRect, 6, 6);
    p.setFont(heavy);
    p.setPen(t.scheme.primary);
    p.drawText(priceRect, Qt::AlignCenter, price);
    right = priceRect.left() - 6;
    if (inventory_) {
      const ventas::StockBadge badge = ventas::stockBadge(product.stock);
      const QColor tone = toneColour(badge.tone);
      const int w = smallMetrics.horizontalAdvance(badge.text) + 14;
      const QRect box(right - w, inner.top(), w, inner.height());
      QColor tint = tone;
      tint.setAlphaF(0.12f);
      p.setPen(QPen(tone, 1));
      p.setBrush(tint);
      p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
      p.setFont(small);
      p.drawText(box, Qt::AlignCenter, badge.text);
      right = box.left() - 6;
    }
    p.setFont(font());
    p.setPen(t.semantic.muted);
    // A barcode of nothing but spaces counts as none. The list is drawn from the right, so the
    // barcode ends up to the right of the id.
    const QStringList muted = product.barcode && !product.barcode->trimmed().isEmpty()
                                  ? QStringList{*product.barcode, QStringLiteral("#") + QString::number(product.id)}
                                  : QStringList{QStringLiteral("#") + QString::number(product.id)};
    for (const QString& text : muted) {
      const int w = plainMetrics.horizontalAdvance(text);
      p.drawText(QRect(right - w, inner.top(), w, inner.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
      right -= w + 6;
    }
    // With 188 px left the name gets 188, with 388 it is held to 260. When the blocks on the right
    // have used up the row, the lower bound of 0 prevents a negative width, and the text is elided
    // to whatever fits.
    const int nameWidth = std::max(0, std::min(260, right - inner.left()));
    p.setFont(bold);
    p.setPen(t.scheme.onSurface);
    p.drawText(QRect(inner.left(), inner.top(), nameWidth, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
               boldMetrics.elidedText(product.name, Qt::ElideRight, nameWidth));
  }
}

void SearchResultsDropdown::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A click on a divider or on the padding matches no row and does nothing. The loop must end
  // right after the callback, because a selection clears the search and thereby replaces
  // products_.
  for (int i = 0; i < products_.size(); ++i) {
    if (!rowRect(i).contains(event->position().toPoint())) continue;
    if (onClick_) onClick_(products_[i]);
    return;
  }
}

// The bar knows nothing about results: Enter, Up and Down go out through the three callbacks,
// while the text travels through searchQueryProvider. An empty callback is allowed, and its key is
// then swallowed without effect.
VentasSearchBar::VentasSearchBar(Ref ref, FocusCallback submit, FocusCallback up, FocusCallback down, QWidget* parent)
    : QWidget(parent), ref_(ref), submit_(std::move(submit)), up_(std::move(up)), down_(std::move(down)) {
  setObjectName(QStringLiteral("VentasSearchBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("VentasSearchFocus"));
  field_->setPlaceholderText(QStringLiteral("Buscar producto por nombre, ID o código..."));
  field_->addAction(appIcon(AppIcon::search, AppTheme::current().semantic.muted, 20), QLineEdit::LeadingPosition);
  field_->setMinimumHeight(48);
  field_->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid %1;border-radius:12px;padding:0 12px;"
                                       "font-size:16px;background:%2;} QLineEdit:focus{border:2px solid %3;}")
                            .arg(AppTheme::current().semantic.hairline.name(QColor::HexArgb),
                                 AppTheme::current().scheme.surfaceContainerHighest.name(),
                                 AppTheme::current().scheme.primary.name()));
  field_->installEventFilter(this);
  clear_ = new QPushButton(QStringLiteral("× Borrar"), this);
  clear_->setObjectName(QStringLiteral("ClearSearch"));
  clear_->setFocusPolicy(Qt::NoFocus);
  clear_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:10px;padding:6px 10px;"
                                       "font-weight:600;}")
                            .arg(AppTheme::current().scheme.error.name()));
  clear_->hide();
  row->addWidget(field_, 1);
  row->addWidget(clear_);
  // This handler and the listener below keep the field and the provider equal in both directions.
  // Each writes only when the values differ, which breaks the loop: typing sets the provider, the
  // listener finds the same text and stops there.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
    clear_->setVisible(!text.isEmpty());
    if (ref_.read(searchQueryProvider).state() != text) ref_.read(searchQueryProvider).set(text);
  });
  connect(clear_, &QPushButton::clicked, this, [this] { clearSearch(true); });
  // Takes effect when the query is changed from elsewhere, for example cleared after a selection.
  query_ = ref_.listen<StateController<QString>>(searchQueryProvider, [this](StateController<QString>& q) {
    if (field_->text() != q.state()) {
      field_->setText(q.state());
      field_->setCursorPosition(int(q.state().size()));
    }
  });
  new TourTarget(QStringLiteral("saleSearch"), this);
}

// Sees the field's keys before the field does. Up, Down, Return and Enter are consumed here; for
// any other key false lets the line edit handle it as usual. Auto-repeat is consumed without
// acting, so a held Enter submits a single time.
bool VentasSearchBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    const bool ours = k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Return || k == Qt::Key_Enter;
    if (!ours) return false;
    // Only the key-down: a held arrow moves the highlight once.
    if (key->isAutoRepeat()) return true;
    if (k == Qt::Key_Up && up_) up_();
    if (k == Qt::Key_Down && down_) down_();
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && submit_) submit_();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Does nothing while the bar is hidden or a dialog covers it, so it cannot pull the focus out of
// an open dialog.
void VentasSearchBar::focusTry() {
  if (!isVisible()) return;
  if (isFront(this)) field_->setFocus(Qt::OtherFocusReason);
}

// Tries now and once more after kSecondTryMs, because the first try is lost if another route is
// still on top at that moment. The earlier timer is cancelled first, so repeated requests leave
// one retry pending.
void VentasSearchBar::requestFocusExternally() {
  if (!isVisible()) return;
  pending_.cancel();
  focusTry();
  QPointer<VentasSearchBar> self(this);
  pending_ = TimeSource::current().singleShot(kSecondTryMs, this, [self] {
    if (self) self->focusTry();
  });
}

// Drops the pending second try. Focus already taken by the first one stays.
void VentasSearchBar::cancelPendingFocus() {
  pending_.cancel();
  pending_ = TimerHandle();
}

void VentasSearchBar::clearSearch(bool requestFocus) {
  field_->clear();
  // Clearing the field normally empties the provider through textChanged. Setting it here as well
  // covers a field that was already empty, for which Qt emits no signal.
  ref_.read(searchQueryProvider).set(QString());
  if (requestFocus) requestFocusExternally();
}

VentasSearchSection::VentasSearchSection(Ref ref, FocusCallback restoreFocus, PrepareCallback prepare, QWidget* parent)
    : QWidget(parent), ref_(ref), restoreFocus_(std::move(restoreFocus)), prepare_(std::move(prepare)) {
  setObjectName(QStringLiteral("VentasSearchSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  bar_ = new VentasSearchBar(
      ref_, [this] { handleSubmit(); }, [this] { moveSelection(-1); }, [this] { moveSelection(+1); }, this);
  column->addWidget(bar_);
  // Raised over the page's content, never taking the focus.
  QWidget* host = parent ? parent : this;
  // The dropdown is a child of the section's parent where there is one, since Qt clips a child to
  // its parent and the list has to hang below the section. It is therefore not moved or hidden
  // along with the section; placeDropdown() and the move and resize events see to its position.
  dropdown_ = new SearchResultsDropdown(
      ref_,
      [this](const domain::Product& p) {
        detach(handleProductSelected(p), QStringLiteral("VentasSearchSection::select"));
      },
      host);
  dropdown_->hide();
  query_ = ref_.listen<StateController<QString>>(searchQueryProvider, [this](auto&) { rebuild(); });
  products_ = ref_.listen<ProductsNotifier>(productsProvider, [this](auto&) { rebuild(); });
}

// Runs when the query or the products change, so an open list also follows a change in the
// catalogue. A blank query gives no results and hides the list.
void VentasSearchSection::rebuild() {
  const QString t = ref_.read(searchQueryProvider).state().trimmed();
  results_ = t.isEmpty() ? QList<domain::Product>{} : ref_.read(productsProvider).search(t, ventas::kDropdownRows);
  // The highlight survives a change of results but has to fit the new count before moveSelection()
  // or handleSubmit() uses it as an index.
  selected_ = ventas::clampHighlight(selected_, int(results_.size()));
  dropdown_->setResults(results_);
  dropdown_->setHighlight(selected_);
  dropdown_->setVisible(!results_.isEmpty());
  if (dropdown_->isVisible()) {
    // Placed after setResults(), which fixes the height used here, and raised each time so that
    // siblings created later do not cover it.
    placeDropdown();
    dropdown_->raise();
  }
}

void VentasSearchSection::placeDropdown() {
  QWidget* host = dropdown_->parentWidget();
  // Converts the bar's lower left corner, plus a 4 px gap, into the dropdown's parent coordinates.
  // mapTo() requires that parent to be an ancestor of the bar, so moving the section under an
  // unrelated widget would break this.
  const QPoint at = bar_->mapTo(host, QPoint(0, bar_->height() + 4));
  dropdown_->setGeometry(at.x(), at.y(), bar_->width(), dropdown_->height());
}

void VentasSearchSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (dropdown_->isVisible()) placeDropdown();
}

// The list lives outside the section, so a move of the section does not carry it along.
void VentasSearchSection::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (dropdown_->isVisible()) placeDropdown();
}

void VentasSearchSection::moveSelection(int step) {
  if (results_.isEmpty()) return;
  selected_ = ventas::moveHighlight(selected_, step, int(results_.size()));
  dropdown_->setHighlight(selected_);
}

void VentasSearchSection::handleSubmit() {
  // A negative index means there is nothing to submit, as opposed to row 0.
  const int i = ventas::submitIndex(selected_, int(results_.size()));
  if (i < 0) return;
  detach(handleProductSelected(results_[i]), QStringLiteral("VentasSearchSection::submit"));
}

// Takes the product by value: the selection clears the search, which replaces results_ and the
// dropdown's own list while this coroutine still needs it. busy_ covers the whole run, including
// the wait for settings and the open quantity dialog, so a second click or Enter in that time is
// dropped.
QCoro::Task<void> VentasSearchSection::handleProductSelected(domain::Product product) {
  if (busy_) co_return;
  busy_ = true;
  QPointer<VentasSearchSection> self(this);
  // Holds the exception until busy_ is cleared; otherwise one failed selection would block all
  // later ones. The section may be gone by then, so the flag is touched only through self.
  std::exception_ptr failure;
  try {
    auto select = selectProduct(product);
    co_await std::move(select);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) self->busy_ = false;
  if (failure) std::rethrow_exception(failure);
}

namespace {

// The billing settings once they hold a value, at most `ms`; false on time-out.
QCoro::Task<bool> waitForBillingSettings(Ref ref, int ms) {
  // Polls, sleeping 50 ms at a time and less at the end: a limit of 120 ms gives sleeps of about
  // 50, 50 and 20. The record is looked at before the clock, so a value that arrives during the
  // last sleep still counts, and a limit of 0 gives a single look.
  TimeSource& time = TimeSource::current();
  const qint64 until = time.monotonicMs() + ms;
  while (!ref.read(billingSettingsProvider).record()) {
    if (time.monotonicMs() >= until) co_return false;
    co_await time.sleep(std::min<qint64>(50, until - time.monotonicMs()));
  }
  co_return true;
}

}  // namespace

// The order matters: the stock check comes first and ends the selection with the search text
// intact. After that the settings decide between adding one unit and asking for a quantity. A
// time-out is logged but does not stop the sale; it takes the path without a dialog.
QCoro::Task<void> VentasSearchSection::selectProduct(domain::Product product) {
  QPointer<VentasSearchSection> self(this);
  // A local copy that stays usable after an await, when the section and its ref_ may no longer
  // exist.
  Ref ref = ref_;
  if (!canSellProduct(QPointer<QObject>(this), ref, product)) co_return;
  if (!ref.read(billingSettingsProvider).record()) {
    auto wait = waitForBillingSettings(ref, kSettingsWaitMs);
    const bool ready = co_await std::move(wait);
    if (!ready) Console::print(QStringLiteral("⚠️ Tiempo de espera agotado o error en settings: TimeoutException"));
    if (!self) co_return;
  }
  // Read again after the wait, since the record was null before it. A null record means the
  // quantity is not asked for.
  const BillingSettingsModel* settings = ref.read(billingSettingsProvider).record();
  const bool askQuantity = settings && settings->showQuantityDialog;
  // Emptying the query triggers rebuild() through the listener, which hides the dropdown before
  // anything else appears.
  ref.read(searchQueryProvider).set(QString());
  if (!askQuantity) {
    bar_->clearSearch(true);
    ref.read(cartProvider).addProduct(product);
    if (restoreFocus_) restoreFocus_();
    co_return;
  }
  // No focus request on this path: its delayed second try would compete with the dialog that is
  // about to open.
  bar_->clearSearch(false);
  if (prepare_) prepare_(true);
  // Both objects are created here and lent to the dialog, so they must outlive it. They are
  // released after the await, on success and on failure alike. From that await on the code uses
  // locals alone, because the section may be destroyed while the dialog is open.
  auto* text = new QuantityText(QStringLiteral("1"));
  auto* focus = new QuantityFocus();
  std::exception_ptr failure;
  try {
    auto shown = showQuantityDialog(QPointer<QWidget>(this), ref, product, text, focus, restoreFocus_);
    co_await std::move(shown);
  } catch (...) {
    failure = std::current_exception();
  }
  disposeQuantityDialogResources(text, focus);
  if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------- grid

namespace {
// One flag for the whole process, shared by all grids and read by quantityDialogOpen(). It is
// returned by reference so that callers can assign to it.
bool& gridDialogFlag() {
  static bool open = false;
  return open;
}

// One favourite in the grid: the name fills the tile and the price sits in a band at the bottom.
// It is fixed at construction; a change of name, price or stock mark is shown by building a new
// tile.
class ProductTile : public QFrame {
public:
  ProductTile(const QString& name, const QString& price, bool large, bool outOfStock, std::function<void()> onClick,
              QWidget* parent)
      : QFrame(parent), onClick_(std::move(onClick)), outOfStock_(outOfStock) {
    setObjectName(QStringLiteral("ProductTile"));
    setCursor(Qt::PointingHandCursor);
    // Publishes the two looks as dynamic properties, so they can be read from outside this
    // file-local class.
    setProperty("large", large);
    setProperty("outOfStock", outOfStock);
    setStyleSheet(QStringLiteral("#ProductTile{border:1px solid %1;border-radius:12px;background:%2;}")
                      .arg(AppTheme::current().semantic.hairline.name(QColor::HexArgb),
                           AppTheme::current().scheme.surface.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    name_ = new QLabel(name, this);
    name_->setObjectName(QStringLiteral("TileName"));
    name_->setAlignment(Qt::AlignCenter);
    name_->setWordWrap(true);
    name_->setContentsMargins(6, 6, 6, 6);
    if (large)
      name_->setStyleSheet(QStringLiteral("font-size:34px;font-weight:900;letter-spacing:-1px;color:%1;")
                               .arg(AppTheme::current().scheme.primary.name()));
    else
      name_->setStyleSheet(QStringLiteral("font-size:15px;font-weight:600;"));
    column->addWidget(name_, 1);
    auto* band = new QLabel(price, this);
    band->setAlignment(Qt::AlignCenter);
    QColor tint = AppTheme::current().scheme.primary;
    tint.setAlphaF(0.08);
    band->setStyleSheet(QStringLiteral("font-weight:700;color:%1;background:%2;border-top:1px solid %3;padding:6px;"
                                       "border-bottom-left-radius:12px;border-bottom-right-radius:12px;")
                            .arg(AppTheme::current().scheme.primary.name(), tint.name(QColor::HexArgb),
                                 AppTheme::current().semantic.hairline.name(QColor::HexArgb)));
    column->addWidget(band);
    if (outOfStock) {
      auto* badge = new QLabel(QStringLiteral("SIN STOCK"), this);
      badge->setObjectName(QStringLiteral("SinStock"));
      badge->setStyleSheet(QStringLiteral("font-size:9px;font-weight:700;color:white;background:%1;padding:2px 5px;"
                                          "border-radius:4px;")
                               .arg(AppTheme::current().scheme.error.name()));
      // The badge is in no layout, so it has to be given its size here; resizeEvent() needs that
      // width to put it 6 px from the top right corner.
      badge->adjustSize();
      badge_ = badge;
    }
  }

protected:
  void resizeEvent(QResizeEvent* event) override {
    QFrame::resizeEvent(event);
    if (badge_) badge_->move(width() - badge_->width() - 6, 6);
  }
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    if (outOfStock_) {
      // Half opacity: a veil of the page colour over the tile.
      QPainter p(this);
      QColor veil = AppTheme::current().scheme.surface;
      veil.setAlphaF(0.5);
      p.fillRect(rect(), veil);
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Counts as a click only when the button is released over the tile, so dragging off before
    // letting go cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) onClick_();
  }

private:
  std::function<void()> onClick_;
  bool outOfStock_;
  QLabel* name_;
  QLabel* badge_ = nullptr;
};
}  // namespace

bool VentasProductGrid::quantityDialogOpen() { return gridDialogFlag(); }

VentasProductGrid::VentasProductGrid(Ref ref, FocusCallback restoreFocus, PrepareCallback prepare, QWidget* parent)
    : QWidget(parent), ref_(ref), restoreFocus_(std::move(restoreFocus)), prepare_(std::move(prepare)) {
  setObjectName(QStringLiteral("VentasProductGrid"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The placeholder: a search icon over the line while a search filters, the line alone otherwise.
  placeholder_ = new QWidget(this);
  auto* placeholderColumn = new QVBoxLayout(placeholder_);
  placeholderColumn->addStretch(1);
  searchIcon_ = new QLabel(placeholder_);
  searchIcon_->setObjectName(QStringLiteral("GridSearchIcon"));
  searchIcon_->setAlignment(Qt::AlignCenter);
  searchIcon_->setPixmap(appIconPixmap(AppIcon::search, AppTheme::current().semantic.muted, 56, devicePixelRatioF()));
  placeholderColumn->addWidget(searchIcon_);
  message_ = new QLabel(placeholder_);
  message_->setObjectName(QStringLiteral("GridMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setStyleSheet(QStringLiteral("color:%1;font-size:15px;").arg(AppTheme::current().semantic.muted.name()));
  placeholderColumn->addWidget(message_);
  placeholderColumn->addStretch(1);
  column->addWidget(placeholder_, 1);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Keeping the bar visible at all times holds the viewport width steady. If it came and went with
  // the number of rows, each change would alter the width and with it the columns.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  canvas_ = new QWidget(scroll_);
  // The canvas is not resizable by the scroll area, so its size is whatever layoutTiles() gives
  // it, and that size defines the scroll range.
  scroll_->setWidget(canvas_);
  // The viewport gets its width after the grid's own resize: lay out again then.
  scroll_->viewport()->installEventFilter(this);
  column->addWidget(scroll_, 1);
  products_ = ref_.listen<ProductsNotifier>(productsProvider, [this](auto&) { rebuild(); });
  settings_ = ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](auto&) { rebuild(); });
  rebuild();
}

// Rebuilds only when the query turns from blank to filled or back, as the grid does not show the
// matches themselves. Going from "a" to "ab" changes nothing here, and spaces alone count as
// blank.
void VentasProductGrid::setQuery(const QString& query) {
  const bool was = query_.trimmed().isEmpty();
  query_ = query;
  if (was != query_.trimmed().isEmpty()) rebuild();
}

// Empties the tiles together with the two lists that describe them. rebuild() compares those lists
// with the new data to decide whether the tiles may stay, so they must not outlive the tiles.
void VentasProductGrid::clearTiles() {
  qDeleteAll(tiles_);
  tiles_.clear();
  shown_.clear();
  looks_.clear();
}

// Chooses one of three views: a note while a search is active, a note when there are no
// favourites, otherwise the tiles. The first two drop the tiles, so coming back from a search
// always builds them afresh.
void VentasProductGrid::rebuild() {
  if (!query_.trimmed().isEmpty()) {
    clearTiles();
    message_->setText(QStringLiteral("Resultados filtrados en la lista"));
    message_->show();
    searchIcon_->show();
    placeholder_->show();
    scroll_->hide();
    return;
  }
  const QList<domain::Product> favourites = ventas::favouritesOf(ref_.read(productsProvider).state());
  if (favourites.isEmpty()) {
    clearTiles();
    message_->setText(QStringLiteral("No hay productos favoritos"));
    message_->show();
    searchIcon_->hide();
    placeholder_->show();
    scroll_->hide();
    return;
  }
  message_->hide();
  placeholder_->hide();
  scroll_->show();
  const GeneralSettingsModel* general = ref_.read(generalSettingsProvider).record();
  // What a tile shows besides the product itself: the formatted price and the out-of-stock mark.
  // Both also depend on settings, so comparing them catches a settings change that leaves the
  // products equal.
  QList<std::pair<QString, bool>> looks;
  for (const domain::Product& p : favourites)
    looks.append({formatCurrency(ref_, p.price),
                  ventas::markedOutOfStock(general != nullptr, general && general->enableInventory,
                                           general && general->blockSaleWhenOutOfStock, p.stock)});
  // A sale of other products publishes a new list with every favourite as it
  // was: the tiles (and the products their clicks hold) stay.
  if (!tiles_.isEmpty() && favourites == shown_ && looks == looks_) return;
  clearTiles();
  shown_ = favourites;
  looks_ = looks;
  for (qsizetype i = 0; i < favourites.size(); ++i) {
    const domain::Product& p = favourites[i];
    const bool out = looks[i].second;
    QPointer<VentasProductGrid> self(this);
    // The tile's click holds this copy, so it sells the product as it was when the tile was built;
    // that is why a changed product needs a new tile.
    const domain::Product product = p;
    auto* tile = new ProductTile(
        p.name, looks[i].first, ventas::nameReadsAsNumber(p.name), out,
        [self, product] {
          if (self) detach(self->tileClicked(product), QStringLiteral("VentasProductGrid::tile"));
        },
        canvas_);
    // Qt does not show a child added to a parent that is already visible, so without this call
    // tiles built after the first display would stay hidden.
    tile->show();
    tiles_.append(tile);
  }
  layoutTiles();
}

void VentasProductGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutTiles();
}

// Before the first show the viewport width is not final, so the tiles are placed again here.
void VentasProductGrid::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  layoutTiles();
}

bool VentasProductGrid::eventFilter(QObject* watched, QEvent* event) {
  // Watches without consuming: the event goes on to the viewport after the tiles have been placed.
  if (watched == scroll_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    layoutTiles();
  return QWidget::eventFilter(watched, event);
}

// Places the tiles by hand in equal columns and sizes the canvas to match. It can be called at any
// time, with no tiles as well, and reads nothing but the current width and the tile list.
void VentasProductGrid::layoutTiles() {
  // Until the scroll area has been laid out, its viewport keeps a default size.
  const bool placed = scroll_->isVisible() && scroll_->viewport()->width() > 0;
  const int scrollBar = scroll_->verticalScrollBar()->sizeHint().width();
  // Before the viewport is ready its width is estimated as the grid's own width less the scroll
  // bar, and never below 0.
  const int available = placed ? scroll_->viewport()->width() : std::max(0, width() - scrollBar);
  // Used as a divisor below, so gridColumns() has to answer at least 1 for any width, 0 included.
  columns_ = ventas::gridColumns(available);
  const int margin = 8, gap = 10;
  // Takes off the two margins and the gaps between columns, then shares out the rest. With 600 px
  // and 4 columns: (600 - 16 - 30) / 4 = 138.5 wide and about 120.4 high.
  const double tileW = (available - 2 * margin - (columns_ - 1) * gap) / double(columns_);
  const double tileH = tileW / 1.15;
  for (int i = 0; i < tiles_.size(); ++i) {
    const int r = i / columns_, c = i % columns_;
    // Positions are computed in doubles and cut to whole pixels at the end, so rounding does not
    // add up across a row. In the example above, tile 5 is in row 1, column 1, at x 156 and y 138.
    tiles_[i]->setGeometry(int(margin + c * (tileW + gap)), int(margin + r * (tileH + gap)), int(tileW), int(tileH));
  }
  // Rounds up, so a part-filled row counts: 9 tiles in 4 columns give (9 + 3) / 4 = 3 rows. The
  // canvas is then 16 + 3 * 120.4 + 2 * 10, about 397 px high.
  const int rows = tiles_.isEmpty() ? 0 : int((tiles_.size() + columns_ - 1) / columns_);
  canvas_->resize(available, int(2 * margin + rows * tileH + std::max(0, rows - 1) * gap));
}

// The grid's counterpart to selectProduct(). It does not wait for the billing settings: while they
// are missing, one unit is added straight away. Clicks are ignored as long as a quantity dialog
// opened from any grid is showing.
QCoro::Task<void> VentasProductGrid::tileClicked(domain::Product product) {
  if (gridDialogFlag()) co_return;
  Ref ref = ref_;
  QPointer<VentasProductGrid> self(this);
  if (!canSellProduct(QPointer<QObject>(this), ref, product)) co_return;
  const BillingSettingsModel* settings = ref.read(billingSettingsProvider).record();
  const FocusCallback restore = restoreFocus_;
  if (!settings || !settings->showQuantityDialog) {
    ref.read(cartProvider).addProduct(product);
    if (restore) restore();
    co_return;
  }
  auto* text = new QuantityText(QStringLiteral("1"));
  auto* focus = new QuantityFocus();
  // Set before prepare_ and the dialog run, so that code they call already finds
  // quantityDialogOpen() true.
  gridDialogFlag() = true;
  if (prepare_) prepare_(true);
  std::exception_ptr failure;
  try {
    auto shown = showQuantityDialog(QPointer<QWidget>(this), ref, product, text, focus, restore);
    co_await std::move(shown);
  } catch (...) {
    failure = std::current_exception();
  }
  // Reached on failure too, because the exception is held back until the end; a flag left standing
  // would make every tile ignore clicks. Being static, it can be cleared even if the grid has been
  // destroyed in the meantime.
  gridDialogFlag() = false;
  disposeQuantityDialogResources(text, focus);
  if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------- header

VentasHeader::VentasHeader(Ref ref, FocusCallback restoreFocus, QWidget* parent)
    : QFrame(parent), ref_(ref), restoreFocus_(std::move(restoreFocus)) {
  setObjectName(QStringLiteral("VentasHeader"));
  setStyleSheet(
      QStringLiteral("#VentasHeader{background:%1;border:1px solid %2;border-radius:16px;}")
          .arg(AppTheme::current().scheme.surface.name(), AppTheme::current().semantic.hairline.name(QColor::HexArgb)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  auto* first = new QHBoxLayout;
  invoice_ = new QLabel(this);
  invoice_->setObjectName(QStringLiteral("InvoiceNumber"));
  invoice_->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;"));
  change_ = new QLabel(this);
  change_->setObjectName(QStringLiteral("LastChange"));
  QColor tint = AppTheme::current().semantic.success;
  tint.setAlphaF(0.12);
  change_->setStyleSheet(QStringLiteral("color:%1;background:transparent;padding:4px 6px;font-weight:700;")
                             .arg(AppTheme::current().semantic.success.name()));
  first->addWidget(iconLabel(AppIcon::receiptLong, AppTheme::current().scheme.primary, 22, this));
  first->addWidget(invoice_);
  first->addStretch();
  // The coin and the amount share the tinted badge, shown and hidden together.
  auto* changeBox = new QFrame(this);
  changeBox->setObjectName(QStringLiteral("LastChangeBox"));
  changeBox->setStyleSheet(
      QStringLiteral("#LastChangeBox{background:%1;border-radius:8px;}").arg(tint.name(QColor::HexArgb)));
  auto* changeRow = new QHBoxLayout(changeBox);
  changeRow->setContentsMargins(10, 2, 4, 2);
  changeRow->setSpacing(4);
  changeRow->addWidget(iconLabel(AppIcon::coin, AppTheme::current().semantic.success, 18, changeBox));
  // refresh() hides the badge through change_->parentWidget(), so the label has to be a child of
  // this box. Left under the header, it would take the whole header with it.
  change_->setParent(changeBox);
  changeRow->addWidget(change_);
  first->addWidget(changeBox);
  column->addLayout(first);
  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("CustomerBox"));
  box->setStyleSheet(QStringLiteral("#CustomerBox{border:1px solid %1;border-radius:10px;}")
                         .arg(AppTheme::current().semantic.hairline.name(QColor::HexArgb)));
  auto* second = new QHBoxLayout(box);
  second->setContentsMargins(10, 6, 10, 6);
  customer_ = new QLabel(box);
  customer_->setObjectName(QStringLiteral("CustomerName"));
  customer_->setStyleSheet(QStringLiteral("text-decoration:underline;"));
  customer_->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so the name's mouse release is picked up in eventFilter().
  customer_->installEventFilter(this);
  reset_ = roundGlyphButton(QStringLiteral("×"), AppTheme::current().scheme.error, box, 24);
  reset_->setObjectName(QStringLiteral("ResetCustomer"));
  pick_ = new QPushButton(appIcon(AppIcon::swapHoriz, AppTheme::current().scheme.primary, 18),
                          QStringLiteral("Cambiar"), box);
  pick_->setObjectName(QStringLiteral("ChangeCustomer"));
  pick_->setFocusPolicy(Qt::NoFocus);
  second->addWidget(iconLabel(AppIcon::person, AppTheme::current().semantic.muted, 20, box));
  second->addWidget(customer_, 1);
  second->addWidget(reset_);
  second->addWidget(pick_);
  column->addWidget(box);
  connect(reset_, &QPushButton::clicked, this, [this] { resetCustomer(); });
  connect(pick_, &QPushButton::clicked, this,
          [this] { detach(openSelectCustomerDialog(), QStringLiteral("VentasHeader::picker")); });
  // Three sources feed the header, and each of them triggers the same full refresh(). The direct
  // call at the end fills the labels with what is already known.
  number_ = ref_.listen<StreamNotifier<qint64>>(nextInvoiceNumberStreamProvider, [this](auto&) { refresh(); });
  customerSub_ = ref_.listen<StateController<std::optional<CustomerModel>>>(selectedCustomerProvider,
                                                                            [this](auto&) { refresh(); });
  last_ = ref_.listen<StreamNotifier<std::optional<double>>>(lastChangeProvider, [this](auto&) { refresh(); });
  refresh();
}

// Rewrites the header from the three providers, so it does not matter which one changed. The
// invoice number has three states: a value is shown, an error without a value reads "Error", and
// neither leaves "..." while loading.
void VentasHeader::refresh() {
  const auto& number = ref_.read(nextInvoiceNumberStreamProvider).state();
  QString n = QStringLiteral("...");
  if (const qint64* v = number.valueOrNull())
    n = ventas::invoiceNumberText(*v);
  else if (number.hasError())
    n = QStringLiteral("Error");
  invoice_->setText(QStringLiteral("Factura ") + n);
  const auto& last = ref_.read(lastChangeProvider).state();
  // Two levels of absence: a null pointer means the stream has given no value, an empty optional
  // means there is no last change. Both hide the badge, while a change of zero is a value and is
  // shown.
  const std::optional<double>* change = last.valueOrNull();
  if (change && change->has_value()) {
    change_->setText(QStringLiteral("Vuelto anterior: ") + formatCurrency(ref_, **change));
    change_->show();
    change_->parentWidget()->show();
  } else {
    change_->hide();
    change_->parentWidget()->hide();
  }
  const std::optional<CustomerModel>& selected = ref_.read(selectedCustomerProvider).state();
  const QString name = selected ? selected->name : QStringLiteral("Consumidor final");
  customer_->setText(QStringLiteral("Cliente: ") + name);
  // Hidden when there is nothing to go back from: no customer is selected, or the one selected has
  // id 1.
  reset_->setVisible(selected && selected->id != 1);
}

bool VentasHeader::eventFilter(QObject* watched, QEvent* event) {
  // A click on the customer's name opens the picker, like "Cambiar".
  if (watched == customer_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    detach(openSelectCustomerDialog(), QStringLiteral("VentasHeader::picker"));
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

// Clearing the provider is enough to update the name and hide the reset button, through the
// listener and refresh(). The focus goes back after kRefocusAfterResetMs, if the header still
// exists by then.
void VentasHeader::resetCustomer() {
  ref_.read(selectedCustomerProvider).set(std::nullopt);
  showSnackBar(this, QStringLiteral("Cliente restablecido a Consumidor Final"), SnackBarRole::error, 2000);
  QPointer<VentasHeader> self(this);
  TimeSource::current().singleShot(kRefocusAfterResetMs, this, [self] {
    if (self && self->restoreFocus_) self->restoreFocus_();
  });
}

// Opens the picker and stores its result. The navigator and the Ref are taken before the await, as
// the header may be destroyed while the dialog is open.
QCoro::Task<void> VentasHeader::openSelectCustomerDialog() {
  QPointer<VentasHeader> self(this);
  Ref ref = ref_;
  Navigator* navigator = Navigator::rootOf(this);
  auto shown = showDialog<CustomerModel>(navigator, new SelectCustomerDialog(ref));
  const std::optional<CustomerModel> chosen = co_await std::move(shown);
  // Stored before the check on self, so a choice is kept even when the header has gone. Closing
  // the dialog without a choice leaves the current customer in place.
  if (chosen) ref.read(selectedCustomerProvider).set(*chosen);
  if (!self) co_return;
  co_await TimeSource::current().sleep(kRefocusAfterPickerMs);
  // Checked a second time because the header can also disappear during the sleep. The focus is
  // restored after a cancelled dialog as well.
  if (self && self->restoreFocus_) self->restoreFocus_();
}

#include "moc_ventas_widgets.cpp"
