/*
 * Paints the stored calibration versions as a list and restores the one the user picks. The
 * constructor turns each row into texts once and keeps them both in the dialog, for geometry and
 * callers, and in the model, for painting; the two lists share one order, so a row number means
 * the same in both. A click on the drawn button and Enter or Space on the current row end in the
 * same restore coroutine, which asks first and closes the dialog after a successful restore. The
 * list is a snapshot: nothing here reloads it.
 */
#include "ui/production/calibration/calibration_versions_dialog.h"

#include "base/async/detach.h"
#include "services/log/user_error_text.h"
#include "state/production/production_calibration_providers.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "ui/production/calibration/calibration_screen.h"
#include "ui/production/calibration/production_controls.h"
#include "ui/production/production_dialog_parts.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_dialog.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/key_focus.h"
#include "ui/widgets/painted_item.h"

#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The versions painted over a model: one row per stored version, with the
// text button "Restaurar" drawn on those that are not active.
struct VersionEntry {
  qint64 id = 0;
  QString version;
  bool active = false;
  CalibrationVersionsDialog::RowTexts texts;
};

// A flat, read-only list filled once at construction. The delegate reads whole entries through
// at(), which expects a row inside the list; data() gives the title alone, for display and
// accessibility.
class VersionsModel : public QAbstractListModel {
public:
  VersionsModel(QList<VersionEntry> entries, QObject* parent)
      : QAbstractListModel(parent), entries_(std::move(entries)) {}
  const VersionEntry& at(int row) const { return entries_.at(row); }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(entries_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return entries_.at(index.row()).texts.title;
    return {};
  }

private:
  QList<VersionEntry> entries_;
};

// The id that zones() gives the drawn button and the click handler compares with.
constexpr int kRestoreZone = 1;
// kVersionGap is blank space at the bottom of each row, part of its height, and kVersionRight
// comes on top of kVersionPadX on the right side.
constexpr int kVersionPadX = 4, kVersionPadY = 6, kVersionGap = 2, kVersionLead = 22, kVersionRight = 6;

// Measuring and painting both take their fonts here, so a size or weight passed differently in one
// of them puts the text out of its rect.
QFont versionFont(const DesignScale& scale, const QFont& base, qreal size, int weight) {
  QFont f = base;
  f.setPixelSize(scale.spi(size));
  f.setWeight(QFont::Weight(weight));
  return f;
}

class VersionRowDelegate : public ClickableItemDelegate {
public:
  using ClickableItemDelegate::ClickableItemDelegate;

  // The one source of the button's place: the click zone, the painting and the dialog's own
  // restoreRect() all use it. QRect::right() is inclusive, hence the + 1: in a row 420 wide
  // starting at 0 the body ends at 409, and a button 80 wide covers 330 to 409.
  static QRect restoreRect(const QRect& row, const QFont& base, const DesignScale& scale) {
    const QFontMetrics m(versionFont(scale, base, 14, 600));
    const QRect body = row.adjusted(kVersionPadX, 0, -kVersionPadX - kVersionRight, -kVersionGap);
    const int width = m.horizontalAdvance(QStringLiteral("Restaurar")) + 16, height = m.height() + 8;
    return {body.right() - width + 1, body.top() + (body.height() - height) / 2, width, height};
  }

