#pragma once
// Pieces the production dialogs share: the raised, rounded dialog surface and
// labels with their own size, weight and colour (the application's style
// sheet would otherwise set every label's font).

#include "base/state/provider_container.h"

#include <QColor>
#include <QHash>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// A dialog body painted as the raised surface with the sheet's rounded
// corners: `contentWidth` wide inside its margins, its content stacked in column().
class ProductionDialogSurface : public QWidget {
public:
  explicit ProductionDialogSurface(int contentWidth, QWidget* parent = nullptr);

protected:
  QVBoxLayout* column() const { return column_; }
  void paintEvent(QPaintEvent* event) override;

private:
  QVBoxLayout* column_;
};

struct LabelStyle {
  QColor color;
  qreal size = 14;  // design pixels
  int weight = 400;
  bool italic = false;
};

QLabel* styledLabel(const QString& text, const LabelStyle& style, QWidget* parent);
void applyLabelStyle(QLabel* label, const LabelStyle& style);

// Product names by id from the catalogue list held by productsProvider.
QHash<qint64, QString> productionCatalogueNames(Ref ref);
