/*
 * Shows the recipes as a searchable grid of cards and runs printing, editing and deleting for
 * them. Provider updates and search edits both go to refresh, which picks a page of the stack,
 * keeps mode_ in line with it and builds the cards anew; placeCards then positions them, and does
 * so again on a resize. A card knows nothing of the screen and calls the closures it was given.
 * Editing and deleting wait for a dialog, write through recipeNotifierProvider and do not touch
 * the screen afterwards, as it may be gone. They leave redrawing to the recipesProvider listener.
 */
#include "presentation/screens/production/recipes/recipe_screen.h"

#include "core/async/detach.h"
#include "core/design/app_theme.h"
#include "domain/models/billing_settings_model.h"
#include "domain/production/recipe_display.h"
#include "infrastructure/services/printer/helpers/recipe_pdf.h"
#include "presentation/providers/production/recipe_provider.h"
#include "presentation/providers/settings/billing_settings_provider.h"
#include "presentation/screens/production/calibration/production_controls.h"
#include "presentation/screens/production/recipes/recipe_form_dialog.h"
#include "presentation/ui/navigator.h"
#include "presentation/widgets/common/app_dialog.h"
#include "presentation/widgets/common/app_icons.h"
#include "presentation/widgets/common/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kGap = 16;
constexpr int kIngredientsOnCard = 4;

QLabel* pill(const QString& text, const QColor& color, QWidget* parent) {
  QLabel* l = textLabel(text, {color, 11, 600, false}, parent);
  // Appends to the sheet textLabel left, since setStyleSheet replaces the whole string and would
  // drop what was there.
  l->setStyleSheet(l->styleSheet() + QStringLiteral(" background: %1; border-radius: 8px; padding: 2px 8px;").arg(rgbaCss(color, 0.12)));
  return l;
}

// The button shows an icon alone, so the tip doubles as its accessible name. An empty action is
// allowed: the click then does nothing.
QPushButton* actionChip(AppIcon icon, const QColor& color, const QString& tip, std::function<void()> action,
                        QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setIcon(appIcon(icon, color, 20));
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setCursor(Qt::PointingHandCursor);
  // The style sheet's sizes, not setFixedSize: the sheet would reset the minimum.
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; min-height: 32px; "
                                  "max-height: 32px; min-width: 36px; max-width: 36px; padding: 0; }")
                       .arg(rgbaCss(color, 0.12)));
  QObject::connect(b, &QPushButton::clicked, parent, [action] { if (action) action(); });
  return b;
}

// The default record while the billing settings have not loaded: 80 mm, no printer.
BillingSettingsModel billingOrDefault(Ref ref) {
  if (const BillingSettingsModel* held = ref.read(billingSettingsProvider).record()) return *held;
  return BillingSettingsModel{};
}

// The screen does not wait for the print; failures are logged by the hand-off.
QCoro::Task<void> printInBackground(Recipe recipe, BillingSettingsModel settings) {
  // Both parameters are taken by value: the coroutine frame then owns them while the print runs,
  // even after refresh has deleted the card that held the recipe.
  auto printing = RecipePrinterHelper::printRecipe(std::move(recipe), std::move(settings));
  co_await std::move(printing);
}

}  // namespace

// ---- card --------------------------------------------------------------------------------

