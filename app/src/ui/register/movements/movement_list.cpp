/*
 * Paints movements as cards in a list without a widget per row. The view gives the entries and the
 * currency symbol to its model, the model turns a row into texts and colours on request, and the
 * delegate measures and paints from them. Measuring uses only the row's shape, meaning which
 * optional lines it has, so shape, height and painting must agree. A click on a deposit or
 * withdrawal opens its detail dialog, and a true result from it leads to a reprint.
 */
#include "ui/register/movements/movement_list.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "base/format/app_currencies.h"
#include "base/format/date_format.h"
#include "base/format/number_format.h"
#include "domain/settings/general_settings_model.h"
#include "state/register/movement_reprint.h"
#include "state/settings/general_settings_provider.h"
#include "ui/register/movements/movement_detail_dialog.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_icons.h"
#include "services/log/user_error_text.h"

#include <QPainter>
#include <QPointer>
#include <stdexcept>

// Turns an entry into what its row shows, with wording, icons and signs chosen by the look. It
// keeps nothing between calls.
MovementRowText movementRowText(const MovementEntry& entry, MovementLook look, const QString& symbol) {
  const AppTheme& t = AppTheme::current();
  const bool panel = look == MovementLook::panel;
  const QString& type = entry.type;
  const bool deposit = type == QLatin1String("ingreso"), withdrawal = type == QLatin1String("retiro");
  const bool opening = type == QLatin1String("apertura"), sale = type == QLatin1String("venta");
  MovementRowText r;
  // Neutral values come first, so an entry of a type not matched below still gets a complete row.
  r.icon = panel ? AppIcon::info : AppIcon::swapHoriz;
  r.iconColor = t.semantic.muted;
  r.title = QStringLiteral("Movimiento");
  if (opening) {
    r.icon = panel ? AppIcon::store : AppIcon::lockOpen;
    r.iconColor = panel ? t.scheme.primary : t.semantic.muted;
    r.title = panel ? QStringLiteral("Apertura de Caja") : QStringLiteral("Apertura de caja");
  } else if (sale) {
    r.icon = panel ? AppIcon::receiptLong : AppIcon::pointOfSale;
    r.iconColor = t.semantic.success;
    r.title = panel ? QStringLiteral("Venta") : QStringLiteral("Venta registrada");
  } else if (deposit) {
    r.icon = AppIcon::add;
    r.iconColor = t.semantic.success;
    r.title = panel ? QStringLiteral("Ingreso de Dinero") : QStringLiteral("Ingreso de dinero");
  } else if (withdrawal) {
    r.icon = AppIcon::remove;
    r.iconColor = t.scheme.error;
    r.title = panel ? QStringLiteral("Retiro de Dinero") : QStringLiteral("Retiro de dinero");
  }
  // Only these rows have a detail dialog, so only they get the chevron, the hover tint and the
  // pointing cursor.
  r.reacts = deposit || withdrawal;
  // The optional lines are taken from the same function that measuring uses; deciding them
  // separately here could make the text outgrow its row.
  const MovementRowShape shape = movementRowShape(entry, look);
  if (shape.detail) r.detail = QStringLiteral("Detalle: ") + rowDescription(entry);
  r.personalTag = shape.personalTag;
  r.when = formatDateTime(entry.date, panel ? u"hh:mm a" : u"dd/MM/yyyy - hh:mm a");
  const QString figure = symbol + formatNumber(entry.amount, NumberStyle::plain(2));
  // The panel signs each row: an opening gets "+ " like a sale, and only a withdrawal gets "- ".
  // The dialog puts no space after the sign and leaves an opening unsigned and muted.
  if (panel) {
    r.amount = (withdrawal ? QStringLiteral("- ") : QStringLiteral("+ ")) + figure;
    r.amountColor = withdrawal ? t.scheme.error : t.semantic.success;
  } else {
    const QString sign = (sale || deposit) ? QStringLiteral("+") : withdrawal ? QStringLiteral("-") : QString();
    r.amount = sign + figure;
    r.amountColor = (sale || deposit) ? t.semantic.success : withdrawal ? t.scheme.error : t.semantic.muted;
  }
  return r;
}

