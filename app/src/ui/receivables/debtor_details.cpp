/*
 * Shows one debtor in a dialog with two tabs: open invoices, whose cards unfold to their items and
 * take payments, and past payments, whose receipts can be printed again. A watch on the pending
 * invoices drives both tabs, as a new emission rebuilds the invoice cards and, after the first,
 * rereads the history. Item lines arrive separately through a subscription made on an invoice's
 * first expansion, and the model keeps them by invoice id. Sizing, painting and click zones share
 * the same geometry functions and must be changed together. The history and reprint coroutines
 * watch for a dialog destroyed while they wait.
 */
#include "ui/receivables/debtor_details.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "ui/design/app_theme.h"
#include "base/format/app_currencies.h"
#include "domain/settings/general_settings_model.h"
#include "store/receivables/credit_payments_table.h"
#include "services/receivables/payment_pdf.h"
#include "state/receivables/receivables_reads.h"
#include "state/receivables/receivables_rules.h"
#include "state/sale/invoice_item_provider.h"
#include "store/engine/watch.h"
#include "state/sale/payment_method_provider.h"
#include "state/printing/billing_preview_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/receivables/invoice_payment_dialog.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "state/receivables/debt_payment.h"
#include "state/printing/print_output_provider.h"
#include "ui/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace receivables {

namespace {

// The English locale fixes the AM/PM mark whatever language the system uses. With AP in the
// pattern, hh counts twelve hours, so 14:07 becomes "02:07 PM".
QString dateText(const QDateTime& at) {
  return QLocale(QLocale::English).toString(at, QStringLiteral("dd/MM/yyyy hh:mm AP"));
}

// A corner radius of half the side turns the square label into a circle. For a size of 48, both
// the radius and the letter's pixel size are 24.
QLabel* roundAvatar(const QString& name, int size, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* avatar = new QLabel(avatarLetter(name), parent);
  avatar->setFixedSize(size, size);
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:%3px;font-weight:bold;font-size:%4px;")
                            .arg(t.scheme.primaryContainer.name(), t.scheme.onPrimaryContainer.name())
                            .arg(size / 2)
                            .arg(size / 2));
  return avatar;
}

// The invoice and the name are taken by value so the task owns them. The model's row may be
// replaced while the payment dialog is open.
QCoro::Task<void> openPayment(Ref ref, InvoiceModel invoice, QString name) {
  auto task = InvoicePaymentDialog::open(ref, std::move(invoice), std::move(name));
  co_await std::move(task);
}

// ---- the invoice card's geometry, shared by painting, sizing and hit-testing

constexpr int kCardGap = 12;  // between cards (the list's spacing)
// Sizes, painted positions and click zones are all computed from these, so changing a value here
// moves the drawing and its hit area together.
constexpr int kPadX = 16, kPadY = 12, kLineGap = 2, kButtonHeight = 38, kIconSide = 18;

// The three fonts of a card or payment row, derived from the view's font. Sizing, painting and
// zones each rebuild them from option.font, and they agree because they start from the same base.
struct CardFonts {
  QFont body, bold, balance;
};

CardFonts cardFonts(const QFont& base) {
  CardFonts f{base, base, base};
  f.bold.setBold(true);
  f.balance.setBold(true);
  f.balance.setPixelSize(16);
  return f;
}

// The heading is as high as the taller of two columns: three text lines on the left, a caption
// over the balance on the right. With a 16 px line and a 20 px balance font, the left needs 3 * 16
// + 2 * 2 = 52 and the right 16 + 2 + 20 = 38, so the result is 52.
int headingHeight(const CardFonts& f) {
  const int line = QFontMetrics(f.body).height();
  const int left = 3 * line + 2 * kLineGap;
  const int right = line + kLineGap + QFontMetrics(f.balance).height();
  return std::max(left, right);
}

// The divider, "Detalle de productos:" and `lines` item lines.
int detailHeight(const CardFonts& f, int lines) {
  const int line = QFontMetrics(f.body).height();
  // From left to right: the space above the divider, the divider, the space below it, the title
  // line, its gap and the item lines. With a 16 px line, two items need 8 + 1 + 6 + 16 + 4 + 2 *
  // 18 = 71. The card's paint() advances by the same steps, so a change here needs the same change
  // there.
  return 8 + 1 + 6 + line + 4 + lines * (line + kLineGap);
}

// Continuing with a 52 px heading, a folded card is 12 + 52 + 8 + 38 + 12 = 122 px high, and with
// two item lines it is 122 + 71 = 193.
int cardHeight(const CardFonts& f, bool expanded, int lines) {
  return kPadY + headingHeight(f) + (expanded ? detailHeight(f, lines) : 0) + 8 + kButtonHeight + kPadY;
}

