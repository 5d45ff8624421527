#pragma once
// The screens and the cursor position, over the channel
// "tallora/screen_retriever".
//
// Messages (logical pixels):
//   getPrimaryDisplay    → display
//   getAllDisplays       → [display…]
//   getCursorScreenPoint → {x, y}
// display: {id: text, name: text, width, height, visibleX, visibleY,
//           visibleWidth, visibleHeight, scaleFactor: double}
// (visible = the area not covered by task bars and menus).

#include "base/platform/platform.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

struct ScreenDisplay {
  QString id;
  QString name;
  QSize size;
  QRect visibleFrame;
  double scaleFactor = 1.0;
};

class ScreenInfo {
public:
  explicit ScreenInfo(engine::BinaryMessenger* messenger = Platform::messenger())
      : channel_(messenger, QString::fromLatin1(engine::channels::kScreenRetriever)) {}

  QCoro::Task<ScreenDisplay> getPrimaryDisplay() const;
  QCoro::Task<QList<ScreenDisplay>> getAllDisplays() const;
  QCoro::Task<QPoint> getCursorScreenPoint() const;

private:
  engine::MethodChannel channel_;
};