RecipeCard::RecipeCard(Recipe recipe, bool even, std::function<void()> onPrint, std::function<void()> onEdit,
                       std::function<void()> onDelete, QWidget* parent)
    : QFrame(parent), recipe_(std::move(recipe)), even_(even), onEdit_(std::move(onEdit)) {
  setObjectName(QStringLiteral("recipeCard"));
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(kHeight);
  setMaximumWidth(kMaxWidth);
  const AppTheme& t = AppTheme::current();
  // Type "masa" gets the primary colour and the bakery icon; any other type gets the warning
  // colour and the inventory icon.
  const bool masa = recipe_.type == u"masa";
  const QColor accent = masa ? t.scheme.primary : t.semantic.warning;
  stripe_ = even_ ? accent : blendColor(QColor(Qt::black), accent, 0.3);
  background_ = even_ ? blendColor(accent, t.scheme.surface, 0.05) : t.scheme.surface;
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 14, 14, 10);
  col->setSpacing(6);
  auto* heading = new QHBoxLayout;
  heading->setSpacing(10);
  heading->addWidget(iconTile(masa ? AppIcon::bakery : AppIcon::inventory, accent, 34, 20, false, this));
  QLabel* name = textLabel(recipe_.name, {t.scheme.onSurface, 15, 700, false}, this);
  // Ignored keeps the text's width out of the layout, so a long name cannot push the card wider.
  // The text itself is cut at 200 pixels, and texts() returns it in that cut form.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  name->setText(name->fontMetrics().elidedText(recipe_.name, Qt::ElideRight, 200));
  heading->addWidget(name, 1);
  col->addLayout(heading);
  auto* pills = new QHBoxLayout;
  pills->setSpacing(6);
  pills->addWidget(pill(recipeTypeLabel(recipe_.type), accent, this));
  pills->addWidget(pill(QStringLiteral("v") + QString::number(recipe_.version), t.semantic.muted, this));
  pills->addStretch(1);
  col->addLayout(pills);
  col->addSpacing(4);
  if (recipe_.ingredients.isEmpty()) {
    col->addWidget(textLabel(QStringLiteral("Sin ingredientes cargados."), {t.semantic.muted, 12, 400, true}, this));
  } else {
    // Seven ingredients give four lines and "y 3 más..."; exactly four give no count line. The
    // card's height is fixed, so the list has to stay bounded.
    for (int i = 0; i < recipe_.ingredients.size() && i < kIngredientsOnCard; ++i) {
      const RecipeIngredient& ingredient = recipe_.ingredients[i];
      auto* line = new QHBoxLayout;
      line->setSpacing(6);
      line->addWidget(textLabel(QStringLiteral("•"), {accent, 12, 700, false}, this));
      QLabel* n = textLabel(ingredient.name, {t.scheme.onSurface, 12.5, 400, false}, this);
      n->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      line->addWidget(n, 1);
      line->addWidget(textLabel(formatRecipeIngredientQuantity(ingredient, recipe_.scaleMode), {t.semantic.muted, 11.5, 400, false}, this));
      col->addLayout(line);
    }
    if (recipe_.ingredients.size() > kIngredientsOnCard)
      col->addWidget(textLabel(QStringLiteral("y %1 más...").arg(recipe_.ingredients.size() - kIngredientsOnCard), {t.semantic.muted, 11, 400, true}, this));
  }
  col->addStretch(1);
  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(t.semantic.hairline.name(QColor::HexArgb)));
  col->addWidget(divider);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(6);
  actions->addStretch(1);
  // onPrint and onDelete serve their chips alone and can be moved; onEdit_ is copied because
  // mouseReleaseEvent calls it as well.
  print_ = actionChip(AppIcon::print, t.semantic.muted, QStringLiteral("Imprimir"), std::move(onPrint), this);
  edit_ = actionChip(AppIcon::edit, t.scheme.primary, QStringLiteral("Editar"), onEdit_, this);
  delete_ = actionChip(AppIcon::trash, t.scheme.error, QStringLiteral("Eliminar"), std::move(onDelete), this);
  actions->addWidget(print_);
  actions->addWidget(edit_);
  actions->addWidget(delete_);
  col->addLayout(actions);
}

// findChildren returns sibling labels in the order they were created, so the constructor has to
// create them top to bottom. Bullets are left out, and so are labels without text.
QStringList RecipeCard::texts() const {
  QStringList out;
  for (QLabel* l : findChildren<QLabel*>())
    if (!l->text().isEmpty() && l->text() != u"•") out << l->text();
  return out;
}

void RecipeCard::paintEvent(QPaintEvent*) {
  // Rounded 16, a hairline border and the 4-wide stripe of the accent on the left.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  p.fillPath(shape, background_);
  // The clip makes the stripe follow the rounded corners. Restoring drops it before the border is
  // drawn, which would otherwise lose its outer half.
  p.save();
  p.setClipPath(shape);
  p.fillRect(QRect(0, 0, 4, height()), stripe_);
  p.restore();
  p.setPen(QPen(AppTheme::current().semantic.hairline, 1));
  p.drawPath(shape);
}

