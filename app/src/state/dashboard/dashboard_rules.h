#pragma once
// The rules of the open register's dashboard, free of widgets: the header's
// state, the day's summary, the sales table's texts and the void button, the
// opening amount's reading and the detail panel's width.
//
//   const HeaderState s = headerStateFor({.adminSession = false, .openClosure = true});
//   const DaySummary d = summarizeDay(invoices, openClosureId);

#include "base/icons/app_icon.h"
#include "domain/sale/invoice_model.h"
#include "domain/sale/payment_model.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

// What the header's main button does.
enum class HeaderAction { salesBlocked, openRegister, newShift, shiftConflict, goToSales };
enum class HeaderColor { muted, primary, warning, success };

struct HeaderInputs {
  bool adminSession = false;  // a temporary administrator session is open
  bool openClosure = false;
  bool shiftsEnabled = false;
  bool anyShiftOpen = false;
  bool ownShift = false;  // false also while the own shift is being read
};

struct HeaderState {
  int number = 5;  // 1..5, the row of the table below
  QString title;
  QString buttonLabel;
  AppIcon icon = AppIcon::pointOfSale;
  HeaderColor color = HeaderColor::success;
  bool locked = false;
  std::optional<QString> lockMessage;
  HeaderAction action = HeaderAction::goToSales;
};

// The first row that applies: 1 admin session, 2 no register, 3 shifts on and
// none open, 4 shifts on and none of the user's, 5 otherwise.
HeaderState headerStateFor(const HeaderInputs& in);

// "Caja operativa iniciada con ₡1500.50": the colón sign whatever the
// currency, two decimals, no grouping.
QString openingAnnouncement(double amount);

struct DaySummary {
  double salesTotal = 0.0;  // non-voided totals, summed in cents
  int invoiceCount = 0;     // voided ones included
};
// Over the invoices of the open closing; none open: zero and 0.
DaySummary summarizeDay(const std::vector<InvoiceModel>& invoices, std::optional<qint64> openClosureId);

// The opening amount field: only digits and points pass as typed.
QString openingAmountFilter(const QString& typed);
// The amount read strictly (a point as decimal separator, zero or more);
// none for "", ".", "1.2.3" or a negative number.
std::optional<double> readOpeningAmount(const QString& text);

// The sales table's rows, newest first.
std::vector<InvoiceModel> newestFirst(std::vector<InvoiceModel> invoices);
// A payment's chip: the method's name or "M-" + id, "Crédito " before it on a
// credit sale, cut to 17 characters + "." when longer than 18.
QString paymentChipLabel(const std::optional<QString>& methodName, qint64 methodId, bool creditSale);
// " (5000)": the sum of a credit sale's payments without decimals; empty when
// not a credit sale or the sum is 0.
QString creditPaidSuffix(const InvoiceModel& invoice, const QList<PaymentModel>& payments);

struct VoidButtonState {
  bool enabled = false;
  bool locked = false;
  QString tooltip;
};
VoidButtonState voidButtonState(bool voided, bool canVoid);

// The detail panel's width factor: 0.4 from 900 points wide, else 0.85.
double editModalWidthFactor(int windowWidth);

// The change given: the sum of the payments' changeGiven, none counting 0.
double changeGiven(const QList<PaymentModel>& payments);
