#pragma once
// What the first-run setup wizard's business, administrator-password and
// finish pages check and store, apart from the widgets that show them.
//
//   SetupBusinessFields typed = SetupBusinessForm::trimmed(fields);
//   if (auto error = SetupBusinessForm::validate(typed)) { show(*error); return; }
//   co_await SetupBusinessForm::save(ref, typed);   // three saves, in order
//
//   if (auto error = SetupPasswordForm::validate(newPassword, confirmation)) { show(*error); return; }
//   if (auto error = co_await SetupPasswordForm::save(ref, newPassword)) show(*error);

#include "base/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

struct SetupBusinessFields {
  QString name;
  QString phone;
  QString address;
  QString email;
};

class SetupBusinessForm {
public:
  static const QString kNameMissing;   // "Debes ingresar el nombre del negocio."
  static const QString kEmailMissing;  // "Debes ingresar un correo para continuar."
  static const QString kEmailInvalid;  // "El correo ingresado no es válido."

  // The four texts without surrounding blanks.
  static SetupBusinessFields trimmed(const SetupBusinessFields& typed);
  // The first failing check of the trimmed texts, or none.
  static std::optional<QString> validate(const SetupBusinessFields& trimmed);

  // The invoice design's business name, phone and address, when its holder
  // holds a record.
  static std::optional<SetupBusinessFields> fromInvoiceDesign(Ref ref);
  // The stored business e-mail (empty when none), when the general settings
  // holder holds a record.
  static std::optional<QString> storedEmail(Ref ref);
  // Whether the invoice design, the general settings or the closing settings are loading.
  static bool isLoading(Ref ref);

  // Stores the trimmed texts, waiting for each: the invoice design and the
  // closing design (each when its holder holds a record) get the name, phone
  // and address; then the general settings get the e-mail. The holders report
  // no failure (a failed write becomes their error state).
  static QCoro::Task<void> save(Ref ref, SetupBusinessFields trimmed);
};

class SetupPasswordForm {
public:
  static constexpr int kMinLength = 6;
  static const QString kBothEmpty;     // "Si no deseas cambiar la contraseña ahora, puedes saltar este paso."
  static const QString kBlankBorders;  // "La contraseña no puede empezar ni terminar con espacios."
  static const QString kTooShort;      // "La nueva contraseña debe tener al menos 6 caracteres."
  static const QString kMismatch;      // "La confirmación no coincide con la nueva contraseña."
  static const QString kSaveFailed;    // "Ocurrió un error al intentar actualizar la contraseña."

  // The first failing check of the texts as typed, or none. Blanks around a
  // password are refused rather than dropped: the sign-in compares the
  // password exactly as typed, so a trimmed one could never be entered.
  static std::optional<QString> validate(const QString& newPassword, const QString& confirmation);

  // Stores `password` exactly as given for the user "admin" (userProvider);
  // kSaveFailed when the write fails, else none.
  static QCoro::Task<std::optional<QString>> save(Ref ref, QString password);
};

// The wizard's last page: marks the first setup completed when the general
// settings holder holds a record (a failed write becomes its error state);
// without a record it writes nothing. Never fails.
QCoro::Task<void> finishFirstSetup(Ref ref);
