#pragma once
// A print whose PDF viewer could not be started or failed: the red message
// (which says where the PDF was saved) with "Abrir carpeta", which opens the
// folder that keeps the PDF in the system's file manager.
//
//   installKeptPdfNotice(ref, root);   // once, with the application's root and its container

#include <QString>

class QWidget;
class Ref;

inline constexpr const char16_t* kOpenFolderAction = u"Abrir carpeta";

// On the snack bar host of `root`; false when there is none.
bool showKeptPdfNotice(const QWidget* root, const QString& message, const QString& keptFile);
// Makes it, on `root`'s host, the notice of every print of the container's screens.
void installKeptPdfNotice(const Ref& ref, const QWidget* root);
