/*
 * Shows the stock report with its filters, a three-figure summary and a table. The filter widgets
 * do not change the report themselves: they write to inventoryStockFiltersProvider, and the
 * listeners bring the widgets back in line with that state. Report values arrive through a
 * separate provider, and each one replaces the summary and table with newly built widgets and
 * renews the table actions. StockTable lays out one line of labels per item, keeps the same texts
 * for lookup by row and column, and can be dragged sideways with the mouse.
 */
#include "presentation/screens/reports/inventory_stock_panel.h"

#include "core/design/app_theme.h"
#include "presentation/providers/catalog/categories_provider.h"
#include "presentation/providers/reports/report_panels_providers.h"
#include "presentation/screens/reports/report_panel_widgets.h"
#include "presentation/screens/reports/report_table_actions.h"
#include "presentation/utils/format_currency.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Writes the colour with its alpha in front, so half-transparent red becomes #80ff0000. The
// default name() would drop the alpha and make tints solid.
QString css(const QColor& c) { return c.name(QColor::HexArgb); }

QString compactFieldStyle() {
  const AppTheme& t = AppTheme::current();
  return QStringLiteral("QComboBox,QLineEdit{background:%1;border:1px solid %2;border-radius:8px;padding:6px 10px;"
                        "font-weight:600;min-height:26px;}QComboBox:focus,QLineEdit:focus{border-color:%3;}")
      .arg(css(t.semantic.surfaceRaised), css(t.semantic.hairline), css(t.scheme.primary));
}

}  // namespace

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
  // Keeps the combo box at the top, since the right column is taller with its card and threshold
  // field.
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
                                     QStringLiteral("Existencias actuales, alertas de stock bajo y valorización."), body,
                                     actions_, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(shell);

  auto& holder = ref_.read(inventoryStockFiltersProvider);
  // Later filter changes do not write to this field, as refreshFilters() leaves it out; text that
  // is still being typed is therefore not overwritten.
  threshold_->setText(QString::number(holder.state().threshold));  // read once

  // The activated signal comes only from a choice by the user. clear(), addItem() and
  // setCurrentIndex() in the refresh methods do not raise it, so refreshing the box never writes
  // back to the filters.
  connect(category_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    const QVariant v = category_->itemData(index);
    ref_.read(inventoryStockFiltersProvider).update([v](InventoryStockFilters f) {
      // The first entry, Todas, was added without data, so its QVariant is invalid and the
      // category filter is removed.
      f.categoryId = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
      return f;
    });
  });
  // Flips the flag held in the filters, not the look of the card; the card follows when
  // refreshFilters() runs.
  connect(lowOnly_, &QPushButton::clicked, this, [this] {
    ref_.read(inventoryStockFiltersProvider).update([](InventoryStockFilters f) {
      f.lowStockOnly = !f.lowStockOnly;
      return f;
    });
  });
  // The threshold is applied only on Enter; typing or leaving the field changes nothing.
  connect(threshold_, &QLineEdit::returnPressed, this, [this] {
    const std::optional<qint64> typed = parseStockThreshold(threshold_->text());
    // Text that is no whole number keeps the threshold but still asks again.
    ref_.read(inventoryStockFiltersProvider).update([typed](InventoryStockFilters f) {
      if (typed) f.threshold = *typed;
      return f;
    });
  });

  // The callbacks use category_, lowOnly_, report_ and actions_, so the subscriptions are made
  // after all widgets exist. The subscriptions are kept in members, as the callbacks capture this.
  filters_ = ref_.listen<StateController<InventoryStockFilters>>(
      inventoryStockFiltersProvider, [this](auto&) { refreshFilters(); }, true);
  stock_ = ref_.listen<ReportValue<InventoryStockItemModel>>(
      inventoryStockReportProvider, [this](auto&) { refreshReport(); }, true);
  categories_ = ref_.listen<CategoriesNotifier>(categoriesProvider, [this](auto&) { refreshCategories(); }, true);
}

