/*
 * Paints the products of one dough type as tiles and passes clicks on them to the calibration
 * screen. Data goes one way: rebuild() reads the dough type from the screen's draft, the model
 * copies it into lines, and the delegate measures, paints and makes clickable what those lines
 * hold. Changes go the other way, through the screen's own coroutines for adding and editing,
 * after which rebuild() reads the draft again. The dialog does not own the screen and checks that
 * it still exists before each use.
 */
#include "ui/production/calibration/mass_type_detail_dialog.h"

#include "base/async/detach.h"
#include "base/format/shortest_double.h"
#include "domain/production/production_display.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "ui/production/calibration/calibration_screen.h"
#include "ui/production/calibration/production_controls.h"
#include "ui/production/production_dialog_parts.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/painted_item.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace {

// The colour serves twice: in full for the chip's label and at 12 % opacity for its fill.
struct StatusLook {
  QString label;
  QColor color;
};

// The switch has no default, so a compiler can warn about a status that is not handled; initial
// and any unknown value fall through to "Inicial".
StatusLook statusLook(ProductionCoefficientStatus status) {
  const AppTheme& t = AppTheme::current();
  switch (status) {
    case ProductionCoefficientStatus::testing:
      return {QStringLiteral("En prueba"), t.semantic.warning};
    case ProductionCoefficientStatus::validated:
      return {QStringLiteral("Validado"), t.semantic.success};
    case ProductionCoefficientStatus::needsReview:
      return {QStringLiteral("Revisar"), t.scheme.error};
    case ProductionCoefficientStatus::initial:
      break;
  }
  return {QStringLiteral("Inicial"), t.semantic.muted};
}

// The detail's body painted over a model of lines: a line holds one or two
// coefficient tiles (a group of more than 3 takes two columns, its even
// positions left), the pending group's heading, or the empty message. A
// dough type may hold many products; nothing is built per tile.
struct DetailLine {
  // The default kind is empty, so DetailLine{} is the line with the empty message.
  enum Kind { empty, tiles, heading } kind = empty;
  // -1 stands for no tile. The positions follow the model's own order, with pending products last,
  // and not the order of the dough type's products.
  int left = -1, right = -1;  // positions in the model's coefficients
  // Keeps a lone last tile at half width: of 5 tiles the third line has left 4, right -1 and two
  // true.
  bool two = false;           // a line of a two-column group (its last may hold one tile)
};

// Both the painting and texts() build on this, so the words reported for a tile are those drawn on
// it.
struct TileLook {
  bool pending = false;
  QString name, detail;
  // Stays empty for a pending product, which then gets no chip.
  std::optional<StatusLook> status;
  AppIcon icon = AppIcon::bakery;
};

class MassTypeDetailModel : public QAbstractListModel {
public:
  static constexpr int kTextsRole = Qt::UserRole + 1;  // every text of the line, left to right

  using QAbstractListModel::QAbstractListModel;

  // The coefficients are copied, so `m` is needed only during this call, while `names` is kept and
  // called at each later paint. Null or no products leaves one line with the empty message, so the
  // list is not blank. Everything between begin and end of the reset may be inconsistent; the view
  // reads the model again after it.
  void setMassType(const ProductionMassTypeCalibration* m, std::function<QString(qint64)> names) {
    beginResetModel();
    names_ = std::move(names);
    coefficients_.clear();
    lines_.clear();
    if (!m || m->products.isEmpty()) {
      lines_ << DetailLine{};
    } else {
      QList<ProductionCoefficient> set, pending;
      // This tests whether a coefficient is present, not its value, so a stored 0 counts as set.
      // Each group keeps the products' order.
      for (const ProductionCoefficient& c : m->products) (c.coefficientKg ? set : pending) << c;
      // Each group chooses its columns on its own: 5 set and 2 pending products give three
      // two-column lines, the heading and two full-width lines. An empty group adds no line.
      addGroup(set);
      if (!pending.isEmpty()) {
        lines_ << DetailLine{DetailLine::heading, -1, -1, false};
        addGroup(pending);
      }
    }
    endResetModel();
  }

