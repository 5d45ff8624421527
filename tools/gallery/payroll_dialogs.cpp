#include "gallery_dialogs.h"

#include "core/async/detach.h"
#include "presentation/screens/payroll/widgets/employees_list/employee_form_side_sheet.h"
#include "presentation/ui/dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

template <class T>
T* shown() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* t = dynamic_cast<T*>(w)) return t;
  return nullptr;
}

// The new-employee sheet with a name typed; with `pickExit`, the date picker
// opened on "Fecha de Salida" over it.
void openEmployeeForm(Ref ref, bool pickExit) {
  auto holder = std::make_shared<QPointer<QWidget>>();
  auto* sheet = new EmployeeFormSideSheet(ref, std::nullopt, [holder] {
    if (*holder) closeDialog(holder->data());
  });
  *holder = sheet;
  sheet->nameField()->setText(QStringLiteral("Marisol Jiménez"));
  detach(showSideSheet<bool>(ref, sheet), QStringLiteral("gallery employee form"));
  if (!pickExit) return;
  QTimer::singleShot(0, [] {
    if (auto* s = shown<EmployeeFormSideSheet>()) s->exitDateField()->click();
  });
}

}  // namespace

QList<GalleryDialog> payrollDialogs() {
  return {
      {QStringLiteral("employee-form"), nullptr, [](Ref ref) { openEmployeeForm(ref, false); }},
      {QStringLiteral("employee-form:date"), nullptr, [](Ref ref) { openEmployeeForm(ref, true); }},
  };
}
