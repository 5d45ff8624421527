/*
 * Runs the update dialog as a set of stages. A button reaches trigger(), which starts skip() or
 * startUpdate() detached, or emits a signal; closing the dialog and ending the program are left to
 * whoever handles closeRequested and exitRequested. Stage changes and accepted progress reports
 * update the shared fields and then emit changed(), and the getters compute texts, buttons and
 * progress from those fields on each call. The coroutines hold a QPointer to the controller
 * because it may be destroyed while they are suspended.
 */
#include "state/update/update_dialog_controller.h"

#include "base/async/detach.h"
#include "base/format/date_format.h"
#include "base/time/time_source.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

const QString UpdateDialogController::kUnexpectedFailure = QStringLiteral("No se pudo completar la actualización.");
const QString UpdateDialogController::kInstallerRefused =
    QStringLiteral("No se dio el permiso para instalar. Vuelve a intentarlo y acepta el aviso de Windows.");
const QString UpdateDialogController::kInstallerNotOpened =
    QStringLiteral("No se pudo abrir el instalador descargado. Vuelve a intentarlo.");

// Counts the postponement now on offer as spent: 0 used gives 2, 1 gives 1, 2 or more give 0. The
// bound of 3 is reached only by a negative count.
int updateSkipsLeft(int skipsUsed) { return std::clamp(2 - skipsUsed, 0, 3); }

// Divides by 1024 × 1024, so 12582912 bytes give "12,0 MB". QString::number writes a point
// whatever the system's locale, so replacing the point is enough.
QString formatMegabytes(qint64 bytes) {
  return QString::number(double(bytes) / 1048576.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) +
         QStringLiteral(" MB");
}

QString updateOfferLine(const AvailableUpdate& update) {
  QStringList parts{QStringLiteral("Versión ") + update.version};
  if (update.releasedAt) {
    // The day is taken in local time, since a moment near midnight UTC can fall on another date
    // here.
    const QDate day = update.releasedAt->toLocalTime().date();
    parts << QStringLiteral("publicada el %1 de %2").arg(day.day()).arg(spanishMonthName(day.month()));
  }
  if (update.sizeBytes && update.channel != UpdateChannel::microsoftStore) parts << formatMegabytes(*update.sizeBytes);
  return parts.join(QStringLiteral(" · "));
}

// The order of the tests is the policy. A Store update comes before everything else, and an
// earlier failed install hides the mandatory text: a mandatory update that failed before gets the
// warning, not the error.
UpdatePolicyNotice updatePolicyNotice(const AvailableUpdate& update, bool canSkip, int skipsLeft,
                                      bool installFailedBefore) {
  if (update.channel == UpdateChannel::microsoftStore)
    return {UpdateTone::primary, QStringLiteral("Microsoft Store instala la actualización automáticamente; también "
                                                "puedes abrirla para actualizar ya.")};
  if (installFailedBefore)
    return {UpdateTone::warning,
            QStringLiteral("La vez anterior la actualización no se pudo instalar en este equipo. "
                           "Puede seguir usando esta versión y volver a intentarlo cuando quiera.")};
  if (update.mandatory)
    return {UpdateTone::error,
            QStringLiteral("Esta actualización es obligatoria porque incluye correcciones importantes.")};
  // skipsLeft excludes the postponement now on offer: 1 reads "1 vez más", while 0 with canSkip
  // falls to the next branch, the last chance.
  if (canSkip && skipsLeft >= 1) {
    const QString times = skipsLeft == 1 ? QStringLiteral("1 vez más") : QStringLiteral("%1 veces más").arg(skipsLeft);
    return {UpdateTone::warning, QStringLiteral("Puedes posponerla ") + times +
                                     QStringLiteral(". A la %1.ª apertura la actualización será obligatoria.")
                                         .arg(AppUpdateService::kMaxSkips + 1)};
  }
  if (canSkip)
    return {UpdateTone::warning, QStringLiteral("Esta es la última vez que puedes posponerla: en la próxima apertura "
                                                "la actualización será obligatoria.")};
  return {UpdateTone::error, QStringLiteral("Ya pospusiste esta actualización 3 veces. Para seguir usando Tallora es "
                                            "necesario actualizar.")};
}

UpdateDialogController::UpdateDialogController(AvailableUpdate update, bool canSkip, int skipsLeft,
                                               bool installFailedBefore, QObject* parent)
    : QObject(parent),
      update_(std::move(update)),
      canSkip_(canSkip),
      skipsLeft_(std::clamp(skipsLeft, 0, 3)),
      installFailedBefore_(installFailedBefore) {}

