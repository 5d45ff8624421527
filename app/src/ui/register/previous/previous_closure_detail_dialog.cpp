/*
 * Shows one past closing in a dialog with two tabs, and can print it again. The summary tab is
 * rebuilt from the shared detail state on every notification, starting with a spinner that
 * firstLoad replaces; its MovementsPanel then fetches the closing's deposits and withdrawals. The
 * shifts tab is built only when selected and loads its shifts each time, one folding card per
 * shift. movementLine prepares the text of a movement for both of its looks, the painted row and
 * the widget tile. Widgets can vanish during a wait, so the coroutines check a QPointer before
 * they touch one.
 */
#include "ui/register/previous/previous_closure_detail_dialog.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "base/format/date_format.h"
#include "state/register/cash_movement_provider.h"
#include "state/register/previous_closure_detail.h"
#include "ui/register/previous/previous_closure_detail_info.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "state/register/closure_reprint_service.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/icon_badge.h"
#include "ui/widgets/painted_item.h"
#include "ui/widgets/spinner.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

QString stamp(const QDateTime& at) { return formatDateTime(at, u"dd/MM/yyyy - hh:mm a"); }

// A height of 0 leaves the box free to grow with the layout; any other value fixes it, as the
// summary's upper part does with 100.
QWidget* centredSpinner(QWidget* parent, int height = 0) {
  auto* box = new QWidget(parent);
  if (height) box->setFixedHeight(height);
  auto* l = new QHBoxLayout(box);
  l->addStretch(1);
  l->addWidget(new Spinner(26, 3, AppTheme::current().scheme.primary, box));
  l->addStretch(1);
  return box;
}

QLabel* caption(const QString& text, QWidget* parent) {
  auto* l = registerLabel(text, "labelSmall", parent, AppTheme::current().semantic.muted, true);
  // The label's own font is taken and changed, so the size and weight set by registerLabel stay
  // and only the letter spacing differs.
  QFont f = l->font();
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  l->setFont(f);
  return l;
}

QFrame* hairline(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setStyleSheet(
      QStringLiteral("background: %1;").arg(AppTheme::current().semantic.hairline.name(QColor::HexArgb)));
  return line;
}

// The name serves both as object name and as style selector, so it must be usable after a "#". The
// selector keeps the border from being drawn around the widgets inside the card.
QFrame* raisedCard(const QString& name, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* card = new QFrame(parent);
  card->setObjectName(name);
  card->setStyleSheet(
      QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
          .arg(name, t.semantic.surfaceRaised.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb)));
  return card;
}

// One deposit or withdrawal of a closing as its row shows it.
struct MovementLine {
  QString title;        // "Ingreso · Efectivo"
  QString description;  // empty: no second line
  QString amount;
  bool deposit = true;
};

// Turns a movement into display text once, so that measuring and painting a row need no
// formatting.
MovementLine movementLine(Ref ref, const CashMovementModel& movement) {
  MovementLine line;
  line.deposit = isDepositType(movement.type);
  const QString method = movement.methodName.isEmpty() ? QStringLiteral("Desconocido") : movement.methodName;
  line.title = (line.deposit ? QStringLiteral("Ingreso") : QStringLiteral("Retiro")) + QStringLiteral(" · ") + method;
  // A description of blanks only counts as none; one with content is kept as written, blanks
  // around it included.
  if (movement.description && !movement.description->trimmed().isEmpty()) line.description = *movement.description;
  // The sign is dropped because the title and the colour already tell the direction: a withdrawal
  // stored as -5000 or 5000 shows the same amount.
  line.amount = formatCurrency(ref, std::fabs(movement.amount));
  return line;
}

// A closing's movements grow with its day: a model painted by a delegate.
class MovementLineModel : public QAbstractListModel {
public:
  using QAbstractListModel::QAbstractListModel;
  // Takes the lines over whole and resets the view, which then measures every row again.
  void setLines(std::vector<MovementLine> lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
  }
  // Has no bounds check; the delegate calls it with indexes of this model, which are in range.
  const MovementLine& lineAt(int row) const { return lines_[size_t(row)]; }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(lines_.size()); }
  // Only the title is offered through the usual role. The delegate reads the complete line through
  // lineAt instead.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
    return lines_[size_t(index.row())].title;
  }

