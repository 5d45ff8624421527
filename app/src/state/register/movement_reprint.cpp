/*
 * Reads the movement by its id, then hands the stored row, the database and the current print
 * output to the printer helper, and completes when the helper does.
 */
#include "state/register/movement_reprint.h"

#include "store/engine/app_database.h"
#include "data/register/cash_movement_repository.h"
#include "services/register/movement_pdf.h"
#include "state/shell/app_database_provider.h"
#include "state/shell/data_access_providers.h"
#include "state/printing/print_output_provider.h"

#include <stdexcept>

QCoro::Task<void> reprintStoredMovement(Ref ref, qint64 movementId) {
  auto read = ref.read(cashMovementRepositoryProvider).run([movementId](CashMovementRepository& r) {
    return r.getMovementById(movementId);
  });
  std::optional<CashMovementModel> stored = co_await std::move(read);
  // Checked before the row is dereferenced, so a missing id stops here and nothing reaches the
  // printer.
  if (!stored) throw std::runtime_error("Movimiento no encontrado.");
  AppDatabase* db = &ref.read(appDatabaseProvider);
  auto printing = MovementPrinterHelper::printMovement(*db, *stored, ref.read(printOutputProvider));
  co_await std::move(printing);
}
