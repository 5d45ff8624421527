/*
 * Offers gallery entries that open the remote support dialog held at one chosen stage, with
 * made-up connection data. Each entry calls open(), which creates the dialog, hands stage,
 * configuration, program path and id to its flow through preview(), and only then shows it. The
 * dialog runs detached, so the entry returns at once.
 */
#include "remote_support_gallery.h"

#include "base/async/detach.h"
#include "ui/support/remote_support_dialog.h"
#include "ui/shell/dialogs.h"

namespace {

// Without `ownServer` the host and key keep their defaults. `error` is passed on to the flow, and
// only the missing-on-Linux entry fills it; "remote-error" shows the same stage with no text of
// its own.
void open(Ref ref, RemoteStage stage, bool ownServer, std::optional<QString> error = std::nullopt) {
  auto* dialog = new RemoteSupportDialog(ref, QStringLiteral("muestra"));
  RustDeskConfig config;
  config.version = QStringLiteral("1.5.0");
  if (ownServer) {
    config.host = QStringLiteral("203.0.113.7");
    config.key = QStringLiteral("OeVuKk5nlHiXp+APNn0Y3pC1Iwpwn44JGqrQCsWqmBw=");
  }
  // On a Mac the steps show RustDesk downloading; on Linux it is found (the steps name where).
  const std::optional<QString> found =
      dialog->flow()->host().mac ? std::nullopt : std::optional<QString>(QStringLiteral("/usr/bin/rustdesk"));
  dialog->flow()->preview(stage, config, found, QStringLiteral("1234567890"), 7, std::move(error));
  PopupOptions options = dialogOptions();
  // A click outside does not close the dialog. The dimming behind it is black at 140 of 255, about
  // 55 % opaque.
  options.barrierDismissible = false;
  options.barrierColor = QColor(0, 0, 0, 140);
  detach(showDialog<bool>(ref, dialog, options), QStringLiteral("gallery dialog"));
}

}  // namespace

QList<GalleryDialog> remoteSupportDialogs() {
  return {GalleryDialog{QStringLiteral("remote-manual-id"), nullptr,
                        [](Ref r) { open(r, RemoteStage::manualId, true); }},
          GalleryDialog{QStringLiteral("remote-waiting"), nullptr, [](Ref r) { open(r, RemoteStage::waiting, true); }},
          GalleryDialog{QStringLiteral("remote-sent"), nullptr, [](Ref r) { open(r, RemoteStage::sent, true); }},
          GalleryDialog{QStringLiteral("remote-missed"), nullptr, [](Ref r) { open(r, RemoteStage::missed, true); }},
          GalleryDialog{QStringLiteral("remote-error"), nullptr, [](Ref r) { open(r, RemoteStage::error, true); }},
          // A Linux desktop without RustDesk: how to install it, and "Reintentar".
          GalleryDialog{QStringLiteral("remote-linux-missing"), nullptr,
                        [](Ref r) { open(r, RemoteStage::error, true, RemoteSupportService::kInstallOnLinux); }}};
}
