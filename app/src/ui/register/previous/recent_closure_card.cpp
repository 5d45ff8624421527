/*
 * Builds a card that shows either a scrolling list of closings, one clickable row each, or a short
 * note when there are none. The constructor lays out the fixed parts once and then listens to
 * recentClosuresProvider. From then on rebuild() throws the rows away and makes them again from
 * the provider's current value, with no attempt to update a row in place. rows_ holds the row
 * widgets in the order of the layout, and the text getters and openRow() work from it by index,
 * counting from 0.
 */
#include "ui/register/previous/recent_closure_card.h"

#include "ui/design/app_theme.h"
#include "base/format/date_format.h"
#include "state/register/previous_closures.h"
#include "ui/register/previous/previous_closure_detail_dialog.h"
#include "ui/register/register_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The success role leaves the switch and shares the last return, which also gives a colour for a
// value outside the enum.
QColor cardRoleColor(BalanceStatusView::Role role) {
  const AppTheme& t = AppTheme::current();
  switch (role) {
    case BalanceStatusView::Role::error:
      return t.scheme.error;
    case BalanceStatusView::Role::warning:
      return t.semantic.warning;
    case BalanceStatusView::Role::success:
      break;
  }
  return t.semantic.success;
}

// One colour serves for text, fill and border. The fill and border are written as HexArgb because
// plain name() drops the alpha channel and would paint them solid.
QLabel* tag(const QString& text, QColor color, int fillAlpha, QWidget* parent) {
  auto* l = registerLabel(text, "labelSmall", parent, color, true);
  l->setStyleSheet(
      QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                     " padding: 2px 8px; font-weight: 700; }")
          .arg(color.name(), tint(color, fillAlpha).name(QColor::HexArgb), tint(color, 102).name(QColor::HexArgb)));
  return l;
}

// Has no Q_OBJECT and so no signal of its own: a click is caught in mouseReleaseEvent(), and
// open() is public so that the card can trigger the same action.
class ClosureRow : public QFrame {
public:
  ClosureRow(Ref ref, FiscalClosureModel closure, QWidget* parent) : QFrame(parent), ref_(ref), closure_(closure) {
    // The style sheet below selects by this name. A bare QFrame rule would also reach the labels
    // inside, since QLabel is a QFrame, and give each its own border.
    setObjectName(QStringLiteral("recentClosureRow"));
    setCursor(Qt::PointingHandCursor);
    const AppTheme& t = AppTheme::current();
    setStyleSheet(QStringLiteral("#recentClosureRow { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(t.semantic.surfaceRaised.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb)));
    const bool closed = closure.status == ClosureStatus::closed;
    const QColor state = closed ? t.scheme.error : t.semantic.success;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    auto* lock = new QLabel(this);
    lock->setPixmap(appIconPixmap(closed ? AppIcon::lock : AppIcon::lockOpen, state, 22, devicePixelRatioF()));
    row->addWidget(lock);
    auto* column = new QVBoxLayout;
    auto* first = new QHBoxLayout;
    first->addWidget(
        registerLabel(QStringLiteral("Cierre #") + QString::number(closure.id), "titleSmall", this, {}, true));
    first->addWidget(tag(closed ? QStringLiteral("Cerrado") : QStringLiteral("Abierto"), state, 38, this));
    first->addStretch(1);
    column->addLayout(first);
    // The end is read only for a closed closing that has one; a closed closing without an end
    // falls back to its start.
    const QDateTime when = closed && closure.endDateTime ? *closure.endDateTime : closure.startDateTime;
    column->addWidget(
        registerLabel(formatDateTime(when, u"dd/MM/yyyy - hh:mm a"), "bodySmall", this, t.scheme.onSurfaceVariant));
    row->addLayout(column, 1);
    // The balance has its own colour, apart from open or closed: a balanced closing can show
    // "Cerrado" in the error colour beside a success tag.
    const BalanceStatusView view = balanceStatusView(closure.balanceStatus);
    row->addWidget(tag(QStringLiteral("Estado cierre: ") + view.label, cardRoleColor(view.role), 31, this));
  }
  void open() { openPreviousClosureDetail(ref_, closure_); }

protected:
  // The widget that took the press also gets the release, even outside its area. The rect() check
  // lets the user cancel by dragging off the row before letting go.
  void mouseReleaseEvent(QMouseEvent* event) override {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) open();
  }

private:
  Ref ref_;
  FiscalClosureModel closure_;
};

}  // namespace