// Shared by the model, the painting and the width calculation, so the click zone fits the words
// that are drawn.
QString toggleText(bool expanded) {
  return expanded ? QStringLiteral("Ocultar detalle") : QStringLiteral("Ver detalle");
}

struct CardGeometry {
  QRect card, inner, toggle, pay;
};

// Both buttons are measured up from the bottom edge, so their position does not depend on the
// number of item lines. The expanded flag matters just for the toggle's width, as its two labels
// differ in length.
CardGeometry cardGeometry(const QRect& rect, const CardFonts& f, bool expanded) {
  CardGeometry g;
  g.card = rect;
  g.inner = rect.adjusted(kPadX, kPadY, -kPadX, -kPadY);
  const QFontMetrics bold(f.bold);
  // QRect::bottom() is the last row inside the rectangle, hence the +1. In a 122 px card starting
  // at 0 the inner area ends at 109, so the buttons cover 72 to 109.
  const int top = g.inner.bottom() - kButtonHeight + 1;
  g.toggle =
      QRect(g.inner.left(), top, kIconSide + 6 + bold.horizontalAdvance(toggleText(expanded)) + 16, kButtonHeight);
  // The 32 is 16 px of padding on both sides of the filled button. The flat toggle starts at the
  // left edge and has 16 on its right alone.
  const int payWidth = kIconSide + 6 + bold.horizontalAdvance(QStringLiteral("ABONAR")) + 32;
  g.pay = QRect(g.inner.right() - payWidth + 1, top, payWidth, kButtonHeight);
  return g;
}

// ---- the payment row's geometry

constexpr int kRowPad = 12, kReprintHeight = 30;

// Takes the taller of the three texts and the amount above its button. If both fonts are 16 px
// high, the texts need 16 + 2 * 18 = 52 and the right side 16 + 4 + 30 = 50, which gives 24 + 52 =
// 76 with the padding.
int paymentRowHeight(const CardFonts& f) {
  const int line = QFontMetrics(f.body).height();
  const int texts = QFontMetrics(f.bold).height() + 2 * (line + kLineGap);
  const int right = QFontMetrics(f.bold).height() + 4 + kReprintHeight;
  return 2 * kRowPad + std::max(texts, right);
}

// Anchored to the bottom right corner of the padded row. Both the painting and the click zone call
// this, so the visible button and the clickable area are the same rectangle.
QRect reprintRect(const QRect& row, const CardFonts& f) {
  const QRect inner = row.adjusted(kRowPad, kRowPad, -kRowPad, -kRowPad);
  const int width = 16 + 6 + QFontMetrics(f.bold).horizontalAdvance(QStringLiteral("REIMPRIMIR")) + 16;
  return QRect(inner.right() - width + 1, inner.bottom() - kReprintHeight + 1, width, kReprintHeight);
}

// An item's width: the view's viewport less the list's margins.
int itemWidth(const QStyleOptionViewItem& option) {
  // During sizeHint() the option's rectangle is not yet the final one, so the width comes from the
  // viewport. The spacing lies on both sides of an item: a 560 px viewport with a spacing of 6
  // leaves 548. The lower limit of 1 covers a view that has no width yet.
  const auto* view = qobject_cast<const QListView*>(option.widget);
  const int width = view ? view->viewport()->width() - 2 * view->spacing() : option.rect.width();
  return std::max(1, width);
}

