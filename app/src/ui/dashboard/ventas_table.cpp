/*
 * Shows the sales of the shift as a six-column table and lets the user open or void one of them.
 * `VentasTable` listens to the providers and picks the page to show, the model keeps the sales and
 * builds a row's texts on request, and the delegate paints them along with two buttons that are
 * only pixels. Items and payments load lazily: painting a row asks the model for them, the model
 * emits `dataChanged` as they arrive, and the table then measures the rows again. Painting, clicks
 * and tooltips take their rectangles from the same functions, so they agree on where a button is.
 */
#include "ui/dashboard/ventas_table.h"
#include "ui/widgets/css_color.h"
#include "services/log/user_error_text.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "state/access/auth_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/sale/invoice_item_provider.h"
#include "state/sale/invoice_provider.h"
#include "state/sale/payment_method_provider.h"
#include "state/sale/payment_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/dashboard/invoice_detail_view.h"
#include "ui/shell/snack_bar_host.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/async_page.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// One permission decides both how the void button looks and whether the void flow has to ask for
// an unlock.
const QString kVoidPermission = QStringLiteral("ventas.cancelar");
// Row measures shared by `sizeHint`, `paint` and `buttonRect`. A change in what `paint` draws
// needs the same change in `sizeHint`, or rows overlap or are cut off. `kPadX` is also the
// header's side margin, which keeps the titles above their cells.
constexpr int kPadX = 16;
constexpr int kPadY = 12;
constexpr int kLine = 20;
constexpr int kChip = 22;
constexpr int kChipGap = 4;
constexpr int kButton = 34;

// The six cells of a row of `width`, left to right.
QList<QRect> columnRects(const QRect& row) {
  // Each column gets its weight's share of the inner width, rounded down. A row 1000 wide has 968
  // inside the padding, and a column holding a third of the weights would get 322.
  int total = 0;
  for (int w : VentasTable::kWeights) total += w;
  const int inner = row.width() - 2 * kPadX;
  QList<QRect> out;
  int x = row.left() + kPadX;
  for (int i = 0; i < 6; ++i) {
    // The last column takes whatever is left instead of its share, so the pixels lost to rounding
    // do not leave a gap before the right padding.
    const int w = i == 5 ? row.left() + kPadX + inner - x : inner * VentasTable::kWeights[i] / total;
    out << QRect(x, row.top(), w, row.height());
    x += w;
  }
  return out;
}

QRect buttonRect(const QRect& row, VentasTable::Action action) {
  const QRect cell = columnRects(row).at(5);
  const int y = row.top() + kPadY - 6;
  // The void button touches the right edge of the last cell and the view button sits one button
  // and a gap of 8 to its left. With a cell ending at pixel 983, void covers 950 to 983 and view
  // covers 908 to 941. The `+ 1` below is needed because `QRect::right()` is the last pixel inside
  // the rectangle, not the one after it.
  const int right = cell.right() - (action == VentasTable::Action::voidSale ? 0 : kButton + 8);
  return QRect(right - kButton + 1, y, kButton, kButton);
}

QColor alpha(QColor c, qreal a) {
  c.setAlphaF(float(a));
  return c;
}

