#pragma once
// A print whose PDF viewer could not be started or failed: the red message
// (which says where the PDF was saved) with "Abrir carpeta", which opens the
// folder that keeps the PDF in the system's file manager.
//
//   installKeptPdfNotice(root);   // once, with the application's root

#include <QString>

class QWidget;

inline constexpr const char16_t* kOpenFolderAction = u"Abrir carpeta";

// On the snack bar host of `root`; false when there is none.
bool showKeptPdfNotice(const QWidget* root, const QString& message, const QString& keptFile);
// Makes it, on `root`'s host, the notice of every print started from a screen.
void installKeptPdfNotice(const QWidget* root);
