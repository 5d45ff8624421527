#pragma once
// The one storage type behind doc::Block (layout code only).

#include "services/printing/layout/blocks.h"

#include <variant>

namespace doc {

struct BlockNode {
  std::variant<Spacer, Text, Row, Column, Table, Box, Rule, KeepTogether, PageBreak> value;
};

}  // namespace doc