// Draws an icon and a text centred vertically in the rectangle, both in one colour. It changes the
// painter's pen but not its font, so the caller must set the font that was used to measure the
// rectangle.
void drawIconText(QPainter* p, const QRect& rect, AppIcon icon, const QColor& ink, const QString& text, int padLeft) {
  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  const QRect glyph(rect.left() + padLeft, rect.center().y() - kIconSide / 2 + 1, kIconSide, kIconSide);
  p->drawPixmap(glyph, appIconPixmap(icon, ink, kIconSide, dpr));
  p->setPen(ink);
  // QRect::right() is inclusive, so +7 leaves a 6 px gap. With a left edge of 0 and a padding of
  // 16, the icon covers 16 to 33 and the text starts at 40.
  p->drawText(QRect(glyph.right() + 7, rect.top(), rect.right() - glyph.right() - 6, rect.height()),
              Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace

// ---- pending invoices

void PendingInvoiceListModel::setInvoices(std::vector<InvoiceModel> invoices) {
  // Open cards are remembered by invoice id and not by row, because an invoice that is paid off
  // drops out and shifts the rows below it. Item lines already read stay in items_, so a card that
  // remains open keeps its content.
  std::map<qint64, bool> expanded;
  for (const Row& r : rows_) expanded[r.invoice.id] = r.expanded;
  beginResetModel();
  rows_.clear();
  rows_.reserve(invoices.size());
  for (InvoiceModel& inv : invoices) {
    Row r;
    r.date = dateText(inv.date);
    r.total = QStringLiteral("Total original: ") + colonAmount(inv.total);
    r.balance = colonAmount(inv.balance);
    // An invoice that was not listed before starts folded.
    const auto kept = expanded.find(inv.id);
    r.expanded = kept != expanded.end() && kept->second;
    // This must follow the lines above: they still read the date, amounts and id from `inv`, which
    // is moved from here.
    r.invoice = std::move(inv);
    rows_.push_back(std::move(r));
  }
  endResetModel();
}

// Out-of-range rows and unchanged states leave without a signal, which saves a needless new
// layout. Otherwise the view's dataChanged() handler lays the list out again, as the card's height
// has changed.
void PendingInvoiceListModel::setExpanded(int row, bool expanded) {
  if (row < 0 || row >= rowCount() || rows_[size_t(row)].expanded == expanded) return;
  rows_[size_t(row)].expanded = expanded;
  emit dataChanged(index(row), index(row), {ExpandedRole, ToggleRole});
}

// The lines are stored even if the invoice is no longer listed. The signal names no roles, which
// tells views that anything may have changed. That fits here, since both the content and the
// height of an open card depend on the items.
void PendingInvoiceListModel::setItems(qint64 invoiceId, ItemLines items) {
  items_[invoiceId] = std::move(items);
  for (int row = 0; row < rowCount(); ++row)
    if (rows_[size_t(row)].invoice.id == invoiceId) emit dataChanged(index(row), index(row));
}

// Null means that nothing has been stored for this invoice yet. The card's paint() treats that
// like a read in progress.
const PendingInvoiceListModel::ItemLines* PendingInvoiceListModel::itemsOf(qint64 invoiceId) const {
  const auto it = items_.find(invoiceId);
  return it == items_.end() ? nullptr : &it->second;
}

// The loading, error and "no products" messages take one line each, so the result is at least 1.
// Three loaded items give 3. The branches in paint() draw exactly this many lines, and a
// difference would leave a gap or run into the buttons.
int PendingInvoiceListModel::detailLineCount(int row) const {
  const ItemLines* items = itemsOf(rows_[size_t(row)].invoice.id);
  if (!items || items->status != ItemLines::Status::loaded) return 1;
  return std::max(1, int(items->lines.size()));
}

QVariant PendingInvoiceListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& r = rows_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return QStringLiteral("Factura #") + QString::number(r.invoice.id);
    case InvoiceIdRole:
      return r.invoice.id;
    case DateRole:
      return r.date;
    case TotalRole:
      return r.total;
    case BalanceRole:
      return r.balance;
    case ExpandedRole:
      return r.expanded;
    case ToggleRole:
      return toggleText(r.expanded);
    default:
      return {};
  }
}

// The line count is asked for only when the card is open, since cardHeight() ignores it for a
// folded one. With a foreign model the base class decides.
QSize ExpandableInvoiceCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  auto* model = qobject_cast<const PendingInvoiceListModel*>(index.model());
  if (!model) return QStyledItemDelegate::sizeHint(option, index);
  const bool expanded = model->isExpanded(index.row());
  return QSize(itemWidth(option),
               cardHeight(cardFonts(option.font), expanded, expanded ? model->detailLineCount(index.row()) : 0));
}

// Worked out afresh for the card's present state, because folding changes the toggle's label and
// with it the width of its zone.
QList<ItemZone> ExpandableInvoiceCardDelegate::zones(const QStyleOptionViewItem& option,
                                                     const QModelIndex& index) const {
  const CardGeometry g =
      cardGeometry(option.rect, cardFonts(option.font), index.data(PendingInvoiceListModel::ExpandedRole).toBool());
  return {{kToggle, g.toggle, QString()}, {kPay, g.pay, QString()}};
}

