/*
 * Lets the user search the catalogue and take one product, or create one when nothing is offered.
 * The dialog hands the model a new product list when the products provider changes and a new query
 * at each edit of the search field. The model holds positions into its own product list, worked
 * out by the index, so list, index and positions must be replaced together. The delegate paints
 * rows from the model's roles alone. A click or Enter ends in tapRow(), which closes the dialog
 * with the product or opens the product form.
 */
#include "ui/production/production_product_picker.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "state/catalog/products_provider.h"
#include "state/production/production_order_entry.h"
#include "ui/production/production_entry_dialogs.h"
#include "ui/catalog/product_modal.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/key_focus.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <charconv>
#include <cstring>
#include <memory>

namespace {

constexpr int kPickerWidth = 392;  // 440 with the margins

// The parameters are taken by value because the coroutine suspends and its frame must keep its own
// copies. `created` is written only once the add has finished; if the add throws it stays empty,
// which openCreateProduct() reads as no pick.
QCoro::Task<void> storeNewProduct(Ref ref, catalogue::ProductFormResult values,
                                  std::shared_ptr<std::optional<domain::Product>> created) {
  auto adding = addProductFromForm(ref, std::move(values));
  domain::Product product = co_await std::move(adding);
  *created = product;
}

}  // namespace

// ---- search -------------------------------------------------------------------------------

ProductPickerIndex::ProductPickerIndex(const QList<domain::Product>& products, const QSet<qint64>& excludeIds) {
  starts_.reserve(products.size() + 1);
  ids_.reserve(products.size());
  excluded_.reserve(size_t(products.size()));
  for (const domain::Product& p : products) {
    // Starts come from the joined text's real length, so a name whose lower-case form has another
    // length still lines up. "Pan" and "Rollo" give starts 0 and 4, then 10 as the closing entry.
    starts_ << names_.size();
    names_ += p.name.toLower();
    names_ += QChar(0);
    ids_ << p.id;
    excluded_.push_back(excludeIds.contains(p.id));
  }
  // The closing entry lets offered() read starts_[k + 1] for the last product too.
  starts_ << names_.size();
}

// Name and id matches set one flag per product, and the flags are read in catalogue order at the
// end, so a product that matches both ways is listed once.
QList<qsizetype> ProductPickerIndex::offered(const QString& query) const {
  const QString q = query.trimmed().toLower();
  const qsizetype n = ids_.size();
  QList<qsizetype> out;
  if (q.isEmpty()) {
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
      if (!excluded_[size_t(i)]) out << i;
    return out;
  }
  std::vector<bool> hit(size_t(n), false);
  // Names: one scan of the joined text; a find that runs past its name's end is no match.
  qsizetype from = 0, k = 0;
  // Matches come at rising positions, so k only moves forward. With starts 0, 4, 10 the query "ol"
  // is found at 5 and k stops at 1, because the next start, 10, lies beyond 5.
  for (qsizetype at; (at = names_.indexOf(q, from)) >= 0;) {
    while (starts_[k + 1] <= at) ++k;
    const qsizetype end = starts_[k + 1] - 1;  // the name's terminator
    // A match can run over the terminator only if the query itself holds U+0000; the search then
    // goes on one character later.
    if (at + q.size() <= end) {
      hit[size_t(k)] = true;
      // One match is enough for a name, so the scan jumps to the next one.
      from = starts_[k + 1];
    } else {
      from = at + 1;
    }
  }
  // Ids: a decimal id is ASCII, so only an ASCII query can begin one.
  bool isAscii = true;
  for (QChar c : q) isAscii = isAscii && c.unicode() < 0x80;
  if (isAscii) {
    const QByteArray ascii = q.toLatin1();
    // A qint64 takes at most 20 characters with its sign, so the conversion always fits and its
    // error code needs no check.
    char digits[24];
    for (qsizetype i = 0; i < n; ++i) {
      if (hit[size_t(i)]) continue;
      const auto written = std::to_chars(digits, digits + sizeof digits, ids_[i]);
      const qsizetype length = written.ptr - digits;
      // The length test comes first so that memcmp reads only digits just written. For the query
      // "12", id 123 matches on its first two bytes, while id 1 is refused by length alone.
      hit[size_t(i)] = length >= ascii.size() && std::memcmp(digits, ascii.constData(), size_t(ascii.size())) == 0;
    }
  }
  for (qsizetype i = 0; i < n; ++i)
    if (hit[size_t(i)] && !excluded_[size_t(i)]) out << i;
  return out;
}

