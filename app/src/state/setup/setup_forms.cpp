/*
 * Checks the texts typed in the wizard and writes them through the settings holders read from the
 * provider container. Validation touches no stored state, and the business check expects texts
 * that went through trimmed() first. The writers look at a holder's record before saving, since
 * the new values go into a copy of it, and a holder without one is passed over silently. Writes
 * run one after another, and goOnAfterFailure lets the wizard advance past a SettingsSaveError.
 */
#include "state/setup/setup_forms.h"

#include "store/engine/app_database.h"
#include "state/printing/billing_preview_provider.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"
#include "state/access/user_provider.h"

#include <QRegularExpression>

const QString SetupBusinessForm::kNameMissing = QStringLiteral("Debes ingresar el nombre del negocio.");
const QString SetupBusinessForm::kEmailMissing = QStringLiteral("Debes ingresar un correo para continuar.");
const QString SetupBusinessForm::kEmailInvalid = QStringLiteral("El correo ingresado no es válido.");

SetupBusinessFields SetupBusinessForm::trimmed(const SetupBusinessFields& typed) {
  return {typed.name.trimmed(), typed.phone.trimmed(), typed.address.trimmed(), typed.email.trimmed()};
}

std::optional<QString> SetupBusinessForm::validate(const SetupBusinessFields& trimmed) {
  // Text before the at sign; after it a point with text on both sides; one at sign only.
  static const QRegularExpression email(QRegularExpression::anchoredPattern(QStringLiteral("[^@]+@[^@]+\\.[^@]+")));
  // The order decides which message appears: with both name and e-mail empty only the missing name
  // is reported. Phone and address are optional and have no check.
  if (trimmed.name.isEmpty()) return kNameMissing;
  if (trimmed.email.isEmpty()) return kEmailMissing;
  if (!email.match(trimmed.email).hasMatch()) return kEmailInvalid;
  return std::nullopt;
}

// The e-mail stays empty here because it is kept in the general settings; storedEmail() supplies
// it.
std::optional<SetupBusinessFields> SetupBusinessForm::fromInvoiceDesign(Ref ref) {
  const BillingPreviewModel* design = ref.read(billingPreviewProvider).record();
  if (!design) return std::nullopt;
  return SetupBusinessFields{design->businessName, design->phone, design->address, QString()};
}

std::optional<QString> SetupBusinessForm::storedEmail(Ref ref) {
  const GeneralSettingsModel* settings = ref.read(generalSettingsProvider).record();
  if (!settings) return std::nullopt;
  // An empty string means the settings are held but have no e-mail, while nullopt above means no
  // settings are held.
  return settings->businessEmail.value_or(QString());
}

bool SetupBusinessForm::isLoading(Ref ref) {
  return ref.read(billingPreviewProvider).state().isLoading() ||
         ref.read(generalSettingsProvider).state().isLoading() || ref.read(closingSettingsProvider).state().isLoading();
}

namespace {

// Puts the business data into the print design `holder` holds, when it holds one.
template <class Holder>
QCoro::Task<void> saveIntoDesign(Holder* holder, SetupBusinessFields fields) {
  const auto* held = holder->record();
  if (!held) co_return;
  // Works on a copy, so the held record stays as it was until the holder saves, and the design's
  // other fields keep their values.
  auto design = *held;
  design.businessName = fields.name;
  design.phone = fields.phone;
  design.address = fields.address;
  QCoro::Task<void> saving = holder->save(design);
  co_await std::move(saving);
}

// The wizard goes on after a failed settings write: the holder logged it and
// keeps its record.
QCoro::Task<void> goOnAfterFailure(QCoro::Task<void> write) {
  // A QCoro task starts running when it is created and keeps its exception until awaited, so the
  // failure surfaces here, inside the try. Other exception types still pass to the caller.
  try {
    co_await std::move(write);
  } catch (const SettingsSaveError&) {
  }
}

}  // namespace

QCoro::Task<void> SetupBusinessForm::save(Ref ref, SetupBusinessFields trimmed) {
  QCoro::Task<void> invoice = saveIntoDesign(&ref.read(billingPreviewProvider), trimmed);
  co_await std::move(invoice);
  QCoro::Task<void> closing = goOnAfterFailure(saveIntoDesign(&ref.read(closingSettingsProvider), trimmed));
  co_await std::move(closing);
  // Without a record the setter would do nothing (or fail with the held error).
  GeneralSettingsNotifier& general = ref.read(generalSettingsProvider);
  if (general.record()) {
    QCoro::Task<void> saving = goOnAfterFailure(general.updateBusinessEmail(trimmed.email));
    co_await std::move(saving);
  }
}

const QString SetupPasswordForm::kBothEmpty =
    QStringLiteral("Si no deseas cambiar la contraseña ahora, puedes saltar este paso.");
const QString SetupPasswordForm::kBlankBorders =
    QStringLiteral("La contraseña no puede empezar ni terminar con espacios.");
const QString SetupPasswordForm::kTooShort = QStringLiteral("La nueva contraseña debe tener al menos 6 caracteres.");
const QString SetupPasswordForm::kMismatch = QStringLiteral("La confirmación no coincide con la nueva contraseña.");
const QString SetupPasswordForm::kSaveFailed = QStringLiteral("Ocurrió un error al intentar actualizar la contraseña.");

std::optional<QString> SetupPasswordForm::validate(const QString& newPassword, const QString& confirmation) {
  // Must come before the border check: "   " with an empty confirmation would otherwise be refused
  // for its blanks instead of offering to skip the step.
  if (newPassword.trimmed().isEmpty() && confirmation.trimmed().isEmpty()) return kBothEmpty;
  if (newPassword != newPassword.trimmed() || confirmation != confirmation.trimmed()) return kBlankBorders;
  // One empty field gets this far: an empty password with "abc123" as confirmation is too short,
  // while "abc123" with an empty confirmation is a mismatch. size() counts UTF-16 units, so an
  // emoji outside the basic plane counts as two.
  if (newPassword.size() < kMinLength) return kTooShort;
  if (confirmation != newPassword) return kMismatch;
  return std::nullopt;
}

QCoro::Task<std::optional<QString>> SetupPasswordForm::save(Ref ref, QString password) {
  bool failed = false;
  try {
    // The call itself is inside the try, so a failure while starting the write is turned into
    // kSaveFailed as well.
    QCoro::Task<void> write = ref.read(userProvider).updateAdminPassword(password);
    co_await std::move(write);
  } catch (...) {
    failed = true;
  }
  if (failed) co_return kSaveFailed;
  co_return std::nullopt;
}

QCoro::Task<void> finishFirstSetup(Ref ref) {
  GeneralSettingsNotifier& general = ref.read(generalSettingsProvider);
  // Returns without telling the caller, and the setup stays unmarked.
  if (!general.record()) co_return;
  QCoro::Task<void> marking = goOnAfterFailure(general.markSetupCompleted());
  co_await std::move(marking);
}