// Follows the layout that cardHeight() reserved: the heading from the top, the items below it if
// the card is open, and the buttons at the bottom from cardGeometry().
void ExpandableInvoiceCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
  auto* model = qobject_cast<const PendingInvoiceListModel*>(index.model());
  if (!model) return;
  const AppTheme& t = AppTheme::current();
  const int row = index.row();
  const bool expanded = model->isExpanded(row);
  const CardFonts f = cardFonts(option.font);
  const CardGeometry g = cardGeometry(option.rect, f, expanded);
  const int line = QFontMetrics(f.body).height();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  painted::drawCard(p, g.card, 14, t.scheme.surface, expanded ? t.scheme.primary : t.semantic.hairline,
                    expanded ? 2 : 1);

  // The balance, whole, on the right; the left column takes what is left.
  const QString balance = index.data(PendingInvoiceListModel::BalanceRole).toString();
  // The column must hold both the caption and the figure, so the wider one sets its width.
  const int balanceWidth = std::max(QFontMetrics(f.balance).horizontalAdvance(balance),
                                    QFontMetrics(f.body).horizontalAdvance(QStringLiteral("Saldo actual")));
  const QRect right(g.inner.right() - balanceWidth + 1, g.inner.top(), balanceWidth, headingHeight(f));
  p->setFont(f.body);
  p->setPen(t.scheme.onSurface);
  p->drawText(QRect(right.left(), right.top(), right.width(), line), Qt::AlignRight | Qt::AlignVCenter,
              QStringLiteral("Saldo actual"));
  p->setFont(f.balance);
  p->setPen(t.scheme.error);
  p->drawText(QRect(right.left(), right.top() + line + kLineGap, right.width(), QFontMetrics(f.balance).height()),
              Qt::AlignRight | Qt::AlignVCenter, balance);
  // Ends 12 px before the balance column. The lower limit of 0 prevents a negative width when a
  // long balance fills a narrow card.
  const QRect left(g.inner.left(), g.inner.top(), std::max(0, right.left() - 12 - g.inner.left()), headingHeight(f));
  int y = left.top();
  // Draws one line and moves `y` down, so the order of the calls below is the order on the card.
  // The bold line uses the body font's height too, as headingHeight() counts three body lines.
  const auto text = [&](const QFont& font, const QColor& ink, const QString& s) {
    p->setFont(font);
    p->setPen(ink);
    painted::drawElidedText(p, QRect(left.left(), y, left.width(), line), Qt::AlignLeft | Qt::AlignVCenter, s, 1);
    y += line + kLineGap;
  };
  text(f.bold, t.scheme.onSurface, index.data(Qt::DisplayRole).toString());
  text(f.body, t.semantic.muted, index.data(PendingInvoiceListModel::DateRole).toString());
  text(f.body, t.scheme.onSurface, index.data(PendingInvoiceListModel::TotalRole).toString());

  if (expanded) {
    // Jumps to the start of the details whatever the left column used, as the heading may be
    // taller than its three lines. From here `y` advances by the parts of detailHeight().
    y = g.inner.top() + headingHeight(f) + 8;
    p->setPen(t.semantic.hairline);
    p->drawLine(g.inner.left(), y, g.inner.right(), y);
    y += 1 + 6;
    p->setFont(f.bold);
    p->setPen(t.scheme.onSurface);
    p->drawText(QRect(g.inner.left(), y, g.inner.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("Detalle de productos:"));
    y += line + 4;
    p->setFont(f.body);
    // The items come directly from the model as a structure, not through a role. Their four
    // outcomes (pending, failed, empty, filled) each have a branch below.
    const PendingInvoiceListModel::ItemLines* items = model->itemsOf(model->invoiceAt(row).id);
    using Status = PendingInvoiceListModel::ItemLines::Status;
    if (!items || items->status == Status::loading) {
      p->setPen(t.semantic.muted);
      p->drawText(QRect(g.inner.left(), y, g.inner.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                  QStringLiteral("Cargando..."));
    } else if (items->status == Status::failed) {
      p->setPen(t.scheme.error);
      painted::drawElidedText(p, QRect(g.inner.left(), y, g.inner.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                              QStringLiteral("Error al cargar: ") + items->error, 1);
    } else if (items->lines.empty()) {
      p->setPen(t.scheme.onSurface);
      p->drawText(QRect(g.inner.left(), y, g.inner.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                  QStringLiteral("No hay productos."));
    } else {
      p->setPen(t.scheme.onSurface);
      const QFontMetrics metrics(f.body);
      for (const auto& [what, amount] : items->lines) {
        // The amount is measured first and drawn whole. The product name gets what remains less a
        // gap of 12 and is elided if it is longer.
        const int amountWidth = metrics.horizontalAdvance(amount);
        p->drawText(QRect(g.inner.right() - amountWidth + 1, y, amountWidth, line), Qt::AlignRight | Qt::AlignVCenter,
                    amount);
        painted::drawElidedText(p, QRect(g.inner.left(), y, std::max(0, g.inner.width() - amountWidth - 12), line),
                                Qt::AlignLeft | Qt::AlignVCenter, what, 1);
        y += line + kLineGap;
      }
    }
  }

  // The toggle, flat in the primary colour; "ABONAR" filled in the success colour.
  p->setFont(f.bold);
  // No left padding here, so the flat toggle's icon lines up with the card's texts.
  drawIconText(p, g.toggle, expanded ? AppIcon::visibilityOff : AppIcon::visibility, t.scheme.primary,
               toggleText(expanded), 0);
  // The outline is switched off for the filled button. drawIconText() sets a pen of its own
  // afterwards, so the label is still drawn.
  p->setPen(Qt::NoPen);
  p->setBrush(t.semantic.success);
  p->drawRoundedRect(QRectF(g.pay), 10, 10);
  drawIconText(p, g.pay, AppIcon::payments, Qt::white, QStringLiteral("ABONAR"), 16);
  p->restore();
}

// ---- payment history

void PaymentHistoryModel::setPayments(std::vector<CreditPayment> payments) {
  beginResetModel();
  payments_ = std::move(payments);
  endResetModel();
}

QVariant PaymentHistoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const CreditPayment& p = payments_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case NoteRole:
      // A missing note and an empty one are treated alike, so a row has a title in either case.
      return p.note && !p.note->isEmpty() ? *p.note : QStringLiteral("Abono");
    case InvoiceRole:
      return QStringLiteral("Abono a Factura #") + QString::number(p.invoiceId);
    case DateRole:
      return dateText(p.date);
    case AmountRole:
      return QStringLiteral("+ ") + colonAmount(p.amount);
    default:
      return {};
  }
}

// The index is not needed: rows have the same three texts and one button, so their height depends
// on the font alone.
QSize PaymentHistoryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(itemWidth(option), paymentRowHeight(cardFonts(option.font)));
}

