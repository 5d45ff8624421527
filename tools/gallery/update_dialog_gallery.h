#pragma once
// The update dialog in each of its stages, with a sample offer, for
// `gallery --dialog update-…`.

#include "gallery_dialogs.h"

void openUpdateOffer(Ref ref);           // first offer: "Ahora no", two postponements left
void openUpdateOfferMandatory(Ref ref);  // mandatory, nothing to postpone
void openUpdateOfferTriedBefore(Ref ref);
void openUpdateDownloading(Ref ref);
void openUpdateDownloadingUnknownSize(Ref ref);
void openUpdateVerifying(Ref ref);
void openUpdateInstalling(Ref ref);
void openUpdateMacOpened(Ref ref);
void openUpdateError(Ref ref);

// The stages above as --dialog entries: update-offer, update-offer-mandatory,
// update-offer-tried-before, update-downloading(-unknown-size),
// update-verifying, update-installing, update-mac-opened, update-error.
QList<GalleryDialog> updateDialogs();
