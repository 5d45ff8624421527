/*
 * Builds the calibration page: a grid of cards with the weights per dough type, a panel of file
 * and history actions, and a banner while edits are unsaved. Provider subscriptions feed product
 * names and the active calibration into the page; onActive passes the latter to draft_, and
 * rebuildCards draws the cards from that draft. Edits go from a dialog through updateCoefficient
 * into the draft, and reach storage once saveDraft has shown a diff and been confirmed. Dialogs
 * and file work are coroutines, so a QPointer to the page is tested after a co_await before
 * members are touched again. Code that changes the draft calls syncUnsavedChangesGuard afterwards,
 * which keeps the banner and the shared leave question in step with it.
 */
#include "ui/production/calibration/calibration_screen.h"

#include <engine/outside_json.h>
#include "services/log/user_error_text.h"
#include "ui/widgets/key_focus.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "base/format/shortest_double.h"
#include "base/time/time_source.h"
#include "domain/production/production_calibration_validator.h"
#include "domain/production/production_display.h"
#include "services/log/local_log_service.h"
#include "state/catalog/products_provider.h"
#include "state/production/production_calibration_providers.h"
#include "state/production/production_files.h"
#include "state/production/unsaved_changes_guard_provider.h"
#include "ui/production/calibration/calibration_coefficient_dialog.h"
#include "ui/production/calibration/calibration_versions_dialog.h"
#include "ui/production/calibration/mass_type_detail_dialog.h"
#include "ui/production/calibration/production_controls.h"
#include "ui/production/calibration_diff_dialog.h"
#include "ui/production/production_product_picker.h"
#include "ui/production/production_dialog_parts.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_dialog.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/clear_layout.h"
#include "ui/widgets/painted_item.h"
#include "ui/widgets/spinner.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace {

constexpr int kCardHeight = 320;
constexpr int kGap = 16;
// A card has a fixed height, so it lists this many products at most; the rest are only counted on
// it and reached through its edit button.
constexpr int kRowsOnCard = 6;

// 1.0, 0.125: at least one decimal.
QString coefficientText(double kg) { return shortestDouble(kg); }

// Counts the products without a weight. The test is on the optional, not on the number, so a
// stored weight of 0 counts as set and only a blank one as pending.
int pendingCount(const ProductionMassTypeCalibration& m) {
  int n = 0;
  for (const ProductionCoefficient& c : m.products)
    if (!c.coefficientKg) ++n;
  return n;
}

// The question stored in unsavedChangesGuardProvider. It takes a QPointer because the provider can
// hold the closure longer than the page lives; for a deleted page it answers yes, so leaving is
// not blocked.
QCoro::Task<bool> askToLeave(QPointer<CalibrationScreen> screen) {
  if (!screen) co_return true;  // nothing left to protect
  auto asking = screen->confirmProceedIfUnsaved();
  const bool leave = co_await std::move(asking);
  co_return leave;
}


// Lists why an imported file was refused. It offers no choice, only closing, so importCalibration
// ignores its result and stops after it.
class InvalidCalibrationDialog : public ProductionDialogSurface {
public:
  static constexpr qsizetype kShownErrors = calibration_screen_texts::kShownInvalidErrors;

  explicit InvalidCalibrationDialog(const QStringList& errors) : ProductionDialogSurface(400) {
    setObjectName(QStringLiteral("invalidCalibrationDialog"));
    const AppTheme& t = AppTheme::current();
    column()->addWidget(textLabel(QStringLiteral("Calibración inválida"), {t.scheme.onSurface, 20, 700}, this));
    column()->addSpacing(12);
    auto* body = new QWidget;
    auto* lines = new QVBoxLayout(body);
    lines->setContentsMargins(0, 0, 6, 0);
    lines->setSpacing(4);
    // A file of a whole foreign catalogue can hold 100,000 faults: the first
    // ones tell what is wrong, the count tells how much.
    const qsizetype shown = std::min<qsizetype>(errors.size(), kShownErrors);
    // Only the first shown errors get a label, which bounds the number of widgets however long the
    // list is. The line after the loop gives the remainder, errors.size() - shown, and is left out
    // when everything fits.
    for (qsizetype i = 0; i < shown; ++i) {
      QLabel* l = textLabel(errors[i], {t.scheme.onSurface, 13, 400}, body);
      l->setWordWrap(true);
      lines->addWidget(l);
    }
    if (errors.size() > shown) {
      QLabel* more =
          textLabel(QStringLiteral("… y %1 más").arg(errors.size() - shown), {t.scheme.onSurface, 13, 700}, body);
      more->setObjectName(QStringLiteral("invalidCalibrationMore"));
      lines->addWidget(more);
    }
    lines->addStretch(1);
    QScrollArea* scroll = transparentScroll(body, this);
    // Fits the area to its content up to 360 pixels, past which it scrolls: a content hint of 100
    // gives 108, one of 500 gives 360. The labels must already be in the layout, or the hint would
    // be too small.
    scroll->setFixedHeight(std::min(360, body->sizeHint().height() + 8));
    column()->addWidget(scroll);
    column()->addSpacing(16);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* close = new AppButton(QStringLiteral("Cerrar"), AppButtonVariant::tertiary, this);
    close->setObjectName(QStringLiteral("invalidCalibrationClose"));
    close->setOnPressed([this] { closeDialog(this); });
    actions->addWidget(close);
    column()->addLayout(actions);
  }
};