QString UpdateDialogController::title() const {
  switch (stage_) {
    case UpdateStage::offer:
      return QStringLiteral("¡Hay una nueva versión de Tallora!");
    case UpdateStage::downloading:
      // Verifying is not a stage of its own but a flag within downloading, so both texts belong to
      // this case.
      return verifying_ ? QStringLiteral("Verificando el archivo…")
                        : QStringLiteral("Descargando la versión ") + update_.version + QStringLiteral("…");
    case UpdateStage::installing:
      return QStringLiteral("Instalando la versión ") + update_.version + QStringLiteral("…");
    case UpdateStage::macOpened:
      return QStringLiteral("Último paso");
    case UpdateStage::error:
      return QStringLiteral("No se pudo actualizar");
  }
  return {};
}

QString UpdateDialogController::body() const {
  switch (stage_) {
    case UpdateStage::offer:
      return updateOfferLine(update_);
    case UpdateStage::downloading:
      return verifying_ ? QStringLiteral("Comprobamos que la descarga esté completa y sea segura.")
                        : QStringLiteral("No cierres Tallora. Tus datos se conservan.");
    case UpdateStage::installing:
      return QStringLiteral("Si Windows te pregunta si permites que la aplicación haga cambios, toca \"Sí\". Tallora "
                            "se cerrará y se abrirá de nuevo en unos segundos, ya actualizado.");
    case UpdateStage::macOpened:
      return QStringLiteral("Se abrió el instalador. Cierra Tallora, arrastra el ícono de Tallora a la carpeta "
                            "Aplicaciones (elige \"Reemplazar\") y vuelve a abrir el programa.");
    case UpdateStage::error:
      // fail() sets a message before entering this stage; the fallback serves preview(), which may
      // show it without one.
      return error_.value_or(QStringLiteral("Ocurrió un error."));
  }
  return {};
}

UpdatePolicyNotice UpdateDialogController::notice() const {
  return updatePolicyNotice(update_, canSkip_, skipsLeft_, installFailedBefore_);
}

QList<UpdateButton> UpdateDialogController::buttons() const {
  QList<UpdateButton> out;
  switch (stage_) {
    case UpdateStage::offer:
      // An earlier failed install is tested before canSkip_, so the user may go on even where
      // postponing is not allowed. With neither, the primary button stands alone.
      if (installFailedBefore_) {
        out << UpdateButton{UpdateAction::continueForNow, QStringLiteral("Continuar por ahora"), false};
      } else if (canSkip_) {
        out << UpdateButton{UpdateAction::notNow, QStringLiteral("Ahora no"), false};
      }
      if (update_.channel == UpdateChannel::microsoftStore) {
        out << UpdateButton{UpdateAction::openStore, QStringLiteral("Abrir Microsoft Store"), true};
      } else {
        out << UpdateButton{UpdateAction::update, QStringLiteral("Actualizar ahora"), true};
      }
      break;
    case UpdateStage::downloading:
    case UpdateStage::installing:
      break;
    case UpdateStage::macOpened:
      if (canSkip_) out << UpdateButton{UpdateAction::later, QStringLiteral("Más tarde"), false};
      out << UpdateButton{UpdateAction::closeTallora, QStringLiteral("Cerrar Tallora"), true};
      break;
    case UpdateStage::error:
      // Offered whatever canSkip_ says, so a failed update does not keep the user out of the
      // program.
      out << UpdateButton{UpdateAction::continueForNow, QStringLiteral("Continuar por ahora"), false};
      out << UpdateButton{UpdateAction::retry, QStringLiteral("Reintentar"), true};
      break;
  }
  return out;
}

std::optional<double> UpdateDialogController::fraction() const {
  // Indeterminate also while verifying, when the bytes have arrived but work goes on. A total of 0
  // is excluded because it would be the divisor.
  if (stage_ != UpdateStage::downloading || verifying_ || !total_ || *total_ == 0) return std::nullopt;
  return std::clamp(double(received_) / double(*total_), 0.0, 1.0);
}

QString UpdateDialogController::sizeText() const {
  QString text = formatMegabytes(received_);
  if (total_) text += QStringLiteral(" de ") + formatMegabytes(*total_);
  return text;
}

// Unlike fraction(), this ignores the stage and verifying_: 12582912 of 88394957 bytes give "14%",
// and the text stays at "100%" during verification.
QString UpdateDialogController::percentText() const {
  if (!total_ || *total_ == 0) return {};
  const double f = std::clamp(double(received_) / double(*total_), 0.0, 1.0);
  return QString::number(qRound(f * 100)) + QLatin1Char('%');
}

void UpdateDialogController::trigger(UpdateAction action) {
  switch (action) {
    case UpdateAction::notNow:
    case UpdateAction::later:
      detach(skip(), QStringLiteral("UpdateDialog::skip"));
      break;
    // Closes without calling skip(), so no postponement is recorded.
    case UpdateAction::continueForNow:
      emit closeRequested();
      break;
    case UpdateAction::update:
    case UpdateAction::openStore:
    case UpdateAction::retry:
      detach(startUpdate(), QStringLiteral("UpdateDialog::startUpdate"));
      break;
    case UpdateAction::closeTallora:
      emit exitRequested(0);
      break;
  }
}