RecentClosureCard::RecentClosureCard(Ref ref, std::function<void()> onViewAll, QWidget* parent)
    : QFrame(parent), ref_(ref) {
  setObjectName(QStringLiteral("RecentClosureCard"));
  const AppTheme& t = AppTheme::current();
  setStyleSheet(QStringLiteral("#RecentClosureCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                    .arg(t.semantic.surfaceRaised.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 14, 18, 14);
  auto* head = new QHBoxLayout;
  head->addWidget(accentBar(this));
  head->addWidget(registerLabel(QStringLiteral("Cierres recientes"), "titleMedium", this, {}, true), 1);
  viewAll_ = new QPushButton(QStringLiteral("Ver todos"), this);
  viewAll_->setIcon(appIcon(AppIcon::history, t.scheme.primary, 18));
  viewAll_->setFlat(true);
  viewAll_->setCursor(Qt::PointingHandCursor);
  viewAll_->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; font-weight: 700; border: none; }").arg(t.scheme.primary.name()));
  // Calling an empty std::function would throw, so a card made without a handler just ignores the
  // click.
  connect(viewAll_, &QPushButton::clicked, this, [onViewAll] {
    if (onViewAll) onViewAll();
  });
  head->addWidget(viewAll_);
  column->addLayout(head);
  empty_ = registerLabel(QStringLiteral("No hay registros todavía"), "bodyMedium", this, t.semantic.muted);
  QFont f = empty_->font();
  f.setItalic(true);
  empty_->setFont(f);
  empty_->setAlignment(Qt::AlignCenter);
  // The note and the scroll area have the same stretch, and rebuild() shows just one of them; a
  // hidden widget takes no room, so the visible one fills the card.
  column->addWidget(empty_, 1);
  list_ = new QWidget;
  listColumn_ = new QVBoxLayout(list_);
  listColumn_->setContentsMargins(0, 0, 0, 0);
  listColumn_->setSpacing(12);
  scroll_ = verticalScrollArea(this, list_);
  column->addWidget(scroll_, 1);
  // Comes after the widgets are made, because rebuild() uses them. The direct call below draws
  // what the provider already holds, without waiting for a change.
  subscription_ = ref_.listen<StreamNotifier<std::vector<FiscalClosureModel>>>(recentClosuresProvider,
                                                                               [this](auto&) { rebuild(); });
  rebuild();
}

void RecentClosureCard::rebuild() {
  clearLayout(listColumn_);
  // Cleared together with the layout so that no pointer to a discarded row stays behind for the
  // getters.
  rows_.clear();
  std::vector<FiscalClosureModel> closures;
  // A provider without a value gives a null pointer here; closures then stays empty and the card
  // looks the same as for an empty list.
  if (const auto* list = ref_.read(recentClosuresProvider).state().valueOrNull()) closures = *list;
  for (const FiscalClosureModel& c : closures) {
    auto* row = new ClosureRow(ref_, c, list_);
    rows_ << row;
    listColumn_->addWidget(row);
  }
  // Keeps a short list packed at the top instead of spread over the height.
  listColumn_->addStretch(1);
  viewAll_->setVisible(!closures.empty());
  empty_->setVisible(closures.empty());
  scroll_->setVisible(!closures.empty());
}

QStringList RecentClosureCard::rowTitles() const {
  QStringList out;
  for (QWidget* r : rows_) out << labelTexts(r).value(0);
  return out;
}

QStringList RecentClosureCard::rowTexts(int index) const { return labelTexts(rows_.value(index)); }

// isVisibleTo() ignores whether the card itself is on screen, so the answer also holds before the
// window is shown.
bool RecentClosureCard::showsEmptyText() const { return empty_->isVisibleTo(this); }

// The static_cast relies on rebuild() putting nothing but ClosureRow into rows_. An index out of
// range yields null and the call does nothing.
void RecentClosureCard::openRow(int index) {
  if (auto* row = static_cast<ClosureRow*>(rows_.value(index))) row->open();
}

#include "moc_recent_closure_card.cpp"
