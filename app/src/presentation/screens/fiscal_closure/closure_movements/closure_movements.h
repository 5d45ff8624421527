#pragma once
// The register screen's movements panel: the opening, the sales and the
// deposits and withdrawals of the open closing (or of the cashier's shift),
// newest first; "Ver todos" opens the list with its filter chips. The panel
// asks for the open closing's movements once per new closing.

#include "core/state/provider_container.h"
#include "presentation/providers/register/movement_entries.h"
#include "presentation/screens/fiscal_closure/closure_movements/movement_detail_dialog.h"

#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

class ClosureMovements : public QWidget {
  Q_OBJECT
public:
  // The panel's row.
  class MovementItem : public MovementRow {
  public:
    MovementItem(Ref ref, std::shared_ptr<MovementEntry> entry, QWidget* parent = nullptr)
        : MovementRow(ref, std::move(entry), Look::panel, parent) {}
  };

  explicit ClosureMovements(Ref ref, QWidget* parent = nullptr);

  QString title() const;
  const MovementEntries& entries() const { return entries_; }
  QList<MovementItem*> rows() const;
  bool showsEmptyText() const;
  QPushButton* viewAllButton() const { return viewAll_; }
  // The closing whose movements were last asked for.
  std::optional<qint64> requestedClosureId() const { return requested_; }
  void openFilterModal();

private:
  void rebuild();

  Ref ref_;
  std::optional<qint64> requested_;
  MovementEntries entries_;
  QLabel* title_;
  QPushButton* viewAll_;
  QLabel* empty_;
  QWidget* list_;
  QVBoxLayout* listColumn_;
  QWidget* scroll_;
  std::vector<ProviderSubscription> subscriptions_;
};
