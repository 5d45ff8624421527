#pragma once
// The items of one invoice, loaded once per invoice, and the same items with
// their product names.
//
//   const auto& items = ref.read(invoiceItemProvider(id)).state().items;
//   ref.read(invoiceItemWithProductProvider(id)).state().valueOrNull();

#include "base/state/async_notifiers.h"
#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "domain/sale/invoice_item_model.h"
#include "state/shell/data_access_providers.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>
#include <vector>

struct InvoiceItemState {
  QList<InvoiceItemModel> items;
  bool isLoading = false;
  std::optional<QString> error;

  // Always takes the loading flag; keeps the items unless given; the error is
  // the given one (a copy without one clears it).
  InvoiceItemState copyWith(bool loading, std::optional<QList<InvoiceItemModel>> newItems = std::nullopt,
                            std::optional<QString> newError = std::nullopt) const {
    return InvoiceItemState{newItems ? *newItems : items, loading, std::move(newError)};
  }
};

class InvoiceItemNotifier : public Notifier<InvoiceItemState> {
public:
  // Starts loadItems without waiting.
  InvoiceItemNotifier(DataAccess<InvoiceItemRepository> repository, qint64 invoiceId);
  // Never fails: a failure goes into `error`.
  QCoro::Task<void> loadItems();
  qint64 invoiceId() const { return invoiceId_; }

private:
  DataAccess<InvoiceItemRepository> repository_;
  qint64 invoiceId_;
};

extern const ProviderFamily<InvoiceItemNotifier, qint64> invoiceItemProvider;
// Empty while the items load; fails with the item error's text.
extern const ProviderFamily<FutureNotifier<std::vector<InvoiceItemWithProduct>>, qint64> invoiceItemWithProductProvider;
