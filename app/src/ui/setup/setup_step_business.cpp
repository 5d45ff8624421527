/*
 * Collects the business name, phone, address and email, and stores them before the wizard moves
 * on. Stored values are offered as a starting point once the page has been shown, and again on
 * later changes in the three settings holders it listens to, until each source has been used once.
 * The continue button is busy while a holder loads or a save runs. Pressing it checks the fields,
 * awaits the save and calls `next_`, provided the page still exists.
 */
#include "ui/setup/setup_step_business.h"

#include "base/async/detach.h"
#include "ui/design/design_scale.h"
#include "state/printing/billing_preview_provider.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"
#include "state/setup/setup_forms.h"
#include "ui/setup/setup_step_widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

SetupStepBusiness::SetupStepBusiness(Ref ref, std::function<void()> next, QWidget* parent)
    : QWidget(parent), ref_(ref), next_(std::move(next)) {
  const DesignScale& scale = ref_.read(designScaleProvider);
  setObjectName(QStringLiteral("setupStepBusiness"));
  QVBoxLayout* column = setupPageColumn(this, scale);
  addSetupHeading(column, QStringLiteral("Configura tu negocio"),
                  QStringLiteral("Estos datos se mostrarán en facturas y reportes."), this, scale);
  error_ = new SetupNote(SetupNote::Kind::error, scale, this);
  column->addWidget(error_);
  column->addSpacing(scale.hi(12));
  QVBoxLayout* body = addSetupFormArea(column, this, scale);
  // The fields belong to the widget that carries the form area's layout, not to the page, so they
  // are placed and clipped with that area.
  QWidget* form = body->parentWidget();
  name_ = addSetupField(body, QStringLiteral("Nombre del negocio"), QString(), form, scale);
  phone_ = addSetupField(body, QStringLiteral("Teléfono (opcional)"), QString(), form, scale);
  address_ = addSetupField(body, QStringLiteral("Dirección (opcional)"), QString(), form, scale);
  auto* emailHeading = new QLabel(QStringLiteral("Correo del negocio"), form);
  emailHeading->setProperty("textRole", "titleSmall");
  body->addWidget(emailHeading);
  body->addSpacing(scale.hi(8));
  email_ = addSetupField(body, QStringLiteral("Correo electrónico"), QString(), form, scale);
  body->addStretch(1);
  continue_ = new SetupButton(QStringLiteral("Continuar"), this);
  continue_->setObjectName(QStringLiteral("setupBusinessContinue"));
  column->addWidget(continue_);

  connect(continue_, &QPushButton::clicked, this,
          [this] { detach(handleNext(), QStringLiteral("SetupStepBusiness::handleNext")); });
  // Enter in any of the four fields takes the same route as the button.
  for (QLineEdit* field : {name_, phone_, address_, email_}) {
    connect(field, &QLineEdit::returnPressed, continue_, &QPushButton::click);
  }
  // A holder that finishes loading later still fills its fields once.
  auto onChange = [this](auto&) {
    // Before the first showing nothing is filled; showEvent() takes care of that. The busy state
    // is refreshed either way, as the button depends on loading even while the page is hidden.
    if (shown_) fill();
    refreshBusy();
  };
  // The lambda takes its argument as auto&, so one handler serves all three notifier types.
  invoice_ = ref_.listen<BillingPreviewNotifier>(billingPreviewProvider, onChange);
  general_ = ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, onChange);
  closing_ = ref_.listen<ClosingSettingsNotifier>(closingSettingsProvider, onChange);
  // Sets the button for the state the holders are in now, without waiting for a change.
  refreshBusy();
}

void SetupStepBusiness::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget gets a show event each time it reappears, but the first fill is scheduled just once.
  if (shown_) return;
  shown_ = true;
  // After the first frame, as the page appears.
  QPointer<SetupStepBusiness> self(this);
  // A zero delay runs the fill when control returns to the event loop. Passing `this` as context
  // already cancels it if the page is destroyed.
  QTimer::singleShot(0, this, [self] {
    if (self) self->fill();
  });
}

void SetupStepBusiness::fill() {
  // Only empty fields: a holder that loads late never replaces what was typed.
  auto put = [](QLineEdit* field, const QString& stored) {
    if (field->text().isEmpty()) field->setText(stored);
  };
  // The flag is set only when the source returns a value, so an empty answer is tried again at the
  // next change. If the design is ready and the email is not, the first call fills three fields
  // and a later one fills just the email. Once set, a field the user has cleared stays clear.
  if (!designFilled_) {
    if (std::optional<SetupBusinessFields> design = SetupBusinessForm::fromInvoiceDesign(ref_)) {
      designFilled_ = true;
      put(name_, design->name);
      put(phone_, design->phone);
      put(address_, design->address);
    }
  }
  // Tracked apart from the design, so neither source waits for the other.
  if (!emailFilled_) {
    if (std::optional<QString> email = SetupBusinessForm::storedEmail(ref_)) {
      emailFilled_ = true;
      put(email_, *email);
    }
  }
}

// The one place that decides the busy state. Both causes are combined here, so a holder that
// finishes loading during a save does not release the button early.
void SetupStepBusiness::refreshBusy() { continue_->setBusy(saving_ || SetupBusinessForm::isLoading(ref_)); }

QString SetupStepBusiness::errorText() const { return error_->text(); }

QCoro::Task<void> SetupStepBusiness::handleNext() {
  // Same condition as the button's busy state, repeated because Enter or a direct call can get
  // here too. Saving while a holder loads is refused without a message.
  if (saving_ || SetupBusinessForm::isLoading(ref_)) co_return;
  QPointer<SetupStepBusiness> self(this);
  error_->setText(QString());
  // The trimmed copy is both checked and saved, so later edits in the fields do not affect the
  // running save.
  const SetupBusinessFields typed =
      SetupBusinessForm::trimmed({name_->text(), phone_->text(), address_->text(), email_->text()});
  if (const std::optional<QString> refusal = SetupBusinessForm::validate(typed)) {
    error_->setText(*refusal);
    // Only the missing-name refusal points to the name; every other one sends the focus to the
    // email.
    focusSetupField(*refusal == SetupBusinessForm::kNameMissing ? name_ : email_);
    co_return;
  }
  // Held while the three saves run, so a second press cannot store twice.
  saving_ = true;
  // Has to follow the change of `saving_`, which it reads; the same order applies after the save.
  refreshBusy();
  QCoro::Task<void> saving = SetupBusinessForm::save(ref_, typed);
  co_await std::move(saving);
  // The page may be gone after the wait, and then neither its members nor `next_` may be used.
  if (!self) co_return;
  saving_ = false;
  refreshBusy();
  next_();
}

#include "moc_setup_step_business.cpp"
