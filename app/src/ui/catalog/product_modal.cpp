/*
 * Runs the product form: a panel that owns the form's state and does the saving, and the scrolled
 * fields inside it that show and edit that state. Typed text stays in the widgets until collect()
 * copies it into the state, while redraw() carries errors, title and the ID field's enabling the
 * other way. Saving therefore collects, validates, checks the id against the known ones and only
 * then awaits the caller's save. The panel closes after a save that succeeds and stays open with
 * its input after one that fails.
 */
#include "ui/catalog/product_modal.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "domain/settings/general_settings_model.h"
#include "services/log/local_log_service.h"
#include "state/catalog/categories_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/tour/tour_target.h"
#include "ui/widgets/key_focus.h"
#include "services/log/user_error_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace catalogue {

namespace {

// The state is set before the caller connects to toggled, so building the switch runs no handler.
QCheckBox* makeSwitch(const QString& label, bool checked, QWidget* parent) {
  auto* box = new QCheckBox(label, parent);
  box->setChecked(checked);
  box->setMinimumHeight(40);
  box->setCursor(Qt::PointingHandCursor);
  return box;
}

}  // namespace

ProductModalContainer::ProductModalContainer(Ref ref, QList<qint64> existingIds, ProductSave onSave,
                                             std::optional<domain::Product> product, ProductDelete onDelete,
                                             QWidget* parent)
    : SidePanel(QStringLiteral("Producto"), parent),
      ref_(ref),
      existingIds_(std::move(existingIds)),
      onSave_(std::move(onSave)),
      product_(std::move(product)),
      onDelete_(std::move(onDelete)) {
  setObjectName(QStringLiteral("ProductModalContainer"));
  // The panel takes the focus itself so that keyPressEvent() can save on Enter without a field
  // being entered first. For a new product the initial focus set below goes to a field instead.
  setTakesFocus(true);
  // The state must be filled before the fields are built, because their constructor reads its
  // starting texts and switches from it.
  state_ = ProductModalState::fromProduct(product_, ref_.read(categoriesProvider).state());
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Deleting is offered only for an existing product and only when the caller gave a callback for
  // it.
  fields_ = new ProductModalFields(ref_, this, product_.has_value(), product_.has_value() && bool(onDelete_));
  scroll->setWidget(fields_);
  body()->addWidget(scroll);
  // A new product is typed at once, from its first field.
  if (!product_) setInitialFocus(state_.autoId ? fields_->nameField()->edit() : fields_->idField()->edit());
}

void ProductModalContainer::keyPressEvent(QKeyEvent* event) {
  // Enter saves only while the panel itself (not a field) holds the focus.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // A key held down repeats, and those repeats are ignored so that one press saves once.
  // Shift+Enter and all other keys go on to the base class.
  if (enter && !event->isAutoRepeat() && !(event->modifiers() & Qt::ShiftModifier) && holdsKeyFocus(this)) {
    detach(saveProduct(), QStringLiteral("ProductModalContainer::saveProduct"));
    return;
  }
  SidePanel::keyPressEvent(event);
}

// Returns without saving when the input is refused, with the reason put on the fields. It can be
// called again after a failure, but not while a save is running.
QCoro::Task<void> ProductModalContainer::saveProduct() {
  if (saving_) co_return;
  fields_->collect();
  std::optional<ProductFormResult> result = state_.validateAndBuildProduct();
  if (!result) {
    fields_->redraw();
    co_return;
  }
  // Only an id typed by the user is checked, and the product's own id is allowed: with 3 and 7
  // known, editing product 7 accepts 7 but refuses 3.
  if (!state_.autoId && result->id) {
    const qint64 id = *result->id;
    const bool mine = product_ && product_->id == id;
    if (existingIds_.contains(id) && !mine) {
      state_.idError = QStringLiteral("Este id ya existe");
      fields_->redraw();
      co_return;
    }
  }
  // Set only after the checks, so that refused input doesn't lock the form. It stays set after a
  // success, which keeps a second Enter from saving again while the panel closes.
  saving_ = true;
  // The user can close the panel during the wait, so self tells afterwards whether it still
  // exists. Until that check no member may be touched.
  QPointer<ProductModalContainer> self(this);
  std::exception_ptr failure;
  try {
    auto task = onSave_(*result);
    co_await std::move(task);
  } catch (...) {
    // The exception is kept and handled after the try block, so that success and failure both pass
    // the check of self first.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    saving_ = false;
    // existingIds_ is the list given when the form was made, so an id taken since then shows up
    // only here. It is reported on the ID field, just like one found beforehand.
    if (isDuplicateIdFailure(failure)) {
      state_.idError = QStringLiteral("Este id ya existe");
      fields_->redraw();
    } else {
      const QString text = failureText(failure);
      // The log gets the failure's own text, while the user sees the wording from userErrorText().
      LocalLogService::log(QStringLiteral("Error al guardar producto"), text);
      showSnackBar(this, QStringLiteral("Error: ") + userErrorText(failure), SnackBarRole::red);
    }
    co_return;
  }
  const QString message =
      product_ ? QStringLiteral("Producto actualizado correctamente") : QStringLiteral("Producto creado exitosamente");
  showSnackBar(this, message, SnackBarRole::success, 2000, 400);
  closeDialog(this);
}

