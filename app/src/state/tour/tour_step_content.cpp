/*
 * Supplies the texts, icons and routes of the tour and converts between steps and indices. The
 * functions keep no state: the engine asks for the content again on each rebuild with an open gate
 * and places it in the view. A step with a route is one the user carries out on a screen; one
 * without is only read and confirmed.
 */
#include "state/tour/tour_step_content.h"

#include <algorithm>

// Stored indices may be out of range: -1 gives the first step and 99 the last. The cast makes the
// enum order part of the stored data, so reordering the steps would change what a saved index
// means.
TourStep tourStepAt(int index) { return TourStep(std::clamp(index, 0, kTourStepCount - 1)); }

// The enum value itself serves as the number, so it too depends on the order of the steps. The
// welcome and the end are not numbered and give 0.
int tourStepNumber(TourStep step) {
  switch (step) {
    case TourStep::product:
    case TourStep::openCash:
    case TourStep::shifts:
    case TourStep::sale:
    case TourStep::closure:
      return int(step);
    case TourStep::welcome:
    case TourStep::done:
      break;
  }
  return 0;
}

namespace {

const QString kHowTo = QStringLiteral("Cómo hacerlo");
const QString kLetsDoIt = QStringLiteral("Hagámoslo");
const QString kGotIt = QStringLiteral("Entendido");

// Only the body depends on the setting: it describes shifts as active or explains how to turn them
// on. Route and bullets stay unset, and the button leads straight to the next step.
TourStepContent shiftsContent(bool enableShifts) {
  TourStepContent c;
  c.icon = AppIcon::people;
  c.sideTitle = QStringLiteral("Turnos");
  c.title = QStringLiteral("¿Trabajas con varios cajeros?");
  c.body =
      enableShifts
          ? QStringLiteral("Tienes los turnos activados: cada cajero abre y cierra su propio turno con su usuario, "
                           "mientras la caja global sigue abierta todo el día. Así sabes cuánto vendió y cuánto "
                           "entregó cada uno.")
          : QStringLiteral("Puedes activar los turnos: cada cajero abre y cierra su propio turno con su usuario, "
                           "mientras la caja global sigue abierta todo el día. Así sabes cuánto vendió y cuánto "
                           "entregó cada uno.\n\nSe activan cuando quieras en Ajustes → Caja.");
  // Set again here because tourContentFor() returns this object in place of the one it had begun.
  c.bulletsHeading = kHowTo;
  c.primaryLabel = kGotIt;
  return c;
}

}  // namespace