// Says which optional lines a row has without formatting dates or amounts, so it is cheap enough
// to run for each row at layout. The personal tag belongs to the panel alone.
MovementRowShape movementRowShape(const MovementEntry& entry, MovementLook look) {
  const bool withdrawal = entry.type == QLatin1String("retiro");
  const bool reacts = withdrawal || entry.type == QLatin1String("ingreso");
  return {reacts && !rowDescription(entry).isEmpty(),
          look == MovementLook::panel && withdrawal && entry.personalExpense};
}

// The symbol changes inside the reset together with the entries, so no row is drawn with new
// amounts and the old currency.
void MovementListModel::setEntries(MovementEntries entries, QString currencySymbol) {
  beginResetModel();
  entries_ = std::move(entries);
  symbol_ = std::move(currencySymbol);
  endResetModel();
}

// Each call builds the whole row text again. The delegate asks rowText() directly; the roles serve
// the view's cursor and tooltips, and code that reads the rows through the model.
QVariant MovementListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const MovementRowText r = rowText(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
      return r.title;
    case DetailRole:
      return r.detail;
    case PersonalTagRole:
      return r.personalTag;
    case WhenRole:
      return r.when;
    case AmountRole:
      return r.amount;
    case ReactsRole:
      return r.reacts;
    case Qt::ToolTipRole:
      // An invalid value means no tooltip. Otherwise the tooltip gives the full detail, which the
      // row may have cut.
      return r.detail.isEmpty() ? QVariant() : QVariant(r.detail);
    default:
      return {};
  }
}

namespace {

// Used by both measuring and painting; a spacing changed in only one of them would misplace the
// lines.
constexpr int kPadX = 12, kPadY = 10, kGap = 12, kLineGap = 2;

struct RowMetrics {
  QFont title, detail, tag, when, amount;
};

// The detail line uses the view's own font and the others the theme's scaled ones, so row heights
// depend on both.
RowMetrics rowFonts(const QFont& base, const DesignScale& scale) {
  const AppTheme& t = AppTheme::current();
  RowMetrics m{t.text.titleSmall.font(scale), base, t.text.labelSmall.font(scale), t.text.bodySmall.font(scale),
               t.text.titleMedium.font(scale)};
  m.title.setBold(true);
  m.tag.setWeight(QFont::Black);
  m.amount.setBold(true);
  return m;
}

int iconWidth(MovementLook look) { return look == MovementLook::panel ? 36 : 24; }

// Adds up the lines and the padding. With a title 20 px high and a time 16 px high: 20 + 2 + 16 =
// 38, plus 20 of padding gives 58; a detail of 18 px adds 20 more, giving 78.
int rowHeight(MovementRowShape shape, const RowMetrics& f) {
  int h = QFontMetrics(f.title).height();
  if (shape.detail) h += kLineGap + QFontMetrics(f.detail).height();
  if (shape.personalTag) h += kLineGap + QFontMetrics(f.tag).height() + 4;
  h += kLineGap + QFontMetrics(f.when).height();
  // The panel's icon width of 36 is the floor for both looks, so no row is lower than 56 px.
  return std::max(h, iconWidth(MovementLook::panel)) + 2 * kPadY;
}

// Gets the shape back from finished texts, so painting centres its lines with the same sum that
// gave the row its height.
int rowHeight(const MovementRowText& r, const RowMetrics& f) {
  return rowHeight({!r.detail.isEmpty(), r.personalTag}, f);
}

}  // namespace

