/*
 * Lets the user type a query, toggle matching products and see the choice as chips, while the
 * owner keeps the real list of ids. A click on a row or chip ends in toggleProduct, which just
 * reports the new list; the screen changes when the owner passes it back through
 * setSelectedProductIds. Typing rebuilds the result rows alone, while a new selection or a
 * catalogue change rebuilds rows and chips. Both rebuilds throw away their buttons and read
 * selected_ and the catalogue afresh.
 */
#include "ui/reports/product_multi_search_field.h"

#include "ui/design/app_theme.h"
#include "state/catalog/products_provider.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/clear_layout.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// HexArgb writes #AARRGGBB; the plain name() would drop the alpha that the tinted rows and chips
// rely on.
QString fieldCss(const QColor& c) { return c.name(QColor::HexArgb); }
// c is a copy, so the theme's own colour keeps its alpha.
QColor alpha(QColor c, qreal a) {
  c.setAlphaF(a);
  return c;
}
constexpr int kChipsPerRow = 3;

}  // namespace

ProductMultiSearchField::ProductMultiSearchField(Ref ref, std::vector<qint64> selectedProductIds, OnChanged onChanged,
                                                 QString hintText, QWidget* parent)
    : QWidget(parent), ref_(ref), selected_(std::move(selectedProductIds)), onChanged_(std::move(onChanged)) {
  const AppTheme& t = AppTheme::current();
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  query_ = new QLineEdit(this);
  query_->setObjectName(QStringLiteral("productQuery"));
  query_->setPlaceholderText(hintText);
  query_->addAction(appIcon(AppIcon::search, t.semantic.muted, 18), QLineEdit::LeadingPosition);
  // Our own clear button: the line edit's would read its icon from the icon
  // theme on disk at every opening of the panel.
  auto* clear = query_->addAction(appIcon(AppIcon::close, t.semantic.muted, 16), QLineEdit::TrailingPosition);
  clear->setObjectName(QStringLiteral("clearQuery"));
  clear->setVisible(false);
  // clear() fires textChanged, so the handler below hides this action and the results without a
  // second path.
  connect(clear, &QAction::triggered, query_, &QLineEdit::clear);
  query_->setStyleSheet(QStringLiteral("QLineEdit{background:%1;border:1px solid %2;border-radius:8px;padding:8px;}")
                            .arg(fieldCss(t.semantic.surfaceRaised), fieldCss(t.semantic.hairline)));
  col->addWidget(query_);

  results_ = new QFrame(this);
  results_->setObjectName(QStringLiteral("productResults"));
  results_->setStyleSheet(
      QStringLiteral("#productResults{border:1px solid %1;border-radius:8px;}").arg(fieldCss(t.semantic.hairline)));
  auto* scroll = new QScrollArea(results_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setMaximumHeight(260);
  auto* rows = new QWidget;
  resultRows_ = new QVBoxLayout(rows);
  resultRows_->setContentsMargins(0, 0, 0, 0);
  resultRows_->setSpacing(0);
  scroll->setWidget(rows);
  auto* rl = new QVBoxLayout(results_);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->addWidget(scroll);
  col->addWidget(results_);

  chips_ = new QWidget(this);
  chipGrid_ = new QGridLayout(chips_);
  chipGrid_->setContentsMargins(0, 0, 0, 0);
  chipGrid_->setSpacing(8);
  col->addWidget(chips_);

  connect(query_, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
    clear->setVisible(!text.isEmpty());
    // The clear button empties the text and hides the results. A key changes
    // only the results: the chips stay as they are.
    showResults_ = !text.isEmpty();
    // Runs after showResults_ is set, since its last step reads that flag to show or hide the
    // frame.
    rebuildResults();
  });
  // Subscribed last because rebuild touches the result and chip widgets made above. The
  // constructor doesn't fill them itself, so the first content comes by this route too. products_
  // is also the last member declared, so it is destroyed before the vectors its callback uses.
  products_ = ref_.listen<ProductsNotifier>(
      productsProvider, [this](ProductsNotifier&) { rebuild(); }, true);
}

void ProductMultiSearchField::setSelectedProductIds(std::vector<qint64> ids) {
  selected_ = std::move(ids);
  rebuild();
}