// Equal arguments must give equal content: TourView compares it, so text that varied from call to
// call would make the engine emit viewChanged() on each rebuild.
TourStepContent tourContentFor(TourStep step, bool enableShifts) {
  TourStepContent c;
  c.bulletsHeading = kHowTo;
  switch (step) {
    case TourStep::welcome:
      c.icon = AppIcon::wavingHand;
      c.sideTitle = QStringLiteral("Bienvenido a Tallora");
      c.title = QStringLiteral("¡Qué alegría tenerte aquí!");
      c.body = QStringLiteral("Te acompañamos en tus primeros pasos para que en unos minutos ya estés vendiendo. "
                              "Vamos a hacerlo juntos, en tu propio sistema:");
      c.bullets = {QStringLiteral("Crear tu primer producto"), QStringLiteral("Abrir la caja"),
                   QStringLiteral("Conocer los turnos"), QStringLiteral("Hacer tu primera venta"),
                   QStringLiteral("Hacer tu primer cierre")};
      c.primaryLabel = QStringLiteral("¡Empecemos!");
      break;
    case TourStep::product:
      c.icon = AppIcon::inventory;
      c.sideTitle = QStringLiteral("Tu primer producto");
      c.title = QStringLiteral("Creemos tu primer producto");
      c.body = QStringLiteral("Todo lo que vendes vive en Productos. Con un nombre y un precio ya lo puedes vender.");
      c.bullets = {QStringLiteral("Ve a Productos y toca \"Nuevo Producto\"."),
                   QStringLiteral("Escribe el nombre y el precio."), QStringLiteral("Toca Guardar.")};
      c.primaryLabel = kLetsDoIt;
      // Must be one of the step's allowedPaths() in the engine. Otherwise keepOnStepScreen() would
      // treat the screen it has just led to as wrong and send the user there again.
      c.route = QStringLiteral("/productos");
      c.barLabel = QStringLiteral("Crea tu primer producto");
      break;
    case TourStep::openCash:
      c.icon = AppIcon::lockOpen;
      c.sideTitle = QStringLiteral("Abrir la caja");
      c.title = QStringLiteral("Ahora, abramos la caja");
      c.body = QStringLiteral("Antes de vender se abre la caja con el dinero con que empiezas el día (el sencillo "
                              "para dar vuelto).");
      c.bullets = {QStringLiteral("En Inicio toca \"Abrir Caja Global\"."),
                   QStringLiteral("Escribe el monto con que empiezas."), QStringLiteral("Confirma.")};
      c.primaryLabel = kLetsDoIt;
      // The start page, because spotFor() points at the button that opens the register only there.
      c.route = QStringLiteral("/inicio");
      c.barLabel = QStringLiteral("Abre la caja");
      break;
    case TourStep::shifts:
      return shiftsContent(enableShifts);
    case TourStep::sale:
      c.icon = AppIcon::pointOfSale;
      c.sideTitle = QStringLiteral("Primera venta");
      c.title = QStringLiteral("¡Hora de tu primera venta!");
      c.body = QStringLiteral("Si es una venta de prueba, después la puedes anular desde Inicio.");
      c.bullets = {QStringLiteral("Toca \"Nueva Venta\"."), QStringLiteral("Agrega tu producto al carrito."),
                   QStringLiteral("Presiona COBRAR, elige cómo te pagan y confirma.")};
      c.primaryLabel = kLetsDoIt;
      // Has to equal TourEngine::kSalesPath, which spotFor() and the payment tip compare the path
      // with.
      c.route = QStringLiteral("/ventas");
      c.barLabel = QStringLiteral("Haz tu primera venta");
      break;
    case TourStep::closure:
      c.icon = AppIcon::receiptLong;
      c.sideTitle = QStringLiteral("Cierre de caja");
      c.title = QStringLiteral("Último paso: el cierre");
      c.body = QStringLiteral("Al final del día se cierra la caja: cuentas el dinero y el sistema te dice si cuadra.");
      // With shifts on, the list has four entries instead of three, with the shift's own closing
      // at the top.
      if (enableShifts) c.bullets << QStringLiteral("Primero cierra tu turno.");
      c.bullets << QStringLiteral("Ve a Caja y toca \"CERRAR CAJA\".")
                << QStringLiteral("Escribe lo que contaste en cada método de pago.")
                << QStringLiteral("Confirma el cierre.");
      c.primaryLabel = kLetsDoIt;
      // The engine also accepts /caja/hoy for this step, so moving on to that page does not bring
      // the user back here.
      c.route = QStringLiteral("/caja");
      c.barLabel = QStringLiteral("Haz tu primer cierre");
      break;
    case TourStep::done:
      c.icon = AppIcon::celebration;
      c.sideTitle = QStringLiteral("¡Todo listo!");
      c.title = QStringLiteral("¡Lo lograste!");
      c.body = QStringLiteral("Creaste tu primer producto, abriste la caja, hiciste tu primera venta y tu primer "
                              "cierre. Eso es lo esencial del día a día.\n\nExplora el menú a tu ritmo: clientes, "
                              "inventario, reportes y mucho más. ¡Te deseamos muchas ventas!");
      // No route and no bar label: primary() answers this button by storing the completed status.
      c.primaryLabel = QStringLiteral("¡A vender!");
      break;
  }
  return c;
}

// Replaces the sale step's content while the tip is up. It needs no route, since primary() handles
// the tip before it looks at the step, and closing it returns to the guided sale.
TourStepContent tourPaymentTipContent() {
  TourStepContent c;
  c.icon = AppIcon::payments;
  c.sideTitle = QStringLiteral("Formas de pago");
  c.title = QStringLiteral("Cobra como prefieran tus clientes");
  c.body = QStringLiteral("Además de efectivo, puedes agregar tus propios métodos de pago (tarjeta, SINPE Móvil, "
                          "transferencia…) e incluso activar las ventas a crédito para tus clientes de confianza.");
  c.bullets = {QStringLiteral("Ajustes → Facturación → Métodos de pago"),
               QStringLiteral("Ahí mismo activa \"Habilitar Ventas a Crédito\"")};
  c.bulletsHeading = QStringLiteral("Dónde se configura");
  c.primaryLabel = kGotIt;
  return c;
}