// Draws a whole row without creating widgets for it. Since the buttons are not widgets either,
// `editorEvent` and `helpEvent` work out from the mouse position which one is meant, and a click
// is passed on through `activate_`.
class VentasRowDelegate : public QStyledItemDelegate {
public:
  using Activate = std::function<void(int row, VentasTable::Action action)>;
  VentasRowDelegate(VentasTableModel* model, Activate activate, QObject* parent)
      : QStyledItemDelegate(parent), model_(model), activate_(std::move(activate)) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // A day of sales is thousands of rows, each measured at every layout:
    // only what sets the height is looked at, not the row's texts.
    const int idHeight = model_->invoiceAt(index.row()).isVoided() ? kLine + 20 : kLine;
    // `lineCount` and `chipCount` have to agree with the number of lines and chips `paint` draws
    // from `rowView`.
    const int lines = model_->lineCount(index.row());
    // A sale without payments still draws one label in this cell, hence at least one.
    const int chips = std::max(1, model_->chipCount(index.row()));
    // The tallest cell decides. One item and one chip give max(20, 20, 22, 26) = 26, so 50 with
    // the padding; three items give 60, so 84; two chips give 2 * 26 - 4 = 48, so 72. The last
    // chip has no gap below it, which is why one gap is taken off.
    const int h = std::max({idHeight, lines * kLine, chips * (kChip + kChipGap) - kChipGap, kButton - 8});
    return {option.rect.width(), h + 2 * kPadY};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    // Built on demand: only rows being painted load their items and payments.
    model_->ensureLoaded(row);
    const VentasRowView v = model_->rowView(row);
    const InvoiceModel& invoice = model_->invoiceAt(row);
    const AppTheme& t = AppTheme::current();
    const QRect r = option.rect;
    // The view uses one painter for all its rows, so the pens, brushes and fonts set below must
    // not leak into the next one.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The tint of a voided sale wins over the stripe. The stripe follows the sale's id and not its
    // position, so sale 7 stays shaded and sale 8 plain when newer sales push them down.
    if (v.voided)
      p->fillRect(r, alpha(t.scheme.error, 0.05));
    else if (invoice.id % 2 == 1)
      p->fillRect(r, alpha(t.scheme.onSurface, 0.025));
    p->setPen(t.semantic.hairline);
    p->drawLine(r.bottomLeft(), r.bottomRight());
    const QList<QRect> cells = columnRects(r);
    QFont base = option.font;

    // "#"
    QFont bold = base;
    bold.setBold(true);
    p->setFont(bold);
    p->setPen(t.scheme.onSurface);
    p->drawText(QRect(cells[0].left(), r.top() + kPadY, cells[0].width(), kLine), Qt::AlignLeft | Qt::AlignVCenter,
                v.id);
    if (v.voided) {
      QFont tiny = base;
      tiny.setPixelSize(10);
      tiny.setBold(true);
      p->setFont(tiny);
      const QString badge = QStringLiteral("ANULADA");
      // Measured with the badge's own font, since the row's font would give another width; the 10
      // leaves 5 on each side.
      const int w = QFontMetrics(tiny).horizontalAdvance(badge) + 10;
      // The badge starts 22 below the top padding and is 16 high, so it ends at 38, within the 40
      // that `sizeHint` reserves for a voided sale.
      const QRect b(cells[0].left(), r.top() + kPadY + kLine + 2, w, 16);
      p->setPen(Qt::NoPen);
      p->setBrush(alpha(t.scheme.error, 0.12));
      p->drawRoundedRect(b, 4, 4);
      p->setPen(t.scheme.error);
      p->drawText(b, Qt::AlignCenter, badge);
    }

    // "Detalle"
    p->setFont(base);
    const QRect detail = cells[1].adjusted(0, kPadY, -12, 0);
    if (v.detailMode == QLatin1String("loading")) {
      p->setPen(QPen(t.scheme.primary, 2));
      p->setBrush(Qt::NoBrush);
      // Qt counts arc angles in sixteenths of a degree: it starts at the top and sweeps three
      // quarters of a circle counterclockwise. The arc stands still; the repaint after the load
      // replaces it.
      p->drawArc(QRect(detail.left(), detail.top() + 3, 14, 14), 90 * 16, 270 * 16);
    } else if (v.detailMode == QLatin1String("error")) {
      p->setPen(t.scheme.error);
      p->drawText(QRect(detail.left(), detail.top(), detail.width(), kLine), Qt::AlignLeft | Qt::AlignVCenter,
                  QStringLiteral("Err"));
    } else {
      p->setPen(t.semantic.muted);
      const QStringList lines =
          v.detailMode == QLatin1String("none") ? QStringList{QStringLiteral("-")} : v.detailLines;
      int y = detail.top();
      // Each line advances by `kLine`, the same step `sizeHint` multiplies by `lineCount`. Long
      // lines are shortened instead of wrapped, so an item takes exactly one line.
      for (const QString& line : lines) {
        p->drawText(QRect(detail.left(), y, detail.width(), kLine), Qt::AlignLeft | Qt::AlignVCenter,
                    option.fontMetrics.elidedText(line, Qt::ElideRight, detail.width()));
        y += kLine;
      }
    }