int MovementRowDelegate::heightOf(MovementRowShape shape, const QFont& base, const DesignScale& designScale) const {
  // A day of sales is thousands of rows, each measured at every layout: the
  // four heights are measured once per font.
  const int scale = designScale.spi(1000);  // the theme's text sizes follow it
  // A change of font or of scale discards the four heights. The scale is kept as a whole number,
  // so it compares exactly.
  if (!heights_ || heights_->base != base || heights_->scale != scale) {
    const RowMetrics f = rowFonts(base, designScale);
    heights_ = Heights{base,
                       scale,
                       {rowHeight({false, false}, f), rowHeight({false, true}, f), rowHeight({true, false}, f),
                        rowHeight({true, true}, f)}};
  }
  // The detail counts 2 and the tag 1, matching the order in which the heights were stored: tag
  // only is 1, detail only is 2, both are 3. The two orders must change together.
  return heights_->of[(shape.detail ? 2 : 0) + (shape.personalTag ? 1 : 0)];
}

QSize MovementRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  auto* model = qobject_cast<const MovementListModel*>(index.model());
  if (!model) return QStyledItemDelegate::sizeHint(option, index);
  // The width follows the view, so a view 400 px wide gives rows of 376. The floor of 1 keeps the
  // size valid in a very narrow view.
  const int width = option.widget ? option.widget->width() : 300;
  return QSize(std::max(1, width - 24),
               heightOf(model->rowShape(index.row()), option.font, DesignScale::of(option.widget)));
}

