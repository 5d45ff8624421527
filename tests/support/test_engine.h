#pragma once
// A working platform for tests: an EngineMessenger whose host side answers
// every channel of the native services with an in-memory or temp-folder fake,
// records every call, and lets a test script answers per channel and method.
// It sets the App messenger (Platform::messenger()) for its lifetime.
//
//   TEST_F(PlatformTest, …) { … co_await PathProvider().getTemporaryDirectory() … }   // fixture below
//
//   testing_support::TestEngine platform;
//   platform.answer(engine::channels::kFileSelector, "openFile", QStringLiteral("/tmp/x.json"));
//   platform.answerError(engine::channels::kPreferences, "setString", "write-failed", "disk full");
//   platform.calls(engine::channels::kUrlLauncher, "launch");   // what App asked for
//
// The fakes, in short: directories under one temporary root; preferences in
// memory; dialogs answer "cancelled"; URLs are recorded and "opened"; package
// info is the build's; one 1440 × 900 display; the window is an in-memory
// record (title, size, position, flags) with events sent by emitWindowEvent;
// no printers; Bluetooth LE not supported (setBleSupported turns it on); the
// cloud core validates and keeps options; the document store accepts
// persistence off; the authentication, callable-function, device-information
// and window-frame services answer nothing; nothing is registered on the
// Sunmi printer channel until enableSunmiRecorder().

#include "support/temp_dir.h"

#include <engine/binary_messenger.h>
#include <engine/event_channel.h>
#include <engine/method_channel.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace testing_support {

struct RecordedCall {
  QString channel;
  QString method;
  QCborValue args;
};

class TestEngine {
public:
  // An answer computed from the call's arguments; throw engine::PlatformException
  // to answer an error, or return std::nullopt to answer "not implemented".
  using AnswerFn = std::function<std::optional<QCborValue>(const QCborValue& args)>;

  TestEngine();
  ~TestEngine();
  TestEngine(const TestEngine&) = delete;
  TestEngine& operator=(const TestEngine&) = delete;

  engine::BinaryMessenger* messenger() { return &messenger_.appSide(); }
  engine::BinaryMessenger* hostMessenger() { return &messenger_.hostSide(); }

  // Folders of the fake path service (created).
  QString root() const { return dir_.path(); }
  QString documentsDir() const { return dir_.filePath(QStringLiteral("documents")); }
  QString supportDir() const { return dir_.filePath(QStringLiteral("support")); }
  QString tempDir() const { return dir_.filePath(QStringLiteral("tmp")); }
  QString downloadsDir() const { return dir_.filePath(QStringLiteral("downloads")); }

  // Scripted answers take precedence over the fakes.
  void answer(const QString& channel, const QString& method, QCborValue result);
  void answer(const QString& channel, const QString& method, AnswerFn fn);
  void answerError(const QString& channel, const QString& method, const QString& code, const QString& message,
                   QCborValue details = {});
  void answerNotImplemented(const QString& channel, const QString& method);
  void clearAnswers();
  // Removes the channel's handler: calls then end in MissingPluginException.
  void unregister(const QString& channel);
  // Registers a recording fake on the Sunmi printer channel (every call answers null).
  void enableSunmiRecorder();

  // Every call that reached the host side, in arrival order.
  const QList<RecordedCall>& calls() const { return calls_; }
  QList<RecordedCall> calls(const QString& channel, const QString& method = {}) const;
  void clearCalls() { calls_.clear(); }

  // State of the fakes.
  QCborMap preferences() const { return preferences_; }
  void setPreference(const QString& key, const QCborValue& value) { preferences_.insert(key, value); }
  QCborMap windowState() const { return window_; }
  void emitWindowEvent(const QString& event);
  QStringList launchedUrls() const { return launchedUrls_; }
  void setPrinters(const QStringList& names);
  void setBleSupported(bool supported) { bleSupported_ = supported; }
  // Sends a scan-results event (the whole list so far) to the listener.
  void emitScanResults(const QCborArray& results);
  // Someone listens to the scan results (the subscription was not cancelled).
  bool scanResultsListened() const { return bleSink_.has_value(); }

private:
  using Fake = std::function<void(const engine::MethodCall&, const engine::MethodResult&)>;
  void install(const QString& channel, Fake fake);
  void installFakes();

  TempDir dir_;
  engine::EngineMessenger messenger_;
  engine::BinaryMessenger* previousMessenger_;
  QList<RecordedCall> calls_;
  QHash<QString, AnswerFn> answers_;  // "channel\nmethod"
  QCborMap preferences_;
  QCborMap window_;
  QCborMap cloudApps_;
  QStringList launchedUrls_;
  QCborArray printers_;
  bool bleSupported_ = false;
  bool bleScanning_ = false;
  QCborArray bleResults_;
  std::optional<engine::EventSink> windowSink_;
  std::optional<engine::EventSink> bleSink_;
};

// Lets queued work (channel replies, posted calls, deferred deletes) run for
// `rounds` passes of the event loop, without waiting for timers.
void pumpEvents(int rounds = 20);

// Fixture: every test gets its own TestEngine, reachable as `platform`.
class PlatformTest : public ::testing::Test {
protected:
  TestEngine platform;
};

}  // namespace testing_support