  const DetailLine& line(int row) const { return lines_.at(row); }
  const ProductionCoefficient& coefficient(int at) const { return coefficients_.at(at); }

  // Built anew at each call, so a name that has changed since the last paint shows at the next
  // one.
  TileLook look(int at) const {
    const ProductionCoefficient& c = coefficients_.at(at);
    TileLook l;
    l.pending = !c.coefficientKg;
    // Calling an empty std::function throws, and names_ is empty until setMassType() has run.
    l.name = names_ ? names_(c.productId) : QString();
    if (l.pending) {
      l.detail = QStringLiteral("Sin coeficiente todavía");
    } else {
      l.detail = shortestDouble(*c.coefficientKg) + QStringLiteral(" kg / ") + c.unit;
      if (c.allowFraction) l.detail += QStringLiteral(" · admite fracciones");
      l.status = statusLook(c.status);
      // The unit alone decides the icon. A pending tile keeps the default, but paintTile() draws a
      // "?" in its place.
      l.icon = c.unit == u"lata" ? AppIcon::inventory : AppIcon::bakery;
    }
    return l;
  }

  // The empty message and the heading are spelled again in the delegate's paint(), so a change to
  // either must be made in both places.
  QStringList texts(int row) const {
    const DetailLine& l = lines_.at(row);
    if (l.kind == DetailLine::empty) return {QStringLiteral("Sin productos configurados todavía.")};
    if (l.kind == DetailLine::heading) return {QStringLiteral("PENDIENTES DE CALIBRACIÓN")};
    QStringList out;
    for (int at : {l.left, l.right}) {
      if (at < 0) continue;
      const TileLook tile = look(at);
      out << tile.name << tile.detail;
      if (tile.status) out << tile.status->label;
    }
    return out;
  }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(lines_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == kTextsRole) return texts(index.row());
    // Joined into one string so that accessibility tools get the whole line, both tiles included.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return texts(index.row()).join(u' ');
    return {};
  }

private:
  // Two columns from 360 wide and more than 3 tiles; the dialog is wider than that.
  void addGroup(const QList<ProductionCoefficient>& group) {
    // Three tiles stay in one column; the fourth switches the whole group to two.
    const bool two = group.size() > 3;
    for (qsizetype i = 0; i < group.size(); i += two ? 2 : 1) {
      // The size before the append is the position the next coefficient will get. Five set tiles
      // give (0, 1), (2, 3) and (4, -1), and a pending group after them starts at 5.
      DetailLine l{DetailLine::tiles, int(coefficients_.size()), -1, two};
      coefficients_ << group[i];
      if (two && i + 1 < group.size()) {
        l.right = int(coefficients_.size());
        coefficients_ << group[i + 1];
      }
      lines_ << l;
    }
  }

  std::function<QString(qint64)> names_;
  QList<ProductionCoefficient> coefficients_;
  QList<DetailLine> lines_;
};

// kTileRowGap belongs to the line: sizeHint() adds it to the height and rects() takes it off
// again. kRightRoom keeps the tiles off the right edge.
constexpr int kTileGap = 10, kTileRowGap = 8, kTilePadX = 12, kTilePadY = 10, kTileIcon = 20, kRightRoom = 6;

QFont tileFont(const DesignScale& scale, const QFont& base, qreal size, int weight) {
  QFont f = base;
  f.setPixelSize(scale.spi(size));
  f.setWeight(QFont::Weight(weight));
  return f;
}

// Zones and painting share rects(), so the clickable area is exactly the drawn tile. The fixed
// offsets in sizeHint() and paint() mirror each other and have to change together.
class MassTypeDetailDelegate : public ClickableItemDelegate {
public:
  // kLeftTile also stands for the single tile of a one-column line.
  static constexpr int kLeftTile = 0, kRightTile = 1;
  using ClickableItemDelegate::ClickableItemDelegate;