// Places the icon on the left and the chevron and amount on the right first; the text lines share
// what is left, so a long description is cut before the amount is.
void MovementRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  auto* model = qobject_cast<const MovementListModel*>(index.model());
  if (!model) return;
  const AppTheme& t = AppTheme::current();
  const MovementRowText r = model->rowText(index.row());
  const RowMetrics f = rowFonts(option.font, DesignScale::of(option.widget));
  const QRect row = option.rect;
  // The view uses one painter for many rows, so pen, brush, font and hints are restored at the
  // end.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const bool hovered = r.reacts && (option.state & QStyle::State_MouseOver);
  QColor hover = t.scheme.primary;
  hover.setAlpha(14);
  painted::drawCard(p, row, 12, t.semantic.surfaceRaised, t.semantic.hairline);
  // A second, faint card over the first tints the row while its surface stays visible.
  if (hovered) painted::drawCard(p, row, 12, hover, Qt::transparent, 0);

  const QRect inner = row.adjusted(kPadX, kPadY, -kPadX, -kPadY);
  const qreal dpr = p->device()->devicePixelRatioF();
  // The icon, centred on the row's height.
  const int iconSide = iconWidth(model->look());
  const QRect iconBox(inner.left(), row.center().y() - iconSide / 2, iconSide, iconSide);
  if (model->look() == MovementLook::panel) {
    QColor badge = r.iconColor;
    badge.setAlphaF(0.12);
    p->setPen(Qt::NoPen);
    p->setBrush(badge);
    p->drawEllipse(iconBox);
    // The 36 px badge less 8 on each side leaves 20, the size the icon is rendered at, so it is
    // not scaled.
    p->drawPixmap(iconBox.adjusted(8, 8, -8, -8), appIconPixmap(r.icon, r.iconColor, 20, dpr));
  } else {
    p->drawPixmap(iconBox, appIconPixmap(r.icon, r.iconColor, 24, dpr));
  }

  // The right side: the amount whole, then the chevron.
  int right = inner.right();
  if (r.reacts) {
    // QRect::right() is the last pixel inside, hence the + 1: with right at 100 an 18 px chevron
    // starts at 83 and covers 83 to 100.
    const QRect chevron(right - 18 + 1, row.center().y() - 9, 18, 18);
    p->drawPixmap(chevron, appIconPixmap(AppIcon::chevronRight, t.semantic.muted, 18, dpr));
    right = chevron.left() - kGap;
  }
  p->setFont(f.amount);
  const int amountWidth = QFontMetrics(f.amount).horizontalAdvance(r.amount);
  const QRect amountRect(right - amountWidth + 1, row.top(), amountWidth, row.height());
  p->setPen(r.amountColor);
  p->drawText(amountRect, Qt::AlignRight | Qt::AlignVCenter, r.amount);

  // The column between them; every line cut with "…" when it does not fit.
  const int left = iconBox.right() + kGap + 1;
  // With left at 60 and the amount starting at 200, the text gets 200 - 12 - 60 = 128 px. When the
  // amount takes all the room the width is 0 rather than negative.
  const int width = std::max(0, amountRect.left() - kGap - left);
  // rowHeight() less its padding is the height of the content; half of what the row has beyond
  // that goes above the first line.
  int y = inner.top() + (inner.height() - (rowHeight(r, f) - 2 * kPadY)) / 2;
  // Draws one line and moves y below it, so the order of the calls is the order on screen.
  const auto line = [&](const QFont& font, const QColor& colour, const QString& text) {
    p->setFont(font);
    p->setPen(colour);
    const int h = QFontMetrics(font).height();
    painted::drawElidedText(p, QRect(left, y, width, h), Qt::AlignLeft | Qt::AlignVCenter, text, 1);
    y += h + kLineGap;
  };
  line(f.title, t.scheme.onSurface, r.title);
  if (!r.detail.isEmpty()) {
    if (model->look() == MovementLook::dialog) {
      // "Detalle: " bold in the main text colour, the description after it.
      QFont bold = f.detail;
      bold.setBold(true);
      const QString head = QStringLiteral("Detalle: ");
      p->setFont(bold);
      p->setPen(t.scheme.onSurface);
      // The height comes from the regular detail font even for the bold word, because rowHeight()
      // counted that one; another height would shift the lines below.
      const int h = QFontMetrics(f.detail).height();
      const int headWidth = std::min(width, QFontMetrics(bold).horizontalAdvance(head));
      p->drawText(QRect(left, y, headWidth, h), Qt::AlignLeft | Qt::AlignVCenter, head);
      p->setFont(f.detail);
      p->setPen(t.scheme.onSurfaceVariant);
      // Cuts off the prefix that movementRowText() added. Both literals must stay identical, or
      // the description would lose letters or repeat the word.
      painted::drawElidedText(p, QRect(left + headWidth, y, std::max(0, width - headWidth), h),
                              Qt::AlignLeft | Qt::AlignVCenter, r.detail.mid(head.size()), 1);
      y += h + kLineGap;
    } else {
      line(f.detail, t.scheme.onSurfaceVariant, r.detail);
    }
  }
  if (r.personalTag) {
    p->setFont(f.tag);
    const QString tag = QStringLiteral("GASTO PERSONAL");
    const QFontMetrics m(f.tag);
    // Text width plus 12, limited to the column, and the same 4 px of extra height that
    // rowHeight() adds for the tag.
    const QRect pill(left, y, std::min(width, m.horizontalAdvance(tag) + 12), m.height() + 4);
    QColor fill = t.semantic.warning;
    fill.setAlpha(26);
    p->setPen(t.semantic.warning);
    p->setBrush(fill);
    // Moving the outline in by half a pixel centres a 1 px pen on whole pixels, so it stays sharp
    // with antialiasing.
    p->drawRoundedRect(QRectF(pill).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p->drawText(pill, Qt::AlignCenter, m.elidedText(tag, Qt::ElideRight, pill.width() - 4));
    y += pill.height() + kLineGap;
  }
  line(f.when, t.semantic.muted, r.when);
  p->restore();
}