private:
  std::vector<MovementLine> lines_;
};

// The arrow in the movement's colour, the title, the description on at most
// two lines, the amount on the right; a hairline between rows.
class MovementLineDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Measures with the same fonts and text width as paint, since a difference would cut the
  // description or leave a hole. A title of 20 with two detail lines of 16 gives 20 + 2 + 32 = 54,
  // and 70 with the padding.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // This cast holds only while the view shows a MovementLineModel directly; a proxy model in
    // between would break it here and in paint.
    const auto* model = static_cast<const MovementLineModel*>(index.model());
    const Fonts f = fonts(DesignScale::of(option.widget));
    const MovementLine& line = model->lineAt(index.row());
    int h = QFontMetrics(f.title).height();
    if (!line.description.isEmpty()) {
      const QFontMetrics small(f.detail);
      h += 2 + small.lineSpacing() *
                   int(painted::elidedLines(small, line.description, textWidth(option, line, f), 2).size());
    }
    const int width = option.widget ? option.widget->width() : 300;
    // A row without a description is at least as tall as its 22-pixel icon: a title of 20 gives 22
    // + 16 = 38.
    return QSize(std::max(1, width - 4), std::max(h, 22) + 2 * kPadY);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = static_cast<const MovementLineModel*>(index.model());
    const AppTheme& t = AppTheme::current();
    const Fonts f = fonts(DesignScale::of(option.widget));
    const MovementLine& line = model->lineAt(index.row());
    const QColor color = line.deposit ? t.semantic.success : t.scheme.error;
    const QRect row = option.rect;
    p->save();
    // Drawn at the top of each row but the first, which puts a line between rows and none at
    // either end of the list.
    if (index.row() > 0) p->fillRect(QRect(row.left(), row.top(), row.width(), 1), t.semantic.hairline);
    const QRect inner = row.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    p->drawPixmap(QRect(inner.left(), inner.top(), 22, 22),
                  appIconPixmap(line.deposit ? AppIcon::arrowUpward : AppIcon::arrowDownward, color, 22,
                                p->device() ? p->device()->devicePixelRatioF() : 1.0));
    p->setFont(f.title);
    // The amount is measured first and always drawn in full; the title and description are elided
    // to the width that textWidth leaves beside it.
    const int amountWidth = QFontMetrics(f.title).horizontalAdvance(line.amount);
    p->setPen(color);
    // The + 1 makes up for right() being the last pixel inside the rectangle, so the amount ends
    // exactly on the padding.
    p->drawText(QRect(inner.right() - amountWidth + 1, inner.top(), amountWidth, QFontMetrics(f.title).height()),
                Qt::AlignRight | Qt::AlignVCenter, line.amount);
    const int left = inner.left() + 22 + 10;
    const int width = textWidth(option, line, f);
    p->setPen(t.scheme.onSurface);
    const int titleHeight = QFontMetrics(f.title).height();
    painted::drawElidedText(p, QRect(left, inner.top(), width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                            line.title, 1);
    if (!line.description.isEmpty()) {
      p->setFont(f.detail);
      p->setPen(t.semantic.muted);
      // Two line spacings are the most that sizeHint reserves, matching the limit of two lines
      // passed at the end.
      painted::drawElidedText(
          p, QRect(left, inner.top() + titleHeight + 2, width, QFontMetrics(f.detail).lineSpacing() * 2),
          Qt::AlignLeft | Qt::AlignTop, line.description, 2);
    }
    p->restore();
  }