  QList<ItemZone> zones(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = detail(index);
    if (!model) return {};
    const DetailLine& l = model->line(index.row());
    if (l.kind != DetailLine::tiles) return {};
    const auto [left, right] = rects(option.rect, l);
    QList<ItemZone> out{{kLeftTile, left, QString()}};
    // The blank half beside a lone last tile gets no zone and so opens nothing.
    if (l.right >= 0) out << ItemZone{kRightTile, right, QString()};
    return out;
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Without a view the width falls back to the dialog's content width.
    const int width = view ? view->viewport()->width() : 592;
    const auto* model = detail(index);
    if (!model) return {width, 1};
    switch (model->line(index.row()).kind) {
      case DetailLine::empty:
        return {width,
                QFontMetrics(tileFont(DesignScale::of(option.widget), option.font, 14, 400)).height() + kTileRowGap};
      // 6 above the caption and 2 more than the usual gap below it; paint() takes the same amounts
      // off.
      case DetailLine::heading:
        return {width, 6 + QFontMetrics(tileFont(DesignScale::of(option.widget), option.font, 12, 700)).height() +
                           kTileRowGap + 2};
      case DetailLine::tiles:
        break;
    }
    return {width, tileHeight(option.font, DesignScale::of(option.widget)) + kTileRowGap};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = detail(index);
    if (!model) return;
    const AppTheme& t = AppTheme::current();
    const DetailLine& l = model->line(index.row());
    p->save();
    if (l.kind == DetailLine::empty) {
      p->setFont(tileFont(DesignScale::of(option.widget), option.font, 14, 400));
      p->setPen(t.semantic.muted);
      p->drawText(option.rect.adjusted(0, 0, -kRightRoom, -kTileRowGap), Qt::AlignLeft | Qt::AlignTop,
                  QStringLiteral("Sin productos configurados todavía."));
    } else if (l.kind == DetailLine::heading) {
      const QRect body = option.rect.adjusted(0, 6, -kRightRoom, -kTileRowGap - 2);
      const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
      p->drawPixmap(QRect(body.left(), body.center().y() - 8, 16, 16),
                    appIconPixmap(AppIcon::warning, t.scheme.error, 16, dpr));
      QFont caption = tileFont(DesignScale::of(option.widget), option.font, 12, 700);
      // The spacing widens the caption only, so the height measured in sizeHint() still holds.
      caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
      p->setFont(caption);
      p->setPen(t.scheme.error);
      p->drawText(body.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                  QStringLiteral("PENDIENTES DE CALIBRACIÓN"));
    } else {
      const auto [left, right] = rects(option.rect, l);
      paintTile(p, option, left, model->look(l.left));
      // rects() gives a right rect for each line of a two-column group, even with no tile there,
      // hence this test.
      if (l.right >= 0) paintTile(p, option, right, model->look(l.right));
    }
    p->restore();
  }

  // The tile rects of a line drawn in `row`; the right one is empty on a one-column line.
  static std::pair<QRect, QRect> rects(const QRect& row, const DetailLine& line) {
    const QRect body = row.adjusted(0, 0, -kRightRoom, -kTileRowGap);
    if (!line.two) return {body, QRect()};
    const int half = (body.width() - kTileGap) / 2;
    return {QRect(body.left(), body.top(), half, body.height()),
            QRect(body.right() - half + 1, body.top(), half, body.height())};
  }

private:
  static const MassTypeDetailModel* detail(const QModelIndex& index) {
    // Null for any other model; the callers then paint nothing, offer no zones and ask for a
    // height of 1.
    return dynamic_cast<const MassTypeDetailModel*>(index.model());
  }

  // With a name 17 high and a detail 15 high the words take 34, more than the icon's 24, and the
  // tile 34 + 20 = 54.
  static int tileHeight(const QFont& base, const DesignScale& scale) {
    const int words = QFontMetrics(tileFont(scale, base, 14, 700)).height() + 2 +
                      QFontMetrics(tileFont(scale, base, 12, 400)).height();
    return std::max(words, kTileIcon + 4) + 2 * kTilePadY;
  }

