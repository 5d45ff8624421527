#pragma once

class QLayout;

// What becomes of the widgets a cleared layout held.
enum class ClearedWidgets {
  deleteLater,  // hidden and out of the tree at once, deleted on the next turn
  deleteNow,    // none of them can be the widget whose signal is running
  keep,         // the caller places them again
};

// Empties `layout` for a rebuild, its nested layouts too, but for its last
// `keepLast` items (an empty text or a closing stretch that stays). By default
// the widgets leave the tree at once (lookups see only the new ones) and are
// deleted on the next turn, since one of them may be the widget whose signal
// is running.
void clearLayout(QLayout* layout, ClearedWidgets widgets = ClearedWidgets::deleteLater, int keepLast = 0);
