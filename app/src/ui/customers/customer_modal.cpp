/*
 * Fills a side panel with the fields of one customer and turns them back into a CustomerModel for
 * the caller's action. The button, F2 and Enter lead to saveDetached, which starts saveCustomer
 * without waiting for it. saveCustomer checks the name, lets buildModel read the fields, awaits
 * the action and then closes the panel. Whether customer_ holds a value decides between edit and
 * new: it gives the starting texts and the labels, and lends its id and creation time to the
 * result. saving_ spans the awaited action, so saves cannot overlap.
 */
#include "ui/customers/customer_modal.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/time/time_source.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/key_focus.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An empty optional field is stored as no value, not as an empty string. The text is not trimmed
// here, so a field holding a single space still counts as filled.
std::optional<QString> textOrNone(const catalogue::ProductTextField* field) {
  return field->text().isEmpty() ? std::nullopt : std::optional<QString>(field->text());
}

}  // namespace

const QStringList& CustomerModalForm::identificationTypes() {
  // Built once, on the first call. The constructor fills the box from this list and also checks a
  // stored type against it, so both use the same spelling.
  static const QStringList types{QStringLiteral("Cédula Fisica"), QStringLiteral("Cédula Juridica"),
                                 QStringLiteral("Pasaporte")};
  return types;
}

CustomerModalForm::CustomerModalForm(CustomerSaveAction onSave, std::optional<CustomerModel> customer, QWidget* parent,
                                     Ref ref)
    : catalogue::SidePanel(QStringLiteral("Cliente"), parent),
      onSave_(std::move(onSave)),
      customer_(std::move(customer)) {
  setObjectName(QStringLiteral("CustomerModalForm"));
  setTakesFocus(true);
  const AppTheme& t = AppTheme::current();
  auto* title = new QLabel(customer_ ? QStringLiteral("Editar Cliente") : QStringLiteral("Agregar Cliente"), this);
  title->setProperty("textRole", "headlineSmall");
  body()->addWidget(title);
  if (customer_) {
    auto* current = new QLabel(customer_->name, this);
    current->setStyleSheet(QStringLiteral("color:%1;").arg(t.semantic.muted.name()));
    body()->addWidget(current);
  }
  using Field = catalogue::ProductTextField;
  auto field = [&](Field::Options options) {
    auto* f = new Field(ref, std::move(options), this);
    // A focused field gets its keys before the panel does, so F2 is caught by this filter. The
    // type box has no filter; its F2 reaches keyPressEvent by travelling up to the panel.
    f->edit()->installEventFilter(this);
    body()->addWidget(f);
    return f;
  };
  name_ =
      field({.label = QStringLiteral("Nombre *"), .text = customer_ ? customer_->name : QString(), .onlyText = true});
  nameError_ = new QLabel(this);
  nameError_->setStyleSheet(QStringLiteral("color:%1;").arg(t.scheme.error.name()));
  nameError_->hide();
  body()->addWidget(nameError_);
  identification_ = field({.label = QStringLiteral("Identificación"),
                           .text = customer_ ? customer_->identification.value_or(QString()) : QString(),
                           .onlyNumbers = true});
  auto* typeLabel = new QLabel(QStringLiteral("Tipo de identificación"), this);
  typeLabel->setProperty("textRole", "labelLarge");
  body()->addWidget(typeLabel);
  type_ = new QComboBox(this);
  type_->setMinimumHeight(44);
  type_->addItems(identificationTypes());
  // A new customer, or a stored type that is not in the list, leaves the box on its first entry,
  // "Cédula Fisica".
  if (customer_ && identificationTypes().contains(customer_->customerType))
    type_->setCurrentText(customer_->customerType);
  body()->addWidget(type_);
  phone_ = field({.label = QStringLiteral("Teléfono"),
                  .text = customer_ ? customer_->phone.value_or(QString()) : QString(),
                  .onlyNumbers = true});
  email_ =
      field({.label = QStringLiteral("Email"), .text = customer_ ? customer_->email.value_or(QString()) : QString()});
  address_ = field({.label = QStringLiteral("Dirección"),
                    .text = customer_ ? customer_->address.value_or(QString()) : QString(),
                    .lastField = true});
  body()->addStretch(1);

  save_ = new QPushButton(appIcon(AppIcon::check, Qt::white, 20),
                          customer_ ? QStringLiteral("Guardar") : QStringLiteral("Agregar"), this);
  save_->setObjectName(QStringLiteral("CustomerModalSave"));
  // A click on the button leaves the focus where it was, so typing goes on in the same field when
  // the name check stops the save.
  save_->setFocusPolicy(Qt::NoFocus);
  save_->setMinimumHeight(56);
  save_->setCursor(Qt::PointingHandCursor);
  save_->setStyleSheet(
      QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;font-size:18px;border:none;"
                     "border-radius:14px;}")
          .arg(t.scheme.primary.name()));
  // The key that saves, as a small badge inside the button.
  auto* badgeRow = new QHBoxLayout(save_);
  badgeRow->setContentsMargins(0, 0, 14, 0);
  badgeRow->addStretch();
  auto* badge = new QLabel(QStringLiteral("F2"), save_);
  badge->setStyleSheet(QStringLiteral("color:white;background:rgba(255,255,255,60);border-radius:6px;padding:2px 6px;"
                                      "font-size:12px;font-weight:bold;"));
  badgeRow->addWidget(badge);
  body()->addWidget(save_);
  connect(save_, &QPushButton::clicked, this, [this] { saveDetached(); });
  // Enter walks the fields; on the last one it saves.
  name_->setOnSubmitted([this](QString) { identification_->edit()->setFocus(); });
  // The type box is skipped by this walk: Enter in "Identificación" goes straight to "Teléfono".
  identification_->setOnSubmitted([this](QString) { phone_->edit()->setFocus(); });
  phone_->setOnSubmitted([this](QString) { email_->edit()->setFocus(); });
  email_->setOnSubmitted([this](QString) { address_->edit()->setFocus(); });
  address_->setOnSubmitted([this](QString) { saveDetached(); });
}

