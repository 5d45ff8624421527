#pragma once
// A Sunmi ticket as the list of its printer operations: built first, as plain
// values, then sent one by one. Sending stops at the first failing operation
// and throws its failure (what was sent stays printed).
//
//   SunmiTicket t;
//   t.init().text(QStringLiteral("TU NEGOCIO"), sunmiStyle(34, SunmiTextStyle::Align::Center, true))
//    .columns({sunmiColumn(QStringLiteral("Total:"), 6, Align::Left), sunmiColumn(amount, 6, Align::Right)})
//    .separator().feed(1);
//   auto task = SunmiTicket::print(std::move(t));
//   co_await std::move(task);

#include "base/platform/sunmi_channel.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <vector>

SunmiTextStyle sunmiStyle(int size, SunmiTextStyle::Align align = SunmiTextStyle::Align::Left, bool bold = false);
SunmiColumn sunmiColumn(QString text, int width, SunmiTextStyle::Align align, int size = 24, bool bold = false);

struct SunmiStep {
  enum class Kind { Init, Text, Columns, Separator, Feed };
  Kind kind = Kind::Init;
  QString text;
  SunmiTextStyle style;
  QList<SunmiColumn> columns;
  int lines = 0;
};

class SunmiTicket {
public:
  SunmiTicket& init();
  SunmiTicket& text(QString text, SunmiTextStyle style = {});
  SunmiTicket& columns(QList<SunmiColumn> columns);
  SunmiTicket& separator();
  SunmiTicket& feed(int lines);

  const std::vector<SunmiStep>& steps() const { return steps_; }

  // Sends every step in order over the Sunmi channel.
  static QCoro::Task<void> print(SunmiTicket ticket);
  // Sends every step, then SunmiPrinterService::finishAndCut.
  static QCoro::Task<void> printAndCut(SunmiTicket ticket);

private:
  std::vector<SunmiStep> steps_;
};
