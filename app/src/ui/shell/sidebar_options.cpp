/*
 * Holds the table of sidebar sections and decides whether a signed-in user may open one.
 * sidebarOptions hands out the one shared list, and isSidebarOptionEnabled tests a single row of
 * it against an AuthState without changing either. Neither function keeps any other state, so the
 * answer must be asked for again after the user changes.
 */
#include "ui/shell/sidebar_options.h"

#include "state/access/auth_provider.h"

const QList<SidebarOption>& sidebarOptions() {
  // Built on the first call and kept until the program ends, so references to its rows stay valid.
  // The order of the rows is the order of the sections.
  static const QList<SidebarOption> options = {
      {AppIcon::home, QStringLiteral("Inicio"), QStringLiteral("/inicio"), {}},
      {AppIcon::inventory,
       QStringLiteral("Productos"),
       QStringLiteral("/productos"),
       {QStringLiteral("productos.agregar"), QStringLiteral("productos.editar"), QStringLiteral("productos.eliminar"),
        QStringLiteral("categorias.crear"), QStringLiteral("categorias.editar"), QStringLiteral("categorias.eliminar"),
        QStringLiteral("categorias.ver")}},
      {AppIcon::people,
       QStringLiteral("Clientes"),
       QStringLiteral("/clientes"),
       {QStringLiteral("clientes.agregar"), QStringLiteral("clientes.editar"), QStringLiteral("clientes.eliminar")}},
      {AppIcon::wallet,
       QStringLiteral("Cuentas por pagar"),
       QStringLiteral("/cuentas-por-cobrar"),
       {QStringLiteral("clientes.agregar"), QStringLiteral("clientes.editar"), QStringLiteral("clientes.eliminar")}},
      {AppIcon::badge,
       QStringLiteral("Planilla"),
       QStringLiteral("/planilla"),
       {QStringLiteral("empleados.crear"), QStringLiteral("empleados.editar"), QStringLiteral("empleados.eliminar"),
        QStringLiteral("gastos.registrarvale"), QStringLiteral("gastos.registrabono")}},
      {AppIcon::payments,
       QStringLiteral("Caja"),
       QStringLiteral("/caja"),
       {QStringLiteral("caja.abrir"), QStringLiteral("caja.cerrar"), QStringLiteral("caja.ver_cierres"),
        QStringLiteral("caja.agregar"), QStringLiteral("caja.retirar")}},
      {AppIcon::barChart, QStringLiteral("Reportes"), QStringLiteral("/reports"), {QStringLiteral("reportes.ver")}},
      {AppIcon::bakery, QStringLiteral("Producción"), QStringLiteral("/produccion"), {}},
      {AppIcon::settings,
       QStringLiteral("Ajustes"),
       QStringLiteral("/ajustes"),
       {QStringLiteral("usuarios.ver"), QStringLiteral("usuarios.crear"), QStringLiteral("roles.gestionar"),
        QStringLiteral("roles.crear"), QStringLiteral("configuracion.ver")}},
  };
  return options;
}

bool isSidebarOptionEnabled(const SidebarOption& option, const AuthState& auth) {
  // Without this test a row with no keys, such as Inicio or Producción, would fall through the
  // loop and come out locked.
  if (option.permissions.isEmpty()) return true;
  for (const QString& key : option.permissions) {
    // One key is enough. A user who holds only caja.retirar opens Caja, though the other four caja
    // keys are refused.
    if (auth.can(key)) return true;
  }
  return false;
}