  // The active row gets no zone, so a click on it cannot reach the restore.
  QList<ItemZone> zones(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!versions(index) || !versions(index)->at(index.row()).texts.restorable) return {};
    return {{kRestoreZone, restoreRect(option.rect, option.font, DesignScale::of(option.widget)), QString()}};
  }

  // The height does not depend on the index, which setUniformItemSizes() needs. With a title 17
  // high and a subtitle 15 high, the lines take 33, more than the 22 of the icon, and the row 33 +
  // 12 + 2 = 47.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int lines = QFontMetrics(versionFont(DesignScale::of(option.widget), option.font, 14, 600)).height() + 1 +
                      QFontMetrics(versionFont(DesignScale::of(option.widget), option.font, 12, 400)).height();
    return {view ? view->viewport()->width() : 420, std::max(kVersionLead, lines) + 2 * kVersionPadY + kVersionGap};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const VersionsModel* model = versions(index);
    if (!model) return;
    const VersionEntry& e = model->at(index.row());
    const AppTheme& t = AppTheme::current();
    const QRect body =
        option.rect.adjusted(kVersionPadX, kVersionPadY, -kVersionPadX - kVersionRight, -kVersionPadY - kVersionGap);
    p->save();
    const QRect lead(body.left(), body.center().y() - kVersionLead / 2, kVersionLead, kVersionLead);
    if (e.active) {
      p->drawPixmap(lead, appIconPixmap(AppIcon::checkCircle, t.semantic.success, kVersionLead,
                                        p->device() ? p->device()->devicePixelRatioF() : 1.0));
    } else {
      p->setFont(versionFont(DesignScale::of(option.widget), option.font, 20, 400));
      p->setPen(t.semantic.muted);
      // The rect is 4 px larger on each side than the icon's, because drawText() clips to its rect
      // and a line of this font may be taller than 22 px.
      p->drawText(lead.adjusted(-4, -4, 4, 4), Qt::AlignCenter, QStringLiteral("○"));
    }
    // The right limit of the texts; the button pulls it in, so a long title is elided before it.
    int right = body.right();
    if (e.texts.restorable) {
      const QRect button = restoreRect(option.rect, option.font, DesignScale::of(option.widget));
      const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
      if ((option.state & QStyle::State_HasFocus) && view && holdsKeyFocus(view)) {
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(t.scheme.primary, 1.5));
        p->setBrush(Qt::NoBrush);
        // Inset by 0.75, half the pen's width, so that the stroke stays inside the button's rect.
        p->drawRoundedRect(QRectF(button).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
      }
      p->setFont(versionFont(DesignScale::of(option.widget), option.font, 14, 600));
      p->setPen(t.scheme.primary);
      p->drawText(button, Qt::AlignCenter, QStringLiteral("Restaurar"));
      right = button.left() - 10;
    }
    const QFont title = versionFont(DesignScale::of(option.widget), option.font, 14, 600),
                subtitle = versionFont(DesignScale::of(option.widget), option.font, 12, 400);
    const int titleHeight = QFontMetrics(title).height(), subtitleHeight = QFontMetrics(subtitle).height();
    const int left = lead.right() + 11;
    const int width = std::max(0, right - left + 1);
    int y = body.top() + (body.height() - (titleHeight + 1 + subtitleHeight)) / 2;
    p->setFont(title);
    p->setPen(t.scheme.onSurface);
    painted::drawElidedText(p, QRect(left, y, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, e.texts.title);
    y += titleHeight + 1;
    p->setFont(subtitle);
    p->setPen(t.semantic.muted);
    painted::drawElidedText(p, QRect(left, y, width, subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                            e.texts.subtitle);
    p->restore();
  }

private:
  static const VersionsModel* versions(const QModelIndex& index) {
    // Gives null for a foreign model, which callers test. qobject_cast is no option, as
    // VersionsModel has no Q_OBJECT.
    return dynamic_cast<const VersionsModel*>(index.model());
  }
};

}  // namespace

