/*
 * Shows one of two sales reports under a pair of mode cards: a ranking of top sellers, or the sale
 * lines of chosen products. A card click writes the mode to its provider, whose listener runs
 * showMode; that tears down the lower section and builds the one for the new mode, with its own
 * subscriptions. Picked dates and products take the same round trip through providers. When a
 * report value changes, refreshTopSelling or refreshSalesDetail fills report_ and hands the action
 * buttons a way to make the matching table.
 */
#include "ui/reports/products_report_panel.h"

#include "base/time/time_source.h"
#include "ui/design/app_theme.h"
#include "state/reports/report_panels_providers.h"
#include "ui/reports/product_multi_search_field.h"
#include "ui/reports/report_card_list.h"
#include "ui/reports/report_panel_widgets.h"
#include "ui/reports/report_table_actions.h"
#include "state/shell/format_currency.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <memory>

namespace {

QFrame* lineCard() {
  const AppTheme& t = AppTheme::current();
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("reportLine"));
  // The #reportLine selector keeps the border and background off the labels inside the card.
  card->setStyleSheet(QStringLiteral("#reportLine{background:%1;border:1px solid %2;border-radius:12px;}")
                          .arg(t.semantic.surfaceRaised.name(), t.semantic.hairline.name()));
  return card;
}

QLabel* successAmount(const QString& text) {
  auto* l = new QLabel(text);
  l->setStyleSheet(QStringLiteral("font-weight:bold;color:%1;").arg(AppTheme::current().semantic.success.name()));
  return l;
}

}  // namespace