QList<ItemZone> PaymentHistoryDelegate::zones(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {{kReprint, reprintRect(option.rect, cardFonts(option.font)), QString()}};
}

// The right side is laid out first, because the amount and the button must stay readable. The
// texts on the left take the remaining width and are elided.
void PaymentHistoryDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppTheme& t = AppTheme::current();
  const CardFonts f = cardFonts(option.font);
  const QRect row = option.rect;
  const QRect inner = row.adjusted(kRowPad, kRowPad, -kRowPad, -kRowPad);
  const int line = QFontMetrics(f.body).height();
  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  painted::drawCard(p, row, 12, t.semantic.surfaceRaised, Qt::transparent, 0);
  const QRect check(inner.left(), row.center().y() - 11, 22, 22);
  p->drawPixmap(check, appIconPixmap(AppIcon::checkCircle, t.semantic.success, 22, dpr));

  // The amount and the button on the right, whole.
  const QRect reprint = reprintRect(row, f);
  const QString amount = index.data(PaymentHistoryModel::AmountRole).toString();
  const int amountWidth = QFontMetrics(f.bold).horizontalAdvance(amount);
  // The amount and the button are stacked, so the text column must stop before the wider of the
  // two.
  const int rightWidth = std::max(reprint.width(), amountWidth);
  p->setFont(f.bold);
  p->setPen(t.semantic.success);
  p->drawText(QRect(inner.right() - amountWidth + 1, inner.top(), amountWidth, QFontMetrics(f.bold).height()),
              Qt::AlignRight | Qt::AlignVCenter, amount);
  drawIconText(p, reprint, AppIcon::print, t.scheme.primary, QStringLiteral("REIMPRIMIR"), 8);

  const int left = check.right() + 12;
  const int width = std::max(0, inner.right() - rightWidth - 12 - left);
  // Centres the block of three lines in the row. If the right side made the inner area 60 px high
  // and the texts need 52, they start 4 px lower.
  int y = inner.top() + (inner.height() - (QFontMetrics(f.bold).height() + 2 * (line + kLineGap))) / 2;
  p->setFont(f.bold);
  p->setPen(t.scheme.onSurface);
  painted::drawElidedText(p, QRect(left, y, width, QFontMetrics(f.bold).height()), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(PaymentHistoryModel::NoteRole).toString(), 1);
  y += QFontMetrics(f.bold).height() + kLineGap;
  p->setFont(f.body);
  painted::drawElidedText(p, QRect(left, y, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(PaymentHistoryModel::InvoiceRole).toString(), 1);
  y += line + kLineGap;
  p->setPen(t.semantic.muted);
  painted::drawElidedText(p, QRect(left, y, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(PaymentHistoryModel::DateRole).toString(), 1);
  p->restore();
}

// ---- the lists

PaintedCardListView::PaintedCardListView(ClickableItemDelegate* delegate, QWidget* parent)
    : QListView(parent), delegate_(delegate) {
  // setItemDelegate() does not take ownership, so the view adopts the delegate as a child and
  // callers may pass one created without a parent.
  delegate_->setParent(this);
  setItemDelegate(delegate_);
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Items are as wide as the viewport allows, so they must be laid out again after a resize.
  setResizeMode(QListView::Adjust);
  // QListView puts its spacing around each item. Half the gap on both sides of a card adds up to
  // the full 12 px between two neighbours.
  setSpacing(kCardGap / 2);
  setFrameShape(QFrame::NoFrame);
  // Without tracking, Qt reports movement just while a button is held, and the cursor could not
  // change on hovering over a zone.
  setMouseTracking(true);
  setStyleSheet(QStringLiteral("QListView{background:transparent;border:none;}"));
  delegate_->showHandOverZones(this);
}

// Gives an empty rectangle without a model or for a row out of range. The cast is needed because
// this method is const while the delegate is handed a non-const view.
QRect PaintedCardListView::zoneRect(int row, int zone) const {
  if (!model() || row < 0 || row >= model()->rowCount()) return {};
  return delegate_->zoneOf(const_cast<PaintedCardListView*>(this), model()->index(row, 0), zone).rect;
}

void PaintedCardListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                      const QList<int>& roles) {
  // The base class goes first so that its own handling of the change is kept. The delayed layout
  // lets several changes in a row share a single pass.
  QListView::dataChanged(topLeft, bottomRight, roles);
  // A card that grew or shrank moves the ones below it.
  scheduleDelayedItemsLayout();
}