// The rows are shown in the order received; nothing sorts them here, so the caller must pass the
// newest first.
CalibrationVersionsDialog::CalibrationVersionsDialog(Ref ref, std::vector<ProductionCalibrationRow> rows,
                                                     QWidget* parent)
    : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("calibrationVersionsDialog"));
  const AppTheme& t = AppTheme::current();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The dialog holds the surface instead of deriving from it, so this local subclass hands out its
  // column().
  struct Surface : ProductionDialogSurface {
    Surface() : ProductionDialogSurface(420) {}
    QVBoxLayout* body() const { return column(); }
  };
  auto* surface = new Surface;
  outer->addWidget(surface);
  QVBoxLayout* col = surface->body();
  col->addWidget(textLabel(QStringLiteral("Versiones de calibración"), {t.scheme.onSurface, 20, 700}, surface));
  col->addSpacing(12);
  QList<VersionEntry> entries;
  entries.reserve(qsizetype(rows.size()));
  for (const ProductionCalibrationRow& row : rows) {
    RowTexts texts{QStringLiteral("v") + row.version,
                   row.source + QStringLiteral(" — ") +
                       row.createdAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                   !row.isActive};
    texts_ << texts;
    entries << VersionEntry{row.id, row.version, row.isActive, texts};
  }
  // A view does not own its model or delegate, so both get the dialog as parent.
  auto* model = new VersionsModel(std::move(entries), this);
  auto* delegate = new VersionRowDelegate(this);
  list_ = new QListView(surface);
  list_->setObjectName(QStringLiteral("calibrationVersions"));
  list_->setModel(model);
  list_->setItemDelegate(delegate);
  list_->setFixedHeight(400);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setUniformItemSizes(true);
  list_->setResizeMode(QListView::Adjust);
  // Without selection the arrow keys still move the current index, which is what eventFilter()
  // restores.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
  list_->setMouseTracking(true);
  list_->installEventFilter(this);
  delegate->showHandOverZones(list_);  // its only zone is a drawn "Restaurar"
  connect(delegate, &ClickableItemDelegate::zoneClicked, this, [this, model](const QModelIndex& index, int zone) {
    if (zone != kRestoreZone) return;
    const VersionEntry& e = model->at(index.row());
    detach(restore(e.id, e.version), QStringLiteral("calibration restore"));
  });
  col->addWidget(list_);
  col->addSpacing(12);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* close = new AppButton(QStringLiteral("Cerrar"), AppButtonVariant::tertiary, surface);
  close->setObjectName(QStringLiteral("versionsClose"));
  close->setOnPressed([this] { closeDialog(this); });
  actions->addWidget(close);
  col->addLayout(actions);
}

// In viewport coordinates, so a row scrolled out of view gives a rect outside the visible area. A
// row out of range gives an empty one.
QRect CalibrationVersionsDialog::restoreRect(int row) const {
  if (row < 0 || row >= texts_.size() || !texts_[row].restorable) return {};
  const QRect item = list_->visualRect(list_->model()->index(row, 0));
  return item.isValid() ? VersionRowDelegate::restoreRect(item, list_->font(), DesignScale::of(list_)) : QRect();
}

bool CalibrationVersionsDialog::eventFilter(QObject* watched, QEvent* event) {
  // From the keyboard: the arrows choose a row, Enter or Space restores it.
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int row = list_->currentIndex().row();
    // An empty rect means nothing to restore: with no current row, row() is -1 and the key passes
    // on to the list.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !restoreRect(row).isEmpty()) {
      // The cast relies on the list keeping the model set in the constructor; listView() hands the
      // list out, so its model must not be replaced.
      const auto* model = static_cast<const VersionsModel*>(list_->model());
      detach(restore(model->at(row).id, model->at(row).version), QStringLiteral("calibration restore"));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The dialog may be gone when either wait ends, so the host and ref are taken before the first one
// and the dialog is held by QPointer. The arguments come by value because the model's entry may
// not outlive the wait.
QCoro::Task<void> CalibrationVersionsDialog::restore(qint64 rowId, QString version) {
  QPointer<CalibrationVersionsDialog> self(this);
  const QPointer<SnackBarHost> host = SnackBarHost::of(this);
  const Ref ref = ref_;
  AppDialog::Options o;
  o.title = QStringLiteral("Restaurar versión anterior");
  o.message = QStringLiteral("¿Volver a usar la calibración v") + version +
              QStringLiteral("? Se dejará de usar la versión actual.");
  o.confirmLabel = QStringLiteral("Restaurar");
  auto asking = AppDialog::confirm(ref, o);
  const std::optional<bool> answer = co_await std::move(asking);
  // An empty answer counts as a no, just like false.
  if (answer != true) co_return;
  try {
    auto restoring = ref.read(productionCalibrationNotifierProvider).restoreVersion(rowId);
    co_await std::move(restoring);
  } catch (const std::exception&) {
    const QString shown = userErrorTextLogged(QString::fromUtf8(calibration_screen_texts::kRestoreFailedLog));
    showSnackBar(host, QStringLiteral("Error: ") + shown, SnackBarRole::red);
    // After a failure the dialog stays open, so the same or another version can be tried.
    co_return;
  }
  if (self) closeDialog(this);
}

#include "moc_calibration_versions_dialog.cpp"
