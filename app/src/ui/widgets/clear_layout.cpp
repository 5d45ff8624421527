/*
 * Takes items from the front until keepLast remain, deleting each item, treating its widget as
 * asked and recursing into nested layouts.
 */
#include "ui/widgets/clear_layout.h"

#include <QLayout>
#include <QWidget>

void clearLayout(QLayout* layout, ClearedWidgets widgets, int keepLast) {
  while (layout->count() > keepLast) {
    QLayoutItem* item = layout->takeAt(0);
    if (!item) break;
    if (QWidget* w = item->widget()) {
      if (widgets == ClearedWidgets::deleteNow) {
        delete w;
      } else if (widgets == ClearedWidgets::deleteLater) {
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
      }
    } else if (QLayout* l = item->layout()) {
      // keepLast falls back to 0 here, so a nested layout is emptied whole.
      clearLayout(l, widgets);  // the item is the nested layout itself
    }
    delete item;
  }
}