// Acts on a release inside the card, so a press can be called off by dragging away. The chips are
// push buttons and take their own clicks, so printing or deleting does not open the form as well.
void RecipeCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onEdit_) onEdit_();
}

// ---- page --------------------------------------------------------------------------------

RecipeScreen::RecipeScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("RecipeScreen"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(14);
  QHBoxLayout* bar = pageTitleBar(this, QStringLiteral("Recetas"), &back_);
  new_ = new QPushButton(appIcon(AppIcon::add, t.scheme.onPrimary, 18), QStringLiteral("Nueva receta"), this);
  new_->setObjectName(QStringLiteral("recipesNew"));
  new_->setCursor(Qt::PointingHandCursor);
  new_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; "
                                     "padding: 0 16px; min-height: 40px; max-height: 40px; font-weight: 700; }")
                          .arg(t.scheme.primary.name(QColor::HexArgb), t.scheme.onPrimary.name(QColor::HexArgb)));
  connect(new_, &QPushButton::clicked, this, [this] { detach(createRecipe(), QStringLiteral("recipes new")); });
  bar->addWidget(new_);
  column->addLayout(bar);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("recipesSearch"));
  search_->setPlaceholderText(QStringLiteral("Buscar receta por nombre..."));
  search_->addAction(appIcon(AppIcon::search, t.semantic.muted, 18), QLineEdit::LeadingPosition);
  search_->hide();
  connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
  column->addWidget(search_);

  stack_ = new PageStateStack(this);
  auto* none = new QWidget(stack_);
  auto* noneColumn = new QVBoxLayout(none);
  noneColumn->addStretch(1);
  auto* crossed = new QLabel(none);
  crossed->setPixmap(appIconPixmap(AppIcon::search, t.semantic.muted, 40, devicePixelRatioF()));
  crossed->setAlignment(Qt::AlignCenter);
  noneColumn->addWidget(crossed);
  noMatch_ = textLabel(QString(), {t.semantic.muted, 15, 400, false}, none);
  noMatch_->setAlignment(Qt::AlignCenter);
  noneColumn->addWidget(noMatch_);
  noneColumn->addStretch(1);
  // Order matters: refresh selects the two pages added here by number, the no-match page as 2 and
  // the grid as 3.
  stack_->addWidget(none);
  grid_ = new QWidget;
  stack_->addWidget(transparentScroll(grid_, stack_));
  column->addWidget(stack_, 1);

  // Comes last, because refresh uses search_, stack_, noMatch_ and grid_.
  recipes_ = ref_.listen<FutureNotifier<std::vector<Recipe>>>(recipesProvider, [this](auto&) { refresh(); }, true);
  // Nothing on the page shows the settings, so the handler is empty; printRecipe reads the record
  // when a print is asked for.
  settings_ = ref_.listen<BillingSettingsNotifier>(billingSettingsProvider, [](auto&) {});
}

QString RecipeScreen::messageText() const {
  if (mode_ == u"none") return noMatch_->text();
  return stack_->message();
}

