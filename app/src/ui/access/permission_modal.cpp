/*
 * Builds a dialog that shows permissions grouped by module, editable for a role and read-only for
 * a user. The content widget waits for the grouped permissions, then creates one shared tick state
 * that the sections and their rows read through a plain pointer. A click changes that state first,
 * and the boxes are then redrawn from it, so the widgets hold no answer of their own. Saving sends
 * a copy of the marks to the server-side assignment and closes the dialog with that same copy.
 * Both entry functions build the content, show it and await its closing.
 */
#include "ui/access/permission_modal.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "services/log/local_log_service.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/clear_layout.h"
#include "ui/widgets/spinner.h"
#include "services/log/user_error_text.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSavedNote = QStringLiteral("Permisos guardados correctamente");
const QString kSaveFailedLog = QStringLiteral("⚠️ [Permisos] No se pudieron guardar los permisos");

// The heading of a module section: a tap outside the tick box opens or closes it.
class SectionHeading : public QWidget {
public:
  SectionHeading(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

protected:
  // The release must still be inside the heading, so pressing, dragging away and letting go
  // cancels the tap.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) onTap_();
  }

private:
  std::function<void()> onTap_;
};

QString cellStyle(bool ticked) {
  const AppTheme& t = AppTheme::current();
  const QColor ink = ticked ? t.scheme.primary : t.scheme.onSurface;
  const QColor border = ticked ? t.scheme.primary : t.semantic.hairline;
  return QStringLiteral("QCheckBox{color:%1;border:1px solid %2;border-radius:8px;padding:6px 8px;background:%3;}")
      .arg(ink.name(), border.name(), t.scheme.surface.name());
}

}  // namespace

// The ticks are borrowed, not owned: PermissionModalContent holds them and has to keep them alive
// as long as these rows can be synced or clicked. permissions_ and boxes_ share the same order,
// which layoutCells() relies on to find a box's full name by index.
PermissionRows::PermissionRows(std::vector<PermissionModel> permissions, QString module, PermissionTicks* ticks,
                               std::function<void(qint64, bool)> onTick, QWidget* parent)
    : QWidget(parent), permissions_(std::move(permissions)), module_(std::move(module)), ticks_(ticks) {
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(12);
  for (const PermissionModel& p : permissions_) {
    auto* box = new QCheckBox(p.name, this);
    box->setToolTip(permissionLabel(p));
    box->setCursor(Qt::PointingHandCursor);
    box->setProperty("permissionId", p.id);
    const qint64 id = p.id;
    // Listens to clicked, not toggled: setChecked() in sync() emits toggled but not clicked, so
    // redrawing from the ticks does not report back as a user's change.
    connect(box, &QCheckBox::clicked, this, [onTick, id](bool on) { onTick(id, on); });
    boxes_.append(box);
  }
  sync();
  layoutCells();
}

// Null when the id is not among this module's permissions.
QCheckBox* PermissionRows::box(qint64 permissionId) const {
  for (QCheckBox* b : boxes_)
    if (b->property("permissionId").toLongLong() == permissionId) return b;
  return nullptr;
}

void PermissionRows::sync() {
  for (QCheckBox* b : boxes_) {
    const bool on = ticks_->marked(b->property("permissionId").toLongLong());
    b->setChecked(on);
    b->setStyleSheet(cellStyle(on));
  }
}

void PermissionRows::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A width change that keeps the column count leaves the cells where they are and lets the grid
  // stretch them. Names are cut again only when the count changes.
  if (permissionGridColumns(width()) != columns_) layoutCells();
}

