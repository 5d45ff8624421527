/*
 * Lets the user step the kilogram coefficient of each product in an order up or down, compares the
 * order's dough before and after, and stores the outcome as a new calibration version. The numbers
 * live in model_; refresh() carries them to the widgets, and it runs at the end of construction,
 * when the calibration or product provider changes, after each edit and around a save. Rows are
 * built once, in the first refresh that finds the model initialised. saving_ is the shared lock:
 * while it is set, edits, saving and the secondary button are off. The awaiting caller gets true
 * only after the new version was stored.
 */
#include "ui/production/production_calibration_adjust_dialog.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "base/format/date_format.h"
#include "base/time/time_source.h"
#include "domain/production/production_display.h"
#include "services/log/local_log_service.h"
#include "state/catalog/products_provider.h"
#include "state/production/production_calibration_providers.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/icon_badge.h"
#include "ui/widgets/spinner.h"
#include "services/log/user_error_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using Model = ProductionCalibrationAdjustModel;

// A colour for style sheets, at the given opacity ("#AARRGGBB").
QString rgba(QColor color, qreal alpha) {
  // The colour is passed by value, so the caller's copy keeps its own alpha. HexArgb writes alpha
  // first, the order Qt style sheets read in an eight-digit colour: an alpha of 1.0 gives a string
  // starting with "#ff".
  color.setAlphaF(float(alpha));
  return color.name(QColor::HexArgb);
}

// The 16px radius is half of the 32px side, which makes the button a circle; change the two
// together. The sheet repeats the size as min and max so that a size rule from a broader style
// sheet cannot stretch it. The name is only the object name, and every row reuses it.
QPushButton* roundButton(AppIcon icon, const QColor& color, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setIcon(appIcon(icon, Qt::white, 20));
  button->setIconSize(QSize(20, 20));
  button->setFixedSize(32, 32);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 16px; padding: 0; "
                                       "min-width: 32px; max-width: 32px; min-height: 32px; max-height: 32px; }"
                                       "QPushButton:disabled { background: %2; }")
                            .arg(rgba(color, 1.0), rgba(color, 0.4)));
  return button;
}

// Product label of a row: the catalogue name trimmed, first letter in upper case.
QString productLabel(const QHash<qint64, QString>& names, qint64 productId) {
  return capitalizeFirst(productionProductName(names, productId));
}

}  // namespace

// Pointers to the widgets of one row. The struct owns none of them: they hang under frame in the
// Qt parent tree. Its position in steppers_ matches the position of its row in the model.
struct ProductionCalibrationAdjustDialog::Stepper {
  qint64 productId = 0;
  QFrame* frame = nullptr;
  QLabel* label = nullptr;
  QLabel* subtitle = nullptr;
  QLabel* value = nullptr;
  QPushButton* minus = nullptr;
  QPushButton* plus = nullptr;
};

