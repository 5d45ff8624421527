/*
 * Plays the host side of the platform channels in tests. A method call that reaches an installed
 * channel is recorded, then answered by the script a test set for that channel and method, or else
 * by an in-memory fake. The fakes keep their state in the engine's members, so what one call sets,
 * a later query returns. The engine's messenger replaces the process-wide one from the end of the
 * constructor until the destructor puts the previous one back.
 */
#include "support/test_engine.h"

#include "base/platform/platform.h"

#include <engine/channels.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QUrl>

namespace testing_support {

namespace {

// The line break keeps the two parts apart: "a" with "bc" and "ab" with "c" would otherwise share
// one key.
QString keyOf(const QString& channel, const QString& method) { return channel + u'\n' + method; }

// Arguments that are not a map, or that lack the key, give an undefined value. It reads as an
// empty text, false or an empty map, and fails the type checks below.
QCborValue argOf(const engine::MethodCall& call, const char* key) {
  return call.args.toMap().value(QString::fromLatin1(key));
}

QString ch(const char* name) { return QString::fromLatin1(name); }

}  // namespace

// Deferred deletions are sent by type because processEvents() may leave them for an outer event
// loop. Further rounds pick up events that handlers posted in the earlier ones. Nothing here
// waits, so a timer that is not yet due does not fire.
void pumpEvents(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

// The previous messenger is read here, before the body replaces it.
TestEngine::TestEngine() : previousMessenger_(Platform::messenger()) {
  for (const QString& dir : {documentsDir(), supportDir(), tempDir(), downloadsDir()}) QDir().mkpath(dir);
  window_.insert(QStringLiteral("title"), QString());
  window_.insert(QStringLiteral("width"), 800);
  window_.insert(QStringLiteral("height"), 600);
  window_.insert(QStringLiteral("x"), 0);
  window_.insert(QStringLiteral("y"), 0);
  for (const char* flag : {"visible", "focused", "maximized", "minimized", "fullScreen", "skipTaskbar"})
    window_.insert(QString::fromLatin1(flag), false);
  window_.insert(QStringLiteral("resizable"), true);
  window_.insert(QStringLiteral("titleBarStyle"), QStringLiteral("normal"));
  // The handlers go in before the messenger is published, so code that reaches it through Platform
  // finds them ready.
  installFakes();
  Platform::setMessenger(messenger());
}

// Engines that overlap must be destroyed in reverse order, or the wrong messenger is put back.
TestEngine::~TestEngine() { Platform::setMessenger(previousMessenger_); }

// A later script for the same channel and method replaces the earlier one. Scripts are looked up
// at each call, so they can be set after the code under test has started.
void TestEngine::answer(const QString& channel, const QString& method, QCborValue result) {
  answers_.insert(keyOf(channel, method), [result](const QCborValue&) { return std::optional<QCborValue>(result); });
}

// The function picks the outcome: a value is sent as success, an empty optional as not
// implemented, and a thrown PlatformException as an error with its code, message and details.
void TestEngine::answer(const QString& channel, const QString& method, AnswerFn fn) {
  answers_.insert(keyOf(channel, method), std::move(fn));
}

// The error is thrown because the optional can only express a value or "not implemented"; the
// handler made in install() turns it into an error reply.
void TestEngine::answerError(const QString& channel, const QString& method, const QString& code, const QString& message,
                             QCborValue details) {
  answers_.insert(keyOf(channel, method), [code, message, details](const QCborValue&) -> std::optional<QCborValue> {
    throw engine::PlatformException(code, message, details);
  });
}

void TestEngine::answerNotImplemented(const QString& channel, const QString& method) {
  answers_.insert(keyOf(channel, method), [](const QCborValue&) { return std::optional<QCborValue>(); });
}

// Only the scripts go; recorded calls and the state of the fakes stay as they are.
void TestEngine::clearAnswers() { answers_.clear(); }

// Recording and scripts live inside the handler that install() registered, so replacing that
// handler ends both for this channel.
void TestEngine::unregister(const QString& channel) { hostMessenger()->setMessageHandler(channel, {}); }

// An empty method name selects the whole channel. Calls come back in the order they arrived.
QList<RecordedCall> TestEngine::calls(const QString& channel, const QString& method) const {
  QList<RecordedCall> out;
  for (const RecordedCall& call : calls_)
    if (call.channel == channel && (method.isEmpty() || call.method == method)) out.append(call);
  return out;
}

// Wraps a fake so that recording and scripting work the same way on each channel. The handler
// captures `this`, so it must not be called after the engine is gone.
void TestEngine::install(const QString& channel, Fake fake) {
  engine::MethodChannel(hostMessenger(), channel)
      .setMethodCallHandler(
          [this, channel, fake = std::move(fake)](const engine::MethodCall& call, engine::MethodResult result) {
            // Recorded before the answer is chosen, so calls that end in an error or as not
            // implemented are listed too.
            calls_.append({channel, call.method, call.args});
            const auto scripted = answers_.constFind(keyOf(channel, call.method));
            if (scripted != answers_.constEnd()) {
              try {
                const std::optional<QCborValue> value = (*scripted)(call.args);
                if (value)
                  result.success(*value);
                else
                  result.notImplemented();
              } catch (const engine::PlatformException& e) {
                result.error(e.code, e.message, e.details);
              }
              // A scripted call never reaches the fake, so the fake's state does not move: with
              // "setSize" scripted, "getSize" still reports 800 by 600 from the constructor.
              return;
            }
            fake(call, result);
          });
}

// installFakes() does not cover this channel, so a test has to ask for it. Whatever the method,
// the reply is success without a value, and the test checks what was sent through calls().
void TestEngine::enableSunmiRecorder() {
  install(ch(engine::channels::kSunmiPrinter),
          [](const engine::MethodCall&, const engine::MethodResult& result) { result.success(); });
}

// Without an active listener the event is dropped, not kept for a later one.
void TestEngine::emitWindowEvent(const QString& event) {
  if (windowSink_ && windowSink_->active()) windowSink_->success(event);
}

// Replaces the whole list. No printer is marked as default, and the next "listPrinters" call sees
// the change.
void TestEngine::setPrinters(const QStringList& names) {
  printers_ = QCborArray();
  for (const QString& name : names) {
    QCborMap printer;
    printer.insert(QStringLiteral("name"), name);
    printer.insert(QStringLiteral("isDefault"), false);
    printer.insert(QStringLiteral("isAvailable"), true);
    printers_.append(printer);
  }
}

// The list is stored even when nobody listens, because the stream handler sends the stored one to
// a new listener.
void TestEngine::emitScanResults(const QCborArray& results) {
  bleResults_ = results;
  if (bleSink_ && bleSink_->active()) bleSink_->success(results);
}

void TestEngine::installFakes() {
  using engine::MethodCall;
  using engine::MethodResult;
  namespace c = engine::channels;

  // These are the folders the constructor created, so a caller can write into them at once.
  install(ch(c::kPathProvider), [this](const MethodCall& call, const MethodResult& result) {
    if (call.method == QLatin1String("getApplicationDocumentsDirectory")) return result.success(documentsDir());
    if (call.method == QLatin1String("getApplicationSupportDirectory")) return result.success(supportDir());
    if (call.method == QLatin1String("getTemporaryDirectory")) return result.success(tempDir());
    if (call.method == QLatin1String("getDownloadsDirectory")) return result.success(downloadsDir());
    result.notImplemented();
  });

  install(ch(c::kPreferences), [this](const MethodCall& call, const MethodResult& result) {
    const QString& m = call.method;
    if (m == QLatin1String("getAll")) return result.success(preferences_);
    if (m == QLatin1String("clear")) {
      preferences_ = QCborMap();
      return result.success(true);
    }
    // "getAll" and "clear" take no key and are answered above. From here on the key is checked
    // before the method name, so an unknown method without a key gets "invalid-argument", not "not
    // implemented".
    const QCborValue key = argOf(call, "key");
    if (!key.isString() || key.toString().isEmpty())
      return result.error(QStringLiteral("invalid-argument"), QStringLiteral("key must be a non-empty text"));
    if (m == QLatin1String("remove")) {
      preferences_.remove(key.toString());
      return result.success(true);
    }
    const QCborValue value = argOf(call, "value");
    bool ok = false;
    if (m == QLatin1String("setString"))
      ok = value.isString();
    else if (m == QLatin1String("setBool"))
      ok = value.isBool();
    else if (m == QLatin1String("setInt"))
      ok = value.isInteger();
    else if (m == QLatin1String("setDouble"))
      ok = value.isDouble() || value.isInteger();
    else if (m == QLatin1String("setStringList")) {
      // A value that is not an array converts to an empty one, so the loop does not run and `ok`
      // stays false. An empty list is accepted.
      ok = value.isArray();
      for (const QCborValue& item : value.toArray()) ok = ok && item.isString();
    } else {
      return result.notImplemented();
    }
    if (!ok) return result.error(QStringLiteral("invalid-argument"), m + QStringLiteral(": value has the wrong type"));
    // "setDouble" also takes whole numbers; they are converted before storing, so 3 is kept as the
    // double 3.0.
    preferences_.insert(key.toString(), m == QLatin1String("setDouble") ? QCborValue(value.toDouble()) : value);
    result.success(true);
  });

  // No file is ever chosen: the plural call gets an empty list and the single ones null. A test
  // that needs a path scripts it with answer().
  install(ch(c::kFileSelector), [](const MethodCall& call, const MethodResult& result) {
    if (call.method == QLatin1String("openFiles")) return result.success(QCborArray());
    static const QStringList single{"openFile", "getSavePath", "getDirectoryPath"};
    if (single.contains(call.method)) return result.success(QCborValue(QCborValue::Null));
    result.notImplemented();
  });

  install(ch(c::kUrlLauncher), [this](const MethodCall& call, const MethodResult& result) {
    const QUrl url(argOf(call, "url").toString(), QUrl::StrictMode);
    // A text without a scheme can still be a valid relative URL, so the scheme is checked as well.
    // Only a usable URL given to "launch" is added to the list.
    const bool usable = url.isValid() && !url.scheme().isEmpty();
    if (call.method == QLatin1String("canLaunch")) return result.success(usable);
    if (call.method == QLatin1String("launch")) {
      if (usable) launchedUrls_.append(url.toString());
      return result.success(usable);
    }
    result.notImplemented();
  });

  install(ch(c::kPackageInfo), [](const MethodCall& call, const MethodResult& result) {
    if (call.method != QLatin1String("getAll")) return result.notImplemented();
    QCborMap info;
    info.insert(QStringLiteral("appName"), QStringLiteral("Tallora POS"));
    info.insert(QStringLiteral("packageName"), QStringLiteral("com.tallora.pos"));
    info.insert(QStringLiteral("version"), QStringLiteral(TALLORA_VERSION));
    info.insert(QStringLiteral("buildNumber"), QStringLiteral(TALLORA_BUILD_NUMBER));
    result.success(info);
  });

  install(ch(c::kWindowManager), [this](const MethodCall& call, const MethodResult& result) {
    const QString& m = call.method;
    const auto set = [this](const char* key, const QCborValue& v) { window_.insert(QString::fromLatin1(key), v); };
    const auto get = [this](const char* key) { return window_.value(QString::fromLatin1(key)); };
    const auto done = [&result]() { result.success(); };
    // Each command sets one flag to a fixed value: "maximize" makes "maximized" true, and
    // "isMaximized" then returns it. The flags are independent, so "minimize" leaves "visible"
    // alone and "restore" does not touch "maximized".
    static const QHash<QString, QPair<const char*, bool>> commands{
        {"maximize", {"maximized", true}}, {"unmaximize", {"maximized", false}}, {"minimize", {"minimized", true}},
        {"restore", {"minimized", false}}, {"show", {"visible", true}},          {"hide", {"visible", false}},
        {"focus", {"focused", true}},      {"close", {"visible", false}}};
    static const QHash<QString, const char*> queries{{"isMaximized", "maximized"},   {"isMinimized", "minimized"},
                                                     {"isFullScreen", "fullScreen"}, {"isResizable", "resizable"},
                                                     {"isVisible", "visible"},       {"isFocused", "focused"}};
    // Here the new value comes from the call, under an argument name that differs from the state
    // key. A missing argument counts as false.
    static const QHash<QString, QPair<const char*, const char*>> flags{
        {"setFullScreen", {"fullScreen", "isFullScreen"}},
        {"setResizable", {"resizable", "isResizable"}},
        {"setSkipTaskbar", {"skipTaskbar", "isSkipTaskbar"}}};
    // Accepted without any change of state, so "center" leaves the stored position as it was.
    if (m == QLatin1String("ensureInitialized") || m == QLatin1String("waitUntilReadyToShow") ||
        m == QLatin1String("center"))
      return done();
    // The comma runs the change first and then returns the void result of done(), which sends the
    // reply.
    if (commands.contains(m)) return set(commands[m].first, commands[m].second), done();
    if (queries.contains(m)) return result.success(get(queries[m]));
    if (flags.contains(m)) return set(flags[m].first, argOf(call, flags[m].second).toBool()), done();
    if (m == QLatin1String("setTitleBarStyle")) return set("titleBarStyle", argOf(call, "style")), done();
    if (m == QLatin1String("setSize")) {
      set("width", argOf(call, "width"));
      set("height", argOf(call, "height"));
      return done();
    }
    // The minimum is only recorded under its own keys, not enforced: after a minimum width of 400,
    // "setSize" with 300 still makes "getSize" answer 300.
    if (m == QLatin1String("setMinimumSize")) {
      set("minWidth", argOf(call, "width"));
      set("minHeight", argOf(call, "height"));
      return done();
    }
    if (m == QLatin1String("setPosition")) {
      set("x", argOf(call, "x"));
      set("y", argOf(call, "y"));
      return done();
    }
    if (m == QLatin1String("getSize")) {
      QCborMap size;
      size.insert(QStringLiteral("width"), get("width"));
      size.insert(QStringLiteral("height"), get("height"));
      return result.success(size);
    }
    if (m == QLatin1String("getPosition")) {
      QCborMap position;
      position.insert(QStringLiteral("x"), get("x"));
      position.insert(QStringLiteral("y"), get("y"));
      return result.success(position);
    }
    if (m == QLatin1String("setBackgroundColor")) return set("backgroundColor", argOf(call, "color")), done();
    if (m == QLatin1String("setTitle")) return set("title", argOf(call, "title")), done();
    if (m == QLatin1String("getTitle")) return result.success(get("title"));
    result.notImplemented();
  });
  engine::EventChannel(hostMessenger(), ch(c::kWindowEvents))
      .setStreamHandler({[this](const QCborValue&, engine::EventSink sink) {
                           // The sink is kept so that emitWindowEvent() can reach the listener,
                           // and dropped on cancel.
                           windowSink_ = std::move(sink);
                           return QString();
                         },
                         [this](const QCborValue&) { windowSink_.reset(); }});

  install(ch(c::kPrinting), [this](const MethodCall& call, const MethodResult& result) {
    if (call.method != QLatin1String("listPrinters")) return result.notImplemented();
    result.success(printers_);
  });

  install(ch(c::kBleCentral), [this](const MethodCall& call, const MethodResult& result) {
    const QString& m = call.method;
    if (m == QLatin1String("isSupported")) return result.success(bleSupported_);
    if (m == QLatin1String("isScanning")) return result.success(bleScanning_);
    if (m == QLatin1String("stopScan")) {
      bleScanning_ = false;
      return result.success();
    }
    // An unsupported machine is refused before anything changes. Otherwise the scan starts by
    // publishing an empty list, which clears the results of an earlier scan for current and later
    // listeners. "stopScan" keeps the last results.
    if (m == QLatin1String("startScan")) {
      if (!bleSupported_)
        return result.error(QStringLiteral("unsupported"),
                            QStringLiteral("Bluetooth LE is not supported on this machine"));
      bleScanning_ = true;
      emitScanResults(QCborArray());
      return result.success();
    }
    result.notImplemented();
  });
  engine::EventChannel(hostMessenger(), ch(c::kBleScanResults))
      .setStreamHandler({[this](const QCborValue&, engine::EventSink sink) {
                           bleSink_ = std::move(sink);
                           // A new listener gets the latest list at once, so results emitted
                           // before it subscribed are not lost.
                           bleSink_->success(bleResults_);
                           return QString();
                         },
                         [this](const QCborValue&) { bleSink_.reset(); }});

  // One fixed display whose visible area equals its full size, so no space is taken by a task bar.
  install(ch(c::kScreenRetriever), [](const MethodCall& call, const MethodResult& result) {
    QCborMap display;
    display.insert(QStringLiteral("id"), QStringLiteral("fake-0"));
    display.insert(QStringLiteral("name"), QStringLiteral("Fake display"));
    display.insert(QStringLiteral("width"), 1440);
    display.insert(QStringLiteral("height"), 900);
    display.insert(QStringLiteral("visibleX"), 0);
    display.insert(QStringLiteral("visibleY"), 0);
    display.insert(QStringLiteral("visibleWidth"), 1440);
    display.insert(QStringLiteral("visibleHeight"), 900);
    display.insert(QStringLiteral("scaleFactor"), 1.0);
    if (call.method == QLatin1String("getPrimaryDisplay")) return result.success(display);
    if (call.method == QLatin1String("getAllDisplays")) return result.success(QCborArray{display});
    if (call.method == QLatin1String("getCursorScreenPoint")) {
      QCborMap point;
      point.insert(QStringLiteral("x"), 0);
      point.insert(QStringLiteral("y"), 0);
      return result.success(point);
    }
    result.notImplemented();
  });

  install(ch(c::kCloudCore), [this](const MethodCall& call, const MethodResult& result) {
    if (call.method == QLatin1String("apps")) {
      QCborArray list;
      for (auto it = cloudApps_.constBegin(); it != cloudApps_.constEnd(); ++it) {
        QCborMap app;
        app.insert(QStringLiteral("name"), it.key());
        app.insert(QStringLiteral("options"), it.value());
        list.append(app);
      }
      return result.success(list);
    }
    if (call.method != QLatin1String("initializeApp")) return result.notImplemented();
    QString name = argOf(call, "name").toString();
    // Calls without a name share this one entry, so a second one is checked against the first
    // one's options.
    if (name.isEmpty()) name = QStringLiteral("[DEFAULT]");
    const QCborMap options = argOf(call, "options").toMap();
    // A value made only of spaces counts as lacking, and the first lacking key is the one
    // reported.
    for (const char* required : {"apiKey", "projectId"}) {
      if (options.value(QString::fromLatin1(required)).toString().trimmed().isEmpty())
        return result.error(QStringLiteral("invalid-options"),
                            QStringLiteral("The cloud options lack: ") + QString::fromLatin1(required));
    }
    // Repeating a call with the same options succeeds again; the same name with different options
    // is an error, and the stored entry stays.
    if (cloudApps_.contains(name) && cloudApps_.value(name).toMap() != options)
      return result.error(QStringLiteral("duplicate-app"), QStringLiteral("Already initialised: ") + name);
    cloudApps_.insert(name, options);
    QCborMap app;
    app.insert(QStringLiteral("name"), name);
    app.insert(QStringLiteral("options"), options);
    result.success(app);
  });

  install(ch(c::kDocumentStore), [](const MethodCall& call, const MethodResult& result) {
    if (call.method != QLatin1String("setSettings")) return result.notImplemented();
    // A missing setting is undefined and so fails the boolean check; false is the only value that
    // succeeds.
    const QCborValue persistence = argOf(call, "persistenceEnabled");
    if (!persistence.isBool())
      return result.error(QStringLiteral("invalid-argument"), QStringLiteral("persistenceEnabled must be a boolean"));
    if (persistence.toBool())
      return result.error(QStringLiteral("unsupported"),
                          QStringLiteral("Local persistence of the document store is not available"));
    result.success();
  });

  // These channels have no fake behaviour, but installing them still records their calls and lets
  // a test script answers.
  for (const char* silent : {c::kCloudAuth, c::kCloudFunctions, c::kDeviceInfo, c::kWindowSize})
    install(ch(silent), [](const MethodCall&, const MethodResult& result) { result.notImplemented(); });
}

}  // namespace testing_support