// The callback returns nothing to wait for, so the panel closes at once.
void ProductModalContainer::deleteProduct() {
  if (onDelete_) onDelete_();
  showSnackBar(this, QStringLiteral("Producto eliminado"), SnackBarRole::error, 2000);
  closeDialog(this);
}

// Builds the fields from top to bottom out of the container's state, then links them for the Enter
// key. The handlers call collect(), which reads nearly all the fields, so none of them may fire
// before the constructor has made them.
ProductModalFields::ProductModalFields(Ref ref, ProductModalContainer* container, bool hasValues, bool canDelete)
    : ref_(ref), container_(container) {
  ProductModalState& s = container_->state();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 8, 0);
  column->setSpacing(12);

  title_ = new QLabel(this);
  title_->setProperty("textRole", "headlineSmall");
  column->addWidget(title_);

  // Made without a parent because the ID field takes it over as its trailing widget. It is checked
  // before the connection below, so the handler doesn't run yet.
  autoId_ = new QCheckBox(QStringLiteral("Automático"));
  autoId_->setChecked(s.autoId);
  id_ = new ProductTextField(
      ref_, {.label = QStringLiteral("ID (opcional)"), .text = s.id, .onlyNumbers = true, .trailing = autoId_}, this);
  column->addWidget(id_);
  // Typed text is collected first because redraw() takes the title from the state. The redraw
  // comes before setFocus() because it enables the field again, and a disabled widget takes no
  // focus.
  connect(autoId_, &QCheckBox::toggled, this, [this](bool on) {
    collect();
    container_->state().autoId = on;
    redraw();
    if (!on) id_->edit()->setFocus();
  });

  name_ = new ProductTextField(ref_, {.label = QStringLiteral("Nombre *"), .text = s.name}, this);
  // The tour counts this step as done once the name holds more than spaces.
  new TourTarget(QStringLiteral("productName"), name_,
                 [this]() -> std::optional<bool> { return !name_->text().trimmed().isEmpty(); });
  column->addWidget(name_);
  description_ = new ProductTextField(
      ref_, {.label = QStringLiteral("Descripción (opcional)"), .text = s.description, .onlyText = true}, this);
  column->addWidget(description_);
  barcode_ = new ProductTextField(
      ref_, {.label = QStringLiteral("Código de barras (opcional)"), .text = s.barcode, .onlyNumbers = true}, this);
  column->addWidget(barcode_);

  auto* categoryLabel = new QLabel(QStringLiteral("Categoría (opcional)"), this);
  categoryLabel->setProperty("textRole", "labelLarge");
  column->addWidget(categoryLabel);
  category_ = new QComboBox(this);
  category_->setMinimumHeight(44);
  column->addWidget(category_);
  fillCategories();
  categories_ = ref_.listen<CategoriesNotifier>(categoriesProvider, [this](CategoriesNotifier&) { fillCategories(); });
  // activated comes only from a choice by the user, so refilling the box in code never ends up
  // here. The item's data is the category's id, not its row.
  connect(category_, &QComboBox::activated, this, [this](int index) {
    collect();
    container_->state().categoryId = category_->itemData(index).toLongLong();
    redraw();
  });

  auto* prices = new QHBoxLayout;
  prices->setSpacing(12);
  price_ = new ProductTextField(ref_, {.label = QStringLiteral("Precio venta *"), .text = s.price, .onlyNumbers = true},
                                this);
  new TourTarget(QStringLiteral("productPrice"), price_,
                 [this]() -> std::optional<bool> { return priceFieldDone(price_->text()); });
  // Read once while building, with a missing settings record counting as no inventory. Without
  // inventory there is no stock field, the cost becomes the last field, and the stock in the state
  // is left as it was.
  const bool inventory = [&] {
    const GeneralSettingsModel* g = ref_.read(generalSettingsProvider).record();
    return g && g->enableInventory;
  }();
  cost_ = new ProductTextField(
      ref_, {.label = QStringLiteral("Precio costo"), .text = s.cost, .onlyNumbers = true, .lastField = !inventory},
      this);
  prices->addWidget(price_, 1);
  prices->addWidget(cost_, 1);
  column->addLayout(prices);
  if (inventory) {
    stock_ = new ProductTextField(
        ref_, {.label = QStringLiteral("Stock actual"), .text = s.stock, .onlyNumbers = true, .lastField = true}, this);
    column->addWidget(stock_);
  }

  favorite_ = makeSwitch(QStringLiteral("Agregar a pantalla de venta"), s.isFavorite, this);
  active_ = makeSwitch(QStringLiteral("Producto activo"), s.isActive, this);
  // Collecting before the redraw keeps the title in step with the name typed so far; the same
  // holds for the switch below.
  connect(favorite_, &QCheckBox::toggled, this, [this](bool on) {
    collect();
    container_->state().isFavorite = on;
    redraw();
  });
  connect(active_, &QCheckBox::toggled, this, [this](bool on) {
    collect();
    container_->state().isActive = on;
    redraw();
  });
  column->addWidget(favorite_);
  column->addWidget(active_);

  const AppTheme& theme = AppTheme::current();
  // Shared by the button and by Enter in the last field. The save runs detached because a click
  // handler can't wait for it.
  auto save = [this] { detach(container_->saveProduct(), QStringLiteral("ProductModalContainer::saveProduct")); };
  save_ = new ActionButton(hasValues ? QStringLiteral("Guardar") : QStringLiteral("Agregar"), AppIcon::check,
                           theme.scheme.primary, 56, 18, save, this);
  new TourTarget(QStringLiteral("productSave"), save_);
  column->addWidget(save_);
  if (canDelete) {
    delete_ = new ActionButton(
        QStringLiteral("Eliminar"), AppIcon::trash, theme.scheme.error, 56, 18, [this] { container_->deleteProduct(); },
        this);
    column->addWidget(delete_);
  }
  column->addStretch();

  // Enter moves on through the fields; the last one saves.
  id_->setOnSubmitted([this](QString) { name_->edit()->setFocus(); });
  name_->setOnSubmitted([this](QString) { description_->edit()->setFocus(); });
  description_->setOnSubmitted([this](QString) { barcode_->edit()->setFocus(); });
  barcode_->setOnSubmitted([this](QString) { price_->edit()->setFocus(); });
  price_->setOnSubmitted([this](QString) { cost_->edit()->setFocus(); });
  // The end of the chain depends on the stock field: with it Enter moves there, without it Enter
  // in the cost saves.
  cost_->setOnSubmitted([this, save](QString) {
    if (stock_)
      stock_->edit()->setFocus();
    else
      save();
  });
  if (stock_) stock_->setOnSubmitted([save](QString) { save(); });
  // Brings the title and the ID field's enabling in line with the starting state.
  redraw();
}