MovementListView::MovementListView(Ref ref, MovementLook look, QWidget* parent) : QListView(parent), ref_(ref) {
  model_ = new MovementListModel(look, this);
  delegate_ = new MovementRowDelegate(this);
  setModel(model_);
  setItemDelegate(delegate_);
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Row sizes depend on the view's width, so the rows must be laid out again when it is resized.
  setResizeMode(QListView::Adjust);
  setSpacing(look == MovementLook::panel ? 5 : 4);
  setFrameShape(QFrame::NoFrame);
  // Without tracking, entered and viewportEntered would arrive only while a button is held, and
  // the cursor would not follow the rows.
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover);
  setStyleSheet(QStringLiteral("QListView{background:transparent;border:none;}"));
  connect(this, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
    if (index.data(MovementListModel::ReactsRole).toBool())
      viewport()->setCursor(Qt::PointingHandCursor);
    else
      viewport()->unsetCursor();
  });
  // Covers the gaps and the space below the last row, where entered is not sent and the pointing
  // hand would otherwise stay.
  connect(this, &QAbstractItemView::viewportEntered, this, [this] { viewport()->unsetCursor(); });
  connect(delegate_, &ClickableItemDelegate::zoneClicked, this, [this](const QModelIndex& index, int) {
    // Openings and sales have no detail dialog, so a click on them ends here.
    if (!model_->entryAt(index.row())->isCashMovement()) return;
    detach(showDetailDialog(index.row()), QStringLiteral("MovementListView::showDetailDialog"));
  });
}

// The symbol is fixed at this call, so a change of currency shows only when entries are set again;
// the panel does that when the settings change. Without settings or a code, CRC is used.
void MovementListView::setEntries(MovementEntries entries) {
  const GeneralSettingsModel* settings = ref_.read(generalSettingsProvider).record();
  const QString code = settings && !settings->currencyCode.isEmpty() ? settings->currencyCode : QStringLiteral("CRC");
  model_->setEntries(std::move(entries), AppCurrencies::byCode(code).symbol);
}

QCoro::Task<void> MovementListView::showDetailDialog(int row) {
  // Both checks are repeated here because the method takes a bare row number and does not depend
  // on the click handler.
  if (row < 0 || row >= model_->rowCount()) co_return;
  // Holding the shared pointer keeps the entry alive while the dialog is open, even if the model
  // is given new entries and the row number comes to mean another movement.
  const std::shared_ptr<MovementEntry> entry = model_->entryAt(row);
  if (!entry->isCashMovement()) co_return;
  QPointer<MovementListView> self(this);
  const Ref ref = ref_;
  // Only the panel's look opens the dialog with the personal-expense editor.
  auto* dialog = new MovementDetailDialog(ref, entry, model_->look() == MovementLook::panel);
  PopupOptions options = dialogOptions();
  options.name = QStringLiteral("movement-detail");
  auto shown = showDialog<bool>(ref, dialog, options);
  const std::optional<bool> reprint = co_await std::move(shown);
  // Dismissing the dialog gives no value, and that ends here just as false does. If the view was
  // destroyed in the meantime nothing is printed, because the next call needs it.
  if (!self || !reprint || !*reprint) co_return;
  auto printing = reprintMovement(entry);
  co_await std::move(printing);
}

// The entry is taken by value so that the coroutine's frame owns a reference across its waits.
QCoro::Task<void> MovementListView::reprintMovement(std::shared_ptr<MovementEntry> entry) {
  QPointer<MovementListView> self(this);
  const Ref ref = ref_;
  const std::optional<qint64> id = entry->id;
  try {
    // The stored movement, as the first print had it (method, user, shift).
    if (!id) throw std::runtime_error("Movimiento no encontrado.");
    auto printing = reprintStoredMovement(ref, *id);
    co_await std::move(printing);
    if (self) showSnackBar(this, QStringLiteral("Reimprimiendo movimiento..."), SnackBarRole::success, 2000);
  } catch (...) {
    // Both error texts are made inside the handler, since neither call is handed the exception.
    // The console line is written even if the view is gone; only the snack bar needs it.
    const QString error = currentExceptionText();
    Console::print(QStringLiteral("Error al reimprimir: ") + error);
    const QString shown = userErrorTextLogged(QStringLiteral("❌ [Movimientos] Error al reimprimir"));
    if (self) showSnackBar(this, QStringLiteral("Error: ") + shown, SnackBarRole::error);
  }
}

#include "moc_movement_list.cpp"