ProductsReportPanel::ProductsReportPanel(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  col->addWidget(new FilterSectionLabel(QStringLiteral("Modo:")));
  auto* modes = new QHBoxLayout;
  topCard_ = new SelectableChoiceCard(QStringLiteral("Más vendidos"), AppIcon::barChart);
  singleCard_ = new SelectableChoiceCard(QStringLiteral("Productos específicos"), AppIcon::search);
  modes->addWidget(topCard_, 1);
  modes->addWidget(singleCard_, 1);
  col->addLayout(modes);
  section_ = new QVBoxLayout;
  col->addLayout(section_);
  actions_ = new ReportActionButtons;
  auto* shell = new ReportPanelShell(QStringLiteral("Productos"),
                                     QStringLiteral("Ranking de más vendidos o historial de ventas de productos."),
                                     body, actions_, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(shell);

  // The click handlers don't mark a card as selected; showMode sets both from the stored mode, so
  // they can't disagree with the section below.
  connect(topCard_, &QPushButton::clicked, this,
          [this] { ref_.read(productsReportModeProvider).set(ProductsReportMode::topSelling); });
  connect(singleCard_, &QPushButton::clicked, this,
          [this] { ref_.read(productsReportModeProvider).set(ProductsReportMode::singleProduct); });
  // Comes last: showMode uses both cards and section_, and the refresh it sets up uses actions_.
  mode_ = ref_.listen<StateController<ProductsReportMode>>(
      productsReportModeProvider, [this](auto&) { showMode(); }, true);
}

void ProductsReportPanel::showMode() {
  const ProductsReportMode mode = ref_.read(productsReportModeProvider).state();
  topCard_->setSelected(mode == ProductsReportMode::topSelling);
  singleCard_->setSelected(mode == ProductsReportMode::singleProduct);
  // Dropping the other mode's subscriptions disposes its holders: shown again,
  // it starts from its defaults.
  period_ = {};
  value_ = {};
  selection_ = {};
  // The subscriptions go first because their callbacks write to this section's widgets. Deleting
  // the body also nulls range_, field_ and report_ through QPointer, so field_ stays null in the
  // ranking mode. On the first run sectionBody_ is null and the delete does nothing.
  delete sectionBody_;
  sectionBody_ = new QWidget;
  auto* col = new QVBoxLayout(sectionBody_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  section_->addWidget(sectionBody_);

  const bool top = mode == ProductsReportMode::topSelling;
  // The row's callbacks below outlive this call but capture rangeProvider by reference, which
  // holds because it is bound to a provider declared outside this function. Both providers must
  // keep the same type: with two types the conditional would yield a temporary and leave the
  // callbacks a dangling reference.
  const auto& rangeProvider = top ? topProductsDateRangeProvider : productSalesDateRangeProvider;
  if (!top) {
    col->addWidget(new FilterSectionLabel(QStringLiteral("Productos:")));
    field_ = new ProductMultiSearchField(
        ref_, ref_.read(selectedProductsForSalesProvider).state(),
        [this](std::vector<qint64> ids) { ref_.read(selectedProductsForSalesProvider).set(std::move(ids)); },
        QStringLiteral("Buscar producto por nombre o código..."));
    col->addWidget(field_);
  }
  col->addWidget(new FilterSectionLabel(QStringLiteral("Rango de Fechas:")));
  range_ = new CompactDateRangeRow(
      [this, &rangeProvider](QDate d) {
        ref_.read(rangeProvider).update([d](DateRangeFilter r) { return r.withFromDay(d); });
      },
      [this, &rangeProvider](QDate d) {
        ref_.read(rangeProvider).update([d](DateRangeFilter r) { return r.withToDay(d); });
      });
  col->addWidget(range_);
  col->addWidget(new FilterSectionLabel(top ? QStringLiteral("Ranking:") : QStringLiteral("Ventas:")));
  report_ = new ReportStateView;
  col->addWidget(report_);

  period_ = ref_.listen<StateController<DateRangeFilter>>(
      rangeProvider,
      [this](StateController<DateRangeFilter>& p) {
        if (range_) range_->setDates(p.state().from, p.state().to);
      },
      true);
  // Both refresh methods use report_ without a null check, so value_ may be set only once report_
  // exists and must be dropped before it is deleted.
  if (top) {
    value_ = ref_.listen<ReportValue<TopSellingProductModel>>(
        topProductsReportProvider, [this](auto&) { refreshTopSelling(); }, true);
  } else {
    // The field was built with the current ids, so this has to pass on just the later changes. It
    // redraws the field, not the report, which waits for productSalesDetailProvider to change.
    selection_ = ref_.listen<StateController<std::vector<qint64>>>(selectedProductsForSalesProvider,
                                                                   [this](StateController<std::vector<qint64>>& s) {
                                                                     if (field_)
                                                                       field_->setSelectedProductIds(s.state());
                                                                   });
    value_ = ref_.listen<ReportValue<ProductSaleDetailModel>>(
        productSalesDetailProvider, [this](auto&) { refreshSalesDetail(); }, true);
  }
}

void ProductsReportPanel::refreshTopSelling() {
  const auto* data =
      reportDataOrState(ref_.read(topProductsReportProvider).state(), report_.data(), actions_, this, ref_);
  if (!data) return;
  // Copied because the button callback runs later, when the provider may hold other rows.
  const std::vector<TopSellingProductModel> items = *data;
  // Fixed at refresh, so a table made an hour later still carries the time of the rows it lists.
  const QDateTime builtAt = TimeSource::current().localNow();
  // With no rows the buttons get an empty function in place of a table maker. Its type is spelled
  // out because the conditional needs one that the lambda can convert to.
  setReportTableActions(
      actions_, this, ref_, items.empty() ? std::function<ReportTable()>() : [items, builtAt] {
        return topSellingReportTable(items, builtAt);
      });
  if (items.empty()) {
    report_->showContent(reportMutedText(QStringLiteral("No hay ventas registradas en este período.")));
    return;
  }
  const AppTheme& t = AppTheme::current();
  QColor tint = t.scheme.primary;
  tint.setAlphaF(0.10);
  auto* list = new QWidget;
  auto* col = new QVBoxLayout(list);
  col->setContentsMargins(0, 0, 0, 0);
  // Raised before use, so the first card reads 1. Ranks follow the order of items, and equal sales
  // still get different numbers.
  int position = 0;
  for (const auto& i : items) {
    auto* card = lineCard();
    auto* row = new QHBoxLayout(card);
    auto* badge = new QLabel(QString::number(++position));
    badge->setAlignment(Qt::AlignCenter);
    // 28 by 28 with a 14px radius makes a circle.
    badge->setFixedSize(28, 28);
    badge->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:14px;font-weight:bold;")
                             .arg(tint.name(QColor::HexArgb), t.scheme.primary.name()));
    row->addWidget(badge);
    auto* name = new QLabel(i.productName);
    name->setStyleSheet(QStringLiteral("font-weight:bold;"));
    row->addWidget(name, 1);
    row->addWidget(reportMutedText(QString::number(i.quantitySold) + QStringLiteral(" uds")));
    row->addWidget(successAmount(formatCurrency(ref_, i.totalSold, false)));
    col->addWidget(card);
  }
  report_->showContent(list);
}

void ProductsReportPanel::refreshSalesDetail() {
  const std::vector<qint64> chosen = ref_.read(selectedProductsForSalesProvider).state();
  const auto& value = ref_.read(productSalesDetailProvider).state();
  // Tested before the report value, so an empty choice shows the hint rather than a report state
  // or the text for a period without sales. The buttons are reset too, or they could still offer
  // the previous choice.
  if (chosen.empty()) {
    setReportTableActions(actions_, this, ref_, {});
    report_->showContent(
        reportMutedText(QStringLiteral("Selecciona uno o más productos para ver su historial de ventas.")));
    return;
  }
  const auto* data = reportDataOrState(value, report_.data(), actions_, this, ref_);
  if (!data) return;
  // One copy, shared by the cards on screen and the buttons.
  const auto shared = std::make_shared<const std::vector<ProductSaleDetailModel>>(*data);
  const std::vector<ProductSaleDetailModel>& lines = *shared;
  const QDateTime builtAt = TimeSource::current().localNow();
  // Counts the products chosen, not those sold: three chosen with sales for one still gives 3.
  const qsizetype count = qsizetype(chosen.size());
  setReportTableActions(
      actions_, this, ref_, lines.empty() ? std::function<ReportTable()>() : [shared, count, builtAt] {
        return productSalesReportTable(*shared, count, builtAt);
      });
  if (lines.empty()) {
    report_->showContent(reportMutedText(QStringLiteral("No hay ventas en el período seleccionado.")));
    return;
  }
  auto* list = new QWidget;
  auto* col = new QVBoxLayout(list);
  col->setContentsMargins(0, 0, 0, 0);
  // Income adds the stored line totals and doesn't recompute quantity times price. Lines of 2
  // units for 20.00 and 1 unit for 5.50 give 3 units and 25.50.
  qint64 units = 0;
  double income = 0;
  for (const auto& l : lines) {
    units += l.quantity;
    income += l.total;
  }
  auto* stats = new QHBoxLayout;
  stats->addWidget(new MiniStat(QStringLiteral("Unidades vendidas"), QString::number(units)), 1);
  stats->addWidget(new MiniStat(QStringLiteral("Ingresos"), formatCurrency(ref_, income, false)), 1);
  col->addLayout(stats);
  // A year of a product's sales: each card's texts are made when it is drawn.
  Ref ref = ref_;
  // The callback holds the rows through shared and a copy of the Ref, not this, so it stays valid
  // while the list lives. The row index stays below lines.size() because that is the count passed
  // in.
  col->addWidget(new ReportCardList(int(lines.size()), [shared, ref](int row) {
    const ProductSaleDetailModel& l = (*shared)[size_t(row)];
    return ReportCardLine{
        l.productName,
        QStringLiteral("Factura #%1 · %2").arg(l.invoiceId).arg(l.date.toString(QStringLiteral("dd/MM/yyyy HH:mm"))),
        QString::number(l.quantity) + QStringLiteral(" x ") + formatCurrency(ref, l.price, false),
        formatCurrency(ref, l.total, false),
        AppTheme::current().semantic.success,
        QString()};
  }));
  report_->showContent(list);
}

#include "moc_products_report_panel.cpp"