    // "Total"
    QFont total = bold;
    // The amount of a voided sale stays readable, but struck out and muted. The copied font is
    // also the one used for measuring below, because bold text is wider than the row's plain font.
    total.setStrikeOut(v.voided);
    p->setFont(total);
    p->setPen(v.voided ? t.semantic.muted : t.semantic.success);
    p->drawText(QRect(cells[2].left(), r.top() + kPadY, cells[2].width() - 8, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(total).elidedText(v.totalText, Qt::ElideRight, cells[2].width() - 8));

    // "Pago"
    if (v.pending) {
      p->setFont(bold);
      p->setPen(t.semantic.warning);
      p->drawText(QRect(cells[3].left(), r.top() + kPadY, cells[3].width(), kLine), Qt::AlignLeft | Qt::AlignVCenter,
                  QStringLiteral("Pend."));
    } else {
      QFont chipFont = base;
      chipFont.setPixelSize(11);
      chipFont.setBold(true);
      p->setFont(chipFont);
      int y = r.top() + kPadY - 1;
      for (const QString& chip : v.chips) {
        // As wide as its text plus 7 on each side, but kept 8 short of the cell so that it does
        // not run into the cashier's column.
        const int w = std::min(cells[3].width() - 8, QFontMetrics(chipFont).horizontalAdvance(chip) + 14);
        const QRect c(cells[3].left(), y, w, kChip);
        p->setPen(QPen(alpha(t.scheme.primary, 0.3), 1));
        p->setBrush(alpha(t.scheme.primary, 0.08));
        p->drawRoundedRect(c, 8, 8);
        p->setPen(t.scheme.primary);
        p->drawText(c, Qt::AlignCenter, chip);
        y += kChip + kChipGap;
      }
    }

    // "Cajero"
    p->setFont(base);
    p->setPen(t.semantic.muted);
    p->drawText(QRect(cells[4].left(), r.top() + kPadY, cells[4].width() - 8, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                option.fontMetrics.elidedText(v.cashier, Qt::ElideRight, cells[4].width() - 8));

    // "Acciones"
    paintButton(p, buttonRect(r, VentasTable::Action::view), AppIcon::visibility, t.scheme.primary, true, false);
    paintButton(p, buttonRect(r, VentasTable::Action::voidSale), AppIcon::block, t.scheme.error, v.voidState.enabled,
                v.voidState.locked);
    p->restore();
  }

  // Acts when the left button is released over one of the painted buttons. Returning true marks
  // the event as handled; false leaves it to the view.
  bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const QPoint at = mouse->position().toPoint();
    for (VentasTable::Action a : {VentasTable::Action::view, VentasTable::Action::voidSale}) {
      if (!buttonRect(option.rect, a).contains(at)) continue;
      // A click on a disabled void button is swallowed here. Only `enabled` is tested: `locked` by
      // itself does not stop the click, because the void flow offers the unlock.
      if (a == VentasTable::Action::voidSale && !model_->rowView(index.row()).voidState.enabled) return true;
      activate_(index.row(), a);
      return true;
    }
    return false;
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString tip;
    if (buttonRect(option.rect, VentasTable::Action::view).contains(event->pos())) tip = QStringLiteral("Ver");
    if (buttonRect(option.rect, VentasTable::Action::voidSale).contains(event->pos()))
      tip = model_->rowView(index.row()).voidState.tooltip;
    // Away from the buttons, or over one without a tip, the previous tip is hidden, so it does not
    // linger while the pointer moves along the row.
    if (tip.isEmpty()) {
      QToolTip::hideText();
      return true;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
  }

private:
  // Disabled and locked buttons share the same grey look; a locked one also swaps its icon for the
  // padlock.
  static void paintButton(QPainter* p, const QRect& r, AppIcon icon, const QColor& color, bool enabled, bool locked) {
    const AppTheme& t = AppTheme::current();
    const bool neutral = !enabled || locked;
    p->setPen(QPen(neutral ? t.semantic.hairline : alpha(color, 0.35), 1));
    p->setBrush(neutral ? alpha(t.semantic.hairline, 0.45) : alpha(color, 0.10));
    // The half pixel inset puts the middle of the one pixel border on pixel centres, which keeps
    // its straight edges sharp.
    p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // The icon is rendered for the pixel ratio of the device being painted on, so it stays crisp
    // on scaled screens.
    const QPixmap glyph = appIconPixmap(locked ? AppIcon::lock : icon, neutral ? t.semantic.muted : color, 18,
                                        p->device() ? p->device()->devicePixelRatioF() : 1.0);
    // The centre of a 34 wide `QRect` is 16 from its left edge, so stepping back 8 starts the 18
    // wide icon at 8 and leaves 8 on the other side.
    p->drawPixmap(r.center().x() - 8, r.center().y() - 8, glyph);
  }

  VentasTableModel* model_;
  Activate activate_;
};

// A column title: upper case, small, bold and muted.
QLabel* headerCell(const QString& text, Qt::Alignment align, QWidget* parent) {
  auto* l = new QLabel(text.toUpper(), parent);
  l->setAlignment(align | Qt::AlignVCenter);
  l->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 700;")
                       .arg(cssColor(AppTheme::current().semantic.muted)));
  return l;
}

}  // namespace

