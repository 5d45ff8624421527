/*
 * Encodes receipt printing calls as requests to the terminal's printer channel. Calls without a
 * style hand their arguments to a shared send helper, while printText and printColumns are
 * coroutines that first build and check style maps. No job state is kept here, so callers decide
 * the order of the output by awaiting one call before starting the next.
 */
#include "base/platform/sunmi_channel.h"

#include <QCborArray>
#include <stdexcept>

namespace {

// Checks the size before building the map, so a throw here leaves the caller with nothing to send.
// Sizes 1 and 96 pass; 0 and 97 throw.
QCborMap styleMap(const SunmiTextStyle& style) {
  if (style.fontSize < 1 || style.fontSize > 96)
    throw std::invalid_argument("Sunmi font size must be between 1 and 96, got " + std::to_string(style.fontSize));
  QCborMap map;
  map.insert(QStringLiteral("fontSize"), style.fontSize);
  // Left is the fallback for whatever is neither Center nor Right.
  map.insert(QStringLiteral("align"), style.align == SunmiTextStyle::Align::Center  ? QStringLiteral("center")
                                      : style.align == SunmiTextStyle::Align::Right ? QStringLiteral("right")
                                                                                    : QStringLiteral("left"));
  map.insert(QStringLiteral("bold"), style.bold);
  map.insert(QStringLiteral("underline"), style.underline);
  map.insert(QStringLiteral("strikethrough"), style.strikethrough);
  map.insert(QStringLiteral("italic"), style.italic);
  map.insert(QStringLiteral("reverse"), style.reverse);
  return map;
}

// Drops the reply's value, but awaiting it still passes a host error or missing service on to the
// caller.
QCoro::Task<void> send(engine::MethodChannel channel, QString method, QCborValue args) {
  co_await channel.invokeMethod(method, args);
}

QCoro::Task<void> done() { co_return; }

}  // namespace

QCoro::Task<void> SunmiChannel::bindPrinter() const { return send(channel_, QStringLiteral("bindPrinter"), {}); }
QCoro::Task<void> SunmiChannel::initPrinter() const { return done(); }

// Coroutines, so that a refused style fails the returned task rather than the call.
QCoro::Task<void> SunmiChannel::printText(QString text, SunmiTextStyle style) const {
  // The local copy keeps the channel alive while the request is pending, even if the facade was a
  // temporary.
  const engine::MethodChannel channel = channel_;
  QCborMap args;
  args.insert(QStringLiteral("text"), text);
  args.insert(QStringLiteral("style"), styleMap(style));
  co_await channel.invokeMethod(QStringLiteral("printText"), args);
}

QCoro::Task<void> SunmiChannel::printColumns(QList<SunmiColumn> columns) const {
  const engine::MethodChannel channel = channel_;
  QCborArray list;
  // Every style is checked before the single request goes out: if the third column has size 97,
  // the first two are not printed either.
  for (const SunmiColumn& column : columns) {
    QCborMap c;
    c.insert(QStringLiteral("text"), column.text);
    c.insert(QStringLiteral("width"), column.width);
    c.insert(QStringLiteral("style"), styleMap(column.style));
    list.append(c);
  }
  QCborMap args;
  args.insert(QStringLiteral("columns"), list);
  co_await channel.invokeMethod(QStringLiteral("printColumns"), args);
}

QCoro::Task<void> SunmiChannel::printSeparatorLine() const {
  return send(channel_, QStringLiteral("printSeparatorLine"), {});
}

QCoro::Task<void> SunmiChannel::lineWrap(int lines) const {
  QCborMap args;
  args.insert(QStringLiteral("lines"), lines);
  return send(channel_, QStringLiteral("lineWrap"), args);
}

QCoro::Task<void> SunmiChannel::cutPaper() const { return send(channel_, QStringLiteral("cutPaper"), {}); }
