#pragma once
// "Cierres recientes" under the register's main row: the three newest
// closings from its own watch of the closings (a history filter does not
// reach it); a row opens the closing's detail, "Ver todos" the history.

#include "base/state/provider_container.h"

#include <QFrame>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

class RecentClosureCard : public QFrame {
  Q_OBJECT
public:
  RecentClosureCard(Ref ref, std::function<void()> onViewAll, QWidget* parent = nullptr);

  // "Cierre #n" of each row, in order.
  QStringList rowTitles() const;
  QStringList rowTexts(int index) const;
  QPushButton* viewAllButton() const { return viewAll_; }
  bool showsEmptyText() const;
  void openRow(int index);

private:
  void rebuild();

  Ref ref_;
  QPushButton* viewAll_;
  QLabel* empty_;
  QWidget* list_;
  QWidget* scroll_;
  QVBoxLayout* listColumn_;
  QList<QWidget*> rows_;
  ProviderSubscription subscription_;
};
