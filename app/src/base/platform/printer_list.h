#pragma once
// The system's printers, over the channel "tallora/printing".
//
// Messages:
//   listPrinters → [{name, model, location, comment, isDefault: boolean, isAvailable: boolean}…]
// The list is in the order the system gives; it is empty where no printer is
// installed.

#include "base/platform/platform.h"

#include <QList>

struct SystemPrinter {
  QString name;
  QString model;
  QString location;
  QString comment;
  bool isDefault = false;
  bool isAvailable = true;
};

class PrinterList {
public:
  explicit PrinterList(engine::BinaryMessenger* messenger = Platform::messenger())
      : channel_(messenger, QString::fromLatin1(engine::channels::kPrinting)) {}

  QCoro::Task<QList<SystemPrinter>> listPrinters() const;

private:
  engine::MethodChannel channel_;
};