// Runs once while building and again whenever the categories change, so a category added meanwhile
// appears in an open form. The user's choice survives because it is kept in the state as an id and
// looked up again.
void ProductModalFields::fillCategories() {
  // Clearing and refilling moves the current row several times; the blocker keeps these passing
  // changes from being signalled.
  const QSignalBlocker block(category_);
  category_->clear();
  const CategoryList& categories = ref_.read(categoriesProvider).state();
  for (const domain::Category& c : categories) category_->addItem(c.name, QVariant::fromValue<qint64>(c.id));
  container_->state().adoptKeptCategory(categories);
  const std::optional<qint64>& chosen = container_->state().categoryId;
  // With ids 4 and 9 in the list, a chosen 9 selects row 1. No choice, or an id not found, gives
  // -1, which must be set explicitly because filling an empty box can select its first row by
  // itself.
  category_->setCurrentIndex(chosen ? category_->findData(QVariant::fromValue<qint64>(*chosen)) : -1);
  category_->setPlaceholderText(QString());
}

// Copies the texts only; the switches and the category are written to the state by their own
// handlers. Must run before anything that reads the texts from the state.
void ProductModalFields::collect() {
  ProductModalState& s = container_->state();
  s.id = id_->text();
  s.name = name_->text();
  s.description = description_->text();
  s.barcode = barcode_->text();
  s.price = price_->text();
  s.cost = cost_->text();
  if (stock_) s.stock = stock_->text();
}

// Never writes the texts back into the fields, so it can run while the user is typing. An empty
// error removes the one shown before.
void ProductModalFields::redraw() {
  const ProductModalState& s = container_->state();
  title_->setText(s.name.trimmed().isEmpty() ? QStringLiteral("Nuevo Producto") : QStringLiteral("Editar Producto"));
  id_->setFieldEnabled(!s.autoId);
  id_->setError(s.idError);
  name_->setError(s.nameError);
  price_->setError(s.priceError);
}

// Completes when the panel has closed, whether by saving, deleting or dismissing it, and doesn't
// tell which. The barrier is slightly lighter here than the default, 128 against 138.
QCoro::Task<void> showProductModal(Ref ref, QList<qint64> existingIds, ProductSave onSave,
                                   std::optional<domain::Product> product, ProductDelete onDelete) {
  auto* panel = new ProductModalContainer(ref, std::move(existingIds), std::move(onSave), std::move(product),
                                          std::move(onDelete));
  auto task = openSidePanel(panel, 128);
  co_await std::move(task);
}

}  // namespace catalogue

#include "moc_product_modal.cpp"