// The close waits until registerSkip() has finished. self is tested afterwards because the dialog
// may have gone in the meantime.
QCoro::Task<void> UpdateDialogController::skip() {
  QPointer<UpdateDialogController> self(this);
  QCoro::Task<void> recording = AppUpdateService::registerSkip(update_.version);
  co_await std::move(recording);
  if (self) emit self->closeRequested();
}

QCoro::Task<void> UpdateDialogController::startUpdate() {
  QPointer<UpdateDialogController> self(this);
  // The copy lives in the coroutine's frame, so the version and channel stay readable after a
  // suspension even if the controller is gone.
  const AvailableUpdate update = update_;
  // The Store path leaves the stage at what it was, whatever openStore() answers.
  if (update.channel == UpdateChannel::microsoftStore) {
    QCoro::Task<bool> opening = AppUpdateService::openStore();
    co_await std::move(opening);
    co_return;
  }
  // One download at a time.
  if (stage_ == UpdateStage::downloading || stage_ == UpdateStage::installing) co_return;
  // A retry comes here with the values of the failed attempt, so they are cleared before
  // setStage() emits changed(). total_ starts from the offer's size, which lets the bar stand at 0
  // before the first report; without a size it runs indeterminate.
  received_ = 0;
  total_ = update.sizeBytes;
  verifying_ = false;
  error_.reset();
  setStage(UpdateStage::downloading);

  // Kept until after the try block, so both handlers share one test of self.
  std::optional<QString> failure;
  try {
    // Captures self rather than this, since a report can arrive after the controller is destroyed.
    AppUpdateService::Progress progress = [self](qint64 received, std::optional<qint64> total) {
      if (self) self->onProgress(received, total);
    };
    QCoro::Task<QString> fetching = AppUpdateService::download(update, std::move(progress));
    const QString file = co_await std::move(fetching);
    if (!self) co_return;
    if (update.channel == UpdateChannel::windowsInstaller) {
      self->setStage(UpdateStage::installing);
      // Noted before the launch, because a successful launch leads to the end of this program.
      // From here on self may be null, so the steps use locals and static members.
      QCoro::Task<void> noting = AppUpdateService::registerInstallAttempt(update.version);
      co_await std::move(noting);
      QCoro::Task<bool> launching = AppUpdateService::launchWindowsInstaller(file);
      const bool started = co_await std::move(launching);
      if (started) {
        // The installing texts stay up for 1200 ms before the program is asked to end.
        QCoro::Task<void> pause = TimeSource::current().sleep(kInstallerExitDelayMs);
        co_await std::move(pause);
        if (self) emit self->exitRequested(0);
        co_return;
      }
      if (self) self->fail(kInstallerRefused);
      co_return;
    }
    // Any channel other than the two tested above is handled as a disk image. The stage remains
    // downloading until openMacDmg() has answered.
    QCoro::Task<void> noting = AppUpdateService::registerInstallAttempt(update.version);
    co_await std::move(noting);
    QCoro::Task<bool> opening = AppUpdateService::openMacDmg(file);
    const bool opened = co_await std::move(opening);
    if (!self) co_return;
    // "Se abrió el instalador" only when the system took the file.
    if (opened) {
      self->setStage(UpdateStage::macOpened);
    } else {
      self->fail(kInstallerNotOpened);
    }
  } catch (const UpdateException& e) {
    // An UpdateException brings the text shown to the user; anything else gets the fixed message.
    failure = e.message();
  } catch (...) {
    failure = kUnexpectedFailure;
  }
  if (failure && self) self->fail(*failure);
}

void UpdateDialogController::preview(UpdateStage stage, qint64 received, std::optional<qint64> total,
                                     std::optional<QString> error) {
  received_ = received;
  total_ = total;
  // Same rule as in onProgress(), so a picture with received equal to total shows the verifying
  // texts.
  verifying_ = total && received >= *total;
  error_ = std::move(error);
  setStage(stage);
}

void UpdateDialogController::setStage(UpdateStage stage) {
  stage_ = stage;
  emit changed();
}

void UpdateDialogController::fail(const QString& message) {
  // Set before the stage, because setStage() emits changed() and body() then reads error_.
  error_ = message;
  setStage(UpdateStage::error);
}

void UpdateDialogController::onProgress(qint64 received, std::optional<qint64> total) {
  // A report that comes after the stage has moved on must not alter the numbers or flag of the new
  // stage.
  if (stage_ != UpdateStage::downloading) return;
  received_ = received;
  total_ = total;
  // Verifying begins when the last byte is in: 100 of 100 sets it, 99 of 100 does not, and an
  // unknown total never does.
  verifying_ = total && received >= *total;
  emit changed();
}

#include "moc_update_dialog_controller.cpp"