  // Works from both edges inwards: icon on the left, then arrow and chip on the right, and the two
  // text lines get the width that remains. A longer status label therefore shortens the name, not
  // the other way round.
  void paintTile(QPainter* p, const QStyleOptionViewItem& option, const QRect& r, const TileLook& look) const {
    const AppTheme& t = AppTheme::current();
    QColor fill = look.pending ? t.scheme.error : t.scheme.surface,
           border = look.pending ? t.scheme.error : t.semantic.hairline;
    if (look.pending) {
      // The error colour is only a tint here; at full strength it would hide the red texts drawn
      // over it.
      fill.setAlphaF(0.06);
      border.setAlphaF(0.35);
    }
    painted::drawCard(p, r, 12, fill, border);
    const QRect inner = r.adjusted(kTilePadX, kTilePadY, -10, -kTilePadY);
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    const QRect glyph(inner.left(), inner.center().y() - kTileIcon / 2, kTileIcon, kTileIcon);
    if (look.pending) {
      p->setFont(tileFont(DesignScale::of(option.widget), option.font, 18, 800));
      p->setPen(t.scheme.error);
      // The larger rect keeps the "?" from being clipped, as its line may be taller than the icon.
      p->drawText(glyph.adjusted(-2, -4, 2, 4), Qt::AlignCenter, QStringLiteral("?"));
    } else {
      p->drawPixmap(glyph, appIconPixmap(look.icon, t.scheme.primary, kTileIcon, dpr));
    }
    int right = inner.right();
    const QRect chevron(right - 18 + 1, inner.center().y() - 9, 18, 18);
    p->drawPixmap(chevron, appIconPixmap(AppIcon::chevronRight, t.semantic.muted, 18, dpr));
    right = chevron.left() - kTileGap;
    if (look.status) {
      // Must come before the pill, whose vertical place is measured from the painter's current
      // font.
      p->setFont(tileFont(DesignScale::of(option.widget), option.font, 11, 600));
      QColor chip = look.status->color;
      chip.setAlphaF(0.12);
      const QRect pill =
          painted::drawPill(p, QPoint(right, inner.center().y() - (QFontMetrics(p->font()).height() + 4) / 2),
                            Qt::AlignRight, look.status->label, look.status->color, chip, 8, 2);
      right = pill.left() - kTileGap;
    }
    const int left = glyph.right() + kTileGap + 1;
    // In a very narrow tile the chip and arrow may leave no room; the width then stops at 0
    // instead of going negative.
    const int width = std::max(0, right - left + 1);
    const QFont name = tileFont(DesignScale::of(option.widget), option.font, 14, 700),
                detail = tileFont(DesignScale::of(option.widget), option.font, 12, look.pending ? 600 : 400);
    const int nameHeight = QFontMetrics(name).height(), detailHeight = QFontMetrics(detail).height();
    int y = inner.top() + (inner.height() - (nameHeight + 2 + detailHeight)) / 2;
    p->setFont(name);
    p->setPen(t.scheme.onSurface);
    painted::drawElidedText(p, QRect(left, y, width, nameHeight), Qt::AlignLeft | Qt::AlignVCenter, look.name);
    y += nameHeight + 2;
    p->setFont(detail);
    p->setPen(look.pending ? t.scheme.error : t.semantic.muted);
    painted::drawElidedText(p, QRect(left, y, width, detailHeight), Qt::AlignLeft | Qt::AlignVCenter, look.detail);
  }
};

// Stores no edits of its own: the draft in the screen stays the source, and the model holds a copy
// that rebuild() replaces.
class MassTypeDetailDialog : public ProductionDialogSurface {
public:
  static constexpr int kContentWidth = 592;  // 640 with its margins