// Builds the fixed skeleton; the product rows come later from buildRows(). The order and result
// are moved into model_ in the initialiser list, so the body must read them through the model and
// not from the parameters.
ProductionCalibrationAdjustDialog::ProductionCalibrationAdjustDialog(Ref ref, ProductionOrderWithItems order,
                                                                     QString result, std::optional<double> approxKg,
                                                                     QWidget* parent)
    : ProductionDialogSurface(kContentWidth, parent), ref_(ref), model_(std::move(order), std::move(result), approxKg) {
  setObjectName(QStringLiteral("productionCalibrationAdjustDialog"));
  const AppTheme& t = AppTheme::current();
  const QColor muted = t.semantic.muted;
  QVBoxLayout* column = this->column();

  // Header.
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(new IconBadge(AppIcon::tune, t.scheme.primary, 24, 10, this, 0.12), 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* title = new QLabel(QStringLiteral("Ajustar calibración"), this);
  title->setProperty("textRole", "titleLarge");
  titles->addWidget(title);
  name_ = styledLabel(QString(), {muted, 13}, this);
  name_->setObjectName(QStringLiteral("adjustMassTypeName"));
  titles->addWidget(name_);
  header->addLayout(titles, 1);
  column->addLayout(header);
  column->addSpacing(16);

  // Banner.
  const QColor tone = model_.isLeftover() ? t.semantic.warning : t.scheme.error;
  auto* banner = styledLabel(model_.bannerText(), {t.scheme.onSurface, 13}, this);
  banner->setObjectName(QStringLiteral("adjustBanner"));
  // Appended to the sheet the label already has, because setStyleSheet() replaces the whole sheet
  // and would drop the text style set by styledLabel().
  banner->setStyleSheet(
      banner->styleSheet() +
      QStringLiteral(" background: %1; border: 1px solid %2; border-radius: 10px; padding: 10px 12px;")
          .arg(rgba(tone, 0.12), rgba(tone, 0.45)));
  column->addWidget(banner);
  column->addSpacing(14);

  // Progress while the calibration is not there yet; the content once it is.
  stack_ = new QStackedWidget(this);
  auto* progressPage = new QWidget;
  progressPage->setFixedHeight(80);
  auto* progressLayout = new QVBoxLayout(progressPage);
  progressLayout->addWidget(new Spinner(32, 3, t.scheme.primary, progressPage), 0, Qt::AlignCenter);
  // Page order is fixed: the spinner is index 0 and the content added below is index 1. refresh(),
  // isShowingProgress() and isShowingNotCalibrated() use these numbers directly.
  stack_->addWidget(progressPage);

  auto* content = new QWidget;
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->setSpacing(12);
  notCalibrated_ = styledLabel(QStringLiteral("Los productos de esta producción ya no están calibrados en esta masa."),
                               {muted, 13}, content);
  notCalibrated_->setObjectName(QStringLiteral("adjustNotCalibrated"));
  notCalibrated_->setAlignment(Qt::AlignCenter);
  notCalibrated_->setContentsMargins(0, 12, 0, 12);
  contentLayout->addWidget(notCalibrated_);

  rowsScroll_ = new QScrollArea(content);
  rowsScroll_->setObjectName(QStringLiteral("adjustRows"));
  rowsScroll_->setFrameShape(QFrame::NoFrame);
  rowsScroll_->setWidgetResizable(true);
  rowsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The nested selector also reaches the viewport and the rows holder, which would otherwise paint
  // their own background over the dialog surface.
  rowsScroll_->setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* rowsHolder = new QWidget;
  rowsLayout_ = new QVBoxLayout(rowsHolder);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(8);
  rowsScroll_->setWidget(rowsHolder);
  contentLayout->addWidget(rowsScroll_);

  // Summary.
  auto* summary = new QFrame(content);
  summary->setObjectName(QStringLiteral("adjustSummary"));
  // Selected by object name because QLabel is itself a QFrame: a plain QFrame rule would draw the
  // border around each label inside too.
  summary->setStyleSheet(
      QStringLiteral("QFrame#adjustSummary { background: %1; border: 1px solid %2; border-radius: 12px; }")
          .arg(rgba(t.scheme.primary, 0.06), rgba(t.scheme.primary, 0.18)));
  auto* summaryLayout = new QVBoxLayout(summary);
  summaryLayout->setContentsMargins(14, 12, 14, 10);
  summaryLayout->setSpacing(6);
  // Hands the value label back through the out pointer and returns the whole row, so that a caller
  // can hide caption and value together. Only the target row needs that, since its figure is
  // optional.
  const auto summaryRow = [&](const QString& text, bool highlight, QLabel** value) {
    auto* row = new QWidget(summary);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* label = styledLabel(text, {highlight ? t.scheme.onSurface : muted, 13, highlight ? 700 : 400}, row);
    label->setWordWrap(false);
    line->addWidget(label, 1);
    *value =
        styledLabel(QString(),
                    {highlight ? t.scheme.primary : t.scheme.onSurface, highlight ? 15.0 : 13.0, highlight ? 700 : 600},
                    row);
    (*value)->setWordWrap(false);
    (*value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(*value);
    summaryLayout->addWidget(row);
    return row;
  };
  summaryRow(QStringLiteral("Este pedido con la calibración actual"), false, &currentValue_);
  targetRow_ = summaryRow(QStringLiteral("Lo que hacía falta (aprox.)"), false, &targetValue_);
  summaryRow(QStringLiteral("Con los ajustes"), true, &adjustedValue_);
  spread_ = new QPushButton(appIcon(AppIcon::autoFix, t.scheme.primary, 18), QStringLiteral("Repartir automáticamente"),
                            summary);
  spread_->setObjectName(QStringLiteral("adjustSpread"));
  spread_->setFlat(true);
  spread_->setCursor(Qt::PointingHandCursor);
  spread_->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; border: none; background: transparent; font-weight: 600; "
                     "padding: 4px 6px; min-height: 0px; min-width: 0px; }")
          .arg(rgba(t.scheme.primary, 1.0)));
  // The saving_ test backs up the disabled state set in refresh(): suggested values must not
  // change the model while a request prepared from it is being stored.
  connect(spread_, &QPushButton::clicked, this, [this] {
    if (saving_) return;
    model_.suggest();
    refresh();
  });
  summaryLayout->addWidget(spread_, 0, Qt::AlignRight);
  contentLayout->addWidget(summary);
  contentLayout->addStretch(1);
  stack_->addWidget(content);
  column->addWidget(stack_);
  column->addSpacing(20);

  // Actions.
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  later_ = new AppButton(QStringLiteral("Ahora no"), AppButtonVariant::secondary, this);
  later_->setObjectName(QStringLiteral("adjustLater"));
  actions->addWidget(later_, 1);
  save_ = new AppButton(QStringLiteral("Guardar calibración"), AppButtonVariant::primary, this);
  save_->setObjectName(QStringLiteral("adjustSave"));
  actions->addWidget(save_, 1);
  column->addLayout(actions);

  // Subscribed last because the callbacks end in refresh(), which writes to widgets created all
  // through this constructor. The direct call at the end shows the current state without waiting
  // for a change. Products are watched as well because the row names come from the catalogue.
  activeSubscription_ = ref_.listen(activeProductionCalibrationProvider,
                                    std::function<void(StreamNotifier<std::optional<ActiveProductionCalibration>>&)>(
                                        [this](auto&) { refresh(); }));
  productsSubscription_ =
      ref_.listen(productsProvider, std::function<void(ProductsNotifier&)>([this](auto&) { refresh(); }));
  refresh();
}

