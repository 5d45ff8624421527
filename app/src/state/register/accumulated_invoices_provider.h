#pragma once
// The accumulated invoices of one closing (bills paid with money of earlier
// days), newest first, and their three writes, each one statement with bound
// values that then rebuilds the closing's list.
//
//   const auto& list = ref.watch(accumulatedInvoicesProvider(closureId)).state();
//   co_await addAccumulatedInvoice(ref, closureId, QStringLiteral("Harina"), 1250.75);

#include "base/state/async_notifiers.h"
#include "base/state/provider.h"
#include "base/state/provider_container.h"
#include "data/register/accumulated_invoice_repository.h"

#include <QCoro/QCoroTask>
#include <optional>
#include <vector>

extern const ProviderFamily<FutureNotifier<std::vector<AccumulatedInvoice>>, qint64> accumulatedInvoicesProvider;

// Trimmed; blank is none.
std::optional<QString> cleanAccumulatedDescription(const QString& text);
// Twelve whole digits, as the other amounts of the register: sums of them
// stay exact to the cent.
inline constexpr double kMaxAccumulatedAmount = 999'999'999'999.99;
// The typed amount: commas are thousands separators only (groups of three,
// never after the point), so "1.250,75" and "1,25" do not read; a point
// followed by groups of three digits ("1.250", "2.500.000") could mean either
// and does not read either; none when it does not read, is not above 0 or is
// above kMaxAccumulatedAmount.
std::optional<double> readAccumulatedAmount(const QString& text);

// With the signed-in user (none without one) and the local now.
QCoro::Task<AccumulatedInvoice> addAccumulatedInvoice(Ref ref, qint64 closureId, QString description, double amount);
// Amount and description only; closing, user and time stay.
QCoro::Task<void> updateAccumulatedInvoice(Ref ref, AccumulatedInvoice invoice, double amount, QString description);
QCoro::Task<void> deleteAccumulatedInvoice(Ref ref, AccumulatedInvoice invoice);