// ---- the dialog

DebtorDetailsDialog::DebtorDetailsDialog(Ref ref, qint64 customerId, QString name, double amount, QWidget* parent)
    : QFrame(parent), ref_(ref), customerId_(customerId), name_(std::move(name)) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("DebtorDetailsDialog"));
  setStyleSheet(QStringLiteral("#DebtorDetailsDialog{background:%1;border-radius:20px;}").arg(t.scheme.surface.name()));
  setMaximumSize(600, 700);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  auto* head = new QHBoxLayout;
  head->addWidget(roundAvatar(name_, 48, this));
  auto* who = new QVBoxLayout;
  auto* nameLabel = new QLabel(this);
  nameLabel->setStyleSheet(QStringLiteral("font-weight:bold;font-size:18px;"));
  // Elided at 380 px so that a long name leaves room for the avatar and the close button within
  // the 600 px limit.
  nameLabel->setText(nameLabel->fontMetrics().elidedText(name_, Qt::ElideRight, 380));
  who->addWidget(nameLabel);
  QColor tint = t.scheme.error;
  tint.setAlphaF(0.12);
  auto* total = new QLabel(QStringLiteral("Deuda Total: ") + colonAmount(amount), this);
  total->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:8px;padding:3px 8px;font-weight:bold;")
                           .arg(t.scheme.error.name(), tint.name(QColor::HexArgb)));
  who->addWidget(total, 0, Qt::AlignLeft);
  head->addLayout(who, 1);
  auto* close = new QPushButton(this);
  close->setIcon(appIcon(AppIcon::close, t.scheme.onSurface, 20));
  close->setFixedSize(32, 32);
  close->setFlat(true);
  connect(close, &QPushButton::clicked, this, [this] { closeDialog(this); });
  head->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(head);

  tabs_ = new QTabWidget(this);
  // Created without a parent because addTab() hands the page over to the tab widget.
  auto* pendingPage = new QWidget;
  auto* pendingColumn = new QVBoxLayout(pendingPage);
  pendingColumn->setContentsMargins(0, 0, 0, 0);
  pendingEmpty_ = new QLabel(QStringLiteral("No hay facturas pendientes."), pendingPage);
  pendingEmpty_->setAlignment(Qt::AlignCenter);
  pendingColumn->addWidget(pendingEmpty_);
  pending_ = new PendingInvoiceListModel(this);
  auto* cards = new ExpandableInvoiceCardDelegate;
  pendingView_ = new PaintedCardListView(cards, pendingPage);
  pendingView_->setModel(pending_);
  pendingColumn->addWidget(pendingView_, 1);
  // Taps outside the two zones are ignored. Folding happens at once, while a payment waits for its
  // own dialog and therefore runs as a detached task.
  connect(cards, &ClickableItemDelegate::zoneClicked, this, [this](const QModelIndex& index, int zone) {
    if (zone == ExpandableInvoiceCardDelegate::kToggle)
      toggleInvoice(index.row());
    else if (zone == ExpandableInvoiceCardDelegate::kPay)
      detach(payInvoice(index.row()), QStringLiteral("ExpandableInvoiceCard::abonar"));
  });
  tabs_->addTab(pendingPage, QStringLiteral("Facturas Pendientes"));

  auto* historyPage = new QWidget;
  auto* historyColumn = new QVBoxLayout(historyPage);
  historyColumn->setContentsMargins(0, 0, 0, 0);
  historyMessage_ = new QLabel(historyPage);
  historyMessage_->setAlignment(Qt::AlignCenter);
  historyColumn->addWidget(historyMessage_, 1);
  history_ = new PaymentHistoryModel(this);
  auto* rows = new PaymentHistoryDelegate;
  historyView_ = new PaintedCardListView(rows, historyPage);
  historyView_->setModel(history_);
  historyColumn->addWidget(historyView_, 1);
  connect(rows, &ClickableItemDelegate::zoneClicked, this, [this](const QModelIndex& index, int zone) {
    // The row is checked again because loadHistory() empties the model at the start of a reread,
    // and paymentAt() needs a row that exists.
    if (zone != PaymentHistoryDelegate::kReprint || index.row() >= history_->rowCount()) return;
    detach(reprint(history_->paymentAt(index.row())), QStringLiteral("DebtorDetailsDialog::reprint"));
  });
  tabs_->addTab(historyPage, QStringLiteral("Historial de Abonos"));
  column->addWidget(tabs_, 1);

  // The pending invoices follow every write to the invoices; the history is
  // read again with them (a payment writes both).
  pendingEmpty_->hide();
  // The invoice list and its empty message both stay hidden until the first emission. Showing
  // either earlier would claim that there are, or are not, pending invoices before the read has
  // answered.
  pendingView_->hide();
  historyView_->hide();
  const qint64 customer = customerId_;
  pendingWatch_ = watchPendingInvoices(ref_, customer);
  pendingWatch_->setListener([this](const std::vector<InvoiceModel>& open) {
    // The constructor starts the first history read itself, so the first emission is skipped here.
    // Otherwise opening the dialog would read the payments twice.
    const bool first = pendingWatch_->emissions() == 1;
    rebuildPending(open);
    if (!first) detach(loadHistory(), QStringLiteral("DebtorDetailsDialog::history"));
  });
  detach(loadHistory(), QStringLiteral("DebtorDetailsDialog::history"));
}