// Frees only the Stepper structs. The widgets they point to are deleted by Qt with their parents,
// after this body has run.
ProductionCalibrationAdjustDialog::~ProductionCalibrationAdjustDialog() { qDeleteAll(steppers_); }

// Makes one Stepper per model row, in model order, which refresh() relies on to pair them by
// index. Texts and borders stay unset here, since refresh() fills them later in the same pass.
// rowsBuilt_ keeps it from running twice, which would append a second set of rows.
void ProductionCalibrationAdjustDialog::buildRows() {
  const AppTheme& t = AppTheme::current();
  for (const Model::Row& row : model_.rows()) {
    auto* s = new Stepper;
    s->productId = row.productId;
    s->frame = new QFrame(rowsScroll_->widget());
    s->frame->setObjectName(QStringLiteral("adjustStepper"));
    auto* line = new QHBoxLayout(s->frame);
    line->setContentsMargins(12, 8, 10, 8);
    line->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    s->label = styledLabel(QString(), {t.scheme.onSurface, 14, 600}, s->frame);
    s->subtitle = styledLabel(QString(), {t.semantic.muted, 11.5}, s->frame);
    // One line each, so the list's height is known before it is shown.
    s->label->setWordWrap(false);
    s->subtitle->setWordWrap(false);
    texts->addWidget(s->label);
    texts->addWidget(s->subtitle);
    line->addLayout(texts, 1);
    // Copied for the click handlers: row is a reference valid for this loop pass only, while the
    // clicks come much later.
    const qint64 productId = row.productId;
    s->minus = roundButton(AppIcon::remove, t.scheme.error, QStringLiteral("adjustMinus"), s->frame);
    connect(s->minus, &QPushButton::clicked, this, [this, productId] { change(productId, -Model::kStepKg); });
    line->addWidget(s->minus);
    s->value = styledLabel(QString(), {t.scheme.onSurface, 15, 700}, s->frame);
    s->value->setWordWrap(false);
    s->value->setAlignment(Qt::AlignCenter);
    // A fixed width keeps the plus and minus buttons in place when the number gets longer or
    // shorter.
    s->value->setFixedWidth(72);
    line->addWidget(s->value);
    s->plus = roundButton(AppIcon::add, t.semantic.success, QStringLiteral("adjustPlus"), s->frame);
    connect(s->plus, &QPushButton::clicked, this, [this, productId] { change(productId, Model::kStepKg); });
    line->addWidget(s->plus);
    rowsLayout_->addWidget(s->frame);
    s->frame->show();  // added after the dialog was shown
    steppers_ << s;
  }
  // Takes up spare height below the rows so they stay at the top. It must come after the last row.
  rowsLayout_->addStretch(1);
  rowsBuilt_ = true;
}

// Shared by both step buttons; the sign of delta gives the direction. Refreshing afterwards
// updates the totals and decides anew whether there is something to save.
void ProductionCalibrationAdjustDialog::change(qint64 productId, double delta) {
  if (saving_) return;
  model_.change(productId, delta);
  refresh();
}

