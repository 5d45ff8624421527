#include "app_delegate.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

AppDelegate::AppDelegate(QApplication* application) : QObject(application) {
  application->setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
  // The toolkit's own texts (the file dialog, a field's context menu) in the
  // app's language; without the translation they stay in English.
  auto* toolkit = new QTranslator(application);
  if (toolkit->load(QLocale(QLocale::Spanish, QLocale::CostaRica), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    application->installTranslator(toolkit);
}

#include "moc_app_delegate.cpp"