// Builds the right-hand column and appends its rows to the caller's list in display order, the
// order of the entries table below.
QWidget* actionsPanel(CalibrationScreen* screen, QList<CalibrationActionRow*>* rows) {
  const AppTheme& t = AppTheme::current();
  auto* panel = new QFrame(screen);
  panel->setObjectName(QStringLiteral("calibrationActionsPanel"));
  panel->setStyleSheet(
      QStringLiteral("#calibrationActionsPanel { border-radius: 16px; background: qlineargradient(x1:0, y1:0, "
                     "x2:1, y2:1, stop:0 %1, stop:1 %2); }")
          .arg(t.scheme.primary.name(QColor::HexArgb), t.scheme.primary.darker(140).name(QColor::HexArgb)));
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(10);
  auto* heading = new QHBoxLayout;
  auto* gear = new QLabel(panel);
  gear->setPixmap(appIconPixmap(AppIcon::settings, Qt::white, 18, panel->devicePixelRatioF()));
  gear->setStyleSheet(QStringLiteral("background: transparent;"));
  heading->addWidget(gear);
  QLabel* title = textLabel(QStringLiteral("ACCIONES"), {Qt::white, 13, 800}, panel);
  // Appends to the style textLabel has set, because setStyleSheet replaces the whole sheet and
  // would lose the colour and font.
  title->setStyleSheet(title->styleSheet() + QStringLiteral(" letter-spacing: 1px;"));
  heading->addWidget(title, 1);
  col->addLayout(heading);
  QPointer<CalibrationScreen> s(screen);
  // Turns a member coroutine into a plain click handler. The closure keeps a QPointer, so a click
  // after the page is gone does nothing. It stores the where pointer as it is, which is sound only
  // for text that outlives the row; the titles passed in are string literals.
  const auto run = [s](QCoro::Task<void> (CalibrationScreen::*method)(), const char* where) {
    return [s, method, where] {
      if (s) detach(((*s).*method)(), QString::fromUtf8(where));
    };
  };
  // Adding an action takes one entry here: the title serves both as the row's text and as the
  // label handed to detach, and the method must be a CalibrationScreen coroutine without
  // arguments.
  const struct {
    AppIcon icon;
    const char* title;
    const char* description;
    QColor accent;
    QCoro::Task<void> (CalibrationScreen::*method)();
  } entries[] = {
      {AppIcon::history, "Versiones y restaurar", "Ver historial y volver a una anterior", t.scheme.primary,
       &CalibrationScreen::showVersionHistory},
      {AppIcon::arrowUpward, "Importar calibración", "Cargar un archivo JSON nuevo", t.semantic.warning,
       &CalibrationScreen::importCalibration},
      {AppIcon::arrowDownward, "Exportar calibración", "Guardar la versión activa en JSON", t.semantic.success,
       &CalibrationScreen::exportCalibration},
      {AppIcon::receiptLong, "Exportar historial", "Guardar todas las producciones en JSON", t.semantic.success,
       &CalibrationScreen::exportHistory},
  };
  for (const auto& e : entries) {
    auto* row = new CalibrationActionRow(e.icon, QString::fromUtf8(e.title), QString::fromUtf8(e.description), e.accent,
                                         run(e.method, e.title), panel);
    *rows << row;
    col->addWidget(row);
  }
  col->addStretch(1);
  return panel;
}

}  // namespace

// ---- action row --------------------------------------------------------------------------

CalibrationActionRow::CalibrationActionRow(AppIcon icon, const QString& title, const QString& description,
                                           const QColor& accent, std::function<void()> action, QWidget* parent)
    : QFrame(parent), title_(title), accent_(accent), action_(std::move(action)) {
  setObjectName(QStringLiteral("calibrationActionRow"));
  setCursor(Qt::PointingHandCursor);
  const AppTheme& t = AppTheme::current();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 10, 10);
  row->setSpacing(10);
  row->addWidget(iconTile(icon, accent, 36, 20, true, this));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(textLabel(title, {QColor(0x21, 0x21, 0x21), 14, 700}, this));
  QLabel* desc = textLabel(description, {QColor(0x61, 0x61, 0x61), 12, 400}, this);
  desc->setWordWrap(true);
  // Caps the description at two lines plus 4 pixels, so a line spacing of 15 allows 34. A longer
  // text is cut off instead of making the row taller.
  desc->setMaximumHeight(desc->fontMetrics().lineSpacing() * 2 + 4);
  texts->addWidget(desc);
  row->addLayout(texts, 1);
  auto* arrow = new QLabel(this);
  arrow->setFixedSize(26, 26);
  arrow->setAlignment(Qt::AlignCenter);
  arrow->setPixmap(appIconPixmap(AppIcon::chevronRight, accent, 16, devicePixelRatioF()));
  // A radius of half the fixed 26-pixel side turns the square label into a disc.
  arrow->setStyleSheet(QStringLiteral("background: %1; border-radius: 13px;").arg(rgbaCss(accent, 0.14)));
  row->addWidget(arrow);
  Q_UNUSED(t);
  restyle();
}