// Places the boxes row by row. With 3 columns, index 4 goes to row 4 / 3 = 1, column 4 % 3 = 1. A
// width of zero is treated as 600 when choosing the count, so the division below has a sensible
// divisor.
void PermissionRows::layoutCells() {
  columns_ = permissionGridColumns(width() > 0 ? width() : 600);
  for (QCheckBox* b : boxes_) grid_->removeWidget(b);
  // The 12 is the grid spacing. At width 600 with 3 columns a cell is 600 / 3 - 12 = 188, and a
  // name is cut once it is wider than 2 * (188 - 40) = 296 pixels. The floor of 80 keeps that
  // limit positive in a very narrow widget.
  const int cell = std::max(80, width() / columns_ - 12);
  for (int i = 0; i < boxes_.size(); ++i) {
    QCheckBox* b = boxes_[i];
    // At most two lines, cut with an ellipsis.
    const QString& full = permissions_[size_t(i)].name;
    const QFontMetrics m(b->font());
    b->setText(m.horizontalAdvance(full) > 2 * (cell - 40) ? m.elidedText(full, Qt::ElideRight, 2 * (cell - 40))
                                                           : full);
    grid_->addWidget(b, i / columns_, i % columns_);
  }
  // Columns no longer in use go back to stretch 0. Otherwise, after shrinking from 4 columns to 2,
  // the two empty ones would still take their share of the width.
  for (int c = 0; c < 6; ++c) grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
}

PermissionModalContent::PermissionModalContent(Ref ref, Target target, QWidget* parent)
    : QWidget(parent), ref_(ref), target_(std::move(target)) {
  setObjectName(QStringLiteral("PermissionModalContent"));
  setAttribute(Qt::WA_StyledBackground);
  const AppTheme& t = AppTheme::current();
  setStyleSheet(
      QStringLiteral("#PermissionModalContent{background:%1;border-radius:16px;}").arg(t.scheme.surface.name()));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(20, 16, 20, 16);
  column_->setSpacing(12);
  // The subscription covers data that arrives or fails later; the direct build() call after it
  // shows the state that is there already.
  groups_ = ref_.listen<FutureNotifier<PermissionGroups>>(groupedPermissionsProvider, [this](auto&) { build(); });
  build();
}

// Without a navigator the area is 1280 x 800, which gives min(800, 1080) = 800 by 680. A 900 x 700
// window gives 700 x 580, and neither side goes below 300.
QSize PermissionModalContent::sizeHint() const {
  // 100 from the window's sides, 60 from top and bottom, at most 800 wide.
  const Navigator* nav = appNavigatorKey.currentState();
  const QSize area = nav ? nav->size() : QSize(1280, 800);
  return {std::min(800, std::max(300, area.width() - 200)), std::max(300, area.height() - 120)};
}

// A role name is added only for a user, as in "Permisos del usuario: (Cajero)". Any other kind is
// appended as it stands, so "rol" gives "Permisos del rol".
QString PermissionModalContent::title() const {
  if (target_.kind == QStringLiteral("usuario")) {
    QString text = QStringLiteral("Permisos del usuario");
    if (target_.roleName) text += QStringLiteral(": (") + *target_.roleName + QStringLiteral(")");
    return text;
  }
  return QStringLiteral("Permisos del ") + target_.kind;
}

