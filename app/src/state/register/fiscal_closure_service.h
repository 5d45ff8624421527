#pragma once
// Closes the register: gathers the closing's sales, movements and shift
// counts, computes the figures in cents, stores the detail rows and closes
// the closing in one transaction, then reports (reload, cloud, print, e-mail,
// backup). Once the transaction has committed the close has succeeded: a
// reporting step that fails is a logged warning, never a failed close. The
// report is printed here, by the closing printer helper; the calling screen
// only says where a failed print shows its message.
//
//   auto screen = closingScreenOf(ref, dialog);   // ui/register/register_close_ui.h
//   co_await FiscalClosureService::saveFiscalClosureDetails(id, ref, screen, {{"Efectivo", "18,750"}}, obs);

#include "base/backup/backup_outcome.h"
#include "base/state/provider_container.h"
#include "domain/register/closing_preview_model.h"
#include "domain/register/closing_report_data.h"
#include "domain/register/closing_figures.h"
#include "domain/register/fiscal_closure_model.h"
#include "services/printing/print_context.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// What the close needs of the calling screen, so it runs without widgets.
class ClosingScreenPort {
public:
  using BackupAction = std::function<QCoro::Task<BackupOutcome>()>;
  virtual ~ClosingScreenPort() = default;
  // The calling screen is still shown.
  virtual bool isShown() const = 0;
  // Where the automatic print's failure shows: the screen, while it lives.
  virtual PrintContext printContext() const = 0;
  // Runs the automatic backup under the screen's progress dialog.
  virtual QCoro::Task<void> runBackupWithProgress(BackupAction action) = 0;
};

struct ClosingOutcome {
  ClosingFigures figures;
  ClosingReport record;                        // "REPORTE CAJA"
  std::optional<ClosingReportData> cloudForm;  // as sent
  std::optional<QString> emailPdfPath;         // written for the e-mail
  QStringList warnings;                        // reporting steps that failed after the commit
};

class FiscalClosureService {
public:
  static const char* const kAutomaticObservation;  // "Cierre Global Automático (Turnos)"

  // Fails (nothing stored) with the first failure up to the write; after it,
  // completes. Counted texts empty: nothing counted, or the shifts' counts
  // when work shifts are on.
  static QCoro::Task<ClosingOutcome> saveFiscalClosureDetails(qint64 closingId, Ref ref,
                                                              std::shared_ptr<ClosingScreenPort> screen,
                                                              QHash<QString, QString> countedTexts,
                                                              std::optional<QString> observations);

  // "reporte_cierre_" + the id padded to three digits + ".pdf".
  static QString emailFileName(qint64 closingId);

private:
  struct Gathered;
  struct Closed;

  // The steps saveFiscalClosureDetails runs, in order.
  // Reads the closing, its payments and methods, its movements and, with work
  // shifts on, its shifts; computes the figures.
  static QCoro::Task<Gathered> gatherClose(qint64 closingId, Ref ref, QHash<QString, QString> countedTexts);
  // The detail rows and the close in one transaction; then the rows are published.
  static QCoro::Task<void> commitClose(qint64 closingId, Ref ref, std::vector<FiscalClosureDetailModel> details,
                                       QDateTime moment, QString status);
  // From here on every step only reports: a failure is a warning in the outcome.
  static QCoro::Task<void> reloadClosures(qint64 closingId, Ref ref);
  static QCoro::Task<ClosingPreviewModel> readClosingSettings(Ref ref);
  // The cloud form, sent in the background when the business syncs.
  static QCoro::Task<ClosingOutcome> sendToCloud(Ref ref, Closed closed, ClosingOutcome outcome);
  static QCoro::Task<ClosingOutcome> printAutomatically(Closed closed, std::shared_ptr<ClosingScreenPort> screen,
                                                        ClosingOutcome outcome);
  // The A4 report written to the temporary folder and mailed in the background.
  static QCoro::Task<ClosingOutcome> emailReport(Closed closed, ClosingOutcome outcome);
  // Takes the database the close ran on: the container may be gone by now.
  static QCoro::Task<ClosingOutcome> backUpIfDue(Closed closed, std::shared_ptr<ClosingScreenPort> screen,
                                                 ClosingOutcome outcome);
};
