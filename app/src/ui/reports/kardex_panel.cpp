/*
 * Ties the filter controls, the movement list and the export buttons together through two
 * callbacks. A control only writes its choice into kardexFiltersProvider; the subscription then
 * runs refreshFilters(), which restarts the model and sets the controls to the stored state. The
 * model answers with phaseChanged, on which refreshList() picks loading, error, the empty text or
 * the rows, and sets the export to match.
 */
#include "ui/reports/kardex_panel.h"

#include "base/async/detach.h"
#include "base/time/time_source.h"
#include "store/engine/app_database.h"
#include "data/inventory/stock_movements_repository.h"
#include "state/shell/data_access_providers.h"
#include "ui/reports/kardex_list.h"

#include "ui/design/app_theme.h"
#include "state/reports/report_panels_providers.h"
#include "ui/reports/product_multi_search_field.h"
#include "ui/reports/report_panel_widgets.h"
#include "ui/reports/report_table_actions.h"
#include "ui/widgets/app_icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QListView>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const StockMovementType kTypes[] = {StockMovementType::sale, StockMovementType::purchase,
                                    StockMovementType::adjustmentIn, StockMovementType::adjustmentOut,
                                    StockMovementType::saleReversal};

StockMovementFilter daoFilter(const KardexFilters& f) {
  StockMovementFilter filter;
  filter.from = f.from;
  filter.to = f.to;
  filter.productIds = QList<qint64>(f.productIds.begin(), f.productIds.end());
  filter.type = f.type;
  return filter;
}

}  // namespace