QSize DebtorDetailsDialog::sizeHint() const { return QSize(600, 700); }

// Exactly one of the list and the message is visible afterwards. Open cards stay open across the
// rebuild, since setInvoices() carries their state over.
void DebtorDetailsDialog::rebuildPending(const std::vector<InvoiceModel>& open) {
  pending_->setInvoices(open);
  pendingEmpty_->setVisible(open.empty());
  pendingView_->setVisible(!open.empty());
}

// The state is flipped before the items are requested, so the card unfolds at once and shows its
// loading line until showItems() delivers.
void DebtorDetailsDialog::toggleInvoice(int row) {
  if (row < 0 || row >= pending_->rowCount()) return;
  const bool expand = !pending_->isExpanded(row);
  pending_->setExpanded(row, expand);
  // From here on the invoice is known by its id. The row may belong to another invoice by the time
  // the items arrive.
  const qint64 id = pending_->invoiceAt(row).id;
  // Folding a card keeps its subscription, and opening it again finds one in place. The lines
  // reappear without another request.
  if (!expand || itemSubscriptions_.count(id)) return;
  // Read on the first expansion, then kept (and followed) while the dialog is open.
  itemSubscriptions_[id] = ref_.listen<FutureNotifier<std::vector<InvoiceItemWithProduct>>>(
      invoiceItemWithProductProvider(id), [this, id](auto&) { showItems(id); }, true);
}

// Turns the providers' state into a text-ready form for the model. It runs again on later changes,
// and setItems() then replaces the previous lines as a whole.
void DebtorDetailsDialog::showItems(qint64 invoiceId) {
  const auto& value = ref_.read(invoiceItemWithProductProvider(invoiceId)).state();
  PendingInvoiceListModel::ItemLines lines;
  using Status = PendingInvoiceListModel::ItemLines::Status;
  // The named items stand empty while the items themselves are still read.
  if (value.isLoading() || ref_.read(invoiceItemProvider(invoiceId)).state().isLoading) {
    lines.status = Status::loading;
  } else if (const auto* items = value.valueOrNull()) {
    lines.status = Status::loaded;
    // A quantity of 2 becomes "2x " followed by the product name, with the line's total as the
    // second text.
    for (const InvoiceItemWithProduct& item : *items)
      lines.lines.emplace_back(QString::number(item.quantity) + QStringLiteral("x ") + item.productName,
                               colonAmount(item.total));
  } else {
    lines.status = Status::failed;
    // Neither loading nor a value is left at this point, so the state must hold an error. The
    // dereference relies on that order of tests.
    lines.error = value.errorOrNull()->message;
  }
  pending_->setItems(invoiceId, std::move(lines));
}

// Nothing is updated here after the payment dialog closes. A payment changes the invoice, the
// watch emits, and its listener rebuilds the cards and rereads the history.
QCoro::Task<void> DebtorDetailsDialog::payInvoice(int row) {
  if (row < 0 || row >= pending_->rowCount()) co_return;
  auto task = openPayment(ref_, pending_->invoiceAt(row), name_);
  co_await std::move(task);
}

