#pragma once
// What a report panel hands to the table report output: a title, a subtitle,
// the column titles and rows of texts. Rows are built from the figures the
// panel shows, at the moment a button is pressed; the kardex's are made one at
// a time as the document takes them.

#include "domain/reports/inventory_stock_item_model.h"
#include "domain/reports/product_sale_detail_model.h"
#include "domain/reports/profit_report_item_model.h"
#include "domain/inventory/stock_movement_list.h"
#include "domain/inventory/stock_movement_model.h"
#include "domain/reports/top_selling_product_model.h"
#include "services/printing/table_rows.h"

#include <QDateTime>
#include <QStringList>
#include <vector>

struct ReportTable {
  QString title;
  QString subtitle;
  QStringList columns;
  TableRows rows;
};

// Amounts in exported rows: two decimals, a point, no grouping, no symbol.
QString reportRowAmount(double value);
// "Generado el 2026-03-05 14:07:09".
QString reportGeneratedSubtitle(const QDateTime& at);
// A margin rounded to a whole number (halves away from zero) and "%".
QString reportMarginText(double percent);

ReportTable stockReportTable(const std::vector<InventoryStockItemModel>& items, const QDateTime& at);
ReportTable profitReportTable(const std::vector<ProfitReportItemModel>& items, const QDateTime& at);
ReportTable topSellingReportTable(const std::vector<TopSellingProductModel>& items, const QDateTime& at);
// The title names the product of the first line with one product chosen, else
// the number of chosen products (had they sales or not).
ReportTable productSalesReportTable(const std::vector<ProductSaleDetailModel>& lines, qsizetype chosenCount,
                                    const QDateTime& at);
// "-3" for a sale of 3, "+10" for a purchase of 10.
QString kardexQuantityText(const StockMovementModel& m);
// Holds the list and makes each row's texts when it is read.
ReportTable kardexReportTable(StockMovementList lines, const QDateTime& at);
ReportTable kardexReportTable(const std::vector<StockMovementModel>& lines, const QDateTime& at);
