#pragma once
// A heading that must stay on one line: its size is lowered just enough to
// fit `width` when it would otherwise wrap (a narrow roll), and kept as it is
// otherwise.

#include "services/printing/layout/blocks.h"

doc::Text fitOnOneLine(doc::Text text, double width);
