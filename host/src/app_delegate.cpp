#include "app_delegate.h"

#include <QApplication>

AppDelegate::AppDelegate(QApplication* application) : QObject(application) {
  application->setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}

#include "moc_app_delegate.cpp"