// Derives the visible state from the provider, model_ and saving_, so it can be called at any time
// and as often as needed. Both ways out emit refreshed(), so a listener also hears about the
// loading state.
void ProductionCalibrationAdjustDialog::refresh() {
  const AppTheme& t = AppTheme::current();
  const AsyncValue<std::optional<ActiveProductionCalibration>>& active =
      ref_.read(activeProductionCalibrationProvider).state();
  const ProductionCalibration* calibration = nullptr;
  // There are two ways to have no calibration: the provider holds no value, or its value is an
  // empty optional. Both leave the pointer null. It points into the provider's state, so it must
  // not be kept beyond this call.
  if (const auto* value = active.valueOrNull(); value && *value) calibration = &(*value)->calibration;

  // Returns before model_.init(), so the model is not initialised from a loading state. The user
  // can still leave with false, but there is nothing to save yet.
  if (active.isLoading()) {
    stack_->setCurrentIndex(0);
    later_->setOnPressed([this] { closeDialog(this, false); });
    save_->setOnPressed({});
    emit refreshed();
    return;
  }
  stack_->setCurrentIndex(1);
  // Runs on every refresh, including the one after each step press, and possibly with a null
  // pointer. init() therefore has to accept repeated calls without discarding edits.
  model_.init(calibration);
  if (model_.isInitialised() && !rowsBuilt_) buildRows();

  // Null when there is no calibration or when it lacks this dough type. The title then falls back
  // to a name made from the id, and saving stays off further down.
  const ProductionMassTypeCalibration* type =
      calibration ? calibration->massType(model_.order().order.massTypeId) : nullptr;
  name_->setText(type ? type->name : massTypeDisplayName(model_.order().order.massTypeId));

  const QHash<qint64, QString> names = productionCatalogueNames(ref_);
  const QList<Model::Row> rows = model_.rows();
  // Bounded by both lists, because before buildRows() has run there are no steppers to pair with
  // the rows.
  for (int i = 0; i < steppers_.size() && i < rows.size(); ++i) {
    Stepper* s = steppers_[i];
    const Model::Row& row = rows[i];
    s->label->setText(productLabel(names, row.productId));
    s->subtitle->setText(Model::stepperSubtitle(row));
    s->value->setText(Model::fmtCoef(row.currentKg));
    applyLabelStyle(s->value, {row.changed() ? t.scheme.primary : t.scheme.onSurface, 15, 700});
    // A changed row gets a 2px tinted border instead of the 1px hairline. The object name in the
    // selector keeps that border off the labels inside the frame.
    s->frame->setStyleSheet(
        QStringLiteral("QFrame#adjustStepper { border: %1px solid %2; border-radius: 12px; }")
            .arg(row.changed() ? 2 : 1)
            .arg(row.changed() ? rgba(t.scheme.primary, 0.5) : t.semantic.hairline.name(QColor::HexArgb)));
    s->minus->setEnabled(!saving_);
    s->plus->setEnabled(!saving_);
  }
  const bool anyRow = !rows.isEmpty();
  notCalibrated_->setVisible(!anyRow);
  rowsScroll_->setVisible(anyRow);
  if (anyRow) {
    // The list takes its natural height up to 40% of the window height, then scrolls. With a
    // window 1000 high the cap is 400: rows needing 300 get 300, rows needing 520 get 400.
    const int wanted = rowsLayout_->sizeHint().height();
    const int screenHeight = ref_.read(designScaleProvider).windowSize().height();
    rowsScroll_->setFixedHeight(std::min(wanted, int(screenHeight * 0.4)));
  }

  const Model::Masses masses = model_.calculatedWith();
  currentValue_->setText(Model::formatKg(masses.currentKg));
  // Without a target the whole row is hidden and its value label keeps its old text, so readers
  // must check the row first, as summaryTexts() does.
  targetRow_->setVisible(masses.targetKg.has_value());
  if (masses.targetKg) targetValue_->setText(Model::formatKg(*masses.targetKg));
  adjustedValue_->setText(Model::formatKg(masses.adjustedKg));
  spread_->setVisible(model_.canSuggest());
  spread_->setEnabled(!saving_);

  save_->setText(saving_ ? QStringLiteral("Guardando…") : QStringLiteral("Guardar calibración"));
  // Saving needs all three: no save running, at least one change and a dough type in the
  // calibration. The click handler cannot await, so the coroutine is detached with a label that
  // names it.
  if (!saving_ && model_.hasChanges() && type)
    save_->setOnPressed([this] { detach(save(), QStringLiteral("production calibration adjust")); });
  else
    save_->setOnPressed({});
  // With no handler here, and with Escape and barrier dismissal switched off by the show function,
  // the user cannot close the dialog in these ways during a save.
  if (saving_)
    later_->setOnPressed({});
  else
    later_->setOnPressed([this] { closeDialog(this, false); });
  emit refreshed();
}