// ---- model -------------------------------------------------------------------------------

VentasTableModel::VentasTableModel(Ref ref, QObject* parent) : QAbstractListModel(parent), ref_(ref) {}

// A flat list: Qt also asks for the children of a row, and there are none.
int VentasTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(invoices_.size()); }

// Gives a row a plain text for the view and for screen readers. What is seen on screen comes from
// `rowView` instead.
QVariant VentasTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
    return QStringLiteral("Venta #") + QString::number(invoiceAt(index.row()).id);
  return {};
}

// Replaces all rows inside a model reset. Item subscriptions and pending payment loads are keyed
// by sale id and survive it, so a sale that is still listed does not ask for its items again.
void VentasTableModel::setInvoices(std::vector<InvoiceModel> newestFirst) {
  beginResetModel();
  invoices_ = std::move(newestFirst);
  endResetModel();
}

// Collects what a row shows from the providers at the moment of the call. The model stores none of
// it, so repainting a row is enough to bring it up to date.
VentasRowView VentasTableModel::rowView(int row) const {
  const InvoiceModel& invoice = invoiceAt(row);
  VentasRowView v;
  v.id = QString::number(invoice.id);
  v.voided = invoice.isVoided();
  // Items: read only once the row asked for them.
  if (!itemSubscriptions_.contains(invoice.id)) {
    v.detailMode = QStringLiteral("loading");
  } else {
    // An error is tested before a value, so it shows even if a value is present; with neither, the
    // row keeps its loading mark. A quantity of 2 and the name "Pan" become the line "2x Pan".
    const auto& items = ref_.read(invoiceItemWithProductProvider(invoice.id)).state();
    if (items.hasError()) {
      v.detailMode = QStringLiteral("error");
    } else if (const auto* list = items.valueOrNull()) {
      v.detailMode = list->empty() ? QStringLiteral("none") : QStringLiteral("lines");
      for (const InvoiceItemWithProduct& item : *list)
        v.detailLines << QString::number(item.quantity) + QStringLiteral("x ") + item.productName;
    } else {
      v.detailMode = QStringLiteral("loading");
    }
  }
  // A sale missing from the map gives an empty list, so one whose payments have not arrived counts
  // as pending too.
  const QList<PaymentModel> payments = ref_.read(paymentProvider).state().paymentsByInvoice.value(invoice.id);
  v.totalText = formatCurrency(ref_, invoice.total) + creditPaidSuffix(invoice, payments);
  v.pending = payments.isEmpty();
  const PaymentMethodNotifier& methods = ref_.read(paymentMethodProvider);
  for (const PaymentModel& p : payments)
    v.chips << paymentChipLabel(methods.nameOf(p.methodId), p.methodId, invoice.isCredit);
  v.cashier = invoice.userName ? *invoice.userName : QStringLiteral("—");
  // The permission is read on each call, so the repaint after a change of user also updates the
  // padlock.
  v.voidState = voidButtonState(v.voided, ref_.read(authProvider).state().can(kVoidPermission));
  return v;
}

