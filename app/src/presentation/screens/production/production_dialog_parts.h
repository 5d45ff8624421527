#pragma once
// Pieces the production dialogs share: the raised, rounded dialog surface and
// labels with their own size, weight and colour (the application's style
// sheet would otherwise set every label's font).

#include "core/state/provider_container.h"

#include <QColor>
#include <QHash>
#include <QWidget>

class QLabel;

// A dialog body painted as the raised surface with the sheet's rounded corners.
class ProductionDialogSurface : public QWidget {
 public:
  explicit ProductionDialogSurface(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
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
