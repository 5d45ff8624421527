#include "app_delegate.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  AppDelegate delegate(&application);
  MainWindow window;
  window.awakeFromNib();
  window.show();
  return application.exec();
}
