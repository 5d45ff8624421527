#pragma once
// The first data of a new file: the standard roles with their grants, the
// permission catalogue, the administrator, the default customer and the first
// production calibration. Each seed looks at what is stored and adds only what
// is missing; the grants of the three standard roles are rewritten on every run.
// Worker side: run inside the opening (creation sequence or upgrade steps).

#include <QDateTime>
#include <QString>

class AppDatabase;

class DatabaseSeeds {
public:
  // Roles, permissions, role grants and the user "admin". The administrator is
  // created only when missing, with the bcrypt hash of `initialAdminPassword`
  // (the installation's configured value); an existing "admin" keeps its
  // password, flag and roles. Throws std::invalid_argument when the
  // administrator has to be created and the password is empty.
  static void initializeSeedData(AppDatabase& db, const QString& initialAdminPassword);

  // Customer 1 "Consumidor final" when missing. A failure is printed and
  // rethrown: recording the schema without customer 1 would break every sale
  // to the default customer, so the creation must fail and run again.
  static void seedDefaultCustomers(AppDatabase& db);

  // Calibration "1.0.0" (source "seed") when no calibration is active, its
  // coefficients matched to catalogue products by normalised name. The JSON's
  // createdAt is the current time, or `createdAt` (the row's created_at keeps
  // the column default either way).
  static void seedInitialProductionCalibration(AppDatabase& db);
  static void seedInitialProductionCalibration(AppDatabase& db, const QDateTime& createdAt);
};

namespace seed_messages {
inline const char* const kPermissionNotFound = "⚠️ Permiso no encontrado: ";
inline const char* const kCustomerSeedFailed = "⚠️ Error seed clientes: ";
inline const char* const kUnmatchedCalibrationProducts1 = "🏭 Calibración inicial: ";
inline const char* const kUnmatchedCalibrationProducts2 =
    " producto(s) del MD no se encontraron por nombre exacto en el catálogo y quedaron sin enlazar "
    "(agrégalos/vinculalos más adelante): ";
}  // namespace seed_messages