void CalibrationActionRow::restyle() { update(); }

// Paints the whole background itself from hovered_ and accent_, so the enter and leave handlers
// only flip the flag and ask for a repaint.
void CalibrationActionRow::paintEvent(QPaintEvent*) {
  // The tint over white: 5 %, 10 % under the pointer; a 4-wide bar of the colour on the left.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 10, 10);
  p.fillPath(shape, blendColor(accent_, Qt::white, hovered_ ? 0.10 : 0.05));
  // The clip makes the bar follow the rounded left corners; without it the 4-pixel strip would
  // stick out square.
  p.setClipPath(shape);
  p.fillRect(QRect(0, 0, 4, height()), accent_);
}

void CalibrationActionRow::enterEvent(QEnterEvent*) {
  hovered_ = true;
  restyle();
}

void CalibrationActionRow::leaveEvent(QEvent*) {
  hovered_ = false;
  restyle();
}

// Acts on release and only inside the row, so pressing and then dragging off the row cancels the
// click. An empty action_ is skipped, since calling an empty std::function throws.
void CalibrationActionRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) action_();
}

// ---- page --------------------------------------------------------------------------------

CalibrationScreen::CalibrationScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("CalibrationScreen"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The back arrow pops through the navigator, which asks allowsPop first.
  QHBoxLayout* bar = pageTitleBar(this, QStringLiteral("Calibraciones"), &back_);
  bar->setContentsMargins(24, 20, 24, 12);
  column->addLayout(bar);

  banner_ = new QFrame(this);
  banner_->setObjectName(QStringLiteral("unsavedChangesBanner"));
  banner_->setFixedHeight(60);
  banner_->setStyleSheet(
      QStringLiteral("#unsavedChangesBanner { background: %1; }").arg(t.scheme.primary.name(QColor::HexArgb)));
  auto* bannerRow = new QHBoxLayout(banner_);
  bannerRow->setContentsMargins(24, 0, 24, 0);
  bannerRow->setSpacing(10);
  auto* info = new QLabel(banner_);
  info->setPixmap(appIconPixmap(AppIcon::info, t.scheme.onPrimary, 20, devicePixelRatioF()));
  info->setStyleSheet(QStringLiteral("background: transparent;"));
  bannerRow->addWidget(info);
  bannerRow->addWidget(textLabel(QStringLiteral("Tenés cambios sin guardar"), {t.scheme.onPrimary, 15, 700}, banner_),
                       1);
  bannerSpinner_ = new Spinner(18, 2, t.scheme.primary, banner_);
  bannerSpinner_->hide();
  bannerRow->addWidget(bannerSpinner_);
  bannerButton_ = new QPushButton(QStringLiteral("Guardar cambios"), banner_);
  bannerButton_->setObjectName(QStringLiteral("bannerSave"));
  bannerButton_->setIcon(appIcon(AppIcon::check, t.scheme.primary, 18));
  bannerButton_->setCursor(Qt::PointingHandCursor);
  bannerButton_->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; "
                     "padding: 0 16px; min-height: 36px; max-height: 36px; font-weight: 700; }")
          .arg(t.scheme.onPrimary.name(QColor::HexArgb), t.scheme.primary.name(QColor::HexArgb)));
  // Detached because a slot cannot wait for the coroutine; saveDraft reports its own storage
  // failures on the page.
  connect(bannerButton_, &QPushButton::clicked, this,
          [this] { detach(saveDraft(), QStringLiteral("calibration save")); });
  bannerRow->addWidget(bannerButton_, 0, Qt::AlignVCenter);
  banner_->hide();
  column->addWidget(banner_);

  stack_ = new PageStateStack(this);

  auto* content = new QWidget(stack_);
  auto* split = new QHBoxLayout(content);
  split->setContentsMargins(24, 12, 24, 20);
  split->setSpacing(20);
  auto* scroll = new QScrollArea(content);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // With a resizable widget and no horizontal bar, the cards have to take the width of the
  // viewport; only the height scrolls.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* left = new QWidget(scroll);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(0, 0, 6, 0);
  leftColumn->setSpacing(12);
  auto* versionRow = new QHBoxLayout;
  auto* verified = new QLabel(left);
  verified->setPixmap(appIconPixmap(AppIcon::checkCircle, t.semantic.muted, 18, devicePixelRatioF()));
  versionRow->addWidget(verified);
  version_ = textLabel(QString(), {t.semantic.muted, 14, 500}, left);
  versionRow->addWidget(version_, 1);
  leftColumn->addLayout(versionRow);
  cards_ = new QGridLayout;
  cards_->setHorizontalSpacing(kGap);
  cards_->setVerticalSpacing(kGap);
  leftColumn->addLayout(cards_);
  leftColumn->addStretch(1);
  scroll->setWidget(left);
  // The stretch factors 7 and 3 share the width between the cards and the actions panel.
  split->addWidget(scroll, 7);
  split->addWidget(actionsPanel(this, &actionRows_), 3);
  stack_->setContent(content);
  column->addWidget(stack_, 1);

  // The subscriptions come last because their callbacks use version_, cards_, stack_ and banner_,
  // which must exist by then. Names come before the calibration, so that the cards can show them
  // when they are first built.
  products_ = ref_.listen<ProductsNotifier>(
      productsProvider,
      [this](ProductsNotifier& p) {
        // The table is refilled from scratch, so a product no longer in the catalogue loses its
        // entry. The cards are rebuilt because their labels hold copies of the names; before a
        // draft exists, rebuildCards has nothing to draw and returns.
        names_.clear();
        for (const domain::Product& product : p.state()) names_.insert(product.id, product.name);
        rebuildCards();
      },
      true);
  active_ = ref_.listen<StreamNotifier<std::optional<ActiveProductionCalibration>>>(
      activeProductionCalibrationProvider, [this](auto&) { onActive(); }, true);
}