// Reads the calibration again instead of trusting what the last refresh saw, and builds the new
// version from that. An empty request ends the run before saving_ is set, so there is nothing to
// undo.
QCoro::Task<void> ProductionCalibrationAdjustDialog::save() {
  const auto* value = ref_.read(activeProductionCalibrationProvider).state().valueOrNull();
  if (saving_ || !value || !*value) co_return;
  const std::optional<Model::SaveRequest> request =
      model_.prepareSave((*value)->calibration, TimeSource::current().localNow());
  if (!request) co_return;
  // The dialog may be destroyed while the store is awaited. After the co_await no member may be
  // touched until self has been checked; ref, request and version are locals of the coroutine and
  // stay valid regardless.
  QPointer<ProductionCalibrationAdjustDialog> self(this);
  Ref ref = ref_;
  // Set before the first suspension point, so a second press finds it and returns. The refresh
  // shows the progress text and disables the steppers.
  saving_ = true;
  refresh();
  const QString version = request->calibration.calibrationVersion;
  try {
    auto storing = ref.read(productionCalibrationNotifierProvider)
                       .applyNewVersion(request->calibration, QStringLiteral("review_adjust"), request->notes);
    co_await std::move(storing);
  } catch (const std::exception&) {
    // Called inside the handler and before the self check: it is given no exception argument, so
    // it depends on the one being handled, and the failure is dealt with even if the dialog has
    // gone.
    const QString message = userErrorTextLogged(QString::fromUtf8(production_adjust_texts::kSaveFailedLog));
    if (!self) co_return;
    // Lowering the flag before refreshing brings the buttons back. The edits are still in model_,
    // so the user can simply press save again.
    saving_ = false;
    refresh();
    showSnackBar(this, QStringLiteral("Error: ") + message, SnackBarRole::red);
    co_return;
  }
  if (!self) co_return;
  // saving_ stays set on success, so no further edit or save can start while the dialog closes.
  // The true becomes the caller's answer.
  closeDialog(this, true);
  showSnackBar(this, QStringLiteral("Calibración v") + version + QStringLiteral(" aplicada"), SnackBarRole::success);
}

// Null for an index out of range, which includes every index until the rows have been built.
QPushButton* ProductionCalibrationAdjustDialog::minusButton(int row) const {
  return row >= 0 && row < steppers_.size() ? steppers_[row]->minus : nullptr;
}

QPushButton* ProductionCalibrationAdjustDialog::plusButton(int row) const {
  return row >= 0 && row < steppers_.size() ? steppers_[row]->plus : nullptr;
}

// Order is label, subtitle, value; an unknown row gives an empty list.
QStringList ProductionCalibrationAdjustDialog::stepperTexts(int row) const {
  if (row < 0 || row >= steppers_.size()) return {};
  const Stepper* s = steppers_[row];
  return {s->label->text(), s->subtitle->text(), s->value->text()};
}

QStringList ProductionCalibrationAdjustDialog::summaryTexts() const {
  QStringList out;
  out << QStringLiteral("Este pedido con la calibración actual: ") + currentValue_->text();
  // isHidden() reports only an explicit hide of this row, so the answer does not depend on whether
  // the dialog itself is on screen. The list has three entries with a target and two without.
  if (!targetRow_->isHidden()) out << QStringLiteral("Lo que hacía falta (aprox.): ") + targetValue_->text();
  out << QStringLiteral("Con los ajustes: ") + adjustedValue_->text();
  return out;
}

bool ProductionCalibrationAdjustDialog::isShowingProgress() const { return stack_->currentIndex() == 0; }

// The page test is needed because the label starts out not hidden: until the calibration has
// loaded once, the label alone would wrongly report missing products.
bool ProductionCalibrationAdjustDialog::isShowingNotCalibrated() const {
  return stack_->currentIndex() == 1 && !notCalibrated_->isHidden();
}

QCoro::Task<bool> showProductionCalibrationAdjustDialog(Ref ref, std::optional<double> approxKg,
                                                        ProductionOrderWithItems order, QString result) {
  auto* dialog = new ProductionCalibrationAdjustDialog(ref, std::move(order), std::move(result), approxKg);
  // Clicks outside and Escape are ignored, so leaving takes a deliberate press on a button and a
  // running save is not cut short by accident.
  PopupOptions options = dialogOptions();
  options.barrierDismissible = false;
  options.escapeDismissible = false;
  auto showing = showDialog<bool>(ref, dialog, options);
  // An empty answer, from a dialog that closed without giving one, counts as false: nothing was
  // saved.
  const std::optional<bool> answer = co_await std::move(showing);
  co_return answer.value_or(false);
}

#include "moc_production_calibration_adjust_dialog.cpp"
