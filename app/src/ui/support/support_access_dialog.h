#pragma once
// The support team's way in: a temporary 6-digit code, redeemed by the support
// service, opens a timed support session with every right. The banner shows
// the minutes left while such a session lasts and ends it on request.
//
//   const bool started = co_await SupportAccessDialog::show(ref);
//   layout->addWidget(new SupportSessionBanner(ref, this));

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include "base/state/provider_container.h"
#include "base/time/time_source.h"

class QLabel;
class QLineEdit;
class QPushButton;
class PopupRoute;

class SupportAccessDialog : public QFrame {
  Q_OBJECT
public:
  static const QString kWrongLength;   // "El código debe tener 6 dígitos."
  static const QString kNoActiveUser;  // "No hay usuarios activos en este equipo."

  explicit SupportAccessDialog(Ref ref, QWidget* parent = nullptr);
  // True when a support session was started.
  static QCoro::Task<bool> show(Ref ref);

  QLineEdit* codeField() const { return code_; }
  QString errorText() const;
  bool isBusy() const { return busy_; }
  QCoro::Task<void> submit();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void setBusy(bool busy);
  // Still on screen: its route has not been closed or taken down.
  bool stillShown() const;
  void setError(const QString& text);

  Ref ref_;
  QLineEdit* code_;
  QLabel* error_;
  QPushButton* cancel_;
  QPushButton* enter_;
  bool busy_ = false;
  QPointer<PopupRoute> route_;
};

class SupportSessionBanner : public QFrame {
  Q_OBJECT
public:
  explicit SupportSessionBanner(Ref ref, QWidget* parent = nullptr);
  ~SupportSessionBanner() override;
  QString text() const;
  // "M" of the banner: whole minutes left, bounded to 0..999, plus one.
  static qint64 minutesShown(const QDateTime& until, const QDateTime& now);

private:
  void refresh();

  Ref ref_;
  QLabel* label_;
  TimerHandle tick_;
  ProviderSubscription auth_;
};