// Runs while ref_ and the other members still exist, which clearGuard needs.
CalibrationScreen::~CalibrationScreen() { clearGuard(); }

// Must answer at once, while the question to the user takes time. With unsaved edits it therefore
// refuses this pop and starts confirmExitWithUnsavedChanges, which pops again after a yes; by then
// the edits are gone and this returns true. asking_ stops a second press of the back arrow from
// opening a second question.
bool CalibrationScreen::allowsPop() {
  if (!hasUnsavedChanges()) return true;
  if (!asking_) detach(confirmExitWithUnsavedChanges(), QStringLiteral("calibration leave"));
  return false;
}

QString CalibrationScreen::messageText() const { return stack_->message(); }
// Uses isHidden rather than isVisible, which would also be false while a parent, such as the page
// itself, is not on screen.
bool CalibrationScreen::isBannerShown() const { return !banner_->isHidden(); }
QString CalibrationScreen::versionText() const { return version_->text(); }

QString CalibrationScreen::productName(qint64 productId) const { return productionProductName(names_, productId); }

// Gives the card's texts by kind, not by position: first the labels, then the buttons, so the edit
// button comes after the product names. Labels that hold only an icon have no text and are
// skipped. An unknown id gives an empty list.
QStringList CalibrationScreen::cardTexts(const QString& massTypeId) const {
  QStringList out;
  QWidget* card = cardByMassType_.value(massTypeId);
  if (!card) return out;
  for (QLabel* l : card->findChildren<QLabel*>())
    if (!l->text().isEmpty()) out << l->text();
  for (QPushButton* b : card->findChildren<QPushButton*>()) out << b->text();
  return out;
}

// Handles each report of the active calibration. There are two kinds of nothing here: a null value
// means showAsync had none to give, and the page stays as it left it; a value holding an empty
// optional means that no calibration is active, which gets its own message.
void CalibrationScreen::onActive() {
  const auto* value = stack_->showAsync(ref_.read(activeProductionCalibrationProvider).state(), &mode_);
  if (!value) return;
  if (!*value) {
    mode_ = QStringLiteral("empty");
    stack_->showMessage(QStringLiteral("No hay ninguna calibración activa."), AppTheme::current().semantic.muted);
    return;
  }
  mode_ = QStringLiteral("calibration");
  // The cards are rebuilt and the signal sent only when sync answers true; otherwise the existing
  // widgets stay. The content and the guard are brought up to date in both cases, because the page
  // may have been showing a message before.
  if (draft_.sync((*value)->calibration, (*value)->rowId)) {
    rebuildCards();
    emit draftChanged();
  }
  stack_->showContent();
  syncUnsavedChangesGuard();
}

// Call this after anything that can start or end unsaved changes. The banner is refreshed even
// when ref_ is no longer valid; the provider is touched only when it is.
void CalibrationScreen::syncUnsavedChangesGuard() {
  refreshBanner();
  if (!ref_.isValid()) return;
  auto& holder = ref_.read(unsavedChangesGuardProvider);
  const bool unsaved = hasUnsavedChanges();
  // Writes to the provider only on a transition: the first edit stores the question, further edits
  // find it there and change nothing, and a save or discard empties it again.
  if (unsaved && !holder.state()) {
    QPointer<CalibrationScreen> self(this);
    // Captures the QPointer and not this, so the stored question stays harmless to call once the
    // page is deleted.
    holder.set([self] { return askToLeave(self); });
    guardRegistered_ = true;
  } else if (!unsaved && holder.state()) {
    holder.set({});
    guardRegistered_ = false;
  }
}