// Runs again on each provider change until the data is there: a spinner while loading, a message
// on error, and the full form once a value exists.
void PermissionModalContent::build() {
  // Later provider changes must not rebuild the form: that would drop unsaved ticks, append to
  // sections_ a second time and free the tick state that existing rows point to.
  if (ticks_) return;  // filled once per opening
  const AppTheme& t = AppTheme::current();
  const AsyncValue<PermissionGroups>& value = ref_.read(groupedPermissionsProvider).state();
  clearLayout(column_);
  if (value.isLoading()) {
    column_->addWidget(new Spinner(36, 4, t.scheme.primary, this), 0, Qt::AlignCenter);
    return;
  }
  if (const AsyncError* e = value.errorOrNull()) {
    auto* message = new QLabel(QStringLiteral("Error: ") + userErrorText(*e), this);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    column_->addWidget(message, 1);
    return;
  }
  // Created before the sections, because the rows take its address and its groups drive the loop.
  // From here on a non-null ticks_ also means that error_ and action_ get built, which save()
  // depends on.
  ticks_ = std::make_unique<PermissionTicks>(value.value(), target_.marks, target_.readOnly);

  auto* head = new QHBoxLayout;
  auto* titleLabel = new QLabel(this);
  titleLabel->setObjectName(QStringLiteral("permissionTitle"));
  titleLabel->setTextFormat(Qt::RichText);
  // The label renders rich text and the title can contain a role name, so it is escaped before the
  // markup is added.
  QString html = title().toHtmlEscaped();
  if (target_.readOnly)
    html += QStringLiteral(" <span style='color:%1'>(solo lectura)</span>").arg(t.scheme.error.name());
  titleLabel->setText(html);
  titleLabel->setProperty("textRole", "titleLarge");
  head->addWidget(titleLabel, 1);
  auto* close = new QToolButton(this);
  close->setIcon(appIcon(AppIcon::close, t.scheme.onSurface, 20));
  close->setIconSize(QSize(20, 20));
  close->setAutoRaise(true);
  close->setCursor(Qt::PointingHandCursor);
  connect(close, &QToolButton::clicked, this, [this] { closeDialog(this); });
  head->addWidget(close);
  column_->addLayout(head);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget;
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(0, 0, 8, 0);
  listColumn->setSpacing(8);
  for (const auto& [module, permissions] : ticks_->groups()) {
    auto* frame = new QFrame(list);
    frame->setObjectName(QStringLiteral("permissionSection"));
    frame->setStyleSheet(QStringLiteral("#permissionSection{border:1px solid %1;border-radius:12px;}")
                             .arg(t.semantic.hairline.name(QColor::HexArgb)));
    auto* frameColumn = new QVBoxLayout(frame);
    frameColumn->setContentsMargins(12, 8, 12, 10);
    // A copy for the handlers below, which outlive this loop iteration.
    const QString name = module;
    auto* heading = new SectionHeading([this, name] { toggleSection(name); }, frame);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    auto* box = new QCheckBox(heading);
    box->setEnabled(!target_.readOnly);
    // Ticking a module also unfolds its grid and unticking folds it. The section is looked up by
    // name at click time, since sections_ grows during the loop and an element's address taken
    // here could go stale.
    connect(box, &QCheckBox::clicked, this, [this, name](bool on) {
      ticks_->setModule(name, on);
      syncModule(name);
      for (Section& s : sections_)
        if (s.module == name) s.body->setVisible(on);
    });
    headingRow->addWidget(box);
    auto* label = new QLabel(module, heading);
    label->setStyleSheet(QStringLiteral("font-weight:bold;"));
    headingRow->addWidget(label, 1);
    frameColumn->addWidget(heading);
    auto* body = new QWidget(frame);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 4, 0, 0);
    auto* rows = new PermissionRows(
        permissions, module, ticks_.get(),
        [this, name](qint64 id, bool on) {
          ticks_->setPermission(id, on);
          syncModule(name);
        },
        body);
    bodyColumn->addWidget(rows);
    frameColumn->addWidget(body);
    body->setVisible(ticks_->startsExpanded(module));
    sections_.push_back({module, box, body, rows});
    listColumn->addWidget(frame);
    // Has to follow the push_back, because syncModule() finds the section through sections_.
    syncModule(module);
  }
  listColumn->addStretch();
  scroll->setWidget(list);
  column_->addWidget(scroll, 1);

  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("permissionError"));
  error_->setWordWrap(true);
  error_->setStyleSheet(QStringLiteral("color:%1;").arg(t.scheme.error.name()));
  error_->hide();
  column_->addWidget(error_);

  if (target_.readOnly) {
    action_ = new QPushButton(appIcon(AppIcon::close, Qt::white, 18), QStringLiteral("Cerrar"), this);
    action_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:10px;"
                                          "font-weight:bold;}")
                               .arg(t.semantic.muted.name()));
    connect(action_, &QPushButton::clicked, this, [this] { closeDialog(this); });
  } else {
    action_ = new QPushButton(appIcon(AppIcon::check, Qt::white, 18), QStringLiteral("Guardar permisos"), this);
    action_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:10px;"
                                          "font-weight:bold;}")
                               .arg(t.scheme.primary.name()));
    // A slot cannot await, so the coroutine is started detached.
    connect(action_, &QPushButton::clicked, this, [this] { detach(save(), QStringLiteral("PermissionModal::save")); });
  }
  action_->setMinimumHeight(48);
  action_->setCursor(Qt::PointingHandCursor);
  column_->addWidget(action_);
}

