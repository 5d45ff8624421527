/*
 * Shows the stored recipes as a searchable grid of painted cards and starts printing, editing,
 * creating and deleting from it. The screen listens to the recipe provider; each notification or
 * change of the search text runs refresh(), which filters the list, hands it to the model and
 * picks the page of the stack to show. The delegate paints from the model and supplies the button
 * rectangles, and its clicks come back to the screen as zone ids. Edits and deletions run as
 * detached coroutines that wait for a dialog and then call the recipe notifier. They never touch
 * the model themselves, so the grid changes only through refresh().
 */
#include "ui/production/recipes/recipe_screen.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "domain/settings/billing_settings_model.h"
#include "domain/production/recipe_display.h"
#include "services/production/recipe_pdf.h"
#include "state/production/recipe_provider.h"
#include "state/settings/billing_settings_provider.h"
#include "state/printing/print_output_provider.h"
#include "ui/production/calibration/production_controls.h"
#include "ui/production/recipes/recipe_form_dialog.h"
#include "ui/shell/navigator.h"
#include "ui/widgets/app_dialog.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Space between cards in pixels; the column count below depends on it too.
constexpr int kRecipeGap = 16;
// Caps both the painted card and the strings of TextsRole. Ingredient rows flow down from the top
// while the buttons are fixed to the foot, so a higher cap needs a taller kHeight.
constexpr int kIngredientsOnCard = 4;

// The default record while the billing settings have not loaded: 80 mm, no printer.
BillingSettingsModel billingOrDefault(Ref ref) {
  // The record is copied out, so a print under way keeps its own settings even if the provider's
  // record changes.
  if (const BillingSettingsModel* held = ref.read(billingSettingsProvider).record()) return *held;
  return BillingSettingsModel{};
}

// The screen does not wait for the print; failures are logged by the hand-off.
QCoro::Task<void> printInBackground(Recipe recipe, BillingSettingsModel settings, PrintOutput output) {
  // The parameters are taken by value because the caller detaches this coroutine and returns at
  // once; references could dangle before the print ends.
  auto printing = RecipePrinterHelper::printRecipe(std::move(recipe), std::move(settings), std::move(output));
  co_await std::move(printing);
}

}  // namespace

// ---- model ---------------------------------------------------------------------------

void RecipeListModel::setRecipes(QList<Recipe> recipes) {
  // The list must be swapped between begin and end, so views never see rows that no longer match.
  // A reset invalidates persistent indexes, so callers should keep a copy of a recipe rather than
  // its index.
  beginResetModel();
  recipes_ = std::move(recipes);
  endResetModel();
}

// The list is flat: only the root has rows, and a valid parent must report none.
int RecipeListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(recipes_.size()); }

QVariant RecipeListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Recipe& r = recipes_[index.row()];
  switch (role) {
    case Qt::DisplayRole:
      return r.name;
    case EvenRole:
      return index.row() % 2 == 0;
    // The card's texts in reading order: name, type, version, then a name and quantity pair per
    // ingredient. Six ingredients give 3 + 8 strings and then "y 2 más..."; none gives the first
    // three and the placeholder. paint() builds the same texts on its own, so change both
    // together.
    case TextsRole: {
      QStringList out{r.name, recipeTypeLabel(r.type), QStringLiteral("v") + QString::number(r.version)};
      if (r.ingredients.isEmpty()) out << QStringLiteral("Sin ingredientes cargados.");
      for (int i = 0; i < r.ingredients.size() && i < kIngredientsOnCard; ++i)
        out << r.ingredients[i].name << formatRecipeIngredientQuantity(r.ingredients[i], r.scaleMode);
      if (r.ingredients.size() > kIngredientsOnCard)
        out << QStringLiteral("y %1 más...").arg(r.ingredients.size() - kIngredientsOnCard);
      return out;
    }
    default:
      return {};
  }
}

// ---- delegate ------------------------------------------------------------------------

namespace {

constexpr int kChipWidth = 36;
constexpr int kChipHeight = 32;

// Only the type "masa" takes the primary colour; any other value falls to the warning colour.
QColor recipeAccent(const Recipe& r) {
  const AppTheme& t = AppTheme::current();
  return r.type == u"masa" ? t.scheme.primary : t.semantic.warning;
}

// Pixel sizes are whole numbers in QFont, so fractions round to the nearest: 12.5 becomes 13 and
// 11.5 becomes 12.
QFont sized(const QFont& base, qreal px, int weight, bool italic) {
  QFont f = base;
  f.setPixelSize(int(px + 0.5));
  f.setWeight(QFont::Weight(weight));
  f.setItalic(italic);
  return f;
}

}  // namespace

