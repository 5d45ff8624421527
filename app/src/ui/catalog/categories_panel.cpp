/*
 * Shows the categories as cards in a side panel and lets the user add, edit or delete them through
 * a second panel with the form. The list redraws itself whole whenever the categories or the
 * session change, and the user's rights are looked up at each redraw and kept in the buttons'
 * callbacks. A click opens the form, the form hands its trimmed values to a callback, and that
 * callback starts the provider's write without waiting. Nothing updates the cards by hand: a
 * change reaches them through the provider's listener, which calls the redraw.
 */
#include "ui/catalog/categories_panel.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "state/access/auth_provider.h"
#include "state/catalog/categories_provider.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace catalogue {

namespace {


// A card's round action button; without the right a muted lock.
QPushButton* circleIconButton(AppIcon icon, const QColor& colour, bool allowed, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* b = new QPushButton(parent);
  // A side of 36 with a radius of 18 in the style below makes the button a circle. It stays
  // enabled without the right, so that a click can still reach the callback that reports the
  // refusal.
  b->setFixedSize(36, 36);
  b->setCursor(Qt::PointingHandCursor);
  b->setIcon(appIcon(allowed ? icon : AppIcon::lock, allowed ? colour : t.semantic.muted, 18));
  QColor tint = allowed ? colour : t.semantic.muted;
  tint.setAlphaF(0.12);
  // The tint is written as HexArgb because the plain name() of a colour leaves out the alpha,
  // which would give a solid disc with the icon lost in it.
  b->setStyleSheet(
      QStringLiteral("QPushButton{border:none;border-radius:18px;background:%1;}").arg(tint.name(QColor::HexArgb)));
  return b;
}

// All parameters are taken by value, so the coroutine keeps its own copies after the form's save
// callback has returned. The description is stored as given: an emptied field becomes a present
// but empty text, which the card treats like no description.
QCoro::Task<void> editCategoryFrom(Ref ref, qint64 id, CategoryFormResult values) {
  auto task = ref.read(categoriesProvider).editCategory(domain::Category{id, values.name, values.description});
  co_await std::move(task);
}

void startDelete(Ref ref, qint64 id) {
  detach(ref.read(categoriesProvider).deleteCategory(id), QStringLiteral("CategoriesNotifier::deleteCategory"));
}

}  // namespace

CategoryCard::CategoryCard(domain::Category category, std::function<void()> onEdit, std::function<void()> onDelete,
                           bool canEdit, bool canDelete, QWidget* parent)
    : QFrame(parent), category_(std::move(category)) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("categoryCard"));
  setStyleSheet(QStringLiteral("#categoryCard{background:%1;border:1px solid %2;border-radius:14px;}")
                    .arg(t.semantic.surfaceRaised.name(), t.semantic.hairline.name()));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(12);
  // A missing, empty or blank description counts as none: "  " gives the bar of 26 and no second
  // label, so descriptionLabel() then returns null.
  const bool described = category_.description && !category_.description->trimmed().isEmpty();
  // The accent bar is taller with a description.
  auto* accent = new QFrame(this);
  accent->setFixedSize(5, described ? 44 : 26);
  accent->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(t.scheme.primary.name()));
  row->addWidget(accent);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* name = new QLabel(category_.name, this);
  name->setStyleSheet(QStringLiteral("font-weight:bold;"));
  texts->addWidget(name);
  if (described) {
    description_ = new QLabel(*category_.description, this);
    description_->setWordWrap(true);
    description_->setStyleSheet(QStringLiteral("color:%1;").arg(t.semantic.muted.name()));
    texts->addWidget(description_);
  }
  row->addLayout(texts, 1);
  edit_ = circleIconButton(AppIcon::edit, t.scheme.primary, canEdit, this);
  delete_ = circleIconButton(AppIcon::trash, t.scheme.error, canDelete, this);
  // Both callbacks are connected whatever the rights are; canEdit and canDelete only change the
  // look here, and the callbacks made in rebuild() do the refusing.
  connect(edit_, &QPushButton::clicked, this, std::move(onEdit));
  connect(delete_, &QPushButton::clicked, this, std::move(onDelete));
  row->addWidget(edit_);
  row->addWidget(delete_);
}

