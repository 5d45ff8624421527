#pragma once
// Dialogs that `gallery --dialog <name>` opens over the rendered route, by
// name, each with the native services it needs faked for the run.

#include "base/state/provider_container.h"

#include <QList>
#include <QString>
#include <functional>

namespace engine {
class BinaryMessenger;
}

struct GalleryDialog {
  QString name;
  // Fakes on the host side of the messenger, installed before the route is built.
  std::function<void(engine::BinaryMessenger* host, const QString& tempDir)> prepare;
  std::function<void(Ref)> open;
};

// The setup wizard's pages: wizard-business (and -refused, an e-mail without
// a point), wizard-password, wizard-printing, wizard-bluetooth (a scan that
// found two printers), wizard-finish.
QList<GalleryDialog> wizardDialogs();

// The print design editor: print-design:billing or print-design:closing, with
// ":0" … ":3" to open one of its panels.
QList<GalleryDialog> printDesignDialogs();

// The register: closure-count (the register day counted 250 short in cash),
// closure-count-confirm (its confirmation), closure-movements (the "Ingresos"
// chip), movement-detail (the marked withdrawal), previous-closure and
// previous-closure-shifts (closing #5, short 500), shift-close (a shift of
// closing #7 with the accumulated invoices on) and accumulated-invoices.
QList<GalleryDialog> registerDialogs();
// The catalogue and receivables: product-form (new), product-form:edit (the
// first product), product-form:refused (a refused save), categories,
// debtor-details and debt-payment (customer 2 of the demo seed),
// customer-form (saved with no name).
QList<GalleryDialog> catalogueDialogs();
// The calibration page (calibration-page, -edited with the banner, -detail,
// -versions, -coefficient, -leave) and the recipe book with three recipes
// (recipes-page, -search with no match, -form, -ingredient), pushed beside
// the sidebar of the route shown.
QList<GalleryDialog> productionPageDialogs();

class QWidget;

// The production area: production-order (new), production-order:search (the
// results under the field), production-order:items (two products added, one
// through its sub-products), production-order:edit (the newest pending
// order), production-quantity, production-breakdown, production-picker (and
// :create, nothing matching), production-detail (pending) and
// production-detail:reviewed, production-close (left over, 0,8 typed).
QList<GalleryDialog> productionDialogs();
// `--push history|calibration|recipes`: the page the production screen
// pushes; false when the route shows no production screen or the name is unknown.
bool pushProductionPage(QWidget* root, const QString& name);
// Users and roles: user-form (new), user-form:edit (the admin), role-form
// (editing "Vendedor"), permissions:role and permissions:user (role 3);
// mobile-token (a business token and three sample phones, on /ajustes/app-movil).
QList<GalleryDialog> accessDialogs();
// Payroll: employee-form (a new employee, a name typed) and employee-form:date
// (the date picker open on "Fecha de Salida"); payroll-history (four closed
// periods, one closed before the stored reports; on /planilla/historial) and
// past-periods (the same periods for the first employee, in their modal).
QList<GalleryDialog> payrollDialogs();