// The number of lines `rowView` would lead to, without building the texts. Loading, failed and
// empty items take one line each, for the arc, "Err" or "-".
int VentasTableModel::lineCount(int row) const {
  const qint64 id = invoiceAt(row).id;
  if (!itemSubscriptions_.contains(id)) return 1;
  const auto* items = ref_.read(invoiceItemWithProductProvider(id)).state().valueOrNull();
  return items ? std::max<int>(1, int(items->size())) : 1;
}

// Zero both for a sale without payments and for one whose payments are not loaded.
int VentasTableModel::chipCount(int row) const {
  const auto& byInvoice = ref_.read(paymentProvider).state().paymentsByInvoice;
  const auto it = byInvoice.constFind(invoiceAt(row).id);
  return it == byInvoice.constEnd() ? 0 : int(it->size());
}

// Called from painting, so it runs again at every repaint and must be cheap when there is nothing
// to ask for. Items are requested once per sale for the life of the model. Payments are requested
// when the provider has no entry for the sale and no load for it is under way.
void VentasTableModel::ensureLoaded(int row) {
  if (row < 0 || row >= rowCount()) return;
  const qint64 id = invoiceAt(row).id;
  const bool needsItems = !itemSubscriptions_.contains(id);
  const bool needsPayments =
      !ref_.read(paymentProvider).state().paymentsByInvoice.contains(id) && !paymentLoadsAsked_.contains(id);
  if (!needsItems && !needsPayments) return;
  // Both requests are recorded now and not in the timer, so another repaint before it fires does
  // not schedule them twice. The subscription stored here is still empty; the timer fills it.
  if (needsItems) itemSubscriptions_.insert(id, std::make_shared<ProviderSubscription>());
  if (needsPayments) paymentLoadsAsked_.insert(id);
  // Right after the row is built, never inside its painting.
  QPointer<VentasTableModel> self(this);
  // The sale's id is captured instead of its row, because the list may be replaced before the
  // timer fires and the row could then hold another sale.
  QTimer::singleShot(0, this, [self, id, needsItems, needsPayments] {
    if (!self) return;
    if (needsItems) {
      *self->itemSubscriptions_[id] =
          self->ref_.listen<FutureNotifier<std::vector<InvoiceItemWithProduct>>>(invoiceItemWithProductProvider(id),
                                                                                 [self, id](auto&) {
                                                                                   if (self) self->refreshInvoice(id);
                                                                                 });
      // Repaints once without waiting for a notification, so a value already present when the
      // listening began is shown as well.
      self->refreshInvoice(id);
    }
    if (needsPayments) {
      detach(loadPayments(self->ref_, id, self), QStringLiteral("VentasTable::loadPayments"));
    }
  });
}

// Takes everything by value and the model as a `QPointer`, because the coroutine is detached and
// may finish after the model is gone.
QCoro::Task<void> VentasTableModel::loadPayments(Ref ref, qint64 invoiceId, QPointer<VentasTableModel> model) {
  auto loading = ref.read(paymentProvider).loadPaymentsByInvoice(invoiceId);
  co_await std::move(loading);
  // One load at a time per invoice; once it ended, a dropped entry may load again.
  if (model) model->paymentLoadsAsked_.remove(invoiceId);
}

// Finds the sale by id at the moment the data arrives. If it has left the list meanwhile, nothing
// is emitted. The table answers `dataChanged` by laying out the rows again, so this also corrects
// the height.
void VentasTableModel::refreshInvoice(qint64 invoiceId) {
  for (size_t i = 0; i < invoices_.size(); ++i)
    if (invoices_[i].id == invoiceId) emit dataChanged(index(int(i)), index(int(i)));
}

