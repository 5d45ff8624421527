/*
 * Wraps each kind of block in shared, constant storage and supplies the document's page marks. The
 * constructors live here because BlockNode is just declared in blocks.h. Copying a Block shares
 * its node, which is safe to share since it is const.
 */
#include "services/printing/layout/block_node.h"
#include "services/printing/layout/document.h"

namespace doc {

// An empty block is a spacer of height 0, so node() has something to refer to.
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

// An empty name sets no header, while the footer is set either way. The callbacks capture copies
// because they can run after this call has returned.
Document& Document::sheetMarks(QString name, SheetMarks marks) {
  if (!name.isEmpty())
    header([name, style = marks.nameStyle](int n, int) {
      // The name starts on the second page.
      if (n <= 1) return Block();
      return Block(Column{Text(name, style), Spacer(3), Rule().thickness(0.5).color(QColor(0xBD, 0xBD, 0xBD))});
    });
  return footer([marks](int n, int count) {
    // A one-page document gets a number just when numberSingleSheet is set.
    if (count <= 1 && !marks.numberSingleSheet) return Block();
    return Block(Text(pageNumberText(n, count), marks.numberStyle).align(marks.numberAlign));
  });
}

Document& Document::pageNumberFooter(TextStyle style, Align align) {
  return sheetMarks(QString(), SheetMarks{.numberStyle = style, .numberAlign = align, .numberSingleSheet = true});
}

}  // namespace doc