QLineEdit* CustomerModalForm::nameField() const { return name_->edit(); }
QLineEdit* CustomerModalForm::identificationField() const { return identification_->edit(); }
QLineEdit* CustomerModalForm::phoneField() const { return phone_->edit(); }
QLineEdit* CustomerModalForm::emailField() const { return email_->edit(); }
QLineEdit* CustomerModalForm::addressField() const { return address_->edit(); }

bool CustomerModalForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F2 && !key->isAutoRepeat()) {
      saveDetached();
      // The press is swallowed, so it does not travel on to keyPressEvent and start the save a
      // second time. A held key's repeats are not taken here.
      return true;
    }
  }
  return catalogue::SidePanel::eventFilter(watched, event);
}

void CustomerModalForm::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // A field lets its keys travel on (its Enter after its own submit moved the
  // focus): only a key on the panel itself acts here. The window's own focus
  // widget is what the keys reach.
  QWidget* typing = keyReceiverIn(this);
  const bool inField = typing && typing != this && isAncestorOf(typing) &&
                       (qobject_cast<QLineEdit*>(typing) || qobject_cast<QComboBox*>(typing));
  // Enter in "Nombre" has already moved the focus to "Identificación" when the same event arrives
  // here; without this stop it would also save. After Enter in "Dirección" the save has been
  // started by the field itself, so the event ends here too.
  if (enter && inField) {
    event->accept();
    return;
  }
  if (!event->isAutoRepeat() && (event->key() == Qt::Key_F2 || enter)) {
    saveDetached();
    return;
  }
  // The panel holds the focus when it opens: a name typed at once starts in "Nombre".
  const QString text = event->text();
  // Ctrl, Alt and Meta are ruled out so that shortcuts do not type into the name. Shift is
  // allowed, so a capital first letter arrives as typed.
  if (!inField && !text.isEmpty() && text.front().isPrint() &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    QLineEdit* name = name_->edit();
    name->setFocus(Qt::OtherFocusReason);
    // The key is handed over only once the name field really receives keys; otherwise it goes to
    // the base class. If the field lets it travel back up, inField is true by then and it is not
    // sent again.
    if (keyReceiverIn(this) == name) {
      QApplication::sendEvent(name, event);
      return;
    }
  }
  catalogue::SidePanel::keyPressEvent(event);
}

void CustomerModalForm::saveDetached() { detach(saveCustomer(), QStringLiteral("CustomerModalForm::saveCustomer")); }

CustomerModel CustomerModalForm::buildModel() const {
  CustomerModel model;
  // An edit keeps the id and, below, the creation time, so the action gets the same customer back.
  // A new one takes the current time in milliseconds as its id.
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
  // A message from an earlier try goes first, so a corrected name does not save with the old error
  // still showing.
  nameError_->hide();
  if (name_->text().trimmed().isEmpty()) {
    nameError_->setText(QStringLiteral("El nombre es obligatorio"));
    nameError_->show();
    co_return;
  }
  const CustomerModel model = buildModel();
  // The flag is set before the first wait. A second F2 during the write ends here, and the first
  // save goes on undisturbed.
  if (saving_) co_return;
  saving_ = true;
  QPointer<CustomerModalForm> self(this);
  // The action is copied into the coroutine, so the callable and its captures stay alive through
  // the wait even if the form and its onSave_ are destroyed.
  CustomerSaveAction action = onSave_;
  try {
    auto saved = action(model);
    co_await std::move(saved);
  } catch (...) {
    // The call itself stands inside the try as well, so a throw before the first wait also frees
    // the flag and the user can try again. The form may be gone by now, hence the check.
    if (self) self->saving_ = false;
    throw;
  }
  // With the form destroyed during the wait, no member may be touched from here on.
  if (!self) co_return;
  saving_ = false;
  Navigator* navigator = Navigator::rootOf(this);
  // Under a navigator the form closes only while it is in the top route; with another route above,
  // it stays. The leading :: picks the global closeDialog, not a member of the same name.
  if (!navigator || navigator->isInTopRoute(this)) ::closeDialog(this);
}

CustomerModalForm* showCustomerModal(QWidget* context, CustomerSaveAction onSave, std::optional<CustomerModel> customer,
                                     Ref ref) {
  auto* form = new CustomerModalForm(std::move(onSave), std::move(customer), nullptr, ref);
  // A null context is allowed and gives showPopup a null navigator.
  Navigator* navigator = context ? Navigator::rootOf(context) : nullptr;
  PopupOptions options = sideSheetOptions();
  options.name = form->barrierLabel();
  detach(showPopup(navigator, form, options), QStringLiteral("showCustomerModal"));
  return form;
}

#include "moc_customer_modal.cpp"