KardexPanel::KardexPanel(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  const AppTheme& t = AppTheme::current();
  // Each part is made inside the body: a built part moved in is restyled whole.
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  // A change function gets the current filters by value and returns them with one field altered,
  // so each control leaves the others' choices alone. The callbacks hold copies of this lambda, as
  // the local ends with the constructor.
  auto update = [this](auto change) { ref_.read(kardexFiltersProvider).update(change); };
  col->addWidget(new FilterSectionLabel(QStringLiteral("Rango de Fechas:"), body));
  // The picked dates become the start of the first day and the end of the last, so choosing the
  // same day twice covers that whole day.
  range_ = new CompactDateRangeRow(
      [update](QDate d) {
        update([d](KardexFilters f) {
          f.from = startOfReportDay(d);
          return f;
        });
      },
      [update](QDate d) {
        update([d](KardexFilters f) {
          f.to = endOfReportDay(d);
          return f;
        });
      },
      body);
  col->addWidget(range_);
  col->addWidget(new FilterSectionLabel(QStringLiteral("Productos:"), body));
  products_ = new ProductMultiSearchField(
      ref_, ref_.read(kardexFiltersProvider).state().productIds,
      [update](std::vector<qint64> ids) {
        update([ids](KardexFilters f) {
          f.productIds = ids;
          return f;
        });
      },
      QStringLiteral("Buscar producto por nombre o código..."), body);
  col->addWidget(products_);
  col->addWidget(new FilterSectionLabel(QStringLiteral("Tipo de movimiento:"), body));
  type_ = new QComboBox(body);
  type_->setObjectName(QStringLiteral("typeField"));
  type_->setToolTip(QStringLiteral("Tipo"));
  // Must stay at index 0 and without item data: the handler below reads the missing data as no
  // type, and refreshFilters() selects index 0 for that.
  type_->addItem(QStringLiteral("Todos"));
  for (StockMovementType k : kTypes) type_->addItem(StockMovementTypeX::label(k), int(k));
  type_->setStyleSheet(QStringLiteral("QComboBox{background:%1;border:1px solid %2;border-radius:8px;padding:6px 10px;"
                                      "font-weight:600;min-height:26px;}")
                           .arg(t.semantic.surfaceRaised.name(), t.semantic.hairline.name()));
  // activated comes only from a choice by the user, unlike currentIndexChanged, so
  // setCurrentIndex() in refreshFilters() does not write the filter back and start another read.
  connect(type_, qOverload<int>(&QComboBox::activated), this, [this, update](int index) {
    const QVariant v = type_->itemData(index);
    update([v](KardexFilters f) {
      f.type = v.isValid() ? std::optional<StockMovementType>(StockMovementType(v.toInt())) : std::nullopt;
      return f;
    });
  });
  col->addWidget(type_);
  col->addWidget(new FilterSectionLabel(QStringLiteral("Movimientos:"), body));
  report_ = new ReportStateView(body);
  col->addWidget(report_);

  // The list: painted rows over a model that reads its pages as they scroll in.
  model_ = new KardexListModel(&ref_.read(stockMovementsRepositoryProvider).database(), this);
  content_ = new QWidget;
  // One of the two shows; a hidden one takes no room.
  auto* contentColumn = new QVBoxLayout(content_);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  empty_ = reportMutedText(QStringLiteral("No hay movimientos registrados."), content_);
  contentColumn->addWidget(empty_);
  list_ = new QListView(content_);
  list_->setObjectName(QStringLiteral("kardexRows"));
  list_->setModel(model_);
  list_->setItemDelegate(new KardexRowDelegate(list_));
  // Lets the view measure one row for all, which holds because the delegate's height is constant.
  list_->setUniformItemSizes(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Room for seven rows: 7 * 76 = 532 px.
  list_->setMinimumHeight(7 * KardexRowDelegate::kRowHeight);
  list_->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
  contentColumn->addWidget(list_);
  // Takes the row under the bottom edge of the viewport. When the rows end above that edge the
  // last row counts, and an empty model gives -1. The model uses this to know how far down to read
  // after a change.
  auto noteVisibleEnd = [this] {
    const QModelIndex last = list_->indexAt(QPoint(1, list_->viewport()->height() - 1));
    model_->setVisibleEnd(last.isValid() ? last.row() : model_->rowCount() - 1);
  };
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, noteVisibleEnd);
  // Rows can come in without any scrolling, so the end is noted on inserts and resets too; an old
  // value would make the next repeated read too short or too long.
  connect(model_, &QAbstractItemModel::rowsInserted, this, noteVisibleEnd);
  connect(model_, &QAbstractItemModel::modelReset, this, noteVisibleEnd);
  connect(model_, &KardexListModel::phaseChanged, this, [this] { refreshList(); });
  actions_ = new ReportActionButtons;
  auto* shell =
      new ReportPanelShell(QStringLiteral("Kardex de Inventario"),
                           QStringLiteral("Historial de movimientos de stock por producto."), body, actions_, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(shell);

  // Subscribed last, because refreshFilters() uses the model and the three filter controls, and
  // setting the filter leads at once to refreshList(), which needs report_ and actions_.
  filters_ = ref_.listen<StateController<KardexFilters>>(
      kardexFiltersProvider, [this](auto&) { refreshFilters(); }, true);
}

void KardexPanel::refreshFilters() {
  const KardexFilters f = ref_.read(kardexFiltersProvider).state();
  // Every change of the filters reads the list again from its first page.
  model_->setFilter(daoFilter(f));
  range_->setDates(f.from, f.to);
  products_->setSelectedProductIds(f.productIds);
  // findData() gives -1 for a type not listed in kTypes, which leaves the box without a selection.
  type_->setCurrentIndex(f.type ? type_->findData(int(*f.type)) : 0);
}

void KardexPanel::refreshList() {
  switch (model_->phase()) {
    case KardexListModel::Phase::loading:
      report_->showLoading();
      // The actions are set in every phase; otherwise the export of the previous filter would stay
      // behind the buttons during a new read.
      setReportTableActions(actions_, this, ref_, {});
      return;
    case KardexListModel::Phase::error:
      report_->showError(model_->errorText());
      setReportTableActions(actions_, this, ref_, {});
      return;
    case KardexListModel::Phase::ready:
      break;
  }
  const bool none = model_->rowCount() == 0;
  empty_->setVisible(none);
  list_->setVisible(!none);
  report_->showContent(content_);
  // Printing needs a period: with one date or none the list is the whole history.
  const StockMovementFilter filter = model_->filter();
  const bool exportable = filter.from && filter.to && !none;
  AppDatabase* db = &ref_.read(stockMovementsRepositoryProvider).database();
  const QDateTime builtAt = TimeSource::current().localNow();
  // The source captures the database, the filter and the time, not the panel or the loaded rows:
  // the export reads for itself and is not limited to the pages scrolled in so far. The time is
  // the moment the list turned ready.
  setReportTableActionsFrom(actions_, this, ref_,
                            exportable ? ReportTableSource([db, filter, builtAt] {
                              return readKardexReportTable(db, filter, builtAt);
                            })
                                       : ReportTableSource());
}

#include "moc_kardex_panel.cpp"
