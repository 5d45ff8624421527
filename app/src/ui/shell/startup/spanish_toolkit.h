#pragma once
// Qt's own texts and pickers in Spanish: the default locale (month and day
// names of the date pickers, the first day of the week) and Qt's translation
// of its dialogs ("Buscar en", "Nombre de archivo", "Guardar"). Our own
// amounts and dates never read the default locale; they go through
// base/format.
//
//   installSpanishToolkit();   // once, after the QApplication exists
//
// False when Qt's Spanish translation file is not installed (Debian's
// qt6-translations-l10n); the locale is set all the same.

bool installSpanishToolkit();
