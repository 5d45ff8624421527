/*
 * Shows the stock report: filters on top, then totals and a table that loads its rows page by
 * page. Filter controls write to inventoryStockFiltersProvider and are set again from it, while
 * each change of inventoryStockReportProvider rebuilds the content and the report's actions. The
 * first page and the totals come with the report view; StockTableModel reads later pages with the
 * same filter and the cursor of the page before. Those reads are coroutines that can outlive the
 * table, so they reach the model through a QPointer. The report actions don't use the loaded rows
 * but read the whole filtered stock when run.
 */
#include "ui/reports/inventory_stock_panel.h"

#include "base/async/detach.h"
#include "base/time/time_source.h"
#include "ui/design/app_theme.h"
#include "store/engine/app_database.h"
#include "state/reports/reports_repository_provider.h"
#include "state/catalog/categories_provider.h"
#include "state/reports/report_panels_providers.h"
#include "ui/reports/report_panel_widgets.h"
#include "ui/reports/report_table_actions.h"
#include "state/shell/format_currency.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// HexArgb writes #AARRGGBB, which Qt style sheets accept, so translucent theme colours keep their
// alpha.
QString css(const QColor& c) { return c.name(QColor::HexArgb); }

QString compactFieldStyle() {
  const AppTheme& t = AppTheme::current();
  return QStringLiteral("QComboBox,QLineEdit{background:%1;border:1px solid %2;border-radius:8px;padding:6px 10px;"
                        "font-weight:600;min-height:26px;}QComboBox:focus,QLineEdit:focus{border-color:%3;}")
      .arg(css(t.semantic.surfaceRaised), css(t.semantic.hairline), css(t.scheme.primary));
}

}  // namespace

// Widgets are made first, then the controls are connected, and the providers are listened to last,
// because the refresh callbacks use category_, lowOnly_, report_ and actions_.
InventoryStockPanel::InventoryStockPanel(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);

  auto* filters = new QHBoxLayout;
  filters->setSpacing(16);
  auto* left = new QVBoxLayout;
  left->addWidget(new FilterSectionLabel(QStringLiteral("Categoría:")));
  category_ = new QComboBox;
  category_->setObjectName(QStringLiteral("categoryField"));
  category_->setToolTip(QStringLiteral("Categoría"));
  category_->setStyleSheet(compactFieldStyle());
  left->addWidget(category_);
  left->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(new FilterSectionLabel(QStringLiteral("Filtros:")));
  lowOnly_ = new SelectableChoiceCard(QStringLiteral("Solo stock bajo"), AppIcon::warning);
  right->addWidget(lowOnly_);
  threshold_ = new QLineEdit;
  threshold_->setObjectName(QStringLiteral("thresholdField"));
  threshold_->setPlaceholderText(QStringLiteral("Umbral bajo"));
  threshold_->setToolTip(QStringLiteral("Umbral bajo"));
  threshold_->setStyleSheet(compactFieldStyle());
  right->addWidget(threshold_);
  filters->addLayout(left, 1);
  filters->addLayout(right, 1);
  col->addLayout(filters);

  report_ = new ReportStateView;
  col->addWidget(report_);

  actions_ = new ReportActionButtons;
  auto* shell = new ReportPanelShell(QStringLiteral("Inventario / Stock"),
                                     QStringLiteral("Existencias actuales, alertas de stock bajo y valorización."),
                                     body, actions_, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(shell);

  // refreshFilters() leaves this field alone, so a change of another filter does not overwrite a
  // threshold being typed.
  auto& holder = ref_.read(inventoryStockFiltersProvider);
  threshold_->setText(QString::number(holder.state().threshold));  // read once

  // `activated` fires for the user's choice and not for setCurrentIndex() or clear(). With
  // currentIndexChanged, the refresh methods would write their own selection back into the
  // filters.
  connect(category_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    const QVariant v = category_->itemData(index);
    ref_.read(inventoryStockFiltersProvider).update([v](InventoryStockFilters f) {
      // "Todas" was added without data, so its variant is invalid and removes the category filter.
      f.categoryId = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
      return f;
    });
  });
  // The click flips the stored flag, not the card. The card's look follows when the listener runs
  // refreshFilters().
  connect(lowOnly_, &QPushButton::clicked, this, [this] {
    ref_.read(inventoryStockFiltersProvider).update([](InventoryStockFilters f) {
      f.lowStockOnly = !f.lowStockOnly;
      return f;
    });
  });
  // Applied on Enter only; text typed and then left stays in the field without changing the
  // report.
  connect(threshold_, &QLineEdit::returnPressed, this, [this] {
    const std::optional<qint64> typed = parseStockThreshold(threshold_->text());
    // Text that is no whole number keeps the threshold but still asks again.
    ref_.read(inventoryStockFiltersProvider).update([typed](InventoryStockFilters f) {
      if (typed) f.threshold = *typed;
      return f;
    });
  });

  filters_ = ref_.listen<StateController<InventoryStockFilters>>(
      inventoryStockFiltersProvider, [this](auto&) { refreshFilters(); }, true);
  stock_ = ref_.listen<FutureNotifier<InventoryStockView>>(
      inventoryStockReportProvider, [this](auto&) { refreshReport(); }, true);
  categories_ = ref_.listen<CategoriesNotifier>(
      categoriesProvider, [this](auto&) { refreshCategories(); }, true);
}

