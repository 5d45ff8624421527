/*
 * Records a ticket as a list of steps and later replays that list on the printer. The chained
 * methods only append to the list and return the same ticket, so nothing is printed while it is
 * being built. Printing takes the ticket over by value and turns each step into one channel call,
 * waiting for it before making the next. The variant that cuts adds the service's common ending.
 */
#include "services/printing/sunmi_ticket.h"

#include "services/printing/sunmi_printer_service.h"

SunmiTextStyle sunmiStyle(int size, SunmiTextStyle::Align align, bool bold) {
  SunmiTextStyle s;
  s.fontSize = size;
  s.align = align;
  s.bold = bold;
  return s;
}

SunmiColumn sunmiColumn(QString text, int width, SunmiTextStyle::Align align, int size, bool bold) {
  return SunmiColumn{std::move(text), width, sunmiStyle(size, align, bold)};
}

SunmiTicket& SunmiTicket::init() {
  // A default step already has the kind Init, so no field needs setting.
  steps_.push_back(SunmiStep{});
  return *this;
}

SunmiTicket& SunmiTicket::text(QString text, SunmiTextStyle style) {
  SunmiStep s;
  s.kind = SunmiStep::Kind::Text;
  s.text = std::move(text);
  s.style = style;
  steps_.push_back(std::move(s));
  return *this;
}

SunmiTicket& SunmiTicket::columns(QList<SunmiColumn> columns) {
  SunmiStep s;
  s.kind = SunmiStep::Kind::Columns;
  s.columns = std::move(columns);
  steps_.push_back(std::move(s));
  return *this;
}

SunmiTicket& SunmiTicket::separator() {
  SunmiStep s;
  s.kind = SunmiStep::Kind::Separator;
  steps_.push_back(std::move(s));
  return *this;
}

SunmiTicket& SunmiTicket::feed(int lines) {
  SunmiStep s;
  s.kind = SunmiStep::Kind::Feed;
  s.lines = lines;
  steps_.push_back(std::move(s));
  return *this;
}

namespace {

// A plain function that returns the channel's task, not a coroutine. It takes references, which
// stay valid because the calling loop holds the channel and the step until the task has been
// awaited.
QCoro::Task<void> send(const SunmiChannel& printer, const SunmiStep& step) {
  switch (step.kind) {
    case SunmiStep::Kind::Init:
      return printer.initPrinter();
    case SunmiStep::Kind::Text:
      return printer.printText(step.text, step.style);
    case SunmiStep::Kind::Columns:
      return printer.printColumns(step.columns);
    case SunmiStep::Kind::Separator:
      return printer.printSeparatorLine();
    case SunmiStep::Kind::Feed:
      // Feed leaves the switch and uses the return below, which also gives the function a result
      // on the path past the switch.
      break;
  }
  return printer.lineWrap(step.lines);
}

}  // namespace

// Taken by value so that the steps live in the coroutine's own frame; a reference could dangle
// once the caller moves on during a suspension.
QCoro::Task<void> SunmiTicket::print(SunmiTicket ticket) {
  const SunmiChannel printer;
  for (const SunmiStep& step : ticket.steps_) {
    // Each operation is built into a named task before it is awaited.
    QCoro::Task<void> task = send(printer, step);
    co_await std::move(task);
  }
}

QCoro::Task<void> SunmiTicket::printAndCut(SunmiTicket ticket) {
  QCoro::Task<void> sent = print(std::move(ticket));
  // A failed step throws out of this await, so the cut below is not reached and the error goes to
  // the caller.
  co_await std::move(sent);
  QCoro::Task<void> cut = SunmiPrinterService::finishAndCut();
  co_await std::move(cut);
}
