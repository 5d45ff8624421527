#pragma once
// The remote assistance dialog's steps without the widgets: prepare RustDesk
// (open it, or send the user to its download or, on Linux, say how to install
// it), take the RustDesk ID, register the request, poll its status every 3 s
// for at most 200 s, and leave a contact when nobody took it. Time comes from
// the time source. It asks the machine through its container's
// remoteSupportHostProvider.
//
//   RemoteSupportFlow flow(ref, chatId);
//   connect(&flow, &RemoteSupportFlow::changed, view, &View::refresh);
//   detach(flow.start(), "RemoteSupportFlow::start");

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

#include "base/state/provider_container.h"
#include "base/time/time_source.h"
#include "services/support/remote_support_service.h"

// The machine remote assistance finds and starts RustDesk on: the real one
// (RemoteSupportHost::system()); a test plays a Mac or a Linux desktop here.
extern const Provider<RemoteSupportHost> remoteSupportHostProvider;

enum class RemoteStage { preparing, manualId, sending, waiting, sent, missed, error };

class RemoteSupportFlow : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kPollMs = 3000;
  static constexpr qint64 kWaitMs = 200'000;
  static constexpr int kMinIdDigits = 6;

  RemoteSupportFlow(Ref ref, std::optional<QString> chatId, QObject* parent = nullptr);
  ~RemoteSupportFlow() override;

  // The container's machine, as read now.
  const RemoteSupportHost& host() const { return ref_.read(remoteSupportHostProvider); }
  RemoteStage stage() const { return stage_; }
  const std::optional<RustDeskConfig>& config() const { return config_; }
  bool installed() const { return installedPath_.has_value(); }
  // Where the RustDesk that was opened lies (the steps name it on Linux).
  const std::optional<QString>& installedPath() const { return installedPath_; }
  const std::optional<QString>& sentId() const { return sentId_; }
  const std::optional<QString>& requestId() const { return requestId_; }
  const std::optional<qint64>& caseNumber() const { return caseNumber_; }
  const std::optional<QDateTime>& deadline() const { return deadline_; }
  bool hasContact() const { return hasContact_; }
  bool contactSaved() const { return contactSaved_; }
  bool saving() const { return saving_; }
  const std::optional<QString>& savingError() const { return savingError_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  bool isPolling() const { return poll_.isActive(); }
  bool isClosed() const { return closed_; }

  // The ID without blanks may be sent once it has at least six characters.
  static QString idDigits(const QString& typed);
  static bool canSend(const QString& typed) { return idDigits(typed).size() >= kMinIdDigits; }
  // "123 456 789 0": a blank after every group of three followed by another digit.
  static QString groupedId(const QString& id);
  // "Número de caso: #0007"; empty without a number.
  static QString caseLine(const std::optional<qint64>& number);
  QString missedText() const;

  QCoro::Task<void> start();
  QCoro::Task<void> send(QString typedId);
  QCoro::Task<void> poll();
  QCoro::Task<void> saveFollowUpContact(QString contact);
  // The dialog went away: polling stops and later answers change nothing.
  void close();
  // Shows a stage with sample values and nothing running (renders).
  void preview(RemoteStage stage, RustDeskConfig config, std::optional<QString> installedPath,
               std::optional<QString> sentId, std::optional<qint64> caseNumber,
               std::optional<QString> errorMessage = std::nullopt);
  bool isPreview() const { return preview_; }

signals:
  void changed();

private:
  void setStage(RemoteStage stage);

  Ref ref_;
  std::optional<QString> chatId_;
  RemoteStage stage_ = RemoteStage::preparing;
  std::optional<RustDeskConfig> config_;
  std::optional<QString> installedPath_;
  std::optional<QString> sentId_;
  std::optional<QString> requestId_;
  std::optional<qint64> caseNumber_;
  std::optional<QDateTime> deadline_;
  TimerHandle poll_;
  bool hasContact_ = false;
  bool contactSaved_ = false;
  bool saving_ = false;
  std::optional<QString> savingError_;
  std::optional<QString> errorMessage_;
  bool closed_ = false;
  bool preview_ = false;
};
