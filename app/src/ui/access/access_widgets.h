#pragma once
// What the users and roles pages share: their header (back arrow, title,
// actions at the right), the header button that shows whether its right
// passes, the 480-wide form panel and the access-denied note.

#include "base/icons/app_icon.h"
#include "ui/catalog/catalogue_widgets.h"

#include <QCoro/QCoroTask>
#include <QPushButton>
#include <any>

class QHBoxLayout;
class QLabel;

namespace access_ui {

// The back arrow (to `backTo`) and the title; add the actions to the row.
QHBoxLayout* pageHeader(QWidget* page, const QString& title, const QString& backTo);

// Raised in the primary colours with `icon` when `allowed`, else flat and
// muted with a lock icon.
void styleRightButton(QPushButton* button, AppIcon icon, bool allowed);

// "Acceso denegado: No tienes permiso." in the error colour on the root of
// `from`, its notes removed first.
inline void showAccessDenied(const QWidget* from) { catalogue::showAccessDenied(from); }

// A form panel along the right edge over a 20 % black veil; completes when
// it closes, with what it was closed with.
QCoro::Task<std::any> openFormPanel(catalogue::SidePanel* panel);

// The bold filled save button at the bottom of the forms.
QPushButton* saveButton(const QString& label, QWidget* parent);
// The outlined button of the forms that opens the permission editor.
QPushButton* permissionsButton(const QString& label, QWidget* parent);
// The foot of a form: a stretch, the red note of a failed save and the save button.
struct FormFooter {
  QLabel* error;
  QPushButton* save;
};
FormFooter addFormFooter(catalogue::SidePanel* panel, const QString& errorName, const QString& saveLabel);
// A red note under a field, hidden while empty.
QLabel* errorLabel(QWidget* parent, const QString& objectName);

}  // namespace access_ui
