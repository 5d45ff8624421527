/*
 * Drives the remote assistance steps as coroutines around one stage value, whose changes emit
 * changed(). start() readies RustDesk and ends at manualId or error, send() registers the typed ID
 * and starts the repeating timer, and poll() moves waiting on to sent or missed.
 * saveFollowUpContact() works on the request id that send() stored. The object may be closed or
 * destroyed during a co_await, so the coroutines hold a QPointer and check it together with
 * closed_ before they set another stage.
 */
#include "state/support/remote_support_flow.h"
#include "state/update/app_version_providers.h"
#include "state/cloud/cloud_sync_providers.h"

#include <QPointer>
#include <QRegularExpression>
#include <typeinfo>

#include "base/async/detach.h"
#include "base/console/stack_trace.h"

#include <cxxabi.h>
#include <cstdlib>
#include "services/log/local_log_service.h"
#include "services/support/support_chat.h"

namespace {
QString typeName(const std::exception& error) {
  int status = 0;
  // With a null buffer __cxa_demangle allocates the result with malloc, so it is copied into the
  // QString and then freed here. On failure the raw type name is used, and free(nullptr) does
  // nothing.
  char* readable = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
  const QString name = QString::fromLatin1(status == 0 && readable ? readable : typeid(error).name());
  std::free(readable);
  return name;
}
}  // namespace

const Provider<RemoteSupportHost> remoteSupportHostProvider("remoteSupportHostProvider",
                                                            [](Ref&) { return RemoteSupportHost::system(); });

RemoteSupportFlow::RemoteSupportFlow(Ref ref, std::optional<QString> chatId, QObject* parent)
    : QObject(parent), ref_(std::move(ref)), chatId_(std::move(chatId)) {}

RemoteSupportFlow::~RemoteSupportFlow() { poll_.cancel(); }

QString RemoteSupportFlow::idDigits(const QString& typed) {
  QString digits = typed;
  digits.remove(QRegularExpression(QStringLiteral("\\s")));
  return digits;
}

QString RemoteSupportFlow::groupedId(const QString& id) {
  QString out;
  for (int i = 0; i < id.size(); ++i) {
    out += id[i];
    // The second condition keeps a blank off the end: "123456" gives "123 456", and "1234567"
    // gives "123 456 7".
    if ((i + 1) % 3 == 0 && i + 1 < id.size()) out += QLatin1Char(' ');
  }
  return out;
}

QString RemoteSupportFlow::caseLine(const std::optional<qint64>& number) {
  if (!number) return {};
  // Pads but does not cut: 7 becomes 0007, while 12345 keeps its five digits.
  return QStringLiteral("Número de caso: #") + QString::number(*number).rightJustified(4, QLatin1Char('0'));
}

QString RemoteSupportFlow::missedText() const {
  // Tested before hasContact_, because a contact saved in this dialog deserves its own thanks even
  // when the server already reported one.
  if (contactSaved_)
    return QStringLiteral("Gracias. Hemos registrado sus datos y nos pondremos en contacto con usted a la brevedad.");
  if (hasContact_) {
    return QStringLiteral(
        "Hemos registrado su solicitud y nos pondremos en contacto con usted a la brevedad por los medios que nos indicó.");
  }
  return QStringLiteral(
      "Hemos registrado su solicitud. Si lo desea, déjenos un teléfono, WhatsApp o correo para contactarle a la brevedad.");
}

void RemoteSupportFlow::setStage(RemoteStage stage) {
  stage_ = stage;
  emit changed();
}

void RemoteSupportFlow::close() {
  // Cancelling the timer does not stop a request already under way; the coroutine that resumes
  // later sees closed_ and leaves the stage alone.
  closed_ = true;
  poll_.cancel();
}

void RemoteSupportFlow::preview(RemoteStage stage, RustDeskConfig config, std::optional<QString> installedPath,
                                std::optional<QString> sentId, std::optional<qint64> caseNumber,
                                std::optional<QString> errorMessage) {
  preview_ = true;
  errorMessage_ = std::move(errorMessage);
  config_ = std::move(config);
  installedPath_ = std::move(installedPath);
  sentId_ = std::move(sentId);
  caseNumber_ = caseNumber;
  // These two stages follow a registered request, so they get a sample id. No timer is started,
  // which leaves the shown stage where it is.
  if (stage == RemoteStage::waiting || stage == RemoteStage::missed) requestId_ = QStringLiteral("muestra");
  setStage(stage);
}

