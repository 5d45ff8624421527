/*
 * Puts the dashboard into a chosen state for the gallery and can open an overlay on it. The spec
 * reads "state:overlay" and is split by two small helpers. The calls go in order: the overrides
 * when the providers are set up, prepareDashboard before the page is built, showDashboardOverlay
 * after it has settled. Preparation writes to the database directly, so it must invalidate the
 * affected providers before it signs in.
 */
#include "dashboard_gallery.h"

#include "base/async/detach.h"
#include "store/engine/app_database.h"
#include "store/engine/database_records.h"
#include "data/register/work_shifts_dao.h"
#include "store/access/users_table.h"
#include "state/shell/app_database_provider.h"
#include "state/shell/data_access_providers.h"
#include "data/sale/invoice_repository.h"
#include "state/access/auth_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/sale/invoice_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/dashboard/invoice_detail_view.h"
#include "ui/dashboard/opening_amount_dialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

namespace {

// Accepts whatever name it is given, ignores the password and always answers with user id 1. The
// lists of users and permissions are empty.
class GalleryAuthBackend : public AuthBackend {
public:
  QCoro::Task<AuthResult> login(QString name, QString) override {
    UserModel u;
    u.id = 1;
    u.username = name;
    co_return AuthResult::ok(u);
  }
  QCoro::Task<std::vector<UserModel>> getAllUsers() override { co_return std::vector<UserModel>{}; }
  QCoro::Task<QStringList> getEffectivePermissions(qint64) override { co_return QStringList{}; }
};

// "open:panel" gives the state "open" and the overlay "panel"; plain "open" gives an empty
// overlay, which matches no dialog.
QString stateOf(const QString& spec) { return spec.section(u':', 0, 0); }
QString overlayOf(const QString& spec) { return spec.section(u':', 1, 1); }

bool knownState(const QString& state) {
  return state == QLatin1String("closed") || state == QLatin1String("conflict") || state == QLatin1String("open");
}

// Blocks the caller while still running the event loop, which the task needs to make progress.
// After 10 seconds it returns without an error and the task may still be going. The flag is
// shared, so a task that ends late doesn't write to a dead stack variable.
template <class T>
void runToEndHere(QCoro::Task<T> task) {
  auto done = std::make_shared<bool>(false);
  detach(
      [](QCoro::Task<T> t, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
        // An exception skips the line that sets the flag, so a failed task holds the caller for
        // the full 10 seconds.
        co_await std::move(t);
        *flag = true;
      }(std::move(task), done),
      QStringLiteral("gallery dashboard"));
  QElapsedTimer timer;
  timer.start();
  while (!*done && timer.elapsed() < 10000) {
    QCoreApplication::processEvents();
    QThread::usleep(500);
  }
}

}  // namespace

std::vector<ProviderOverride> dashboardGalleryOverrides(const QString& spec) {
  if (!knownState(stateOf(spec))) return {};
  return {authBackendProvider.overrideWith([](Ref&) { return std::make_unique<GalleryAuthBackend>(); })};
}

bool prepareDashboard(Ref ref, const QString& spec) {
  const QString state = stateOf(spec);
  if (!knownState(state)) return false;
  AppDatabase& db = ref.read(appDatabaseProvider);
  const bool closed = state == QLatin1String("closed");
  const bool conflict = state == QLatin1String("conflict");
  // "open" runs none of the statements and so relies on the database already having an open
  // register.
  runToEndHere(db.run([closed, conflict](AppDatabase& d) {
    if (closed)
      d.customStatement(QStringLiteral("UPDATE fiscal_closures SET status = 'closed', end_date_time = start_date_time "
                                       "WHERE status = 'open'"));
    if (conflict) {
      d.customStatement(QStringLiteral("UPDATE general_settings_table SET enable_shifts = 1"));
      // Existing shifts are closed before the new one is created; the other way round, this
      // statement would close the new shift as well.
      d.customStatement(QStringLiteral("UPDATE work_shifts SET status = 'closed', end_time = start_time"));
      const qint64 maria = d.insert(UsersCompanion::insert(QStringLiteral("maria"), QStringLiteral("x")));
      const auto open =
          d.customSelectSingleOrNull(QStringLiteral("SELECT id FROM fiscal_closures WHERE status = 'open'"));
      // A shift belongs to a fiscal closure, so without an open one none is created.
      if (open)
        d.member<WorkShiftsDao>().createShift(open->at(0).toInteger(), std::nullopt, QDateTime::currentDateTime(),
                                              maria, 0.0);
    }
    return 0;
  }));
  // The SQL above went past these providers, so they would keep serving values read earlier. They
  // are dropped before the sign-in to make what follows read the new state.
  ref.invalidate(generalSettingsProvider);
  ref.invalidate(fiscalClosureProvider);
  runToEndHere(ref.read(authProvider).login(QStringLiteral("admin"), QString()));
  return true;
}

namespace {

QCoro::Task<void> openNewestSale(Ref ref) {
  auto reading = ref.read(invoiceRepositoryProvider).run([](InvoiceRepository& r) { return r.getAllInvoices(); });
  const auto invoices = co_await std::move(reading);
  if (invoices.empty()) co_return;
  InvoiceModel newest = invoices.front();
  // The list's order isn't relied on. Of two sales with the same date, the one met first stays.
  for (const InvoiceModel& i : invoices)
    if (i.date > newest.date) newest = i;
  auto naming =
      ref.read(invoiceRepositoryProvider).run([id = newest.id](InvoiceRepository& r) { return r.getInvoiceById(id); });
  const auto named = co_await std::move(naming);
  // If the lookup by id finds nothing, the entry from the list is shown instead.
  showEditModal(ref, named.value_or(newest));
}

}  // namespace

void showDashboardOverlay(Ref ref, const QString& spec) {
  const QString overlay = overlayOf(spec);
  if (overlay == QLatin1String("panel")) detach(openNewestSale(ref), QStringLiteral("gallery dashboard"));
  if (overlay == QLatin1String("opening")) detach(OpeningAmountDialog::show(ref), QStringLiteral("gallery dashboard"));
}
