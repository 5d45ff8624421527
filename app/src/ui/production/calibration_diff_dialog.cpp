/*
 * Lists the differences between two calibrations in a scrollable body and turns the two buttons
 * into a bool. showCalibrationDiffDialog() computes the changes and the product names first, and
 * the constructor then lays out finished data, so the dialog reads no provider for its content.
 * Each button closes the dialog with its answer, which resumes the waiting coroutine. Nothing is
 * applied here; the caller acts on the result.
 */
#include "ui/production/calibration_diff_dialog.h"

#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "domain/production/production_display.h"
#include "ui/production/production_dialog_parts.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

// `changes` may be empty: the body then holds a single line saying so, and both buttons still
// work. The order of `changes` sets the order of the groups and of the lines inside them.
CalibrationDiffDialog::CalibrationDiffDialog(const QString& currentVersion, const QString& newVersion,
                                             const QList<ProductionCalibrationChange>& changes,
                                             const QHash<qint64, QString>& names, QWidget* parent)
    : ProductionDialogSurface(kContentWidth, parent) {
  setObjectName(QStringLiteral("calibrationDiffDialog"));
  const AppTheme& t = AppTheme::current();
  const QColor muted = t.semantic.muted;
  QVBoxLayout* column = this->column();
  auto* title = new QLabel(QStringLiteral("Nueva calibración encontrada"), this);
  title->setProperty("textRole", "titleLarge");
  title->setWordWrap(true);
  column->addWidget(title);
  column->addSpacing(16);

  // Created without a parent because setWidget() below hands it to the scroll area.
  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("calibrationDiffBody"));
  auto* lines = new QVBoxLayout(body_);
  lines->setContentsMargins(0, 0, 8, 0);
  lines->setSpacing(4);
  lines->addWidget(styledLabel(QStringLiteral("Versión actual: ") + currentVersion, {muted, 14}, body_));
  lines->addWidget(styledLabel(QStringLiteral("Nueva versión: ") + newVersion, {t.scheme.primary, 14, 700}, body_));
  lines->addSpacing(12);
  if (changes.isEmpty()) {
    lines->addWidget(styledLabel(QStringLiteral("No hay cambios de coeficientes, unidad o fracción."),
                                 {t.scheme.onSurface, 14}, body_));
  } else {
    // Groups keep the order of first appearance. Changes for blanca, integral, blanca give two
    // headings, with both blanca lines under the first, so the input need not be sorted by type.
    QStringList groups;
    for (const ProductionCalibrationChange& c : changes)
      if (!groups.contains(c.massTypeId)) groups << c.massTypeId;
    for (const QString& group : groups) {
      lines->addSpacing(6);
      lines->addWidget(styledLabel(massTypeDisplayName(group), {t.scheme.onSurface, 14, 700}, body_));
      for (const ProductionCalibrationChange& c : changes) {
        if (c.massTypeId != group) continue;
        const ProductionCalibrationChangeLines text = describeProductionCalibrationChange(c, names);
        lines->addWidget(styledLabel(text.main, {muted, 13}, body_));
        // The detail is optional; without one the change takes a single line.
        if (text.detail) {
          QLabel* detail = styledLabel(*text.detail, {muted, 11.5, 400, true}, body_);
          detail->setContentsMargins(16, 0, 0, 0);
          lines->addWidget(detail);
        }
      }
    }
  }

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("calibrationDiffScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll->setWidget(body_);
  // Wrapped lines are as tall as the dialog's width makes them; past the cap, the list scrolls.
  // Measured again once shown under the root, whose scale sizes the lines too.
  applyAtDesignScale(scroll, [scroll, lines, body = body_](const DesignScale& scale) {
    // Word-wrapped labels have no fixed height, so the layout is asked for its height at the
    // content width. The body's size hint serves when nothing in it depends on the width.
    const int bodyHeight =
        lines->hasHeightForWidth() ? lines->totalHeightForWidth(kContentWidth) : body->sizeHint().height();
    // A body of 340 under a cap of 520 gives a scroll area of 340; one of 900 gives 520 and
    // scrolls.
    scroll->setFixedHeight(std::min(bodyHeight, scale.hi(520)));
  });
  column->addWidget(scroll);
  column->addSpacing(20);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  actions->addStretch(1);
  cancel_ = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::tertiary, this);
  cancel_->setObjectName(QStringLiteral("calibrationDiffCancel"));
  // The bool given to closeDialog() is the answer showDialog<bool>() is awaiting below, so its
  // type must stay bool in both places.
  cancel_->setOnPressed([this] { closeDialog(this, false); });
  actions->addWidget(cancel_);
  apply_ = new AppButton(QStringLiteral("Aplicar calibración"), AppButtonVariant::primary, this);
  apply_->setObjectName(QStringLiteral("calibrationDiffApply"));
  apply_->setOnPressed([this] { closeDialog(this, true); });
  actions->addWidget(apply_);
  column->addLayout(actions);
}

QStringList CalibrationDiffDialog::lines() const {
  QStringList out;
  // Children come in creation order, which matches the order on screen because each label is added
  // to the layout as it is made. A label nested in another widget would be missed by the
  // direct-children search.
  for (const QLabel* label : body_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) out << label->text();
  return out;
}

// Both calibrations are taken by value, so they live in the coroutine's frame. The order matters:
// `current` is the old side of the diff and `candidate` the new one.
QCoro::Task<bool> showCalibrationDiffDialog(Ref ref, ProductionCalibration current, ProductionCalibration candidate) {
  auto* dialog =
      new CalibrationDiffDialog(current.calibrationVersion, candidate.calibrationVersion,
                                computeProductionCalibrationDiff(current, candidate), productionCatalogueNames(ref));
  auto showing = showDialog<bool>(ref, dialog);
  const std::optional<bool> answer = co_await std::move(showing);
  // Closing without an answer leaves the optional empty, and that counts as a refusal.
  co_return answer.value_or(false);
}

#include "moc_calibration_diff_dialog.cpp"
