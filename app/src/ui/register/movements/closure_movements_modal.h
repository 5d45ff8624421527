#pragma once
// "Detalle de Movimientos": the entries the panel gave it, filtered by kind
// with four chips ("Todos" when it opens), painted in a list view. It does
// not follow later changes.

#include "base/state/provider_container.h"
#include "state/register/movement_entries.h"
#include "ui/register/movements/movement_detail_dialog.h"
#include "ui/register/movements/movement_list.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

class ClosureMovementsModal : public RegisterDialogFrame {
  Q_OBJECT
public:
  ClosureMovementsModal(Ref ref, MovementEntries entries, QWidget* parent = nullptr);

  QString selectedFilter() const { return selected_; }
  void selectFilter(const QString& chip);
  QPushButton* chip(const QString& label) const;
  // The rows as drawn (their texts are the model's data).
  MovementListView* list() const { return list_; }
  bool showsEmptyText() const;

private:
  void rebuild();
  void styleChips();

  Ref ref_;
  MovementEntries entries_;
  QString selected_ = QStringLiteral("Todos");
  QList<QPushButton*> chips_;
  MovementListView* list_;
  QWidget* empty_;
};