// Laid out from the right edge leftwards, whatever the recipe. QRect::right() is the last pixel
// inside, hence the + 1: a card at x 0 and 300 wide has right() 299, so delete spans 250 to 285,
// edit starts at 208 and print at 166. The 14 and 10 margins match the inner rectangle of paint().
QList<ItemZone> RecipeCardDelegate::zones(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const QRect card = CardGridView::cardRectIn(option);
  const QRect remove(card.right() - 14 - kChipWidth + 1, card.bottom() - 10 - kChipHeight + 1, kChipWidth, kChipHeight);
  const QRect edit = remove.translated(-kChipWidth - 6, 0);
  const QRect print = edit.translated(-kChipWidth - 6, 0);
  return {{kPrint, print, QStringLiteral("Imprimir")},
          {kEdit, edit, QStringLiteral("Editar")},
          {kDelete, remove, QStringLiteral("Eliminar")}};
}

QSize RecipeCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // Inside the grid the cell size rules; the constants serve only when the option carries another
  // widget or none.
  if (auto* grid = qobject_cast<const CardGridView*>(option.widget)) return grid->gridSize();
  return QSize(kMaxWidth, kHeight);
}

void RecipeCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The recipe is read straight from the model, not through a role, so a proxy model placed in
  // between would leave the cards blank.
  const auto* model = qobject_cast<const RecipeListModel*>(index.model());
  if (!model) return;
  const Recipe& recipe = model->recipe(index.row());
  const AppTheme& t = AppTheme::current();
  const bool even = index.data(RecipeListModel::EvenRole).toBool();
  const QColor accent = recipeAccent(recipe);
  const QColor stripe = even ? accent : blendColor(QColor(Qt::black), accent, 0.3);
  const QColor background = even ? blendColor(accent, t.scheme.surface, 0.05) : t.scheme.surface;
  const QRect card = CardGridView::cardRectIn(option);
  // Icons are requested at the device's pixel ratio to stay sharp on scaled displays; a painter
  // without a device counts as 1.
  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);

  // Rounded 16, a hairline border and the 4-wide stripe of the accent on the left.
  QPainterPath shape;
  // The half-pixel inset puts the 1-wide border on pixel centres, so it stays crisp and within the
  // card.
  shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  p->fillPath(shape, background);
  // The nested save limits the clip to the stripe, which needs it to follow the rounded corners.
  // The border comes afterwards so that it lies over the stripe.
  p->save();
  p->setClipPath(shape);
  p->fillRect(QRect(card.left(), card.top(), 4, card.height()), stripe);
  p->restore();
  p->setPen(QPen(t.semantic.hairline, 1));
  p->drawPath(shape);

  const QRect inner = card.adjusted(16, 14, -14, -10);
  // The type's icon on a tinted tile, the name beside it.
  const QRect tile(inner.left(), inner.top(), 34, 34);
  QColor tint = accent;
  tint.setAlphaF(0.12);
  p->setPen(Qt::NoPen);
  p->setBrush(tint);
  p->drawRoundedRect(tile, 34 / 4.0, 34 / 4.0);
  // QRect::center() rounds down for an even size, so the offset is 9, not 10: in a 34 tile the
  // centre is 16, the icon starts at 7 and 7 pixels remain on each side.
  p->drawPixmap(QRect(tile.center().x() - 9, tile.center().y() - 9, 20, 20),
                appIconPixmap(recipe.type == u"masa" ? AppIcon::bakery : AppIcon::inventory, accent, 20, dpr));
  p->setFont(sized(option.font, 15, 700, false));
  p->setPen(t.scheme.onSurface);
  painted::drawElidedText(p, QRect(tile.right() + 11, tile.top(), inner.right() - tile.right() - 10, tile.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, recipe.name);

  // Type and version.
  p->setFont(sized(option.font, 11, 600, false));
  // The returned rectangle places both the version pill and the first ingredient line, so a longer
  // type label pushes the version along.
  const QRect typePill = painted::drawPill(p, QPoint(inner.left(), tile.bottom() + 7), Qt::AlignLeft,
                                           recipeTypeLabel(recipe.type), accent, tint);
  QColor mutedTint = t.semantic.muted;
  mutedTint.setAlphaF(0.12);
  painted::drawPill(p, QPoint(typePill.right() + 7, typePill.top()), Qt::AlignLeft,
                    QStringLiteral("v") + QString::number(recipe.version), t.semantic.muted, mutedTint);

  // The first ingredients; the rest counted.
  int y = typePill.bottom() + 11;
  if (recipe.ingredients.isEmpty()) {
    p->setFont(sized(option.font, 12, 400, true));
    p->setPen(t.semantic.muted);
    painted::drawElidedText(p, QRect(inner.left(), y, inner.width(), QFontMetrics(p->font()).lineSpacing()),
                            Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Sin ingredientes cargados."));
  } else {
    const QFont bullet = sized(option.font, 12, 700, false);
    const QFont name = sized(option.font, 12.5, 400, false);
    const QFont quantity = sized(option.font, 11.5, 400, false);
    // Measured on the name font, the largest of the three in the row, so bullet and quantity fit
    // as well.
    const int lineHeight = QFontMetrics(name).lineSpacing() + 4;
    for (int i = 0; i < recipe.ingredients.size() && i < kIngredientsOnCard; ++i) {
      const RecipeIngredient& ingredient = recipe.ingredients[i];
      const QRect row(inner.left(), y, inner.width(), lineHeight);
      p->setFont(bullet);
      p->setPen(accent);
      const int bulletWidth = QFontMetrics(bullet).horizontalAdvance(QStringLiteral("•"));
      p->drawText(row, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("•"));
      // The quantity is measured before the name is drawn, because the name gets what is left. It
      // takes at most half the row, so a long one is elided instead of squeezing the name out.
      const QString amount = formatRecipeIngredientQuantity(ingredient, recipe.scaleMode);
      p->setFont(quantity);
      p->setPen(t.semantic.muted);
      // A little slack: the advance is rounded, and an exact fit would still be cut.
      const int amountWidth = std::min(row.width() / 2, QFontMetrics(quantity).horizontalAdvance(amount) + 3);
      painted::drawElidedText(p, QRect(row.right() - amountWidth + 1, row.top(), amountWidth, row.height()),
                              Qt::AlignRight | Qt::AlignVCenter, amount);
      p->setFont(name);
      p->setPen(t.scheme.onSurface);
      // The 12 is two gaps of 6, after the bullet and before the quantity. In a row of 270 with a
      // bullet of 5 and a quantity of 80, the name gets 173 pixels, from 11 to 183, and the
      // quantity starts at 190.
      painted::drawElidedText(
          p, QRect(row.left() + bulletWidth + 6, row.top(), row.width() - bulletWidth - amountWidth - 12, row.height()),
          Qt::AlignLeft | Qt::AlignVCenter, ingredient.name);
      y += lineHeight + 2;
    }
    if (recipe.ingredients.size() > kIngredientsOnCard) {
      p->setFont(sized(option.font, 11, 400, true));
      p->setPen(t.semantic.muted);
      p->drawText(QRect(inner.left(), y, inner.width(), QFontMetrics(p->font()).lineSpacing()),
                  Qt::AlignLeft | Qt::AlignVCenter,
                  QStringLiteral("y %1 más...").arg(recipe.ingredients.size() - kIngredientsOnCard));
    }
  }

  // The divider and the actions at the foot.
  const QList<ItemZone> chips = zones(option, index);
  const int dividerY = chips.first().rect.top() - 6;
  p->fillRect(QRect(inner.left(), dividerY, inner.width(), 1), t.semantic.hairline);
  // Ids other than print and edit get the error colour and the trash icon, so a new zone needs its
  // own case in both choices.
  for (const ItemZone& z : chips) {
    const QColor ink = z.id == kPrint ? t.semantic.muted : z.id == kEdit ? t.scheme.primary : t.scheme.error;
    QColor fill = ink;
    fill.setAlphaF(0.12);
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawRoundedRect(z.rect, 8, 8);
    const AppIcon icon = z.id == kPrint ? AppIcon::print : z.id == kEdit ? AppIcon::edit : AppIcon::trash;
    p->drawPixmap(QRect(z.rect.center().x() - 9, z.rect.center().y() - 9, 20, 20), appIconPixmap(icon, ink, 20, dpr));
  }
  p->restore();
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
  // A slot cannot await, so the coroutine is detached; the text labels the task.
  connect(new_, &QPushButton::clicked, this, [this] { detach(createRecipe(), QStringLiteral("recipes new")); });
  bar->addWidget(new_);
  column->addLayout(bar);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("recipesSearch"));
  search_->setPlaceholderText(QStringLiteral("Buscar receta por nombre..."));
  search_->addAction(appIcon(AppIcon::search, t.semantic.muted, 18), QLineEdit::LeadingPosition);
  // Stays hidden until refresh() finds at least one recipe to search.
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
  // Order matters: refresh() selects this page as index 2 and the grid, added later, as index 3.
  stack_->addWidget(none);
  model_ = new RecipeListModel(this);
  delegate_ = new RecipeCardDelegate(this);
  // Cells at most 300 wide: as many columns as that takes.
  grid_ = new CardGridView(
      [](int width) {
        // Divides the width by maximum plus gap, rounding up. With a maximum of 300, a width of
        // 900 gives 1215 / 316 = 3 columns and 949 gives 1264 / 316 = 4. A width of 0 would give
        // none, hence the floor of 1.
        return std::max(1, (width + kRecipeGap + RecipeCardDelegate::kMaxWidth - 1) /
                               (RecipeCardDelegate::kMaxWidth + kRecipeGap));
      },
      [](int) { return RecipeCardDelegate::kHeight; }, kRecipeGap, stack_);
  grid_->setObjectName(QStringLiteral("recipesGrid"));
  grid_->setModel(model_);
  grid_->setItemDelegate(delegate_);
  grid_->viewport()->setCursor(Qt::PointingHandCursor);  // a tap anywhere on a card edits
  connect(delegate_, &ClickableItemDelegate::zoneClicked, this, [this](const QModelIndex& index, int zone) {
    if (!index.isValid() || index.row() >= model_->rowCount()) return;
    // Copied, since a refresh can replace the model's list while a dialog is still open. Any zone
    // other than print and delete opens the editor.
    const Recipe r = model_->recipe(index.row());
    if (zone == RecipeCardDelegate::kPrint)
      printRecipe(r);
    else if (zone == RecipeCardDelegate::kDelete)
      detach(deleteRecipe(r), QStringLiteral("recipes delete"));
    else
      detach(editRecipe(r), QStringLiteral("recipes edit"));
  });
  stack_->addWidget(grid_);
  column->addWidget(stack_, 1);

  // Subscribed last, because refresh() uses the search field, the stack, the model and the
  // no-match label.
  recipes_ = ref_.listen<FutureNotifier<std::vector<Recipe>>>(
      recipesProvider, [this](auto&) { refresh(); }, true);
  // The callback is empty because nothing on screen shows these settings; printRecipe() reads
  // their current value on each click.
  settings_ = ref_.listen<BillingSettingsNotifier>(billingSettingsProvider, [](auto&) {});
}

