#pragma once

class QLayout;

// Empties `layout` for a rebuild, its nested layouts too. The widgets leave the
// tree at once (lookups see only the new ones) and are deleted on the next
// turn, since one of them may be the widget whose signal is running.
void clearLayout(QLayout* layout);
