#pragma once
// The built-in thermal printer of Sunmi terminals, over the channel
// "tallora/sunmi_printer". This host registers no service there, so binding
// and every printing call fail with MissingPluginException and printing falls
// back to the PDF path; tests register a recording fake on the channel.
//
// bindPrinter is one request with no arguments, so a missing service shows
// before anything is printed; initPrinter answers at once without a request
// (the device needs none). Neither has a result. Messages (each → null):
//   bindPrinter
//   printText          {text, style}
//   printColumns       {columns: [{text, width: integer weight, style}…]}
//   printSeparatorLine
//   lineWrap           {lines: integer}
//   cutPaper
// style: {fontSize: 1…96, align: "left" | "center" | "right", bold,
//         underline, strikethrough, italic, reverse}
// A font size outside 1…96 is refused (std::invalid_argument) before anything
// is sent.

#include "base/platform/platform.h"

#include <QList>

struct SunmiTextStyle {
  enum class Align { Left, Center, Right };
  int fontSize = 24;
  Align align = Align::Left;
  bool bold = false;
  bool underline = false;
  bool strikethrough = false;
  bool italic = false;
  bool reverse = false;
};

struct SunmiColumn {
  QString text;
  int width = 1;  // weight: the row is shared in proportion to the weights
  SunmiTextStyle style;
};

class SunmiChannel {
public:
  explicit SunmiChannel(engine::BinaryMessenger* messenger = Platform::messenger())
      : channel_(messenger, QString::fromLatin1(engine::channels::kSunmiPrinter)) {}

  QCoro::Task<void> bindPrinter() const;
  QCoro::Task<void> initPrinter() const;
  QCoro::Task<void> printText(QString text, SunmiTextStyle style = {}) const;
  QCoro::Task<void> printColumns(QList<SunmiColumn> columns) const;
  QCoro::Task<void> printSeparatorLine() const;
  QCoro::Task<void> lineWrap(int lines) const;
  QCoro::Task<void> cutPaper() const;

private:
  engine::MethodChannel channel_;
};
