/*
 * Builds an add or edit form for one customer and carries its fields to a save action supplied by
 * the caller. A customer passed in fills the fields and lends its id and creation time to the
 * result; without one, both come from the clock. The save button and the keys go through
 * saveDetached to saveCustomer, which checks the name, builds the model and awaits the action. One
 * flag keeps saves from overlapping, and a QPointer tells the resumed coroutine whether the form
 * still exists.
 */
#include "presentation/screens/customers/customer_modal.h"

#include "core/async/detach.h"
#include "core/design/app_theme.h"
#include "core/time/time_source.h"
#include "presentation/ui/dialogs.h"
#include "presentation/ui/navigator.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const AppTheme& formTheme() { return AppTheme::current(); }

// Tests the raw text, so an untouched optional field becomes nullopt rather than an empty string.
std::optional<QString> textOrNone(const QLineEdit* field) {
  return field->text().isEmpty() ? std::nullopt : std::optional<QString>(field->text());
}

}  // namespace

const QStringList& CustomerModalForm::identificationTypes() {
  static const QStringList types{QStringLiteral("Cédula Fisica"), QStringLiteral("Cédula Juridica"),
                                 QStringLiteral("Pasaporte")};
  return types;
}

CustomerModalForm::CustomerModalForm(CustomerSaveAction onSave, std::optional<CustomerModel> customer, QWidget* parent)
    : QFrame(parent), onSave_(std::move(onSave)), customer_(std::move(customer)) {
  setObjectName(QStringLiteral("CustomerModalForm"));
  setStyleSheet(QStringLiteral("#CustomerModalForm{background:%1;}").arg(formTheme().scheme.surface.name()));
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(10);
  auto* head = new QHBoxLayout;
  auto* title = new QLabel(customer_ ? QStringLiteral("Editar Cliente") : QStringLiteral("Agregar Cliente"), this);
  title->setStyleSheet(QStringLiteral("font-size:22px;font-weight:700;"));
  auto* close = new QPushButton(QStringLiteral("×"), this);
  close->setObjectName(QStringLiteral("CustomerModalClose"));
  // Without focus on click, the buttons leave the keyboard in the field being edited.
  close->setFocusPolicy(Qt::NoFocus);
  head->addWidget(title, 1);
  head->addWidget(close);
  column->addLayout(head);
  if (customer_) column->addWidget(new QLabel(customer_->name, this));

  // Adds a label and its edit to the column, so the order of the calls is the order on screen. The
  // event filter is what lets F2 save from inside a field.
  auto field = [&](const QString& label, const QString& value) {
    column->addWidget(new QLabel(label, this));
    auto* edit = new QLineEdit(value, this);
    edit->installEventFilter(this);
    column->addWidget(edit);
    return edit;
  };
  name_ = field(QStringLiteral("Nombre *"), customer_ ? customer_->name : QString());
  nameError_ = new QLabel(this);
  nameError_->setStyleSheet(QStringLiteral("color:%1;").arg(formTheme().scheme.error.name()));
  nameError_->hide();
  column->addWidget(nameError_);
  identification_ = field(QStringLiteral("Identificación"), customer_ ? customer_->identification.value_or(QString()) : QString());
  column->addWidget(new QLabel(QStringLiteral("Tipo de identificación"), this));
  type_ = new QComboBox(this);
  type_->addItems(identificationTypes());
  // A stored type outside the list leaves the box on its first entry, and buildModel takes
  // whatever the box shows.
  if (customer_ && identificationTypes().contains(customer_->customerType)) type_->setCurrentText(customer_->customerType);
  column->addWidget(type_);
  phone_ = field(QStringLiteral("Teléfono"), customer_ ? customer_->phone.value_or(QString()) : QString());
  email_ = field(QStringLiteral("Email"), customer_ ? customer_->email.value_or(QString()) : QString());
  address_ = field(QStringLiteral("Dirección"), customer_ ? customer_->address.value_or(QString()) : QString());
  column->addStretch(1);
  save_ = new QPushButton((customer_ ? QStringLiteral("✓ Guardar") : QStringLiteral("✓ Agregar")) + QStringLiteral("   F2"),
                          this);
  save_->setObjectName(QStringLiteral("CustomerModalSave"));
  save_->setFocusPolicy(Qt::NoFocus);
  column->addWidget(save_);
  connect(save_, &QPushButton::clicked, this, [this] { saveDetached(); });
  connect(close, &QPushButton::clicked, this, [this] { ::closeDialog(this); });
  // Enter walks the fields; on the last one it saves.
  const QList<QLineEdit*> order{name_, identification_, phone_, email_, address_};
  // Five fields give four links: name, identification, phone, email, address. The type box is not
  // in the chain. Each lambda copies its target pointer because the list ends with the
  // constructor.
  for (int i = 0; i + 1 < order.size(); ++i)
    connect(order[i], &QLineEdit::returnPressed, this, [next = order[i + 1]] { next->setFocus(); });
  connect(address_, &QLineEdit::returnPressed, this, [this] { saveDetached(); });
}