CategoriesList::CategoriesList(Ref ref, CategorySave onNewCategory, QWidget* parent)
    : QWidget(parent), ref_(ref), onNewCategory_(std::move(onNewCategory)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* title = new QLabel(QStringLiteral("Categorías"), this);
  title->setProperty("textRole", "headlineSmall");
  column->addWidget(title);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget;
  auto* innerColumn = new QVBoxLayout(inner);
  innerColumn->setContentsMargins(0, 0, 0, 0);
  empty_ = new QLabel(QStringLiteral("No hay categorías registradas"), inner);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::current().semantic.muted.name()));
  innerColumn->addWidget(empty_);
  // The cards have a layout of their own, so that rebuild() can clear it without touching the
  // empty label above or the stretch below.
  cards_ = new QVBoxLayout;
  cards_->setSpacing(10);
  innerColumn->addLayout(cards_);
  innerColumn->addStretch();
  scroll->setWidget(inner);
  column->addWidget(scroll, 1);
  // The listeners come after the widgets because rebuild() uses cards_, empty_ and the outer
  // layout. The session is listened to as well, since a change of rights must turn icons into
  // locks and back.
  categories_ = ref_.listen<CategoriesNotifier>(categoriesProvider, [this](CategoriesNotifier&) { rebuild(); });
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) { rebuild(); });
  rebuild();
}

// Gives the cards from top to bottom; layout items that hold no card are skipped by the cast.
QList<CategoryCard*> CategoriesList::cards() const {
  QList<CategoryCard*> out;
  for (int i = 0; i < cards_->count(); ++i)
    if (auto* c = qobject_cast<CategoryCard*>(cards_->itemAt(i)->widget())) out.append(c);
  return out;
}

// Replaces all the cards and the add button instead of comparing old with new. A pointer got
// earlier from cards() or addButton() must not be kept across a call.
void CategoriesList::rebuild() {
  clearLayout(cards_);
  const CategoryList& list = ref_.read(categoriesProvider).state();
  empty_->setVisible(list.isEmpty());
  const bool canEdit = sessionCan(ref_, "categorias.editar");
  const bool canDelete = sessionCan(ref_, "categorias.eliminar");
  for (const domain::Category& c : list) {
    Ref ref = ref_;
    // The category is captured by copy, since the callback runs long after this loop and must not
    // depend on the provider's list still holding the same element.
    auto onEdit = [this, c, canEdit] {
      if (!canEdit) return showAccessDenied(this);
      detach(openEdit(c), QStringLiteral("CategoriesList::edit"));
    };
    auto onDelete = [this, ref, id = c.id, canDelete] {
      if (!canDelete) return showAccessDenied(this);
      startDelete(ref, id);
    };
    cards_->addWidget(new CategoryCard(c, onEdit, onDelete, canEdit, canDelete, this));
  }
  const bool canAdd = sessionCan(ref_, "categorias.crear");
  const AppTheme& t = AppTheme::current();
  // On the first run add_ is null and the delete does nothing. Later the old button leaves the
  // layout as it is destroyed, and the new one is appended at the bottom again, under the scroll
  // area.
  delete add_;
  add_ = new ActionButton(
      QStringLiteral("Agregar Categoría"), canAdd ? AppIcon::add : AppIcon::lock,
      canAdd ? t.scheme.primary : t.semantic.muted, 56, 18,
      [this, canAdd] {
        if (!canAdd) return showAccessDenied(this);
        detach(showCategoryForm(ref_, onNewCategory_), QStringLiteral("CategoriesList::add"));
      },
      this);
  layout()->addWidget(add_);
}

// The callbacks given to the form capture ref and id but not this, so they still work if the list
// goes away while the form is open.
QCoro::Task<void> CategoriesList::openEdit(domain::Category category) {
  Ref ref = ref_;
  const qint64 id = category.id;
  std::function<void()> onDelete;
  // Without the right onDelete stays empty, and the form then builds no delete button at all,
  // unlike the card, which shows a lock.
  if (sessionCan(ref_, "categorias.eliminar")) onDelete = [ref, id] { startDelete(ref, id); };
  auto task = showCategoryForm(
      ref,
      [ref, id](CategoryFormResult result) {
        detach(editCategoryFrom(ref, id, std::move(result)), QStringLiteral("CategoriesNotifier::editCategory"));
      },
      category, onDelete);
  co_await std::move(task);
}