void InventoryStockPanel::refreshCategories() {
  const CategoryList& list = ref_.read(categoriesProvider).state();
  // Clearing the box also loses its selection, so the method ends with refreshFilters(), which
  // selects the stored category again among the new entries.
  category_->clear();
  category_->addItem(QStringLiteral("Todas"));
  // The id is stored as qint64, the same type that refreshFilters() searches for and that the
  // choice handler reads back.
  for (const auto& c : list) category_->addItem(c.name, QVariant::fromValue<qint64>(c.id));
  refreshFilters();
}

void InventoryStockPanel::refreshFilters() {
  const InventoryStockFilters f = ref_.read(inventoryStockFiltersProvider).state();
  lowOnly_->setSelected(f.lowStockOnly);
  int index = 0;
  // With entries Todas, 3 and 7, a stored id of 7 selects index 2. An id that is not in the list
  // gives -1, which max() turns into 0, so the box shows Todas while the stored filter stays as it
  // is.
  if (f.categoryId) index = std::max(0, category_->findData(QVariant::fromValue<qint64>(*f.categoryId)));
  category_->setCurrentIndex(index);
}

void InventoryStockPanel::refreshReport() {
  const auto* data = reportDataOrState(ref_.read(inventoryStockReportProvider).state(), report_, actions_, this, ref_);
  // Null means there are no rows to show; the helper was given the report view and the buttons for
  // that case, so nothing more is done here.
  if (!data) return;
  // A copy, because the action below keeps the rows for later use, when the provider may already
  // hold another value.
  const std::vector<InventoryStockItemModel> items = *data;
  report_->showContent(buildContent(items));
  const QDateTime builtAt = QDateTime::currentDateTime();
  // The action captures the rows and the time at which they were put on screen, so a table made
  // later matches what is displayed. For an empty report an empty function is passed instead.
  setReportTableActions(actions_, this, ref_,
                        items.empty() ? std::function<ReportTable()>()
                                      : [items, builtAt] { return stockReportTable(items, builtAt); });
}

QWidget* InventoryStockPanel::buildContent(const std::vector<InventoryStockItemModel>& items) {
  // An empty report gets only this text, without a summary full of zeros or a table with nothing
  // but headings.
  if (items.empty()) return reportMutedText(QStringLiteral("No hay productos que coincidan con el filtro."));
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(new FilterSectionLabel(QStringLiteral("Resumen:")));
  qint64 low = 0;
  double value = 0;
  for (const auto& i : items) {
    low += i.isLowStock ? 1 : 0;
    // An item without a cost counts as 0 in the value but still counts as a product. Four pieces
    // at 2.50 and eight without a cost give 10.00.
    value += i.cost.value_or(0.0) * double(i.stock);
  }
  auto* stats = new QHBoxLayout;
  stats->setSpacing(10);
  stats->addWidget(new MiniStat(QStringLiteral("Productos"), QString::number(items.size())), 1);
  stats->addWidget(new MiniStat(QStringLiteral("Stock bajo"), QString::number(low)), 1);
  stats->addWidget(new MiniStat(QStringLiteral("Valor inventario"), formatCurrency(ref_, value, false)), 1);
  col->addLayout(stats);
  col->addWidget(new StockTable(ref_, items));
  return w;
}

// ---- StockTable