// clear() also drops the selection, so refreshFilters() has to run after the items are back. Ids
// are stored as qint64, the same type that refreshFilters() searches for.
void InventoryStockPanel::refreshCategories() {
  const CategoryList& list = ref_.read(categoriesProvider).state();
  category_->clear();
  category_->addItem(QStringLiteral("Todas"));
  for (const auto& c : list) category_->addItem(c.name, QVariant::fromValue<qint64>(c.id));
  refreshFilters();
}

void InventoryStockPanel::refreshFilters() {
  const InventoryStockFilters f = ref_.read(inventoryStockFiltersProvider).state();
  lowOnly_->setSelected(f.lowStockOnly);
  int index = 0;
  // With categories 3 and 7 in the list, a filter on 7 gives index 2, since "Todas" is at 0. An id
  // that is not in the list, for example before the categories have loaded, makes findData()
  // return -1 and shows "Todas"; the stored filter is not touched, and the next
  // refreshCategories() looks for it again.
  if (f.categoryId) index = std::max(0, category_->findData(QVariant::fromValue<qint64>(*f.categoryId)));
  category_->setCurrentIndex(index);
}

namespace {

// The rows of the report: every line of the filters, read when a button is pressed.
QCoro::Task<ReportTable> wholeStockTable(AppDatabase* db, StockReportFilter filter, QDateTime builtAt) {
  // Filter and time are parameters by value, so the coroutine keeps its own copies while it waits.
  // `db` is a plain pointer and must stay valid until the read is done.
  auto task = readCurrentStockReport(db, filter);
  const std::vector<InventoryStockItemModel> items = co_await std::move(task);
  co_return stockReportTable(items, builtAt);
}

AppDatabase* reportsDatabase(Ref ref) { return &ref.read(reportsRepositoryProvider).database(); }

}  // namespace

void InventoryStockPanel::refreshReport() {
  const auto* view = reportDataOrState(ref_.read(inventoryStockReportProvider).state(), report_, actions_, this, ref_);
  // Null means there is no report data to show now, so the content and the table source are left
  // as they are here.
  if (!view) return;
  report_->showContent(buildContent(*view));
  AppDatabase* db = reportsDatabase(ref_);
  // Copied out of the view because the source runs later, when a newer report may have replaced
  // it.
  const StockReportFilter filter = view->filter;
  // The time is fixed when the content is built, while the rows are read when the action runs.
  const QDateTime builtAt = TimeSource::current().localNow();
  // A report without products gets an empty source in place of one that would build an empty
  // table.
  setReportTableActionsFrom(actions_, this, ref_,
                            view->totals.products == 0 ? ReportTableSource() : ReportTableSource([db, filter, builtAt] {
                              return wholeStockTable(db, filter, builtAt);
                            }));
}

// Returns a new widget without a parent, which refreshReport() hands to report_. The figures come
// from `view.totals` and not from adding up rows, because the table starts with just the first
// page.
QWidget* InventoryStockPanel::buildContent(const InventoryStockView& view) {
  if (view.totals.products == 0)
    return reportMutedText(QStringLiteral("No hay productos que coincidan con el filtro."));
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(new FilterSectionLabel(QStringLiteral("Resumen:")));
  auto* stats = new QHBoxLayout;
  stats->setSpacing(10);
  stats->addWidget(new MiniStat(QStringLiteral("Productos"), QString::number(view.totals.products)), 1);
  stats->addWidget(new MiniStat(QStringLiteral("Stock bajo"), QString::number(view.totals.lowStock)), 1);
  stats->addWidget(new MiniStat(QStringLiteral("Valor inventario"), formatCurrency(ref_, view.totals.value, false)), 1);
  col->addLayout(stats);
  col->addWidget(new StockTable(ref_, reportsDatabase(ref_), view));
  return w;
}

// ---- StockTable