void CalibrationScreen::clearGuard() {
  // A page that goes away without the leave question takes its question along.
  if (!guardRegistered_ || !ref_.isValid()) return;
  ref_.read(unsavedChangesGuardProvider).set({});
  guardRegistered_ = false;
}

// Derives the banner from hasUnsavedChanges and saving_ and keeps no state of its own, so it has
// to be called after each change of saving_. While saving, the button is disabled against a second
// click and the spinner stands in for its icon.
void CalibrationScreen::refreshBanner() {
  banner_->setVisible(hasUnsavedChanges());
  bannerButton_->setEnabled(!saving_);
  bannerSpinner_->setVisible(saving_);
  bannerButton_->setIcon(saving_ ? QIcon() : appIcon(AppIcon::check, AppTheme::current().scheme.primary, 18));
}

// Throws away the cards and builds them anew from the draft, so no card has to be updated in
// place. Product names come from names_, and a product missing there is left to
// productionProductName.
void CalibrationScreen::rebuildCards() {
  const AppTheme& t = AppTheme::current();
  clearLayout(cards_);
  // The map holds plain pointers to the cards just cleared, so it has to be emptied with them,
  // before the early return below.
  cardByMassType_.clear();
  const std::optional<ProductionCalibration>& draft = draft_.draft();
  if (!draft) return;
  version_->setText(QStringLiteral("Versión activa: v") + draft->calibrationVersion);
  // The version label's parent is the widget inside the scroll area; parenting the cards there
  // makes them scroll with it.
  QWidget* host = version_->parentWidget();
  for (int i = 0; i < draft->massTypes.size(); ++i) {
    const ProductionMassTypeCalibration& m = draft->massTypes[i];
    const int pending = pendingCount(m);
    // One pending product is enough to turn the border and the icon of the card to the warning
    // colour; with none pending both use the primary colour and there is no chip.
    const QColor accent = pending > 0 ? t.semantic.warning : t.scheme.primary;
    auto* card = new QFrame(host);
    card->setObjectName(QStringLiteral("massTypeCard"));
    card->setFixedHeight(kCardHeight);
    card->setStyleSheet(QStringLiteral("#massTypeCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(t.semantic.surfaceRaised.name(QColor::HexArgb), rgbaCss(accent, 0.4)));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(iconTile(AppIcon::bakery, accent, 32, 18, false, card));
    heading->addWidget(textLabel(massTypeDisplayName(m.id), {t.scheme.onSurface, 15, 700}, card), 1);
    if (pending > 0) {
      QLabel* chip =
          textLabel(QString::number(pending) + QStringLiteral(" pend."), {t.semantic.warning, 11, 700}, card);
      chip->setObjectName(QStringLiteral("pendingChip"));
      chip->setStyleSheet(chip->styleSheet() + QStringLiteral(" background: %1; border-radius: 8px; padding: 2px 8px;")
                                                   .arg(rgbaCss(t.semantic.warning, 0.14)));
      chip->setFixedHeight(22);
      heading->addWidget(chip, 0, Qt::AlignVCenter);
    }
    // The handlers capture copies of the ids, not m or c: those refer into the draft, which an
    // edit may change before the click comes.
    const QString id = m.id;
    QPointer<CalibrationScreen> self(this);
    auto* edit = new QPushButton(appIcon(AppIcon::edit, t.scheme.primary, 16), QStringLiteral("Editar"), card);
    edit->setObjectName(QStringLiteral("massTypeEdit"));
    edit->setFlat(true);
    edit->setCursor(Qt::PointingHandCursor);
    edit->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 4px 8px; min-height: 0; }")
            .arg(t.scheme.primary.name(QColor::HexArgb)));
    connect(edit, &QPushButton::clicked, this, [self, id] {
      if (self) detach(self->openMassTypeDetail(id), QStringLiteral("calibration detail"));
    });
    heading->addWidget(edit);
    col->addLayout(heading);
    auto* divider = new QWidget(card);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(t.semantic.hairline.name(QColor::HexArgb)));
    col->addWidget(divider);
    if (m.products.isEmpty()) {
      col->addStretch(1);
      col->addWidget(textLabel(QStringLiteral("Sin productos configurados todavía."), {t.semantic.muted, 13, 400},
                               card),
                     0, Qt::AlignCenter);
    } else {
      // Stops at the end of the list or at kRowsOnCard, whichever comes first. Tapping a row edits
      // that product directly, without opening the detail dialog.
      for (int p = 0; p < m.products.size() && p < kRowsOnCard; ++p) {
        const ProductionCoefficient& c = m.products[p];
        const qint64 productId = c.productId;
        auto* row = new TapFrame(
            [self, id, productId] {
              if (self) detach(self->editCoefficient(id, productId), QStringLiteral("calibration edit"));
            },
            card);
        row->setObjectName(QStringLiteral("massTypeCardProductRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 5, 4, 5);
        QLabel* name = textLabel(productName(productId), {t.scheme.onSurface, 13, 600}, row);
        name->setMinimumWidth(0);
        // The Ignored policy drops the name's wish for its full width, so a long name is cut short
        // and the weight beside it keeps its room.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(name, 1);
        if (c.coefficientKg)
          line->addWidget(textLabel(coefficientText(*c.coefficientKg) + QStringLiteral(" kg/") + c.unit,
                                    {t.semantic.muted, 13, 400}, row));
        else
          line->addWidget(textLabel(QStringLiteral("Pendiente"), {t.scheme.error, 13, 700}, row));
        col->addWidget(row);
      }
      // With 9 products the card has 6 rows and the line says 3 more; with exactly 6 there is no
      // such line.
      if (m.products.size() > kRowsOnCard) {
        QLabel* more = textLabel(
            QStringLiteral("y %1 más — tocá \"Editar\" para verlos todos").arg(m.products.size() - kRowsOnCard),
            {t.semantic.muted, 12, 400, true}, card);
        col->addWidget(more);
      }
    }
    col->addStretch(1);
    // Fills two columns row by row: index 0 and 1 go to the first row, index 3 to row 1, column 1.
    cards_->addWidget(card, i / 2, i % 2);
    cardByMassType_.insert(m.id, card);
  }
  // Equal stretches share the spare width evenly between the columns, whatever the length of the
  // texts in them.
  cards_->setColumnStretch(0, 1);
  cards_->setColumnStretch(1, 1);
}

// The one way edits enter the draft from this file. When draft_ answers false, nothing is redrawn
// or signalled. Otherwise the signal goes out last, so that its receivers find the cards, the
// banner and the guard already updated.
void CalibrationScreen::updateCoefficient(const QString& massTypeId, const ProductionCoefficient& coefficient) {
  if (!draft_.updateCoefficient(massTypeId, coefficient)) return;
  rebuildCards();
  syncUnsavedChangesGuard();
  emit draftChanged();
}

// Ids are taken by value because the coroutine outlives the click handler that passed them: the
// rebuild after an edit replaces the card whose row held the closure. An unknown dough type or
// product ends the call without a dialog.
QCoro::Task<void> CalibrationScreen::editCoefficient(QString massTypeId, qint64 productId) {
  QPointer<CalibrationScreen> self(this);
  const ProductionMassTypeCalibration* m = draft_.draft() ? draft_.draft()->massType(massTypeId) : nullptr;
  const ProductionCoefficient* c = m ? m->coefficientFor(productId) : nullptr;
  if (!c) co_return;
  // The dialog gets a copy of the coefficient. m and c are plain pointers and must not be used
  // past the co_await, since the draft can change while the dialog is open.
  auto editing = showCalibrationCoefficientDialog(ref_, *c, productName(productId), false);
  const std::optional<ProductionCoefficient> edited = co_await std::move(editing);
  // Two reasons to stop: the page was deleted while the dialog was open, or the user cancelled and
  // there is no edited copy.
  if (!self || !edited) co_return;
  updateCoefficient(massTypeId, *edited);
}

// Takes two dialogs, first the product and then its coefficient. Nothing enters the draft until
// the second one is accepted, so cancelling either leaves the dough type as it was.
QCoro::Task<void> CalibrationScreen::addProductToMassType(QString massTypeId) {
  QPointer<CalibrationScreen> self(this);
  const ProductionMassTypeCalibration* m = draft_.draft() ? draft_.draft()->massType(massTypeId) : nullptr;
  if (!m) co_return;
  QSet<qint64> exclude;
  // Products the dough type already has are passed to the picker as excluded, so that adding does
  // not end up editing an existing coefficient.
  for (const ProductionCoefficient& c : m->products) exclude.insert(c.productId);
  auto picking = showProductPickerDialog(ref_, exclude);
  const std::optional<domain::Product> product = co_await std::move(picking);
  if (!self || !product) co_return;
  // Starting values for the coefficient dialog. If the user leaves the weight blank there, the
  // product is still added and shows as pending on its card.
  ProductionCoefficient fresh;
  fresh.productId = product->id;
  fresh.unit = QStringLiteral("unidad");
  fresh.allowFraction = false;
  fresh.status = ProductionCoefficientStatus::initial;
  fresh.subProductQtyInline = true;
  auto editing = showCalibrationCoefficientDialog(ref_, fresh, product->name, true);
  const std::optional<ProductionCoefficient> edited = co_await std::move(editing);
  if (!self || !edited) co_return;
  updateCoefficient(massTypeId, *edited);
}

QCoro::Task<void> CalibrationScreen::openMassTypeDetail(QString massTypeId) {
  auto showing = showMassTypeDetail(ref_, this, std::move(massTypeId));
  co_await std::move(showing);
}

// Shows the changes, then stores the draft as a new version. Returns nothing: a cancelled diff or
// a failed store leaves the edits in place, and callers read the outcome from hasUnsavedChanges.
QCoro::Task<void> CalibrationScreen::saveDraft() {
  QPointer<CalibrationScreen> self(this);
  const Ref ref = ref_;
  // The candidate is built once, before the diff, so what is stored is exactly what the user saw,
  // even if the draft moves on meanwhile. No candidate means there is nothing to save.
  const std::optional<ProductionCalibration> candidate = draft_.candidate(TimeSource::current().localNow());
  if (!candidate || saving_) co_return;
  // Copied, so the comparison does not depend on draft_ staying the same while the dialog is open.
  // It is read without a test, so a candidate may exist only when there is a base.
  const ProductionCalibration base = *draft_.base();
  auto comparing = showCalibrationDiffDialog(ref, base, *candidate);
  const bool apply = co_await std::move(comparing);
  if (!self || !apply) co_return;
  // Set only after the user agrees, so the spinner covers the storing and not the time spent
  // reading the diff.
  saving_ = true;
  refreshBanner();
  qint64 rowId = 0;
  try {
    auto storing =
        ref.read(productionCalibrationNotifierProvider).applyNewVersion(*candidate, QStringLiteral("manual_edit"));
    rowId = co_await std::move(storing);
  } catch (const std::exception& e) {
    // userErrorText is called inside the handler because std::current_exception is null once the
    // handler has ended. reportFailure also clears saving_, so the user can try again with the
    // edits still there.
    if (self)
      self->reportFailure(calibration_screen_texts::kSaveFailedLog, QString::fromUtf8(e.what()),
                          userErrorText(std::current_exception()));
    co_return;
  }
  if (!self) co_return;
  saving_ = false;
  // The draft must learn that it has been stored, and under which row, before the next lines: the
  // cards and the guard are both derived from it.
  draft_.saved(*candidate, rowId);
  rebuildCards();
  syncUnsavedChangesGuard();
  emit draftChanged();
  showSnackBar(this, QStringLiteral("Calibración v") + candidate->calibrationVersion + QStringLiteral(" aplicada"));
}

// Answers whether the page may be left. The dialog has three outcomes: dismissed stays, confirm
// saves first, and cancel discards the edits and leaves. If the page disappears while waiting, the
// answer is yes.
QCoro::Task<bool> CalibrationScreen::confirmProceedIfUnsaved() {
  QPointer<CalibrationScreen> self(this);
  AppDialog::Options o;
  o.title = QStringLiteral("Cambios sin guardar");
  o.message = QStringLiteral("Tenés cambios sin guardar en la calibración. ¿Deseás guardarlos antes de salir?");
  o.confirmLabel = QStringLiteral("Guardar");
  o.cancelLabel = QStringLiteral("Descartar");
  o.icon = AppIcon::warning;
  o.iconColor = QColor(0xFF, 0x98, 0x00);
  auto asking = AppDialog::confirm(ref_, o);
  const std::optional<bool> answer = co_await std::move(asking);
  if (!self) co_return true;
  // An empty answer is not the same as false: false is the discard button, so treating a dismissed
  // dialog as false would throw the edits away.
  if (!answer) co_return false;
  if (*answer) {
    auto saving = saveDraft();
    co_await std::move(saving);
    if (!self) co_return true;
    // saveDraft gives no result, so success is read from the draft: if the diff was cancelled or
    // storing failed, edits remain and the answer is to stay.
    co_return !hasUnsavedChanges();
  }
  draft_.discard();
  rebuildCards();
  syncUnsavedChangesGuard();
  emit draftChanged();
  co_return true;
}

QCoro::Task<void> CalibrationScreen::confirmExitWithUnsavedChanges() {
  QPointer<CalibrationScreen> self(this);
  // Set before the dialog opens, since allowsPop tests it on the next press. It is cleared on both
  // answers, or a user who chose to stay could never be asked again.
  asking_ = true;
  auto asking = confirmProceedIfUnsaved();
  const bool leave = co_await std::move(asking);
  if (!self) co_return;
  asking_ = false;
  if (!leave) co_return;
  // A yes leaves no unsaved edits (saved or discarded), so the navigator lets the page go.
  if (Navigator* nav = Navigator::of(this)) nav->pop();
}

// Common ending for failed loads, saves, imports and exports: the technical text goes to the log,
// the readable one to the user. It touches the page's widgets, so callers test their QPointer
// first.
void CalibrationScreen::reportFailure(const char* logLine, const QString& technical, const QString& shown) {
  saving_ = false;
  refreshBanner();
  LocalLogService::log(QString::fromUtf8(logLine), technical);
  showSnackBar(this, QStringLiteral("Error: ") + shown, SnackBarRole::red);
}

// Reads the versions before opening the dialog, so a failed read ends in an error message and not
// in an empty list. The rows are then moved into the dialog, and rows must not be used after that.
QCoro::Task<void> CalibrationScreen::showVersionHistory() {
  QPointer<CalibrationScreen> self(this);
  const Ref ref = ref_;
  std::vector<ProductionCalibrationRow> rows;
  try {
    auto reading = ref.read(productionCalibrationNotifierProvider).getAllVersions();
    rows = co_await std::move(reading);
  } catch (const std::exception& e) {
    if (self)
      self->reportFailure(calibration_screen_texts::kRestoreFailedLog, QString::fromUtf8(e.what()),
                          userErrorText(std::current_exception()));
    co_return;
  }
  if (!self) co_return;
  auto showing = showDialog<bool>(ref, new CalibrationVersionsDialog(ref, std::move(rows)));
  co_await std::move(showing);
}

// Goes from picking to validating, comparing and storing, and leaves at the first step that fails
// or is declined. Nothing is stored before the last step.
QCoro::Task<void> CalibrationScreen::importCalibration() {
  QPointer<CalibrationScreen> self(this);
  const Ref ref = ref_;
  std::optional<nlohmann::ordered_json> picked;
  try {
    auto picking = ref.read(productionFilesProvider).pickCalibrationJsonFile();
    picked = co_await std::move(picking);
  } catch (const outside_json::Error& e) {
    // Malformed, too deep, too large, numbers out of range: the reader's own sentence.
    if (self) showSnackBar(this, QStringLiteral("El archivo no es un JSON válido: ") + QString::fromUtf8(e.what()));
    co_return;
  } catch (...) {
    // The file cannot be read: the technical cause goes to the log.
    const QString shown = userErrorTextLogged(QString::fromUtf8(calibration_screen_texts::kImportFailedLog));
    if (self) showSnackBar(this, QStringLiteral("El archivo no es un JSON válido: ") + shown);
    co_return;
  }
  // No picked document ends the import without a message.
  if (!self || !picked) co_return;
  // The validator gets the product ids the catalogue holds now, so it can check the file's
  // products against them.
  QSet<qint64> known;
  for (const domain::Product& p : ref.read(productsProvider).state()) known.insert(p.id);
  const ProductionCalibrationValidationResult result = ProductionCalibrationValidator::validate(*picked, known);
  if (!result.isValid()) {
    auto showing = showDialog<bool>(ref, new InvalidCalibrationDialog(result.errors));
    co_await std::move(showing);
    co_return;
  }
  // Dereferenced only after isValid, as a refused file need not have a calibration.
  const ProductionCalibration calibration = *result.calibration;
  // Without a base there is nothing to compare with, so a first calibration is applied without the
  // confirmation step.
  if (const std::optional<ProductionCalibration> base = draft_.base()) {
    auto comparing = showCalibrationDiffDialog(ref, *base, calibration);
    const bool apply = co_await std::move(comparing);
    if (!self || !apply) co_return;
  }
  saving_ = true;
  refreshBanner();
  try {
    auto storing =
        ref.read(productionCalibrationNotifierProvider).applyNewVersion(calibration, QStringLiteral("imported"));
    co_await std::move(storing);
  } catch (const std::exception& e) {
    if (self)
      self->reportFailure(calibration_screen_texts::kImportFailedLog, QString::fromUtf8(e.what()),
                          userErrorText(std::current_exception()));
    co_return;
  }
  if (!self) co_return;
  // Unlike saveDraft, this leaves draft_ and the cards alone; they are updated through onActive
  // when the active calibration is reported.
  saving_ = false;
  refreshBanner();
  showSnackBar(this, QStringLiteral("Calibración v") + calibration.calibrationVersion +
                         QStringLiteral(" importada y aplicada"));
}

// Writes the active version, not the draft, so unsaved edits are not in the file. It stores
// nothing in the app and so leaves saving_ and the banner alone unless it fails.
QCoro::Task<void> CalibrationScreen::exportCalibration() {
  QPointer<CalibrationScreen> self(this);
  const ProductionFiles& files = ref_.read(productionFilesProvider);
  bool written = false;
  try {
    auto exporting = files.exportActiveCalibrationToFile();
    written = co_await std::move(exporting);
  } catch (const std::exception& e) {
    if (self)
      self->reportFailure(calibration_screen_texts::kExportFailedLog, QString::fromUtf8(e.what()),
                          userErrorText(std::current_exception()));
    co_return;
  }
  if (!self) co_return;
  // A false result is not an error: it means no file was written because the user backed out,
  // while real failures arrive as exceptions above.
  showSnackBar(this, written ? QStringLiteral("Calibración exportada") : QStringLiteral("Exportación cancelada"));
}

QCoro::Task<void> CalibrationScreen::exportHistory() {
  QPointer<CalibrationScreen> self(this);
  const ProductionFiles& files = ref_.read(productionFilesProvider);
  bool written = false;
  try {
    // The file service gets today's local date from TimeSource rather than from the system clock
    // directly, so the date follows whatever source is current.
    auto exporting = files.exportHistoryToFile(TimeSource::current().localNow().date());
    written = co_await std::move(exporting);
  } catch (const std::exception& e) {
    if (self)
      self->reportFailure(calibration_screen_texts::kExportFailedLog, QString::fromUtf8(e.what()),
                          userErrorText(std::current_exception()));
    co_return;
  }
  if (!self) co_return;
  showSnackBar(this, written ? QStringLiteral("Historial exportado") : QStringLiteral("Exportación cancelada"));
}

#include "moc_calibration_screen.cpp"
