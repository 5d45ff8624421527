#pragma once
// Control of the main window, over the channel "tallora/window_manager", and
// its events over the event channel "tallora/window_manager/events".
//
// Messages (sizes and positions in logical pixels):
//   ensureInitialized, waitUntilReadyToShow               → null
//   setTitleBarStyle   {style: "hidden" | "normal"}        → null
//   getSize → {width, height}          setSize        {width, height} → null
//   setMinimumSize {width, height} → null   (0 × 0 removes the minimum)
//   getPosition → {x, y}               setPosition    {x, y} → null
//   center                             → null (centre on the window's screen)
//   maximize, unmaximize, minimize, restore, show, hide, focus, close → null
//   isMaximized, isMinimized, isFullScreen, isResizable, isVisible, isFocused → boolean
//   setFullScreen  {isFullScreen: boolean} → null
//   setResizable   {isResizable: boolean}  → null
//   setSkipTaskbar {isSkipTaskbar: boolean} → null
//   setBackgroundColor {color: integer 0xAARRGGBB} → null
//   setTitle {title} → null            getTitle → text
// Events (listen with no arguments): a text, one of "close", "focus", "blur",
// "resize", "move", "maximize", "unmaximize", "minimize", "restore",
// "enter-full-screen", "leave-full-screen".

#include "base/platform/platform.h"

#include <engine/event_channel.h>

#include <QColor>
#include <QPoint>
#include <QSize>
#include <functional>
#include <memory>

class WindowManager {
public:
  enum class TitleBarStyle { Normal, Hidden };

  explicit WindowManager(engine::BinaryMessenger* messenger = Platform::messenger())
      : messenger_(messenger), channel_(messenger, QString::fromLatin1(engine::channels::kWindowManager)) {}

  QCoro::Task<void> ensureInitialized() const;
  QCoro::Task<void> waitUntilReadyToShow() const;
  QCoro::Task<void> setTitleBarStyle(TitleBarStyle style) const;
  QCoro::Task<QSize> getSize() const;
  QCoro::Task<void> setSize(QSize size) const;
  QCoro::Task<void> setMinimumSize(QSize size) const;
  QCoro::Task<QPoint> getPosition() const;
  QCoro::Task<void> setPosition(QPoint position) const;
  QCoro::Task<void> center() const;
  QCoro::Task<void> maximize() const;
  QCoro::Task<void> unmaximize() const;
  QCoro::Task<void> minimize() const;
  QCoro::Task<void> restore() const;
  QCoro::Task<void> show() const;
  QCoro::Task<void> hide() const;
  QCoro::Task<void> focus() const;
  QCoro::Task<void> close() const;
  QCoro::Task<bool> isMaximized() const;
  QCoro::Task<bool> isMinimized() const;
  QCoro::Task<bool> isFullScreen() const;
  QCoro::Task<bool> isResizable() const;
  QCoro::Task<bool> isVisible() const;
  QCoro::Task<bool> isFocused() const;
  QCoro::Task<void> setFullScreen(bool fullScreen) const;
  QCoro::Task<void> setResizable(bool resizable) const;
  QCoro::Task<void> setSkipTaskbar(bool skip) const;
  QCoro::Task<void> setBackgroundColor(QColor color) const;
  QCoro::Task<void> setTitle(QString title) const;
  QCoro::Task<QString> getTitle() const;

  // Subscribes to window events; destroying the handle unsubscribes.
  std::unique_ptr<engine::EventChannel::Subscription> listen(std::function<void(const QString& event)> onEvent) const;

private:
  QCoro::Task<void> command(QString method, QCborValue args = {}) const;
  QCoro::Task<bool> query(QString method) const;

  engine::BinaryMessenger* messenger_;
  engine::MethodChannel channel_;
};
