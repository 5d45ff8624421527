#pragma once
// A print whose PDF viewer could not be started or failed: the red message
// (which says where the PDF was saved) with "Abrir carpeta", which opens the
// folder that keeps the PDF in the system's file manager.
//
//   installKeptPdfNotice(ref);   // once, with the application's window

#include <QString>

class Ref;

inline constexpr const char16_t* kOpenFolderAction = u"Abrir carpeta";

// On the current snack bar host; false when there is none.
bool showKeptPdfNotice(const QString& message, const QString& keptFile);
// Makes it the notice of every print of the container's screens.
void installKeptPdfNotice(const Ref& ref);
