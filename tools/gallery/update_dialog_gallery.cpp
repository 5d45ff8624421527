/*
 * Opens the update dialog in each of its states with a sample update, without downloading anything
 * itself. Every opener adjusts a copy of the sample and goes through open(), which can put the
 * dialog's controller in a given stage before showing it. updateDialogs() ties the openers to
 * their gallery names.
 */
#include "update_dialog_gallery.h"

#include "base/async/detach.h"
#include "services/update/verified_download.h"
#include "ui/update/update_dialog.h"
#include "ui/shell/dialogs.h"

namespace {

AvailableUpdate sampleUpdate() {
  AvailableUpdate u;
  u.version = QStringLiteral("2.4.0");
  u.releasedAt = QDateTime(QDate(2025, 11, 3), QTime(9, 0));
  u.fileUrl = QStringLiteral("https://descargas.example/TalloraPOS_2.4.0.dmg");
  u.sha256 = QString(64, QLatin1Char('a'));
  // The downloading and verifying openers repeat this figure as their total; change them together.
  u.sizeBytes = 88'399'053;
  u.highlights = {QStringLiteral("Cierre de caja más rápido, con el detalle por método de pago"),
                  QStringLiteral("Reportes de ventas por categoría"),
                  QStringLiteral("Impresión de tiquetes de 58 mm más nítida"),
                  QStringLiteral("Correcciones en el inventario al anular ventas")};
  return u;
}

// Without a stage the dialog stays as constructed, and `received`, `total` and `error` are
// ignored. The preview is set before the dialog is shown, so the offer does not flash up first.
void open(Ref ref, AvailableUpdate update, bool canSkip, int skipsLeft, bool triedBefore,
          std::optional<UpdateStage> stage = std::nullopt, qint64 received = 0,
          std::optional<qint64> total = std::nullopt, std::optional<QString> error = std::nullopt) {
  auto* dialog = new UpdateDialog(std::move(update), canSkip, skipsLeft, triedBefore);
  if (stage) dialog->controller()->preview(*stage, received, total, std::move(error));
  detach(showDialog<bool>(ref, dialog, UpdateDialog::popupOptions()), QStringLiteral("gallery dialog"));
}

}  // namespace

void openUpdateOffer(Ref ref) { open(ref, sampleUpdate(), true, 2, false); }

void openUpdateOfferMandatory(Ref ref) {
  AvailableUpdate u = sampleUpdate();
  // The mandatory flag and `canSkip` are separate inputs, so both are set; the 2 skips left are
  // passed all the same.
  u.mandatory = true;
  u.highlights = {QStringLiteral("Corrección importante en el cierre de caja")};
  open(ref, u, false, 2, false);
}

void openUpdateOfferTriedBefore(Ref ref) { open(ref, sampleUpdate(), true, 0, true); }

void openUpdateDownloading(Ref ref) {
  // 37,958,451 of 88,399,053 bytes, about 43 % of the download.
  open(ref, sampleUpdate(), true, 2, false, UpdateStage::downloading, 37'958'451, 88'399'053);
}

void openUpdateDownloadingUnknownSize(Ref ref) {
  AvailableUpdate u = sampleUpdate();
  // The size is cleared in the update as well as in the total, so the dialog cannot take it from
  // either. The bytes received are 12 MiB.
  u.sizeBytes.reset();
  open(ref, u, true, 2, false, UpdateStage::downloading, 12'582'912, std::nullopt);
}

void openUpdateVerifying(Ref ref) {
  // There is no stage of its own for this: it is the downloading stage with all bytes received.
  open(ref, sampleUpdate(), true, 2, false, UpdateStage::downloading, 88'399'053, 88'399'053);
}

void openUpdateInstalling(Ref ref) {
  AvailableUpdate u = sampleUpdate();
  // The sample leaves the channel at its default; this stage is shown for the Windows installer.
  u.channel = UpdateChannel::windowsInstaller;
  open(ref, u, true, 2, false, UpdateStage::installing);
}

void openUpdateMacOpened(Ref ref) { open(ref, sampleUpdate(), true, 2, false, UpdateStage::macOpened); }

void openUpdateError(Ref ref) {
  // The 0 and the empty total are there only to reach the error parameter, which comes last.
  open(ref, sampleUpdate(), true, 2, false, UpdateStage::error, 0, std::nullopt, VerifiedDownload::kNotValid);
}

QList<GalleryDialog> updateDialogs() {
  // Takes a plain function pointer, so each opener must need nothing but a Ref. The parameter
  // `open` hides the helper of that name inside the lambda.
  const auto entry = [](const char* name, void (*open)(Ref)) {
    return GalleryDialog{QString::fromLatin1(name), nullptr, open};
  };
  return {entry("update-offer", openUpdateOffer),
          entry("update-offer-mandatory", openUpdateOfferMandatory),
          entry("update-offer-tried-before", openUpdateOfferTriedBefore),
          entry("update-downloading", openUpdateDownloading),
          entry("update-downloading-unknown-size", openUpdateDownloadingUnknownSize),
          entry("update-verifying", openUpdateVerifying),
          entry("update-installing", openUpdateInstalling),
          entry("update-mac-opened", openUpdateMacOpened),
          entry("update-error", openUpdateError)};
}