// One form serves both cases: with a category it edits, starts from its texts and shows the
// current name under the title; without one it adds and starts empty.
CategoryForm::CategoryForm(Ref ref, CategorySave onSave, std::optional<domain::Category> category,
                           std::function<void()> onDelete)
    : SidePanel(category ? QStringLiteral("Editar Categoría") : QStringLiteral("Agregar Categoría")),
      onSave_(std::move(onSave)),
      onDelete_(std::move(onDelete)) {
  setObjectName(QStringLiteral("CategoryForm"));
  const AppTheme& t = AppTheme::current();
  auto* title = new QLabel(category ? QStringLiteral("Editar Categoría") : QStringLiteral("Nueva Categoría"), this);
  title->setProperty("textRole", "headlineSmall");
  body()->addWidget(title);
  const QString name = category ? category->name : QString();
  if (category) {
    auto* current = new QLabel(name, this);
    current->setStyleSheet(QStringLiteral("color:%1;").arg(t.semantic.muted.name()));
    body()->addWidget(current);
  }
  name_ = new ProductTextField(ref, {.label = QStringLiteral("Nombre *"), .text = name}, this);
  description_ = new ProductTextField(ref,
                                      {.label = QStringLiteral("Descripción (opcional)"),
                                       .text = category ? category->description.value_or(QString()) : QString(),
                                       .lastField = true},
                                      this);
  // Enter in the name moves to the description, and Enter there saves just as the button does.
  name_->setOnSubmitted([this](QString) { description_->edit()->setFocus(); });
  description_->setOnSubmitted([this](QString) { saveCategory(); });
  body()->addWidget(name_);
  body()->addWidget(description_);
  save_ = new ActionButton(
      category ? QStringLiteral("Guardar") : QStringLiteral("Agregar"), AppIcon::check, t.scheme.primary, 56, 18,
      [this] { saveCategory(); }, this);
  body()->addWidget(save_);
  // Both are needed: a new category has nothing to delete, and an empty callback means the caller
  // does not offer it. Otherwise delete_ stays null.
  if (category && onDelete_) {
    delete_ = new ActionButton(
        QStringLiteral("Eliminar"), AppIcon::trash, t.scheme.error, 56, 18, [this] { deleteCategory(); }, this);
    body()->addWidget(delete_);
  }
  body()->addStretch();
  // Typing starts in the name; a space must not press the close button.
  closeButton()->setFocusPolicy(Qt::NoFocus);
}

// A widget can be shown more than once, so focused_ limits this to the first time and a later show
// leaves the focus where the user put it. The zero timer sets the focus once the current event
// handling is over, and the guarded pointer covers a field destroyed before then.
void CategoryForm::showEvent(QShowEvent* event) {
  SidePanel::showEvent(event);
  if (focused_) return;
  focused_ = true;
  QPointer<QLineEdit> edit(name_->edit());
  QTimer::singleShot(0, this, [edit] {
    if (edit) edit->setFocus(Qt::PopupFocusReason);
  });
}

// The error of an earlier attempt is cleared first, so that it doesn't outlive the mistake. A name
// such as "  Bebidas " is saved as "Bebidas", while a blank one keeps the form open with the focus
// back in the field; this upholds the never empty name of CategoryFormResult.
void CategoryForm::saveCategory() {
  name_->setError(std::nullopt);
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    name_->setError(QStringLiteral("El nombre es obligatorio"));
    name_->edit()->setFocus();
    return;
  }
  // The callback returns nothing to wait for, so the form closes right after handing the values
  // over.
  if (onSave_) onSave_(CategoryFormResult{name, description_->text().trimmed()});
  closeDialog(this);
}

void CategoryForm::deleteCategory() {
  if (onDelete_) onDelete_();
  closeDialog(this);
  showSnackBar(this, QStringLiteral("Categoría eliminada"), SnackBarRole::error, 2000);
}

// The list is a child of the panel and goes with it. The add callback is passed through to the
// form that the list opens.
QCoro::Task<void> showCategoryModal(Ref ref, CategorySave onNewCategory) {
  auto* panel = new SidePanel(QStringLiteral("Categorías"));
  panel->setObjectName(QStringLiteral("CategoriesPanel"));
  panel->body()->addWidget(new CategoriesList(ref, std::move(onNewCategory), panel));
  auto task = openSidePanel(panel);
  co_await std::move(task);
}

// The arguments are moved into the form, which keeps the callbacks for as long as it is open.
QCoro::Task<void> showCategoryForm(Ref ref, CategorySave onSave, std::optional<domain::Category> category,
                                   std::function<void()> onDelete) {
  auto* form = new CategoryForm(ref, std::move(onSave), std::move(category), std::move(onDelete));
  auto task = openSidePanel(form);
  co_await std::move(task);
}

}  // namespace catalogue

#include "moc_categories_panel.cpp"
