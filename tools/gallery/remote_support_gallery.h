#pragma once
// The remote assistance dialog in its stages, for `gallery --dialog remote-…`:
// remote-manual-id, remote-waiting, remote-sent, remote-missed, remote-error.

#include "gallery_dialogs.h"

QList<GalleryDialog> remoteSupportDialogs();