// Brings one section in line with the ticks: module box, rows, enabled state and opacity. Call it
// after a change to them. It leaves folding alone, so ticking a single permission does not open or
// close the grid.
void PermissionModalContent::syncModule(const QString& module) {
  for (Section& s : sections_) {
    if (s.module != module) continue;
    const bool on = ticks_->moduleTicked(module);
    s.box->setChecked(on);
    s.rows->sync();
    // An unticked module's grid is dimmed and does not respond; the
    // read-only view responds to nothing.
    s.rows->setEnabled(on && !target_.readOnly);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(s.rows->graphicsEffect());
    // The effect is created on the first sync and reused afterwards; the rows own it.
    if (!effect) {
      effect = new QGraphicsOpacityEffect(s.rows);
      s.rows->setGraphicsEffect(effect);
    }
    effect->setOpacity(on ? 1.0 : 0.4);
  }
}

QCheckBox* PermissionModalContent::moduleBox(const QString& module) const {
  for (const Section& s : sections_)
    if (s.module == module) return s.box;
  return nullptr;
}

PermissionRows* PermissionModalContent::rows(const QString& module) const {
  for (const Section& s : sections_)
    if (s.module == module) return s.rows;
  return nullptr;
}

// Asks isHidden() rather than isVisible(), which would also be false for an open section while the
// dialog itself is not on screen yet.
bool PermissionModalContent::sectionOpen(const QString& module) const {
  for (const Section& s : sections_)
    if (s.module == module) return !s.body->isHidden();
  return false;
}

void PermissionModalContent::toggleSection(const QString& module) {
  for (Section& s : sections_)
    if (s.module == module) s.body->setVisible(s.body->isHidden());
}

// Does nothing before the form is built, in the read-only view, or while an earlier save is still
// running, so a double click writes once.
QCoro::Task<void> PermissionModalContent::save() {
  if (!ticks_ || target_.readOnly || saving_) co_return;
  saving_ = true;
  // The dialog can be destroyed while the write is awaited. After the await, self is checked
  // before any member is touched.
  QPointer<PermissionModalContent> self(this);
  // Copied before the await, so the marks handed back on closing are the ones written, even if
  // boxes are ticked in the meantime.
  const PermissionMarks marks = ticks_->marks();
  try {
    QCoro::Task<void> write =
        ref_.read(assignPermissionsProvider).assign(target_.kind, target_.id.value_or(0), ticks_->listedIds(), marks);
    co_await std::move(write);
  } catch (...) {
    // Reads the exception in flight, so it belongs inside the catch block. Logging comes before
    // the self check, so a failure is recorded even when the dialog is gone.
    const AsyncError e = AsyncError::current();
    LocalLogService::log(kSaveFailedLog, e.message);
    if (!self) co_return;
    // Releasing the flag lets the user try again; the dialog stays open with the ticks as they
    // were.
    saving_ = false;
    error_->setText(QStringLiteral("Error: ") + userErrorText(e));
    error_->show();
    co_return;
  }
  if (!self) co_return;
  saving_ = false;
  closeDialog(this, marks);
  showSnackBar(this, kSavedNote, SnackBarRole::success, 3000);
}

namespace {
PopupOptions permissionOptions() {
  PopupOptions o = dialogOptions();
  o.name = QStringLiteral("permisos");
  return o;
}
}  // namespace

// The editable form, for a role. Saving closes the dialog with the written marks, while the close
// button passes none; the optional result tells the caller which happened. The dialog's result
// type has to match what save() passes to closeDialog().
QCoro::Task<std::optional<PermissionMarks>> showPermissionModal(Ref ref, qint64 roleId, PermissionMarks marks) {
  auto* content =
      new PermissionModalContent(ref, {QStringLiteral("rol"), roleId, std::move(marks), false, std::nullopt});
  auto shown = showDialog<PermissionMarks>(ref, content, permissionOptions());
  std::optional<PermissionMarks> result = co_await std::move(shown);
  co_return result;
}

// The read-only form: the fourth target value is true, so boxes are disabled and the action button
// just closes. There is no outcome to report, so the dialog's result is dropped.
QCoro::Task<void> showUserPermissionModal(Ref ref, std::optional<qint64> userId, PermissionMarks marks,
                                          std::optional<QString> roleName) {
  auto* content =
      new PermissionModalContent(ref, {QStringLiteral("usuario"), userId, std::move(marks), true, std::move(roleName)});
  auto shown = showDialog<bool>(ref, content, permissionOptions());
  co_await std::move(shown);
}

#include "moc_permission_modal.cpp"