// ---- rows ---------------------------------------------------------------------------------

void ProductPickerModel::setCatalogue(QList<domain::Product> products, const QSet<qint64>& excludeIds) {
  beginResetModel();
  // The index must be built before the list is moved away. The kept query is then applied again,
  // because the old positions mean nothing in the new list.
  index_ = ProductPickerIndex(products, excludeIds);
  products_ = std::move(products);
  offered_ = index_.offered(query_);
  endResetModel();
}

void ProductPickerModel::setQuery(const QString& query) {
  // A full reset, because row 0 may turn from a product into the create row or back. It also
  // clears the view's current row, so Enter in the list needs a new current row.
  beginResetModel();
  query_ = query;
  offered_ = index_.offered(query_);
  endResetModel();
}

QString ProductPickerModel::rowText(int row) const {
  // This test must come first: with nothing offered, productAt() would index an empty list.
  if (isCreateRow(row)) return production_entry::createRowText(query_);
  const domain::Product& p = productAt(row);
  return p.name + QStringLiteral(" #") + QString::number(p.id);
}

QVariant ProductPickerModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int row = index.row();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return rowText(row);
    case NameRole:
      return isCreateRow(row) ? production_entry::createRowText(query_) : productAt(row).name;
    case IdTextRole:
      return isCreateRow(row) ? QString() : QStringLiteral("#") + QString::number(productAt(row).id);
    case CreateRole:
      return isCreateRow(row);
    default:
      return {};
  }
}

namespace {

constexpr int kRowGap = 8;      // between rows, under each one
constexpr int kRightInset = 4;  // room beside the scroll bar
constexpr int kPadX = 12, kPadY = 10;
constexpr int kNameWidth = 280;  // a product name is cut there
constexpr int kIconSide = 18;
constexpr int kCreateLines = 4;

QFont pickerFont(const DesignScale& scale, const QFont& base, qreal size, int weight) {
  QFont f = base;
  f.setPixelSize(scale.spi(size));
  f.setWeight(QFont::Weight(weight));
  return f;
}

QFont nameFont(const QStyleOptionViewItem& option) {
  return pickerFont(DesignScale::of(option.widget), option.font, 14, 600);
}
QFont idFont(const QStyleOptionViewItem& option) {
  return pickerFont(DesignScale::of(option.widget), option.font, 13, 400);
}
QFont createFont(const QStyleOptionViewItem& option) {
  return pickerFont(DesignScale::of(option.widget), option.font, 13, 600);
}

// A row 392 wide leaves 392 - 4 - 24 - 18 - 6 = 340 for the words. sizeHint() and paint() both
// measure with this, so the height reserved fits the lines drawn.
int createTextWidth(int rowWidth) { return std::max(1, rowWidth - kRightInset - 2 * kPadX - kIconSide - 6); }

}  // namespace

QSize ProductPickerRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  const int width = view ? view->viewport()->width() : kPickerWidth;
  int content;
  if (index.data(ProductPickerModel::CreateRole).toBool()) {
    const QFontMetrics m(createFont(option));
    const int lines = int(painted::elidedLines(m, index.data(ProductPickerModel::NameRole).toString(),
                                               createTextWidth(width), kCreateLines)
                              .size());
    content = std::max(kIconSide, std::max(1, lines) * m.lineSpacing());
  } else {
    content = std::max(QFontMetrics(nameFont(option)).height(), QFontMetrics(idFont(option)).height());
  }
  // The gap below the card is part of the row's height and paint() takes it off again: content 20
  // high gives a row of 48 and a card of 40.
  return {width, content + 2 * kPadY + kRowGap};
}

void ProductPickerRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppTheme& t = AppTheme::current();
  const QRect card = option.rect.adjusted(0, 0, -kRightInset, -kRowGap);
  const QRect inner = card.adjusted(kPadX, kPadY, -kPadX, -kPadY);
  const bool create = index.data(ProductPickerModel::CreateRole).toBool();
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  // The row the keyboard is on, while the list has the focus.
  const bool focused = (option.state & QStyle::State_HasFocus) && view && holdsKeyFocus(view);
  p->save();
  if (create) {
    QColor tint = t.scheme.error;
    tint.setAlphaF(0.08f);
    painted::drawCard(p, card, 10, tint, t.scheme.error, focused ? 2 : 1);
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    const QString text = index.data(ProductPickerModel::NameRole).toString();
    p->setFont(createFont(option));
    const QFontMetrics m(p->font());
    // The lines are counted again so that the text block can be centred beside the icon.
    const int lines =
        std::max(1, int(painted::elidedLines(m, text, createTextWidth(option.rect.width()), kCreateLines).size()));
    const int textHeight = lines * m.lineSpacing();
    p->drawPixmap(QRect(inner.left(), inner.center().y() - kIconSide / 2, kIconSide, kIconSide),
                  appIconPixmap(AppIcon::warning, t.scheme.error, kIconSide, dpr));
    const QRect words(inner.left() + kIconSide + 6, inner.center().y() - textHeight / 2,
                      createTextWidth(option.rect.width()), textHeight);
    p->setPen(t.scheme.error);
    painted::drawElidedText(p, words, Qt::AlignLeft | Qt::AlignTop, text, kCreateLines);
  } else {
    painted::drawCard(p, card, 10, t.scheme.surface, focused ? t.scheme.primary : t.semantic.hairline, focused ? 2 : 1);
    const QString id = index.data(ProductPickerModel::IdTextRole).toString();
    p->setFont(idFont(option));
    const int idWidth = QFontMetrics(p->font()).horizontalAdvance(id);
    // QRect::right() is the last pixel inside, hence the + 1 that makes the id end exactly on the
    // inner edge.
    const QRect idRect(inner.right() - idWidth + 1, inner.top(), idWidth, inner.height());
    p->setPen(t.semantic.muted);
    p->drawText(idRect, Qt::AlignRight | Qt::AlignVCenter, id);
    p->setFont(nameFont(option));
    // The id is measured first and the name gets what is left. In a row 392 wide starting at 0, an
    // id 30 wide starts at 346, leaving 346 - 8 - 12 = 326, which is cut to 280.
    const int room = std::max(0, std::min(kNameWidth, idRect.left() - 8 - inner.left()));
    const QString name =
        QFontMetrics(p->font()).elidedText(index.data(ProductPickerModel::NameRole).toString(), Qt::ElideRight, room);
    p->setPen(t.scheme.onSurface);
    p->drawText(QRect(inner.left(), inner.top(), room, inner.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
  }
  p->restore();
}

// ---- the dialog ----------------------------------------------------------------------------

ProductionProductPicker::ProductionProductPicker(Ref ref, QSet<qint64> excludeIds, QWidget* parent)
    : ProductionDialogSurface(kPickerWidth, parent), ref_(ref), excludeIds_(std::move(excludeIds)) {
  setObjectName(QStringLiteral("productionProductPicker"));
  const AppTheme& t = AppTheme::current();
  QVBoxLayout* column = this->column();
  column->addLayout(productionDialogHeader(this, AppIcon::inventory, QStringLiteral("Seleccionar producto"),
                                           QStringLiteral("Elegí un producto del catálogo para esta masa")));
  column->addSpacing(14);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("pickerSearch"));
  search_->setPlaceholderText(QStringLiteral("Buscar por nombre o #ID..."));
  search_->addAction(appIcon(AppIcon::search, t.semantic.muted, 18), QLineEdit::LeadingPosition);
  search_->setMinimumHeight(42);
  column->addWidget(search_);
  column->addSpacing(12);

  model_ = new ProductPickerModel(this);
  delegate_ = new ProductPickerRowDelegate(this);
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("pickerRows"));
  list_->setModel(model_);
  list_->setItemDelegate(delegate_);
  list_->setFixedHeight(340);  // the picker stays within 560 high
  list_->setFrameShape(QFrame::NoFrame);
  // The view measures one row and uses its size for the others, which holds as long as a product
  // row's height depends on the fonts and not on its text.
  list_->setUniformItemSizes(true);  // the create row shows alone
  list_->setResizeMode(QListView::Adjust);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
  list_->viewport()->setAutoFillBackground(false);
  list_->viewport()->setCursor(Qt::PointingHandCursor);
  list_->installEventFilter(this);
  column->addWidget(list_, 1);
  connect(delegate_, &ClickableItemDelegate::zoneClicked, this,
          [this](const QModelIndex& index, int) { tapRow(index.row()); });

  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_->setQuery(text); });
  products_ = ref_.listen<ProductsNotifier>(productsProvider, [this](auto&) { reloadCatalogue(); });
  // Fills the list at opening; the listener above serves later changes.
  reloadCatalogue();
}