void VentasTableModel::refreshAll() {
  // An empty list has no first or last row to name in the signal.
  if (!invoices_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

// ---- table ------------------------------------------------------------------------------

VentasTable::VentasTable(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("VentasTable"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  stack_ = new AsyncPage(32, 3, this);
  column->addWidget(stack_);
  stack_->messageLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.scheme.error)));

  noRegister_ = new QWidget(stack_);
  auto* noRegisterColumn = new QVBoxLayout(noRegister_);
  noRegisterColumn->addStretch(1);
  auto* icon = new QLabel(noRegister_);
  icon->setPixmap(appIconPixmap(AppIcon::pointOfSale, t.semantic.muted, 48, devicePixelRatioF()));
  noRegisterColumn->addWidget(icon, 0, Qt::AlignHCenter);
  auto* noRegisterText = new QLabel(QStringLiteral("No hay caja abierta actualmente"), noRegister_);
  noRegisterText->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.semantic.muted)));
  noRegisterColumn->addWidget(noRegisterText, 0, Qt::AlignHCenter);
  noRegisterColumn->addStretch(1);
  stack_->addWidget(noRegister_);

  empty_ = new QLabel(QStringLiteral("No hay ventas registradas en este turno"), stack_);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.semantic.muted)));
  stack_->addWidget(empty_);

  // The table: a bordered card, sideways scrolling below 800 points, rows
  // scrolling under a fixed header.
  scroll_ = new QScrollArea(stack_);
  scroll_->setObjectName(QStringLiteral("ventasTableCard"));
  // The inner widget grows with the card but not below its minimum width; a narrower card scrolls
  // sideways, moving header and rows together.
  scroll_->setWidgetResizable(true);
  // Vertical scrolling belongs to the list inside, which is what keeps the header in place.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setStyleSheet(
      QStringLiteral("#ventasTableCard { border: 1px solid %1; border-radius: 12px; background: %2; }")
          .arg(cssColor(t.semantic.hairline), cssColor(t.semantic.surfaceRaised)));
  auto* inner = new QWidget(scroll_);
  inner->setMinimumWidth(kMinWidth);
  auto* innerColumn = new QVBoxLayout(inner);
  innerColumn->setContentsMargins(0, 0, 0, 0);
  innerColumn->setSpacing(0);
  auto* header = new QWidget(inner);
  header->setObjectName(QStringLiteral("ventasHeader"));
  header->setFixedHeight(40);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(kPadX, 0, kPadX, 0);
  headerRow->setSpacing(0);
  const QStringList titles = {QStringLiteral("#"),    QStringLiteral("Detalle"), QStringLiteral("Total"),
                              QStringLiteral("Pago"), QStringLiteral("Cajero"),  QStringLiteral("Acciones")};
  // The stretch factors are the same weights `columnRects` uses, and there is no spacing between
  // the titles, so they follow the painted columns. "Acciones" is aligned right because the
  // buttons are placed from the right edge.
  for (int i = 0; i < 6; ++i)
    headerRow->addWidget(headerCell(titles[i], i == 5 ? Qt::AlignRight : Qt::AlignLeft, header), kWeights[i]);
  innerColumn->addWidget(header);
  auto* rule = new QWidget(inner);
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(t.semantic.hairline)));
  innerColumn->addWidget(rule);

  // Created before the delegate and the listeners below, which all use it.
  model_ = new VentasTableModel(ref_, this);
  list_ = new QListView(inner);
  list_->setObjectName(QStringLiteral("ventasRows"));
  list_->setModel(model_);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  // Rows differ in height, from 50 upwards, so scrolling row by row would move in uneven jumps.
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setMouseTracking(true);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  list_->setItemDelegate(new VentasRowDelegate(
      model_, [this](int row, Action action) { onAction(row, action); }, list_));
  innerColumn->addWidget(list_, 1);
  scroll_->setWidget(inner);
  stack_->setContent(scroll_);

  // A row whose items or payments arrived may need a new height.
  connect(model_, &QAbstractItemModel::dataChanged, this, [this] {
    QPointer<QListView> list(list_);
    // Waits for the event loop so that the view has finished handling the signal before its rows
    // are measured again.
    QTimer::singleShot(0, this, [list] {
      if (list) list->doItemsLayout();
    });
  });

  // Two kinds of reaction: `again` is for sources that decide which page and which sales are shown
  // and reloads the list; `redraw` is for sources that only change what existing rows display and
  // leaves the list as it is.
  auto again = [this](auto&) { refresh(); };
  auto redraw = [this](auto&) { model_->refreshAll(); };
  subscriptions_.push_back(ref_.listen<StreamNotifier<std::vector<InvoiceModel>>>(todayInvoicesStreamProvider, again));
  subscriptions_.push_back(ref_.listen<FiscalClosureNotifier>(fiscalClosureProvider, again));
  subscriptions_.push_back(ref_.listen<PaymentNotifier>(paymentProvider, redraw));
  subscriptions_.push_back(ref_.listen<PaymentMethodNotifier>(paymentMethodProvider, redraw));
  subscriptions_.push_back(ref_.listen<AuthNotifier>(authProvider, redraw));
  subscriptions_.push_back(ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, redraw));
  // Picks the first page. It runs last because it needs the model and the pages built above.
  refresh();
}

