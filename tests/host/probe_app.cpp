// A stand-in application library for the host tests. Loaded by the real
// Tallora executable (TALLORA_APP_LIBRARY), it records what the host set up
// and writes it, one "name=value" per line, to the file named by
// TALLORA_PROBE_OUT; with TALLORA_PROBE_CLOSE=1 it then closes the window.
// With TALLORA_PROBE_THROW=1 it first clicks a button whose handler throws and
// records what its event-error handler received.

#include <engine/app_entry.h>
#include <engine/binary_messenger.h>
#include <engine/channels.h>
#include <engine/message_codec.h>
#include <engine/plugin_registry.h>

#include <QCborMap>
#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <memory>
#include <stdexcept>

namespace {

// File scope because the handler is a plain function with no argument for state; filled while
// clickThrowingButton runs and read once it returns.
QStringList eventErrors;

void recordEventError(const char* where) {
  // Stays "?" for a thrown object that does not derive from std::exception.
  QString what = QStringLiteral("?");
  try {
    // Rethrows the exception being handled so that its type can be examined here. The handler must
    // therefore be called from inside a catch block; with no current exception this statement ends
    // the process through std::terminate.
    throw;
  } catch (const std::exception& e) {
    what = QString::fromUtf8(e.what());
  } catch (...) {
  }
  eventErrors << QString::fromUtf8(where) + QStringLiteral(" | ") + what;
}

// A real click (press and release through the application's event dispatch)
// on a button whose handler throws.
void clickThrowingButton(QWidget* view) {
  auto* button = new QPushButton(QStringLiteral("Cobrar"), view);
  button->setObjectName(QStringLiteral("cobrar"));
  button->resize(120, 40);
  button->show();
  QObject::connect(button, &QPushButton::clicked, [] { throw std::runtime_error("fallo del botón"); });
  // Inside the 120 by 40 button, so the release lands on the pressed button and counts as a click.
  const QPointF at(20, 20);
  const QPointF global = button->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers before it returns, so the whole click is over when this function ends.
  QCoreApplication::sendEvent(button, &press);
  // The buttons argument is the state after the event: the left button on the press, none on the
  // release.
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(button, &release);
}

struct Probe {
  QStringList lines;
  QWidget* window = nullptr;
  engine::BinaryMessenger* messenger = nullptr;

  void add(const QString& name, const QString& value) { lines << name + u'=' + value; }

  static QString frameText(const QWidget* w) {
    const QRect r = w->geometry();
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  }

  // Sends one call and hands the decoded result (or the error code) to `next`.
  void call(const char* channel, const char* method, std::function<void(const QString&)> next) {
    // The reply may arrive after this function has returned, so `next` is captured by value.
    messenger->send(QString::fromLatin1(channel), engine::codec::encodeMethodCall({QString::fromLatin1(method), {}}),
                    [next](const QByteArray& reply) {
                      // An empty reply holds no envelope at all, so it is told apart from bytes
                      // that fail to decode.
                      if (reply.isEmpty()) return next(QStringLiteral("<missing>"));
                      const auto envelope = engine::codec::decodeEnvelope(reply);
                      if (!envelope) return next(QStringLiteral("<malformed>"));
                      if (!envelope->ok) return next(QStringLiteral("<error ") + envelope->code + u'>');
                      const QCborValue v = envelope->result;
                      // A map is reduced to its "version" entry. A result that is not a string
                      // gives an empty text, so its line ends at the "=".
                      next(v.isMap() ? v.toMap().value(QStringLiteral("version")).toString() : v.toString());
                    });
  }

  void finish() {
    // Measured again after the last reply, to compare with frameAtEntry.
    add(QStringLiteral("frameLater"), frameText(window));
    QFile out(qEnvironmentVariable("TALLORA_PROBE_OUT"));
    if (out.open(QIODevice::WriteOnly)) out.write((lines.join(u'\n') + u'\n').toUtf8());
    out.close();
    // Closing waits for the next turn of the event loop, after the reply callback has unwound.
    // With the window as context, the timer is dropped if the window is destroyed first.
    if (qEnvironmentVariable("TALLORA_PROBE_CLOSE") == QLatin1String("1"))
      QTimer::singleShot(0, window, [w = window]() { w->close(); });
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int tallora_app_main(const TalloraHostApi* host) {
  // The version is checked before any other field is read, since those fields are only meaningful
  // for a matching layout.
  if (!host || host->abiVersion != TALLORA_APP_ABI_VERSION) return 10;
  // Shared because this function can return before the replies come; each pending callback holds a
  // copy that keeps the probe alive until finish.
  auto probe = std::make_shared<Probe>();
  probe->window = host->view->window();
  probe->messenger = host->messenger;

  QStringList empty;
  QStringList keys = host->registry->registrationKeys();
  for (const QString& key : keys) {
    const engine::PluginRegistrar* registrar = host->registry->registrar(key);
    if (registrar->registeredNothing()) empty << key;
    probe->add(QStringLiteral("channels.") + key, registrar->channels().join(u','));
  }
  probe->add(QStringLiteral("keys"), keys.join(u','));
  probe->add(QStringLiteral("empty"), empty.join(u','));
  probe->add(QStringLiteral("frameAtEntry"), Probe::frameText(probe->window));
  probe->add(QStringLiteral("viewIsCentral"),
             host->view->parentWidget() ? QStringLiteral("yes") : QStringLiteral("no"));
  if (qEnvironmentVariable("TALLORA_PROBE_THROW") == QLatin1String("1")) {
    // Installed before the click, as the exception is raised during it.
    host->setEventErrorHandler(&recordEventError);
    clickThrowingButton(host->view);
    probe->add(QStringLiteral("eventErrors"), eventErrors.join(u';'));
    probe->add(QStringLiteral("windowVisible"),
               probe->window->isVisible() ? QStringLiteral("yes") : QStringLiteral("no"));
  }

  // Each call starts in the previous one's reply, which fixes the order of the lines and makes
  // finish run after the third reply.
  probe->call(engine::channels::kPackageInfo, "getAll", [probe](const QString& version) {
    probe->add(QStringLiteral("version"), version);
    probe->call(engine::channels::kPathProvider, "getApplicationDocumentsDirectory", [probe](const QString& docs) {
      probe->add(QStringLiteral("documents"), docs);
      probe->call(engine::channels::kSunmiPrinter, "printText", [probe](const QString& sunmi) {
        probe->add(QStringLiteral("sunmi"), sunmi);
        probe->finish();
      });
    });
  });
  return 0;
}