void ProductionProductPicker::reloadCatalogue() {
  model_->setCatalogue(ref_.read(productsProvider).state(), excludeIds_);
}

void ProductionProductPicker::showEvent(QShowEvent* event) {
  ProductionDialogSurface::showEvent(event);
  if (focused_) return;
  focused_ = true;
  // The focus is set once the event loop runs again, after the show has been handled, and only at
  // the first show, so a later one doesn't take the focus back.
  QTimer::singleShot(0, search_, [s = QPointer<QLineEdit>(search_)] {
    if (s) s->setFocus();
  });
}

bool ProductionProductPicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Returning true stops the key here, so neither the list nor the base class acts on it as
    // well.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list_->currentIndex().isValid()) {
      tapRow(list_->currentIndex().row());
      return true;
    }
  }
  return ProductionDialogSurface::eventFilter(watched, event);
}

QStringList ProductionProductPicker::rowTexts() const {
  QStringList out;
  for (int row = 0, n = model_->rowCount(); row < n; ++row) out << model_->rowText(row);
  return out;
}

void ProductionProductPicker::tapRow(int index) {
  if (index < 0 || index >= model_->rowCount()) return;
  if (model_->isCreateRow(index)) {
    detach(openCreateProduct(), QStringLiteral("production picker create"));
    return;
  }
  closeDialog(this, model_->productAt(index));
}

// The picker may be destroyed while the form is open. Everything needed is therefore copied into
// locals before the wait, and no member is touched after it until `self` has been checked.
QCoro::Task<void> ProductionProductPicker::openCreateProduct() {
  QPointer<ProductionProductPicker> self(this);
  const Ref ref = ref_;
  const QString name = search_->text().trimmed();
  QList<qint64> ids;
  for (const domain::Product& p : ref.read(productsProvider).state()) ids << p.id;
  // A new product's first values: the name searched for, no tax.
  std::optional<domain::Product> initial;
  if (!name.isEmpty()) {
    initial.emplace();
    initial->name = name;
    initial->tax = 0.0;
  }
  auto created = std::make_shared<std::optional<domain::Product>>();
  // The callback passes its captures to storeNewProduct() as arguments, so that coroutine doesn't
  // depend on the lambda staying alive. The shared optional is the slot both sides hold.
  auto form = catalogue::showProductModal(
      ref, ids,
      [ref, created](catalogue::ProductFormResult values) { return storeNewProduct(ref, std::move(values), created); },
      initial);
  co_await std::move(form);
  // No product was stored, or the picker is gone and there is nothing left to close.
  if (!self || !*created) co_return;
  closeDialog(self.data(), **created);
}

QCoro::Task<std::optional<domain::Product>> showProductPickerDialog(Ref ref, QSet<qint64> excludeIds) {
  // The wait ends with a product when tapRow() or openCreateProduct() closes the dialog with one.
  auto showing = showDialog<domain::Product>(ref, new ProductionProductPicker(ref, std::move(excludeIds)));
  std::optional<domain::Product> product = co_await std::move(showing);
  co_return product;
}

#include "moc_production_product_picker.cpp"