namespace {

const QStringList kStockTitles = {QStringLiteral("Producto"), QStringLiteral("Categoría"), QStringLiteral("Stock"),
                                  QStringLiteral("Costo"),    QStringLiteral("Valor"),     QStringLiteral("Estado")};

// Stock, Costo and Valor. Cells and headers both use this, which keeps each title aligned with its
// figures.
bool numeric(int column) { return column >= 2 && column <= 4; }

// "Bajo stock" as a small badge in the warning colour, "OK" in the success colour.
class StockStateDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Draws the whole cell without calling the base class, so the style adds no text or background
  // of its own.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const AppTheme& t = AppTheme::current();
    const bool low = index.data(StockTableModel::LowRole).toBool();
    const QString text = index.data(Qt::DisplayRole).toString();
    const QColor colour = low ? t.semantic.warning : t.semantic.success;
    // The view uses one painter for all cells; without save and restore this font, pen and brush
    // would carry over to the next ones.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QFont font = option.font;
    font.setBold(low);
    p->setFont(font);
    const QRect cell = option.rect.adjusted(4, 0, -4, 0);
    if (low) {
      // 8 px of padding on each side of the text, capped at the cell. In a cell of 80 px a text of
      // 60 gives a badge of 76, while one of 70 would need 86 and is held to 80.
      const int w = QFontMetrics(font).horizontalAdvance(text) + 16;
      const QRect badge(cell.left(), cell.center().y() - 11, std::min(w, cell.width()), 22);
      QColor tint = colour;
      tint.setAlphaF(0.12f);
      p->setPen(QPen(colour, 1));
      p->setBrush(tint);
      p->drawRoundedRect(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
      p->setPen(colour);
      p->drawText(badge, Qt::AlignCenter, text);
    } else {
      p->setPen(colour);
      p->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    p->restore();
  }
};

}  // namespace

// Starts with the rows of the first page, so the table shows data without a query of its own. An
// empty `next_` means there is nothing more to load.
StockTableModel::StockTableModel(Ref ref, AppDatabase* db, const InventoryStockView& view, QObject* parent)
    : QAbstractTableModel(parent),
      ref_(ref),
      db_(db),
      filter_(view.filter),
      rows_(view.firstPage.items),
      next_(view.firstPage.next) {}

// A valid parent is a cell, and cells of a flat table have no children.
int StockTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

// False while a page is being read. Otherwise the view could ask again with the same cursor and
// the same rows would be added twice.
bool StockTableModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && next_.has_value() && !busy_;
}

void StockTableModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  // Set before the read starts, so that no second request gets in while it runs; readMore() clears
  // it on success and on failure.
  busy_ = true;
  detach(readMore(QPointer<StockTableModel>(this), db_, filter_, *next_), QStringLiteral("StockTableModel::readMore"));
}

// Works through `self` instead of `this`, since the model goes away with its table whenever the
// report is rebuilt. Filter and cursor are copies for the same reason.
QCoro::Task<void> StockTableModel::readMore(QPointer<StockTableModel> self, AppDatabase* db, StockReportFilter filter,
                                            StockReportCursor after) {
  StockReportPage page;
  try {
    auto task = readCurrentStockPage(db, filter, after);
    page = co_await std::move(task);
  } catch (...) {
    // No more pages this time: the view would ask again at once.
    if (self) {
      self->busy_ = false;
      // Ends the paging for this model: the rows already loaded stay, and a rebuilt report starts
      // again with a new one.
      self->next_.reset();
    }
    // Passed on so that the failure leaves the coroutine and is not lost here.
    throw;
  }
  if (!self) co_return;
  // Flag and cursor are updated before the rows are announced, because the view may react to the
  // insertion by asking for more and must then see the new state.
  self->busy_ = false;
  self->next_ = std::move(page.next);
  // An empty page would announce a range that ends before it starts, such as 50 to 49, which
  // beginInsertRows() does not allow.
  if (page.items.empty()) co_return;
  const int first = int(self->rows_.size());
  // The announced range is inclusive: 50 loaded rows and 20 new ones give 50 to 69. rows_ may
  // change only between the begin and end calls, or the view's row count goes wrong.
  self->beginInsertRows({}, first, first + int(page.items.size()) - 1);
  self->rows_.insert(self->rows_.end(), std::make_move_iterator(page.items.begin()),
                     std::make_move_iterator(page.items.end()));
  self->endInsertRows();
}