std::vector<qint64> ProductMultiSearchField::toggled(std::vector<qint64> ids, qint64 id) {
  // {4, 7} with 7 gives {4}; {4} with 7 gives {4, 7}. One occurrence goes per call, so {7, 4, 7}
  // with 7 gives {4, 7}.
  const auto it = std::find(ids.begin(), ids.end(), id);
  if (it != ids.end())
    ids.erase(it);
  else
    ids.push_back(id);
  return ids;
}

void ProductMultiSearchField::toggleProduct(qint64 id) {
  // Without a callback a click changes nothing. toggled works on a copy, so selected_ still holds
  // the old list when the owner is called.
  if (onChanged_) onChanged_(toggled(selected_, id));
}

void ProductMultiSearchField::rebuild() {
  rebuildResults();
  rebuildChips();
}

bool ProductMultiSearchField::chosen(qint64 id) const {
  return std::find(selected_.begin(), selected_.end(), id) != selected_.end();
}

void ProductMultiSearchField::rebuildResults() {
  const AppTheme& t = AppTheme::current();
  const ProductsNotifier& catalogue = ref_.read(productsProvider);
  const QString query = query_->text().trimmed();
  // A query of blanks trims to nothing and skips the search. For a single space showResults_ is
  // true, yet the empty list still hides the frame at the end.
  const ProductList results = query.isEmpty() ? ProductList{} : catalogue.search(query, 8);

  clearLayout(resultRows_, ClearedWidgets::deleteNow);
  resultIds_.clear();
  for (const auto& p : results) {
    resultIds_.push_back(p.id);
    const bool on = chosen(p.id);
    // Made in place: a styled button moved in is restyled again.
    auto* row = new QPushButton(resultRows_->parentWidget());
    row->setObjectName(QStringLiteral("productResult"));
    row->setMinimumHeight(48);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(
        QStringLiteral("QPushButton{text-align:left;padding:0 12px;border:none;border-bottom:1px solid %1;"
                       "background:%2;}")
            .arg(fieldCss(t.semantic.hairline),
                 on ? fieldCss(alpha(t.scheme.primary, 0.08)) : QStringLiteral("transparent")));
    row->setIcon(appIcon(on ? AppIcon::checkCircle : AppIcon::add, on ? t.scheme.primary : t.semantic.muted, 20));
    const QString barcode = p.barcode.value_or(QString()).trimmed();
    row->setText(barcode.isEmpty() ? p.name : p.name + QStringLiteral("   ·   ") + barcode);
    // The click comes after results and p are gone, so the lambda carries the id by value.
    const qint64 id = p.id;
    connect(row, &QPushButton::clicked, this, [this, id] { toggleProduct(id); });
    resultRows_->addWidget(row);
  }
  results_->setVisible(showResults_ && !results.isEmpty());
}

void ProductMultiSearchField::rebuildChips() {
  const AppTheme& t = AppTheme::current();
  const ProductsNotifier& catalogue = ref_.read(productsProvider);
  clearLayout(chipGrid_, ClearedWidgets::deleteNow);
  chipIds_.clear();
  // Chips in catalogue order; a chosen id the catalogue lacks gives none.
  for (const auto& p : catalogue.state()) {
    // With a selected id missing from the catalogue the sizes never meet, and the loop runs to the
    // end.
    if (chipIds_.size() == selected_.size()) break;  // all found: the rest of a big catalogue is not walked
    if (!chosen(p.id)) continue;
    // Taken before the push, n is the chip's zero-based place: the fifth chip has n = 4 and lands
    // in row 4 / 3 = 1, column 4 % 3 = 1.
    const int n = int(chipIds_.size());
    chipIds_.push_back(p.id);
    auto* chip = new QPushButton(p.name, chips_);
    chip->setObjectName(QStringLiteral("productChip"));
    // Puts the icon after the name, so the cross sits on the right.
    chip->setLayoutDirection(Qt::RightToLeft);
    chip->setIcon(appIcon(AppIcon::close, t.semantic.muted, 14));
    chip->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;border:1px solid %2;border-radius:14px;padding:4px 10px;}")
            .arg(fieldCss(alpha(t.scheme.primary, 0.08)), fieldCss(alpha(t.scheme.primary, 0.25))));
    const qint64 id = p.id;
    connect(chip, &QPushButton::clicked, this, [this, id] { toggleProduct(id); });
    chipGrid_->addWidget(chip, n / kChipsPerRow, n % kChipsPerRow, Qt::AlignLeft);
  }
  chips_->setVisible(!chipIds_.empty());
}

#include "moc_product_multi_search_field.cpp"