void RecipeScreen::refresh() {
  // Deletion is deferred because refresh may run as a result of a click on one of these cards,
  // whose handler must still be able to return.
  for (RecipeCard* c : cards_) c->deleteLater();
  cards_.clear();
  // A null result means there is no list to show, and mode_ stays as showAsync left it. A list
  // without entries is handled here as "empty".
  const auto* all = stack_->showAsync(ref_.read(recipesProvider).state(), &mode_);
  if (!all || all->empty()) {
    // Hiding keeps the typed text, so the same filter applies when recipes come back.
    search_->hide();
    if (all) {
      mode_ = QStringLiteral("empty");
      stack_->showMessage(QStringLiteral("No hay recetas todavía."), AppTheme::current().semantic.muted);
    }
    return;
  }
  search_->show();
  const QList<Recipe> shown = filterRecipes(QList<Recipe>(all->begin(), all->end()), search_->text());
  if (shown.isEmpty()) {
    mode_ = QStringLiteral("none");
    noMatch_->setText(recipeNoResultsText(search_->text()));
    stack_->setCurrentIndex(2);
    return;
  }
  mode_ = QStringLiteral("list");
  QPointer<RecipeScreen> self(this);
  for (int i = 0; i < shown.size(); ++i) {
    // Each closure gets its own copy of the recipe, since the shown list ends with this call, and
    // checks self before using the screen.
    const Recipe r = shown[i];
    cards_ << new RecipeCard(
        r, i % 2 == 0, [self, r] { if (self) self->printRecipe(r); },
        [self, r] { if (self) detach(self->editRecipe(r), QStringLiteral("recipes edit")); },
        [self, r] { if (self) detach(self->deleteRecipe(r), QStringLiteral("recipes delete")); }, grid_);
    // A child added to a parent that is already visible stays hidden until it is shown.
    cards_.last()->show();
  }
  stack_->setCurrentIndex(3);
  placeCards();
}

void RecipeScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeCards();
}

void RecipeScreen::placeCards() {
  // Without cards the height computed below would come out at -16.
  if (cards_.isEmpty()) return;
  const int room = std::max(RecipeCard::kMaxWidth, grid_->parentWidget() ? grid_->parentWidget()->width() : width());
  // Cells at most 300 wide: as many columns as that takes.
  const int columns = std::max(1, (room + kGap + RecipeCard::kMaxWidth - 1) / (RecipeCard::kMaxWidth + kGap));
  // For room 1000, 1315 / 316 gives 4 columns and (1000 - 48) / 4 gives tiles of 238. For room
  // 632, two columns would be 308 wide each, so min holds them at 300.
  const int tile = std::min(RecipeCard::kMaxWidth, (room - (columns - 1) * kGap) / columns);
  for (int i = 0; i < cards_.size(); ++i)
    cards_[i]->setGeometry((i % columns) * (tile + kGap), (i / columns) * (RecipeCard::kHeight + kGap), tile, RecipeCard::kHeight);
  // Rounds up: five cards in four columns take two rows, 2 * 272 + 16 = 560 high. The cards are
  // placed by hand without a layout, so this minimum is what tells the scroll area how far to
  // scroll.
  const int rows = int((cards_.size() + columns - 1) / columns);
  grid_->setMinimumHeight(rows * RecipeCard::kHeight + (rows - 1) * kGap);
}

void RecipeScreen::printRecipe(const Recipe& recipe) {
  detach(printInBackground(recipe, billingOrDefault(ref_)), QStringLiteral("recipes print"));
}

QCoro::Task<void> RecipeScreen::createRecipe() {
  auto editing = editRecipe(std::nullopt);
  co_await std::move(editing);
}

QCoro::Task<void> RecipeScreen::editRecipe(std::optional<Recipe> recipe) {
  // Copied into the coroutine frame because the screen may be destroyed while the dialog is open;
  // past the first wait only locals are used.
  const Ref ref = ref_;
  auto showing = showRecipeFormDialog(ref, std::move(recipe));
  const std::optional<Recipe> saved = co_await std::move(showing);
  if (!saved) co_return;  // cancelled: nothing to store
  auto saving = ref.read(recipeNotifierProvider).save(*saved);
  co_await std::move(saving);
}

QCoro::Task<void> RecipeScreen::deleteRecipe(Recipe recipe) {
  const Ref ref = ref_;
  AppDialog::Options o;
  o.title = QStringLiteral("Eliminar receta");
  o.message = QStringLiteral("¿Eliminar \"") + recipe.name + QStringLiteral("\"? Esta acción no se puede deshacer.");
  o.confirmLabel = QStringLiteral("Eliminar");
  auto asking = AppDialog::confirm(ref, o);
  const std::optional<bool> answer = co_await std::move(asking);
  // A question closed without an answer compares unequal to true and counts as no. A recipe
  // without an id has nothing to delete by.
  if (answer != true || !recipe.id) co_return;
  auto deleting = ref.read(recipeNotifierProvider).deleteRecipe(*recipe.id);
  co_await std::move(deleting);
}