// Empty while loading and while the table is shown, as neither has a message.
QString VentasTable::messageText() const {
  if (mode_ == QLatin1String("error")) return stack_->messageLabel()->text();
  if (mode_ == QLatin1String("noRegister")) return QStringLiteral("No hay caja abierta actualmente");
  if (mode_ == QLatin1String("empty")) return empty_->text();
  return {};
}

// In the coordinates of the list's viewport, the same ones the delegate receives with a click.
QRect VentasTable::actionRect(int row, Action action) const {
  return buttonRect(list_->visualRect(model_->index(row)), action);
}

// Chooses one page, and the order of the tests is the priority: an error, then loading, then no
// open register, then no sales, then the table. With no register open, sales in the stream are not
// shown. The first three leave the model's rows untouched behind the page.
void VentasTable::refresh() {
  const auto& stream = ref_.read(todayInvoicesStreamProvider).state();
  if (const AsyncError* e = stream.errorOrNull()) {
    mode_ = QStringLiteral("error");
    stack_->showMessage(QStringLiteral("Error: ") + userErrorText(*e));
    return;
  }
  const std::vector<InvoiceModel>* invoices = stream.valueOrNull();
  if (!invoices) {
    mode_ = QStringLiteral("loading");
    stack_->showLoading();
    return;
  }
  if (!ref_.read(fiscalClosureProvider).state().openClosure) {
    mode_ = QStringLiteral("noRegister");
    stack_->setCurrentWidget(noRegister_);
    return;
  }
  std::vector<InvoiceModel> rows = newestFirst(*invoices);
  if (rows.empty()) {
    mode_ = QStringLiteral("empty");
    // Clears the rows as well, so the hidden list does not keep the sales of an earlier state.
    model_->setInvoices({});
    stack_->setCurrentWidget(empty_);
    return;
  }
  mode_ = QStringLiteral("table");
  model_->setInvoices(std::move(rows));
  stack_->showContent();
}

void VentasTable::onAction(int row, Action action) {
  if (row < 0 || row >= model_->rowCount()) return;
  // A copy, because opening a panel or asking for confirmation leaves time for the model's list to
  // be replaced.
  const InvoiceModel invoice = model_->invoiceAt(row);
  if (action == Action::view) {
    showEditModal(ref_, invoice);
    return;
  }
  // The row may have been voided since it was painted, so the state is checked again before the
  // flow starts.
  if (invoice.isVoided()) return;
  // Read at the moment of the tap. Without the permission the flow still starts, and asks for the
  // administrator unlock first.
  const bool canVoid = ref_.read(authProvider).state().can(kVoidPermission);
  detach(handleVoidTap(invoice, canVoid), QStringLiteral("VentasTable::handleVoidTap"));
}

// The parameters are taken by value because the coroutine is suspended while the dialogs are open,
// long after `onAction` has returned.
QCoro::Task<void> VentasTable::handleVoidTap(InvoiceModel invoice, bool canVoid) {
  QPointer<VentasTable> self(this);
  auto flow =
      unlockConfirmAndVoid(ref_, QPointer<QWidget>(this), invoice.id, canVoid, QStringLiteral("¿Anular venta #"));
  const bool voided = co_await std::move(flow);
  // The table may be destroyed during the wait, so `self` is tested before `this` is used. The
  // rows are not touched here; only `refresh` replaces them.
  if (voided && self) showSnackBar(this, QStringLiteral("Venta anulada correctamente"), SnackBarRole::error);
}

#include "moc_ventas_table.cpp"
