#pragma once
// "Detalle de Movimientos": the entries the panel gave it, filtered by kind
// with four chips ("Todos" when it opens). It does not follow later changes.

#include "core/state/provider_container.h"
#include "presentation/providers/register/movement_entries.h"
#include "presentation/screens/fiscal_closure/closure_movements/movement_detail_dialog.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

class ClosureMovementsModal : public RegisterDialogFrame {
  Q_OBJECT
public:
  // The dialog's row.
  class MovementItem : public MovementRow {
  public:
    MovementItem(Ref ref, std::shared_ptr<MovementEntry> entry, QWidget* parent = nullptr)
        : MovementRow(ref, std::move(entry), Look::dialog, parent) {}
  };

  ClosureMovementsModal(Ref ref, MovementEntries entries, QWidget* parent = nullptr);

  QString selectedFilter() const { return selected_; }
  void selectFilter(const QString& chip);
  QPushButton* chip(const QString& label) const;
  QList<MovementItem*> rows() const;
  bool showsEmptyText() const;

private:
  void rebuild();
  void styleChips();

  Ref ref_;
  MovementEntries entries_;
  QString selected_ = QStringLiteral("Todos");
  QList<QPushButton*> chips_;
  QWidget* list_;
  QVBoxLayout* listColumn_;
  QWidget* empty_;
  QWidget* scroll_;
};