  MassTypeDetailDialog(CalibrationScreen* screen, QString massTypeId)
      : ProductionDialogSurface(kContentWidth), screen_(screen), massTypeId_(std::move(massTypeId)) {
    setObjectName(QStringLiteral("massTypeDetailDialog"));
    const AppTheme& t = AppTheme::current();
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(iconTile(AppIcon::bakery, t.scheme.primary, 36, 20, false, this));
    header->addWidget(textLabel(massTypeDisplayName(massTypeId_), {t.scheme.onSurface, 20, 700}, this), 1);
    auto* add = new AppButton(QStringLiteral("Agregar"), AppButtonVariant::tertiary,
                              appIcon(AppIcon::add, t.scheme.primary, 18), this);
    add->setObjectName(QStringLiteral("massTypeDetailAdd"));
    add->setOnPressed([this] { detach(addProduct(), QStringLiteral("calibration add product")); });
    header->addWidget(add);
    QPushButton* close = flatIconButton(AppIcon::close, t.semantic.muted, 20, this);
    close->setObjectName(QStringLiteral("massTypeDetailClose"));
    connect(close, &QPushButton::clicked, this, [this] { closeDialog(this); });
    header->addWidget(close);
    column()->addLayout(header);
    column()->addSpacing(12);
    model_ = new MassTypeDetailModel(this);
    auto* delegate = new MassTypeDetailDelegate(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("massTypeDetailRows"));
    list_->setModel(model_);
    list_->setItemDelegate(delegate);
    list_->setMinimumHeight(420);
    list_->setFrameShape(QFrame::NoFrame);
    // The delegate takes its width from the viewport, so the lines must be laid out again when the
    // dialog is resized.
    list_->setResizeMode(QListView::Adjust);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    list_->viewport()->setAutoFillBackground(false);
    list_->viewport()->setCursor(Qt::PointingHandCursor);
    connect(delegate, &ClickableItemDelegate::zoneClicked, this, [this](const QModelIndex& index, int zone) {
      // A click beside the tiles, or on a heading or the empty message, edits nothing.
      if (zone == ClickableItemDelegate::kWholeItem) return;
      const DetailLine& l = model_->line(index.row());
      const int at = zone == MassTypeDetailDelegate::kRightTile ? l.right : l.left;
      if (at < 0) return;
      // The product's id goes on, not its position, since positions change with each rebuild: a
      // pending product that gets a coefficient moves up into the first group.
      const qint64 id = model_->coefficient(at).productId;
      detach(edit(id), QStringLiteral("calibration detail edit"));
    });
    column()->addWidget(list_, 1);
    // The first fill; until then the model has no lines, not even the empty message.
    rebuild();
  }

private:
  // Screen and dialog may both go while the question is open, so each is held by QPointer and the
  // dialog is tested again before the rebuild. A cancelled addition rebuilds too and simply shows
  // the same data.
  QCoro::Task<void> addProduct() {
    QPointer<MassTypeDetailDialog> self(this);
    QPointer<CalibrationScreen> screen = screen_;
    if (!screen) co_return;
    auto adding = screen->addProductToMassType(massTypeId_);
    co_await std::move(adding);
    if (self) self->rebuild();
  }

  // Follows the pattern of addProduct(); the id is a copy, so a model reset during the wait does
  // not touch it.
  QCoro::Task<void> edit(qint64 productId) {
    QPointer<MassTypeDetailDialog> self(this);
    QPointer<CalibrationScreen> screen = screen_;
    if (!screen) co_return;
    auto editing = screen->editCoefficient(massTypeId_, productId);
    co_await std::move(editing);
    if (self) self->rebuild();
  }

  // A screen that is gone, a missing draft and a dough type not found all give null, which the
  // model shows as the empty message. The pointer refers to the draft's data and must not be kept
  // beyond this call.
  void rebuild() {
    const ProductionMassTypeCalibration* m =
        screen_ && screen_->draft().draft() ? screen_->draft().draft()->massType(massTypeId_) : nullptr;
    QPointer<CalibrationScreen> screen = screen_;
    // The model calls this later, while painting, so it captures a QPointer to the screen; once
    // the screen is gone the names come out empty.
    model_->setMassType(m, [screen](qint64 id) { return screen ? screen->productName(id) : QString(); });
  }

  QPointer<CalibrationScreen> screen_;
  QString massTypeId_;
  MassTypeDetailModel* model_ = nullptr;
  QListView* list_ = nullptr;
};

}  // namespace

// The dialog's result is dropped, because edits reach the screen's draft as they are made and
// closing has nothing left to hand over.
QCoro::Task<void> showMassTypeDetail(Ref ref, CalibrationScreen* screen, QString massTypeId) {
  auto showing = showDialog<bool>(ref, new MassTypeDetailDialog(screen, std::move(massTypeId)));
  co_await std::move(showing);
}