// Must match kStockTitles, the cases in data() and the column numbers used by numeric() and
// StockTable.
int StockTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QVariant StockTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const InventoryStockItemModel& i = rows_[size_t(index.row())];
  // The flag for StockStateDelegate, which picks colour and badge by it and not by the text.
  if (role == LowRole) return i.isLowStock;
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::AlignVCenter | (numeric(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
  if (role != Qt::DisplayRole) return {};
  // A product without a cost counts as 0, so both Costo and Valor show zero. A cost of 2.5 with a
  // stock of 4 gives a value of 10.
  const double cost = i.cost.value_or(0.0);
  switch (index.column()) {
    case 0:
      return i.productName;
    case 1:
      return i.categoryName.value_or(QStringLiteral("—"));
    case 2:
      return QString::number(i.stock);
    case 3:
      return formatCurrency(ref_, cost, false);
    case 4:
      return formatCurrency(ref_, cost * double(i.stock), false);
    // Column 5, the state that StockStateDelegate draws.
    default:
      return i.isLowStock ? QStringLiteral("Bajo stock") : QStringLiteral("OK");
  }
}

QVariant StockTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kStockTitles.size()) return {};
  if (role == Qt::DisplayRole) return kStockTitles[section];
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::AlignVCenter | (numeric(section) ? Qt::AlignRight : Qt::AlignLeft));
  return {};
}

StockTable::StockTable(Ref ref, AppDatabase* db, const InventoryStockView& stock, QWidget* parent) : QWidget(parent) {
  const AppTheme& t = AppTheme::current();
  model_ = new StockTableModel(ref, db, stock, this);
  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("stockTable"));
  view_->setModel(model_);
  view_->setItemDelegateForColumn(5, new StockStateDelegate(view_));
  view_->setSelectionMode(QAbstractItemView::NoSelection);
  view_->setFocusPolicy(Qt::NoFocus);
  view_->setShowGrid(false);
  view_->setFrameShape(QFrame::NoFrame);
  view_->setWordWrap(false);
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The fixed row height, used again as 34 in the table's height below; change both together.
  view_->verticalHeader()->setDefaultSectionSize(34);
  view_->setStyleSheet(QStringLiteral("#stockTable{background:%1;}").arg(css(t.scheme.surface)));
  QHeaderView* header = view_->horizontalHeader();
  header->setHighlightSections(false);
  header->setStyleSheet(QStringLiteral("QHeaderView::section{font-weight:bold;color:%1;background:%2;border:none;"
                                       "padding:6px 12px;}")
                            .arg(css(t.semantic.muted), css(t.semantic.surfaceRaised)));
  // Widths from the titles and the first rows; the name takes what is left.
  header->setResizeContentsPrecision(50);
  // Measured while the columns can still be sized by hand. The loop then adds 8 px to each but the
  // first, which is stretched at the end and would lose a width set here.
  view_->resizeColumnsToContents();
  for (int c = 1; c < 6; ++c) header->resizeSection(c, header->sectionSize(c) + 8);
  header->setMinimumSectionSize(60);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  // Tall enough for its rows up to a screenful; more rows scroll inside it.
  const qint64 lines = stock.totals.products;
  // Uses the total number of products, not the rows loaded so far, so the height stays the same as
  // pages arrive. 5 products give the header + 170 + 2 and room for the horizontal bar; 40 are
  // capped at 14 rows, so the header + 476 + 2. The minimum is taken in qint64, before the cast to
  // int.
  view_->setFixedHeight(header->sizeHint().height() + int(std::min<qint64>(lines, 14)) * 34 + 2 +
                        (lines > 14 ? 0 : view_->horizontalScrollBar()->sizeHint().height()));
  // In a scrolling view the mouse events go to the viewport, so a filter on the view itself would
  // miss the drag.
  view_->viewport()->installEventFilter(this);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(view_);
}

// Reads through the model, so it sees only the rows loaded so far; a position outside them gives
// an empty string.
QString StockTable::cellText(int row, int column) const {
  return model_->index(row, column).data(Qt::DisplayRole).toString();
}

bool StockTable::eventFilter(QObject* watched, QEvent* event) {
  // Sideways drag scrolling, as on a touch screen.
  QScrollBar* bar = view_->horizontalScrollBar();
  // Remembers where the pointer and the bar were. The event still goes on to the view.
  if (event->type() == QEvent::MouseButtonPress) {
    dragX_ = int(static_cast<QMouseEvent*>(event)->globalPosition().x());
    dragStart_ = bar->value();
  } else if (event->type() == QEvent::MouseMove && dragX_ >= 0) {
    const int x = int(static_cast<QMouseEvent*>(event)->globalPosition().x());
    // The content follows the pointer: pressed at 300 with the bar at 50, a move to 260 sets the
    // bar to 90. Each step counts from the press, so rounding does not add up, and the bar keeps
    // the value within its range.
    bar->setValue(dragStart_ - (x - dragX_));
    return true;
  } else if (event->type() == QEvent::MouseButtonRelease) {
    // Ends the drag, so later moves without a button go on to the view.
    dragX_ = -1;
  }
  return QWidget::eventFilter(watched, event);
}

#include "moc_inventory_stock_panel.cpp"
