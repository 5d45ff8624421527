#include "services/printing/layout/block_node.h"
#include "services/printing/layout/document.h"

namespace doc {

Block::Block() : node_(std::make_shared<const BlockNode>(BlockNode{Spacer()})) {}
Block::Block(Text b) : node_(std::make_shared<const BlockNode>(BlockNode{std::move(b)})) {}
Block::Block(Row b) : node_(std::make_shared<const BlockNode>(BlockNode{std::move(b)})) {}
Block::Block(Column b) : node_(std::make_shared<const BlockNode>(BlockNode{std::move(b)})) {}
Block::Block(Table b) : node_(std::make_shared<const BlockNode>(BlockNode{std::move(b)})) {}
Block::Block(Box b) : node_(std::make_shared<const BlockNode>(BlockNode{std::move(b)})) {}
Block::Block(Rule b) : node_(std::make_shared<const BlockNode>(BlockNode{std::move(b)})) {}
Block::Block(Spacer b) : node_(std::make_shared<const BlockNode>(BlockNode{std::move(b)})) {}
Block::Block(KeepTogether b) : node_(std::make_shared<const BlockNode>(BlockNode{std::move(b)})) {}
Block::Block(PageBreak b) : node_(std::make_shared<const BlockNode>(BlockNode{std::move(b)})) {}

QString pageNumberText(int pageNumber, int pageCount) {
  return QStringLiteral("Página %1 de %2").arg(pageNumber).arg(pageCount);
}

Document& Document::pageBreak() { return add(PageBreak()); }

Document& Document::pageNumberFooter(TextStyle style, Align align) {
  return footer([style, align](int n, int count) { return Block(Text(pageNumberText(n, count), style).align(align)); });
}

}  // namespace doc