// Clears the list, shows a loading message, then replaces it with rows, an empty message or an
// error. Calls may overlap, as a write can trigger a reread while an earlier one is waiting.
QCoro::Task<void> DebtorDetailsDialog::loadHistory() {
  QPointer<DebtorDetailsDialog> self(this);
  // A number for this read. If read 1 is still waiting when a payment starts read 2, the member is
  // already 2 when read 1 returns, so its outdated rows are dropped.
  const quint64 round = ++historyRound_;
  history_->setPayments({});
  historyView_->hide();
  historyMessage_->setStyleSheet(QString());
  historyMessage_->setText(QStringLiteral("Cargando..."));
  historyMessage_->show();
  // The read is given local copies, so it does not depend on the dialog's members while it is
  // waiting.
  const Ref ref = ref_;
  const qint64 customer = customerId_;
  std::vector<CreditPayment> rows;
  bool failed = false;
  try {
    auto task = readCreditPayments(ref, customer);
    rows = co_await std::move(task);
  } catch (...) {
    // The failure is just noted here, so that the check below comes first. An outdated read that
    // fails must not overwrite the result of a newer one.
    failed = true;
  }
  // The pointer is tested first because historyRound_ is a member and may not be touched once the
  // dialog is gone.
  if (!self || round != historyRound_) co_return;
  const AppTheme& t = AppTheme::current();
  if (failed) {
    historyMessage_->setText(QStringLiteral("Error al cargar historial"));
    historyMessage_->setStyleSheet(QStringLiteral("color:%1;").arg(t.scheme.error.name()));
    co_return;
  }
  if (rows.empty()) {
    historyMessage_->setText(QStringLiteral("Aún no hay abonos registrados."));
    co_return;
  }
  historyMessage_->hide();
  history_->setPayments(std::move(rows));
  historyView_->show();
}

// The payment is taken by value because the history model may be cleared and refilled while the
// invoice is being read.
QCoro::Task<void> DebtorDetailsDialog::reprint(CreditPayment payment) {
  QPointer<DebtorDetailsDialog> self(this);
  const PrintOutput output = ref_.read(printOutputProvider);
  try {
    const BillingPreviewModel* held = ref_.read(billingPreviewProvider).record();
    // Copied, or built from the defaults if no design is held. The pointer from the provider may
    // no longer be valid after the waits below.
    const BillingPreviewModel design = held ? *held : BillingPreviewModel::defaults();
    const QList<PaymentMethodModel>& methods = ref_.read(paymentMethodProvider).state().methods;
    if (methods.isEmpty()) throw std::runtime_error("no hay métodos de pago");
    // The first method stands in when the payment's own method is no longer in the list. It is a
    // copy because it is used after the wait for the invoice.
    PaymentMethodModel method = methods.front();
    for (const PaymentMethodModel& m : methods)
      if (m.id == payment.methodId) method = m;
    auto read = readInvoice(ref_, payment.invoiceId);
    const std::optional<InvoiceModel> invoice = co_await std::move(read);
    // The rest uses the dialog's members and the dialog as the origin of messages, so a dialog
    // closed during the read ends the reprint silently.
    if (!self) co_return;
    if (!invoice) throw std::runtime_error("la factura no está en la lista");
    const GeneralSettingsModel* settings = ref_.read(generalSettingsProvider).record();
    PaymentReceiptInput in;
    // Without a general settings record the symbol is looked up for the code "CRC".
    in.currencySymbol = AppCurrencies::byCode(settings ? settings->currencyCode : QStringLiteral("CRC")).symbol;
    in.customerName = name_;
    in.invoiceId = payment.invoiceId;
    in.paymentMethod = method.name;
    in.remainingBalance = invoice->balance;
    in.amountPaid = payment.amount;
    in.previousBalance = invoice->balance + payment.amount;
    auto task =
        PaymentPrinterHelper::printPayment(PrintContext::of(this, snackBarSink(this, SnackBarRole::red)).to(output), in,
                                           design);
    co_await std::move(task);
  } catch (const std::exception& e) {
    // Errors thrown above and failures while printing end up here. The console gets the cause, the
    // user a general message, and that message just if the dialog still exists.
    Console::print(QStringLiteral("Error al reimprimir abono: ") + QString::fromUtf8(e.what()));
    if (self) showSnackBar(this, QStringLiteral("Error al reimprimir."), SnackBarRole::error);
    // Leaving here keeps the notice below from appearing after a failure.
    co_return;
  }
  if (self) showSnackBar(this, QStringLiteral("Reimprimiendo comprobante..."), SnackBarRole::info);
}

// The dialog's result is dropped. The list of debtors learns of payments through its own watch on
// the sums, not from this call.
QCoro::Task<void> showDebtorDetails(Ref ref, qint64 customerId, QString name, double amount) {
  auto task = showDialog<bool>(ref, new DebtorDetailsDialog(ref, customerId, std::move(name), amount));
  co_await std::move(task);
}

}  // namespace receivables

#include "moc_debtor_details.cpp"
