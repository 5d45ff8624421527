#pragma once
// Where the app's folders are. Each can be pointed elsewhere through the
// environment (tests and the gallery use temporary folders):
//   TALLORA_DOCUMENTS_DIR  TALLORA_SUPPORT_DIR  TALLORA_TEMP_DIR  TALLORA_DOWNLOADS_DIR

#include <QString>

namespace host {

// The app's own folder inside the user's documents ("…/Documents/Tallora POS"),
// kept apart as the app's sandbox container keeps it on its first platform.
QString documentsDirectory();
// Private support files ("~/.local/share/com.tallora.pos" on Linux).
QString supportDirectory();
QString temporaryDirectory();
// Empty when the user has no downloads folder.
QString downloadsDirectory();

}  // namespace host