QCoro::Task<void> RemoteSupportFlow::start() {
  QPointer<RemoteSupportFlow> self(this);
  // A copy: the flow may go while RustDesk is sought or opened.
  const RemoteSupportHost host = this->host();
  errorMessage_.reset();
  setStage(RemoteStage::preparing);
  try {
    QCoro::Task<RustDeskConfig> loading = RemoteSupportService::loadConfig();
    RustDeskConfig config = co_await std::move(loading);
    // Members may be touched again only after this check, since the wait may have outlasted the
    // flow or its dialog.
    if (!self || closed_) co_return;
    config_ = config;
    const std::optional<QString> path = RemoteSupportService::installedPath(host);
    installedPath_ = path;
    if (path) {
      QCoro::Task<bool> opening = RemoteSupportService::openRustDesk(host, *path);
      co_await std::move(opening);  // its answer is not looked at
    } else {
      QCoro::Task<void> preparing = RemoteSupportService::prepare(host, config);
      co_await std::move(preparing);
    }
    if (!self || closed_) co_return;
    setStage(RemoteStage::manualId);
  } catch (const SupportException& error) {
    // A SupportException carries text meant for the user and is shown as it stands; other
    // exceptions are logged and shown with their type name instead.
    if (!self || closed_) co_return;
    errorMessage_ = error.message();
    setStage(RemoteStage::error);
  } catch (const std::exception& error) {
    // Logged ahead of the closed check, so the failure is recorded even when the dialog has gone.
    LocalLogService::log(QStringLiteral("❌ [Asistencia] Falló la preparación de RustDesk"),
                         QString::fromUtf8(error.what()), currentStackTrace());
    if (!self || closed_) co_return;
    errorMessage_ = QStringLiteral("No se pudo preparar la asistencia (") + typeName(error) +
                    QStringLiteral("). Si el problema continúa, contáctenos por WhatsApp.");
    setStage(RemoteStage::error);
  }
}

QCoro::Task<void> RemoteSupportFlow::send(QString typedId) {
  QPointer<RemoteSupportFlow> self(this);
  const QString id = idDigits(typedId);
  sentId_ = id;
  setStage(RemoteStage::sending);
  try {
    QCoro::Task<RemoteSupportRequest> sending =
        RemoteSupportService::sendRequest(ref_.read(cloudClientsProvider).functions, ref_.read(keptAppVersionProvider),
                                          chatId_, QString(), QString(), id);
    const RemoteSupportRequest request = co_await std::move(sending);
    if (!self || closed_) co_return;
    requestId_ = request.id;
    caseNumber_ = request.number;
    hasContact_ = false;
    TimeSource& clock = TimeSource::current();
    // The deadline is set before the first tick. With ticks every 3000 ms, the 66th falls at 198 s
    // and the 67th, nominally at 201 s, is the first one past the 200 s limit.
    deadline_ = clock.now().addMSecs(kWaitMs);
    // Stops the timer of an earlier send before its handle is replaced.
    poll_.cancel();
    poll_ = clock.repeating(kPollMs, this, [self] {
      if (self) detach(self->poll(), QStringLiteral("RemoteSupportFlow::poll"));
    });
    setStage(RemoteStage::waiting);
  } catch (const SupportException& error) {
    if (!self || closed_) co_return;
    errorMessage_ = error.message();
    setStage(RemoteStage::error);
  }
}

QCoro::Task<void> RemoteSupportFlow::poll() {
  // A tick that comes after the stage has moved on asks nothing.
  if (!requestId_ || closed_ || stage_ != RemoteStage::waiting) co_return;
  QPointer<RemoteSupportFlow> self(this);
  QCoro::Task<std::optional<RemoteSupportStatus>> asking =
      RemoteSupportService::getStatus(ref_.read(cloudClientsProvider).functions, *requestId_);
  const std::optional<RemoteSupportStatus> status = co_await std::move(asking);
  // The timer does not wait for answers, so two polls can overlap. The stage is checked again
  // because the other one may already have settled it.
  if (!self || closed_ || stage_ != RemoteStage::waiting) co_return;
  // Only ever raised here, so a failed or empty answer does not lose a contact already reported;
  // missedText() chooses its wording by it.
  if (status && status->hasContact) hasContact_ = true;
  if (status && status->status == QLatin1String("accepted")) {
    poll_.cancel();
    setStage(RemoteStage::sent);
    co_return;
  }
  if (status && (status->status == QLatin1String("missed") || status->status == QLatin1String("resolved"))) {
    poll_.cancel();
    setStage(RemoteStage::missed);
    co_return;
  }
  // Judged after the status, so an acceptance in the last answer wins over the deadline. An answer
  // without a status also ends here once the time is up.
  if (deadline_ && TimeSource::current().now() > *deadline_) {
    poll_.cancel();
    setStage(RemoteStage::missed);
  }
}

QCoro::Task<void> RemoteSupportFlow::saveFollowUpContact(QString contact) {
  const QString trimmed = contact.trimmed();
  if (!requestId_ || trimmed.isEmpty()) co_return;
  QPointer<RemoteSupportFlow> self(this);
  // Announced before the wait, so a view can show the saving state and drop the error of the
  // previous try.
  saving_ = true;
  savingError_.reset();
  emit changed();
  try {
    QCoro::Task<void> saving =
        RemoteSupportService::updateContact(ref_.read(cloudClientsProvider).functions, *requestId_, trimmed);
    co_await std::move(saving);
    if (self) self->contactSaved_ = true;
  } catch (const SupportException& error) {
    // The error goes to savingError_ and the stage stays as it is, so the contact can be entered
    // again.
    if (self) self->savingError_ = error.message();
  }
  if (!self || closed_) co_return;
  saving_ = false;
  emit changed();
}

#include "moc_remote_support_flow.cpp"
