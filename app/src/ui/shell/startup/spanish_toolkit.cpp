/*
 * Sets the default locale first and the translator second, so without an application object or
 * Qt's translation file the dates are still Spanish and false is returned.
 */
#include "ui/shell/startup/spanish_toolkit.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

bool installSpanishToolkit() {
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::CostaRica));
  auto* app = QCoreApplication::instance();
  if (!app) return false;
  // Installed once per process: a second call finds it in place.
  static QPointer<QTranslator> installed;
  // The pointer clears itself if the application destroys the translator it owns.
  if (installed) return true;
  auto* translator = new QTranslator(app);
  if (!translator->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  return true;
}
