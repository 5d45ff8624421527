#include "ui/widgets/clear_layout.h"

#include <QLayout>
#include <QWidget>

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    } else if (QLayout* l = item->layout()) {
      clearLayout(l);  // the item is the nested layout itself
    }
    delete item;
  }
}