private:
  static constexpr int kPadX = 4, kPadY = 8;
  struct Fonts {
    QFont title, detail;
  };
  // The title is made bold here and not in paint, so that its width and height are also measured
  // in bold.
  static Fonts fonts(const DesignScale& scale) {
    const AppTheme& t = AppTheme::current();
    Fonts f{t.text.bodyMedium.font(scale), t.text.bodySmall.font(scale)};
    f.title.setBold(true);
    return f;
  }
  static int textWidth(const QStyleOptionViewItem& option, const MovementLine& line, const Fonts& f) {
    // An option without a usable rectangle falls back to the view's width, and to 300 when there
    // is no view either.
    const int rowWidth = option.rect.width() > 0 ? option.rect.width() : (option.widget ? option.widget->width() : 300);
    // Takes away the padding, the icon with its gap, and the amount with a gap before it. A row of
    // 300 with an amount 80 wide leaves 300 - 8 - 22 - 10 - 80 - 10 = 170.
    return std::max(1, rowWidth - 2 * kPadX - 22 - 10 - QFontMetrics(f.title).horizontalAdvance(line.amount) - 10);
  }
};

// "INGRESOS Y RETIROS": the closing's movements, asked anew at every build.
class MovementsPanel : public QWidget {
public:
  MovementsPanel(Ref ref, qint64 closureId, QWidget* parent) : QWidget(parent), ref_(ref) {
    setObjectName(QStringLiteral("MovementsPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(caption(QStringLiteral("INGRESOS Y RETIROS"), this));
    auto* card = raisedCard(QStringLiteral("movementsCard"), this);
    body_ = new QVBoxLayout(card);
    body_->setContentsMargins(10, 10, 10, 10);
    body_->addWidget(centredSpinner(card), 1);
    column->addWidget(card, 1);
    // Comes last because a QCoro task starts running at once: body_ and the spinner must be in
    // place before load can reach them.
    detach(load(closureId), QStringLiteral("MovementsPanel::load"));
  }
  QStringList texts() const { return texts_; }

private:
  // Replaces the spinner with either a notice or the painted list, and records the same strings in
  // texts_, because painted rows have no labels to read them from.
  QCoro::Task<void> load(qint64 closureId) {
    QPointer<MovementsPanel> self(this);
    auto reading = ref_.read(cashMovementProvider).getMovementsByClosure(closureId);
    const std::vector<CashMovementModel> movements = co_await std::move(reading);
    // A rebuild of the summary discards this panel while its request is under way; the late answer
    // is then dropped.
    if (!self) co_return;
    QWidget* card = body_->parentWidget();
    clearLayout(body_);
    if (movements.empty()) {
      auto* none = registerLabel(QStringLiteral("Sin movimientos registrados"), "bodyMedium", card,
                                 AppTheme::current().semantic.muted);
      none->setAlignment(Qt::AlignCenter);
      body_->addWidget(none, 1);
      texts_ << none->text();
      co_return;
    }
    std::vector<MovementLine> lines;
    lines.reserve(movements.size());
    for (const CashMovementModel& m : movements) {
      lines.push_back(movementLine(ref_, m));
      // Collected in reading order: title, description if there is one, amount. This has to happen
      // before the lines are moved into the model.
      texts_ << lines.back().title;
      if (!lines.back().description.isEmpty()) texts_ << lines.back().description;
      texts_ << lines.back().amount;
    }
    // The model belongs to the card and the delegate to the list, as a view owns neither; both go
    // when the panel goes.
    auto* model = new MovementLineModel(card);
    model->setLines(std::move(lines));
    auto* list = new QListView(card);
    list->setObjectName(QStringLiteral("closingMovements"));
    list->setModel(model);
    list->setItemDelegate(new MovementLineDelegate(list));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the rows out again when the width changes, which matters because a narrower row may
    // need a second description line.
    list->setResizeMode(QListView::Adjust);
    list->setFrameShape(QFrame::NoFrame);
    list->setStyleSheet(QStringLiteral("QListView{background:transparent;border:none;}"));
    body_->addWidget(list, 1);
  }

  Ref ref_;
  QVBoxLayout* body_;
  QStringList texts_;
};

// One shift of the closing; unfolds to its count, movements and observation.
class ShiftCard : public QFrame {
public:
  ShiftCard(Ref ref, const ShiftWithDetails& entry, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ShiftCard"));
    const AppTheme& t = AppTheme::current();
    setStyleSheet(QStringLiteral("#ShiftCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                      .arg(t.semantic.surfaceRaised.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 10);
    const WorkShiftModel& s = entry.shift;
    // A shift without an end time is still open: its badge is tinted, the time span ends in
    // "Activo" and its stored difference is not shown.
    const bool open = !s.endTime.has_value();
    auto* head = new QHBoxLayout;
    head->addWidget(
        new IconBadge(AppIcon::badge, open ? t.semantic.success : t.scheme.onSurface, 22, 9, this, open ? 0.15 : 0.0));
    auto* who = new QVBoxLayout;
    who->addWidget(registerLabel(entry.cashierLabel, "titleSmall", this, {}, true));
    const QString span =
        stamp(s.startTime) + QStringLiteral("  ➔  ") + (open ? QStringLiteral("Activo") : stamp(*s.endTime));
    auto* when = new QHBoxLayout;
    when->addWidget(iconLabel(AppIcon::schedule, t.semantic.muted, 14, this));
    when->addWidget(registerLabel(span, "bodySmall", this, t.semantic.muted), 1);
    who->addLayout(when);
    head->addLayout(who, 1);
    auto* diff = new QVBoxLayout;
    diff->addWidget(registerLabel(QStringLiteral("Diferencia"), "labelSmall", this, t.semantic.muted), 0,
                    Qt::AlignRight);
    // An open shift has no difference yet.
    const double d = open ? 0.0 : s.difference;
    // Compared in whole cents, so remains of floating-point sums count as balanced: 0.004 rounds
    // to 0 and shows "OK", while -0.01 rounds to -1 and shows as a shortage in the error colour.
    const bool zero = std::llround(d * 100) == 0;
    diff->addWidget(registerLabel(zero ? QStringLiteral("OK") : formatCurrency(ref, d), "titleSmall", this,
                                  zero    ? t.semantic.success
                                  : d > 0 ? t.semantic.warning
                                          : t.scheme.error,
                                  true),
                    0, Qt::AlignRight);
    head->addLayout(diff);
    column->addLayout(head);

    const QString observation = s.observations.value_or(QString());
    const bool hasMore = !entry.lines.empty() || !entry.movements.empty() || !observation.trimmed().isEmpty();
    // A card with nothing to unfold ends here. toggle_ and more_ stay null, which is fine because
    // setExpanded is only reached through the code below.
    if (!hasMore) return;
    column->addWidget(hairline(this));
    toggle_ = new QPushButton(this);
    toggle_->setFlat(true);
    toggle_->setCursor(Qt::PointingHandCursor);
    toggle_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 6px; }")
                               .arg(t.scheme.primary.name()));
    column->addWidget(toggle_);
    more_ = new QWidget(this);
    auto* moreColumn = new QVBoxLayout(more_);
    moreColumn->setContentsMargins(0, 0, 0, 6);
    if (!entry.lines.empty()) {
      // Stretch factors, not pixels. The header and each line are separate layouts, and giving
      // them the same factors is what keeps the four columns aligned; at 590 pixels they are
      // roughly 200, 130, 130 and 130.
      const int widths[] = {20, 13, 13, 13};
      auto* grid = new QVBoxLayout;
      auto* header = new QHBoxLayout;
      const QStringList heads{QStringLiteral("Método"), QStringLiteral("Esperado"), QStringLiteral("Contado"),
                              QStringLiteral("Diferencia")};
      for (int i = 0; i < 4; ++i) {
        auto* h = registerLabel(heads[i], "labelSmall", more_, t.semantic.muted, true);
        // Index 0, the method name, is aligned left and the three amounts right; the lines below
        // follow the same rule.
        h->setAlignment(i ? Qt::AlignRight : Qt::AlignLeft);
        header->addWidget(h, widths[i]);
      }
      grid->addLayout(header);
      for (const WorkShiftDetailModel& line : entry.lines) {
        auto* r = new QHBoxLayout;
        const QColor dc = line.difference > 0   ? t.semantic.success
                          : line.difference < 0 ? t.scheme.error
                                                : t.scheme.onSurface;
        const QString texts[] = {line.paymentMethod, formatCurrency(ref, line.expectedAmount),
                                 formatCurrency(ref, line.countedAmount), formatCurrency(ref, line.difference)};
        for (int i = 0; i < 4; ++i) {
          auto* c = registerLabel(texts[i], "bodySmall", more_, i == 3 ? dc : t.scheme.onSurface, i == 3);
          c->setAlignment(i ? Qt::AlignRight : Qt::AlignLeft);
          r->addWidget(c, widths[i]);
        }
        grid->addLayout(r);
      }
      moreColumn->addLayout(grid);
    }
    if (!entry.movements.empty()) {
      moreColumn->addSpacing(12);
      moreColumn->addWidget(hairline(more_));
      moreColumn->addWidget(caption(QStringLiteral("INGRESOS Y RETIROS DEL TURNO"), more_));
      // Here each movement is a real widget, built with the card even while it is folded.
      for (const CashMovementModel& m : entry.movements) moreColumn->addWidget(movementTile(ref, m, more_));
    }
    if (!observation.trimmed().isEmpty()) {
      auto* note = new QHBoxLayout;
      note->addWidget(iconLabel(AppIcon::edit, t.semantic.muted, 14, more_), 0, Qt::AlignTop);
      auto* text = registerLabel(observation, "bodySmall", more_, t.semantic.muted);
      QFont f = text->font();
      f.setItalic(true);
      text->setFont(f);
      text->setWordWrap(true);
      note->addWidget(text, 1);
      moreColumn->addLayout(note);
    }
    column->addWidget(more_);
    connect(toggle_, &QPushButton::clicked, this, [this] { setExpanded(!expanded_); });
    // Starts folded. The call also gives the button its first text and icon, which are set nowhere
    // else.
    setExpanded(false);
  }

private:
  // Needs toggle_ and more_, so it may be called only on a card that has something to unfold.
  void setExpanded(bool on) {
    expanded_ = on;
    const AppTheme& t = AppTheme::current();
    toggle_->setText(on ? QStringLiteral("Ocultar") : QStringLiteral("Ver info completa"));
    toggle_->setIcon(appIcon(on ? AppIcon::arrowUpward : AppIcon::expandMore, t.scheme.primary, 18));
    more_->setVisible(on);
  }
  QPushButton* toggle_ = nullptr;
  QWidget* more_ = nullptr;
  bool expanded_ = false;
};

// "  Turnos Asociados  ": loaded anew each time the tab is built.
class ShiftsListTab : public QWidget {
public:
  ShiftsListTab(Ref ref, qint64 closureId, QWidget* parent) : QWidget(parent), ref_(ref) {
    setObjectName(QStringLiteral("ShiftsListTab"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->addWidget(centredSpinner(this), 1);
    // Started after the column and its spinner exist, because load clears that column when it
    // ends.
    detach(load(closureId), QStringLiteral("ShiftsListTab::load"));
  }
  QStringList texts() const { return labelTexts(this); }

private:
  // Ends in one of three views: the error text, a notice that there are no shifts, or the
  // scrolling cards. The result is kept in locals until the tab is known to be still alive.
  QCoro::Task<void> load(qint64 closureId) {
    QPointer<ShiftsListTab> self(this);
    std::vector<ShiftWithDetails> shifts;
    QString failure;
    try {
      auto loading = loadShiftsWithDetails(ref_, closureId);
      shifts = co_await std::move(loading);
    } catch (...) {
      // Only the text is kept here. The widgets are built after the liveness check, which success
      // and failure share.
      failure = currentExceptionText();
    }
    if (!self) co_return;
    // Read after the wait: a theme switched meanwhile replaces the one it held.
    const AppTheme& t = AppTheme::current();
    clearLayout(column_);
    // A null string means that nothing was thrown; an error whose text is empty but not null is
    // still shown as an error.
    if (!failure.isNull()) {
      auto* l = registerLabel(QStringLiteral("Error al cargar turnos: ") + failure, "bodyMedium", this, t.scheme.error);
      l->setAlignment(Qt::AlignCenter);
      column_->addWidget(l, 1);
      co_return;
    }
    if (shifts.empty()) {
      column_->addStretch(1);
      column_->addWidget(iconLabel(AppIcon::personOff, t.semantic.muted, 56, this), 0, Qt::AlignHCenter);
      column_->addSpacing(12);
      column_->addWidget(registerLabel(QStringLiteral("No hay turnos asociados a este cierre."), "bodyMedium", this,
                                       t.semantic.muted),
                         0, Qt::AlignHCenter);
      column_->addStretch(1);
      co_return;
    }
    auto* list = new QWidget;
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 24, 0, 0);
    cards->setSpacing(16);
    for (const ShiftWithDetails& s : shifts) cards->addWidget(new ShiftCard(ref_, s, list));
    // Takes up the spare height, so a few cards stay at the top instead of being spread over the
    // page.
    cards->addStretch(1);
    column_->addWidget(verticalScrollArea(this, list), 1);
  }

  Ref ref_;
  QVBoxLayout* column_;
};

}  // namespace

// The widget form of a movement row, for lists short enough to build. Margins, icon size and
// colours repeat those of MovementLineDelegate, so a change to one look needs the same change in
// the other.
QWidget* movementTile(Ref ref, const CashMovementModel& movement, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  const MovementLine line = movementLine(ref, movement);
  const bool deposit = line.deposit;
  const QColor color = deposit ? t.semantic.success : t.scheme.error;
  auto* tile = new QWidget(parent);
  tile->setObjectName(QStringLiteral("movementTile"));
  auto* row = new QHBoxLayout(tile);
  row->setContentsMargins(4, 8, 4, 8);
  row->addWidget(iconLabel(deposit ? AppIcon::arrowUpward : AppIcon::arrowDownward, color, 22, tile), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  column->addWidget(registerLabel(line.title, "bodyMedium", tile, t.scheme.onSurface, true));
  if (!line.description.isEmpty()) {
    auto* d = registerLabel(line.description, "bodySmall", tile, t.semantic.muted);
    d->setWordWrap(true);
    // Ignoring the preferred width keeps a long description from widening the tile; it wraps in
    // the space it gets.
    d->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Room for two lines plus 2 pixels, so 34 for a line spacing of 16. Further lines are clipped,
    // without the ellipsis the painted rows have.
    d->setMaximumHeight(d->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(d);
  }
  row->addLayout(column, 1);
  row->addWidget(registerLabel(line.amount, "bodyMedium", tile, color, true), 0, Qt::AlignTop);
  return tile;
}

PreviousClosureDetailDialog::PreviousClosureDetailDialog(Ref ref, FiscalClosureModel closure, QWidget* parent)
    : RegisterDialogFrame(900, parent), ref_(ref), closure_(std::move(closure)) {
  // From here on the closing is read from closure_, since the parameter has been moved from.
  setObjectName(QStringLiteral("PreviousClosureDetailDialog"));
  setMinimumWidth(860);  // between 600 and 900: the widest the window allows
  setMinimumHeight(640);
  setMaximumHeight(900);
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 18);
  column->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->addWidget(registerLabel(QStringLiteral("Detalle Cierre #") + QString::number(closure_.id), "headlineSmall",
                                this, {}, true));
  head->addStretch(1);
  tabs_ = new QTabBar(this);
  tabs_->addTab(QStringLiteral("  Resumen Global  "));
  tabs_->addTab(QStringLiteral("  Turnos Asociados  "));
  tabs_->setDrawBase(false);
  // Both labels whole at any selection: no scrolling, no eliding, and one
  // weight for both, since a tab measured in the regular weight and drawn
  // bold is cut at its start.
  tabs_->setUsesScrollButtons(false);
  tabs_->setElideMode(Qt::ElideNone);
  tabs_->setExpanding(false);
  tabs_->setStyleSheet(
      QStringLiteral("QTabBar::tab { padding: 8px 6px; color: %1; background: transparent; border: none;"
                     " font-weight: 700; }"
                     " QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }")
          .arg(t.semantic.muted.name(), t.scheme.primary.name()));
  tabs_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  head->addWidget(tabs_);
  column->addLayout(head);
  column->addWidget(hairline(this));
  pages_ = new QStackedWidget(this);
  summary_ = new QWidget(pages_);
  // Constructing the layout with the page installs it there; rebuildSummary and rebuildShifts
  // fetch it back and rely on its being a QVBoxLayout.
  new QVBoxLayout(summary_);
  shifts_ = new QWidget(pages_);
  new QVBoxLayout(shifts_);
  summary_->layout()->setContentsMargins(0, 0, 0, 0);
  shifts_->layout()->setContentsMargins(0, 0, 0, 0);
  pages_->addWidget(summary_);
  pages_->addWidget(shifts_);
  column->addWidget(pages_, 1);
  // Connected once the pages exist, because selectTab switches them. The currentChanged that
  // QTabBar emits for its first tab has passed by then, so it does not arrive here.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { selectTab(index); });
  column->addWidget(hairline(this));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* close = new AppButton(QStringLiteral("Cerrar"), AppButtonVariant::secondary,
                              appIcon(AppIcon::close, t.scheme.onSurface, 18), this);
  close->setOnPressed([this] { closeDialog(this); });
  buttons->addWidget(close);
  buttons->addSpacing(16);
  auto* again = new AppButton(QStringLiteral("Reimprimir"), AppButtonVariant::primary,
                              appIcon(AppIcon::print, t.scheme.onPrimary, 18), this);
  // Reprinting leaves the dialog open; the work goes on as a detached task.
  again->setOnPressed([this] { detach(reprint(), QStringLiteral("PreviousClosureDetailDialog::reprint")); });
  buttons->addWidget(again);
  column->addLayout(buttons);
  // Any change to the shared details redraws the summary, including the load that reprint makes.
  subscription_ =
      ref_.listen<FiscalClosureDetailNotifier>(fiscalClosureDetailProvider, [this](auto&) { rebuildSummary(); });
  rebuildSummary();
  // The zero timer lets the dialog finish its construction before the load starts; if the dialog
  // is destroyed first, the timer does not fire.
  QTimer::singleShot(0, this, [this] { detach(firstLoad(), QStringLiteral("PreviousClosureDetailDialog::load")); });
}

// Ends when the dialog closes. The dialog's result carries nothing a caller needs, so it is
// dropped.
QCoro::Task<void> PreviousClosureDetailDialog::show(Ref ref, FiscalClosureModel closure) {
  PopupOptions options = dialogOptions();
  options.name = QStringLiteral("previous-closure-detail");
  auto shown = showDialog<bool>(ref, new PreviousClosureDetailDialog(ref, std::move(closure)), options);
  co_await std::move(shown);
}

// For callers that do not wait, such as a click on a card. The closing is passed by value because
// the task outlives the call.
void openPreviousClosureDetail(Ref ref, FiscalClosureModel closure) {
  detach(PreviousClosureDetailDialog::show(ref, std::move(closure)), QStringLiteral("PreviousClosureDetailDialog"));
}

QCoro::Task<void> PreviousClosureDetailDialog::firstLoad() {
  QPointer<PreviousClosureDetailDialog> self(this);
  auto loading = ref_.read(fiscalClosureDetailProvider).loadDetails(closure_.id);
  co_await std::move(loading);
  if (!self) co_return;
  loading_ = false;
  // Needed besides the subscription: notifications sent during the load ran while loading_ was
  // still set and drew only spinners.
  rebuildSummary();
}

// Throws away the summary's contents and builds them again, so no pointer to a widget in it may be
// kept across a call. After loading, each call also creates a new MovementsPanel, which asks for
// the movements again.
void PreviousClosureDetailDialog::rebuildSummary() {
  auto* column = static_cast<QVBoxLayout*>(summary_->layout());
  clearLayout(column);
  column->addSpacing(12);
  if (loading_) {
    column->addWidget(centredSpinner(summary_, 100));
  } else {
    // Only this closing's rows: a failed load may leave other closings' rows shared.
    const auto rows = rowsOfClosure(ref_.read(fiscalClosureDetailProvider).state().details, closure_.id);
    column->addWidget(new PreviousClosureDetailInfo(ref_, closure_, rows, summary_));
  }
  column->addSpacing(24);
  column->addWidget(hairline(summary_));
  column->addSpacing(24);
  if (loading_) {
    column->addWidget(centredSpinner(summary_), 1);
    // The table and the movements wait for the first load; a second spinner holds their place.
    return;
  }
  auto* halves = new QHBoxLayout;
  halves->setSpacing(16);
  const auto rows = rowsOfClosure(ref_.read(fiscalClosureDetailProvider).state().details, closure_.id);
  // The table gets three parts of the width and the movements two.
  halves->addWidget(new PreviousClosureDetailTable(ref_, rows, summary_), 3);
  halves->addWidget(new MovementsPanel(ref_, closure_.id, summary_), 2);
  column->addLayout(halves, 1);
}

// Called on each selection of the tab, so the shifts shown are freshly loaded and cards unfolded
// earlier are folded again.
void PreviousClosureDetailDialog::rebuildShifts() {
  auto* column = static_cast<QVBoxLayout*>(shifts_->layout());
  clearLayout(column);
  column->addWidget(new ShiftsListTab(ref_, closure_.id, shifts_), 1);
}

// Serves both clicks and direct calls. A direct call for another tab first moves the tab bar,
// whose signal calls back in, so the page switches once and the bar and page stay in step.
void PreviousClosureDetailDialog::selectTab(int index) {
  if (tabs_->currentIndex() != index) {
    tabs_->setCurrentIndex(index);  // comes back here through currentChanged
    return;
  }
  pages_->setCurrentIndex(index);
  // Calling with 1 while that tab is already current also lands here and reloads the shifts.
  if (index == 1) rebuildShifts();
}

QStringList PreviousClosureDetailDialog::tabLabels() const {
  QStringList out;
  for (int i = 0; i < tabs_->count(); ++i) out << tabs_->tabText(i);
  return out;
}

// Looks the widget up on each call, because rebuildSummary replaces it. Hidden ones are passed
// over, so one that was hidden but not yet deleted is not returned; while loading the result is
// null.
PreviousClosureDetailInfo* PreviousClosureDetailDialog::info() const {
  for (auto* w : summary_->findChildren<PreviousClosureDetailInfo*>())
    if (!w->isHidden()) return w;
  return nullptr;
}
PreviousClosureDetailTable* PreviousClosureDetailDialog::table() const {
  for (auto* w : summary_->findChildren<PreviousClosureDetailTable*>())
    if (!w->isHidden()) return w;
  return nullptr;
}

// Empty while the summary is loading, and also until the panel has its movements, since texts are
// filled only then.
QStringList PreviousClosureDetailDialog::movementTexts() const {
  // Local classes carry no meta-object: found by name, checked by type.
  for (QWidget* w : summary_->findChildren<QWidget*>(QStringLiteral("MovementsPanel")))
    if (auto* p = dynamic_cast<MovementsPanel*>(w); p && !p->isHidden()) return p->texts();
  return {};
}

// Empty until the shifts tab has been selected once, as nothing is built in it before that.
QStringList PreviousClosureDetailDialog::shiftTexts() const {
  for (QWidget* w : shifts_->findChildren<QWidget*>(QStringLiteral("ShiftsListTab")))
    if (auto* s = dynamic_cast<ShiftsListTab*>(w); s && !s->isHidden()) return s->texts();
  return {};
}

// Loads the details afresh before printing instead of relying on the rows on screen, which other
// loads of the shared state may have replaced.
QCoro::Task<void> PreviousClosureDetailDialog::reprint() {
  QPointer<PreviousClosureDetailDialog> self(this);
  // The Ref and the id are copied so that the steps after the wait do not read members of a dialog
  // that may have been closed.
  const Ref ref = ref_;
  const qint64 id = closure_.id;
  showSnackBar(this, QStringLiteral("Reimprimiendo cierre..."), SnackBarRole::info);
  auto loading = ref.read(fiscalClosureDetailProvider).loadDetails(id);
  co_await std::move(loading);
  // Without rows for this closing, as after a failed load, nothing is printed.
  if (rowsOfClosure(ref.read(fiscalClosureDetailProvider).state().details, id).empty()) co_return;
  // The dialog is reached through self here: it is null if the dialog closed during the load,
  // where "this" would point to freed memory.
  PrintContext context = PrintContext::of(self.data(), snackBarSink(self.data(), SnackBarRole::red, 4000));
  auto printing = ClosureReprintService::reprint(id, context, ref);
  co_await std::move(printing);
}

#include "moc_previous_closure_detail_dialog.cpp"