StockTable::StockTable(Ref ref, const std::vector<InventoryStockItemModel>& items, QWidget* parent) : QWidget(parent) {
  const AppTheme& t = AppTheme::current();
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("stockTableScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // There is no vertical bar because the minimum height set below makes room for all rows;
  // scrolling down is left to whatever contains the table.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  auto* grid = new QWidget;
  grid->setObjectName(QStringLiteral("stockTable"));
  grid->setStyleSheet(QStringLiteral("#stockTable{background:%1;}").arg(css(t.scheme.surface)));
  auto* g = new QGridLayout(grid);
  g->setHorizontalSpacing(24);
  g->setVerticalSpacing(8);
  const QStringList titles = {QStringLiteral("Producto"), QStringLiteral("Categoría"), QStringLiteral("Stock"),
                              QStringLiteral("Costo"), QStringLiteral("Valor"), QStringLiteral("Estado")};
  for (int c = 0; c < titles.size(); ++c) {
    auto* h = new QLabel(titles[c]);
    h->setStyleSheet(QStringLiteral("font-weight:bold;color:%1;background:%2;padding:6px 0;")
                         .arg(css(t.semantic.muted), css(t.semantic.surfaceRaised)));
    // Stock, cost and value, columns 2 to 4, are right aligned so their digits line up. The cells
    // below use the same condition and must change with it.
    g->addWidget(h, 0, c, (c >= 2 && c <= 4) ? Qt::AlignRight : Qt::AlignLeft);
  }
  // Grid row 0 holds the titles, so the items start at 1.
  int r = 1;
  for (const auto& i : items) {
    const double cost = i.cost.value_or(0.0);
    const QStringList texts = {i.productName, i.categoryName.value_or(QStringLiteral("—")), QString::number(i.stock),
                               formatCurrency(ref, cost, false), formatCurrency(ref, cost * double(i.stock), false),
                               i.isLowStock ? QStringLiteral("Bajo stock") : QStringLiteral("OK")};
    // cells_ has no entry for the titles: its index 0 is the first item, which sits in grid row 1.
    cells_.push_back(texts);
    for (int c = 0; c < texts.size(); ++c) {
      auto* cell = new QLabel(texts[c]);
      // Column 5 is the state. Low stock gets a tinted and bordered badge, while a normal state is
      // only coloured text.
      if (c == 5) {
        const QColor colour = i.isLowStock ? t.semantic.warning : t.semantic.success;
        QColor tint = colour;
        tint.setAlphaF(0.12);
        cell->setStyleSheet(i.isLowStock ? QStringLiteral("color:%1;background:%2;border:1px solid %1;border-radius:6px;"
                                                          "padding:2px 8px;font-weight:bold;")
                                               .arg(css(colour), css(tint))
                                         : QStringLiteral("color:%1;").arg(css(colour)));
      }
      g->addWidget(cell, r, c, (c >= 2 && c <= 4) ? Qt::AlignRight : Qt::AlignLeft);
    }
    ++r;
  }
  // Extra width goes to the product name; the other columns keep the width their contents need.
  g->setColumnStretch(0, 1);
  scroll_->setWidget(grid);
  // Measured after all cells were added, since the size hint depends on them. The height of the
  // horizontal bar is added so that it does not take space from the last row when it appears.
  scroll_->setMinimumHeight(grid->sizeHint().height() + scroll_->horizontalScrollBar()->sizeHint().height());
  // Plain labels ignore mouse presses and Qt passes these on to the parent, so watching the grid
  // also catches drags that begin on a cell.
  grid->installEventFilter(this);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(scroll_);
}

QString StockTable::cellText(int row, int column) const {
  // The negative test comes before the cast, which would turn -1 into a huge number, and the row
  // is checked before it is used to look up the column count. Anything out of range gives an empty
  // string.
  if (row < 0 || size_t(row) >= cells_.size() || column < 0 || column >= cells_[size_t(row)].size()) return {};
  return cells_[size_t(row)][column];
}

bool StockTable::eventFilter(QObject* watched, QEvent* event) {
  // Sideways drag scrolling, as on a touch screen.
  if (event->type() == QEvent::MouseButtonPress) {
    // Global positions are used because the grid moves under the pointer while it scrolls; local
    // ones would shift with it and disturb the distance.
    dragX_ = int(static_cast<QMouseEvent*>(event)->globalPosition().x());
    dragStart_ = scroll_->horizontalScrollBar()->value();
  } else if (event->type() == QEvent::MouseMove && dragX_ >= 0) {
    const int x = int(static_cast<QMouseEvent*>(event)->globalPosition().x());
    // The content follows the pointer: pressed at 500 with the bar at 100, a move to 460 gives 100
    // - (460 - 500) = 140. The scroll bar itself limits the value to its range.
    scroll_->horizontalScrollBar()->setValue(dragStart_ - (x - dragX_));
    // Moves during a drag stop here, while presses and releases go on to the grid as usual.
    return true;
  } else if (event->type() == QEvent::MouseButtonRelease) {
    // -1 means that no drag is running, so later moves are ignored until the next press.
    dragX_ = -1;
  }
  return QWidget::eventFilter(watched, event);
}
