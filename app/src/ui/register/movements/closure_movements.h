#pragma once
// The register screen's movements panel: the opening, the sales and the
// deposits and withdrawals of the open closing (or of the cashier's shift),
// newest first, painted in a list view; "Ver todos" opens the list with its
// filter chips. The panel asks for the open closing's movements once per new
// closing.

#include "base/state/provider_container.h"
#include "state/register/movement_entries.h"
#include "ui/register/movements/movement_list.h"

#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

class ClosureMovements : public QWidget {
  Q_OBJECT
public:
  explicit ClosureMovements(Ref ref, QWidget* parent = nullptr);

  QString title() const;
  const MovementEntries& entries() const { return entries_; }
  // The rows as drawn (their texts are the model's data).
  MovementListView* list() const { return list_; }
  bool showsEmptyText() const;
  QPushButton* viewAllButton() const { return viewAll_; }
  // The closing whose movements were last asked for.
  std::optional<qint64> requestedClosureId() const { return requested_; }
  void openFilterModal();

private:
  void rebuild();

  Ref ref_;
  std::optional<qint64> requested_;
  // The open closing last built from: the list of closings changing alone changes nothing here.
  std::optional<FiscalClosureModel> shownOpen_;
  MovementEntries entries_;
  QLabel* title_;
  QPushButton* viewAll_;
  QLabel* empty_;
  MovementListView* list_;
  std::vector<ProviderSubscription> subscriptions_;
};