QString RecipeScreen::messageText() const {
  // The no-match page has a label of its own; other messages live in the stack.
  if (mode_ == u"none") return noMatch_->text();
  return stack_->message();
}

void RecipeScreen::refresh() {
  // Null means there is no list to show; mode_ is then left as showAsync() set it. An empty list
  // is a separate case and gets its own message below.
  const auto* all = stack_->showAsync(ref_.read(recipesProvider).state(), &mode_);
  if (!all || all->empty()) {
    model_->setRecipes({});
    // Hiding keeps the typed text, so the filter applies again once recipes are back.
    search_->hide();
    if (all) {
      mode_ = QStringLiteral("empty");
      stack_->showMessage(QStringLiteral("No hay recetas todavía."), AppTheme::current().semantic.muted);
    }
    return;
  }
  search_->show();
  QList<Recipe> shown = filterRecipes(QList<Recipe>(all->begin(), all->end()), search_->text());
  if (shown.isEmpty()) {
    // Emptied as well as hidden, so the model agrees with what the page shows.
    model_->setRecipes({});
    mode_ = QStringLiteral("none");
    noMatch_->setText(recipeNoResultsText(search_->text()));
    stack_->setCurrentIndex(2);
    return;
  }
  mode_ = QStringLiteral("list");
  model_->setRecipes(std::move(shown));
  stack_->setCurrentIndex(3);
}

void RecipeScreen::printRecipe(const Recipe& recipe) {
  // Settings and output are read at the click, so later changes do not affect this print.
  detach(printInBackground(recipe, billingOrDefault(ref_), ref_.read(printOutputProvider)),
         QStringLiteral("recipes print"));
}

QCoro::Task<void> RecipeScreen::createRecipe() {
  // No recipe means a new one, so creating and editing share the dialog and the save.
  auto editing = editRecipe(std::nullopt);
  co_await std::move(editing);
}

QCoro::Task<void> RecipeScreen::editRecipe(std::optional<Recipe> recipe) {
  // Copied into the coroutine, so the steps after the dialog do not read a member of a screen that
  // may be gone by then.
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
  // Both a refusal and a dialog closed without an answer stop here, as does a recipe without an
  // id, which gives the notifier nothing to delete by.
  if (answer != true || !recipe.id) co_return;
  auto deleting = ref.read(recipeNotifierProvider).deleteRecipe(*recipe.id);
  co_await std::move(deleting);
}

#include "moc_recipe_screen.cpp"
