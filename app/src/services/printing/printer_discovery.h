#pragma once
// The system's printers for the printer pickers: trimmed, without empty names
// or repeats, sorted by character code. Never throws; a failure gives [].

#include <QCoro/QCoroTask>
#include <QStringList>

QCoro::Task<QStringList> getAvailablePrinters();