// Sees the keys of the line edits before they do. Returning true consumes F2, so the same press
// cannot travel on to keyPressEvent and ask for a second save.
bool CustomerModalForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F2 && !key->isAutoRepeat()) {
      saveDetached();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void CustomerModalForm::keyPressEvent(QKeyEvent* event) {
  // Auto-repeat is left out so that holding a key down asks for one save, not a stream of them.
  if (!event->isAutoRepeat() &&
      (event->key() == Qt::Key_F2 || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    saveDetached();
    return;
  }
  QFrame::keyPressEvent(event);
}

void CustomerModalForm::saveDetached() { detach(saveCustomer(), QStringLiteral("CustomerModalForm::saveCustomer")); }

CustomerModel CustomerModalForm::buildModel() const {
  CustomerModel model;
  // An edit must keep the id, since it names the record to update; a new customer gets the current
  // time in milliseconds as its id.
  model.id = customer_ ? customer_->id : TimeSource::current().nowMsSinceEpoch();
  model.name = name_->text().trimmed();
  model.identification = textOrNone(identification_);
  model.phone = textOrNone(phone_);
  model.email = textOrNone(email_);
  model.address = textOrNone(address_);
  model.customerType = type_->currentText();
  model.createdAt = customer_ ? customer_->createdAt : TimeSource::current().localNow();
  return model;
}

QCoro::Task<void> CustomerModalForm::saveCustomer() {
  nameError_->hide();
  if (name_->text().trimmed().isEmpty()) {
    nameError_->setText(QStringLiteral("El nombre es obligatorio"));
    nameError_->show();
    co_return;
  }
  const CustomerModel model = buildModel();
  // Checked and set with no await in between, so a second F2 or click during a running save stops
  // here.
  if (saving_) co_return;
  saving_ = true;
  QPointer<CustomerModalForm> self(this);
  // The copy lives in the coroutine frame. If the form is destroyed during the await, the callable
  // and its captures still exist for the action that is running.
  CustomerSaveAction action = onSave_;
  try {
    auto saved = action(model);
    co_await std::move(saved);
  } catch (...) {
    // Clearing the flag lets the user try again after a failure. The form may be gone by now, so
    // members are reached only through the QPointer.
    if (self) self->saving_ = false;
    throw;
  }
  if (!self) co_return;
  saving_ = false;
  Navigator* navigator = Navigator::rootOf(this);
  // With another route above the form, it stays up even though the save succeeded.
  if (!navigator || navigator->isInTopRoute(this)) ::closeDialog(this);
}

CustomerModalForm* showCustomerModal(QWidget* context, CustomerSaveAction onSave, std::optional<CustomerModel> customer) {
  auto* form = new CustomerModalForm(std::move(onSave), std::move(customer));
  Navigator* navigator = context ? Navigator::rootOf(context) : nullptr;
  const int windowWidth = navigator ? navigator->width() : 1440;
  // A window of 1440 gives 480; one of 500 gives 450. Without a navigator the assumed width of
  // 1440 also leads to 480.
  form->setFixedWidth(windowWidth > 550 ? 480 : int(windowWidth * 0.9));
  detach(showPopup(navigator, form, sideSheetOptions()), QStringLiteral("showCustomerModal"));
  QPointer<CustomerModalForm> focusTarget(form);
  // Runs once control is back in the event loop, after the popup has been started. The form itself
  // takes the focus, so keyPressEvent receives the keys until a field is chosen.
  QTimer::singleShot(0, form, [focusTarget] {
    if (focusTarget) focusTarget->setFocus();
  });
  return form;
}
