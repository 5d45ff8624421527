#pragma once
// What the update dialog shows and does, without widgets: its stage, the
// download's progress, the postponement notice, the texts and buttons of each
// stage and what the buttons do.
//
//   offer → downloading → macOpened (disk image) | installing (installer program) → end of the program
//   downloading | installing → error → downloading again ("Reintentar")
//
// The dialog owns the controller; once the dialog is gone, late progress
// reports and stage changes of a running download are dropped.

#include "services/update/app_update_service.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

enum class UpdateStage { offer, downloading, installing, macOpened, error };

// The colour role of a notice.
enum class UpdateTone { primary, warning, error };

struct UpdatePolicyNotice {
  UpdateTone tone = UpdateTone::primary;
  QString text;
  bool operator==(const UpdatePolicyNotice&) const = default;
};

enum class UpdateAction { notNow, later, continueForNow, update, openStore, retry, closeTallora };

struct UpdateButton {
  UpdateAction action;
  QString label;
  bool primary = false;
  bool operator==(const UpdateButton&) const = default;
};

// Postponements left after the current one: 2 − used, within 0..3.
int updateSkipsLeft(int skipsUsed);
// Bytes in megabytes with one decimal and a decimal comma: "84,3 MB".
QString formatMegabytes(qint64 bytes);
// "Versión 2.0.0 · publicada el 3 de noviembre · 84,3 MB" (the date and size when known).
QString updateOfferLine(const AvailableUpdate& update);
// The first matching row of the postponement policy.
UpdatePolicyNotice updatePolicyNotice(const AvailableUpdate& update, bool canSkip, int skipsLeft,
                                      bool installFailedBefore);

class UpdateDialogController : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kInstallerExitDelayMs = 1200;
  static const QString kUnexpectedFailure;   // "No se pudo completar la actualización."
  static const QString kInstallerRefused;    // the Windows installer did not start
  static const QString kInstallerNotOpened;  // the system refused to open the disk image

  UpdateDialogController(AvailableUpdate update, bool canSkip, int skipsLeft, bool installFailedBefore,
                         QObject* parent = nullptr);

  const AvailableUpdate& update() const { return update_; }
  bool canSkip() const { return canSkip_; }
  int skipsLeft() const { return skipsLeft_; }
  bool installFailedBefore() const { return installFailedBefore_; }

  UpdateStage stage() const { return stage_; }
  qint64 received() const { return received_; }
  std::optional<qint64> total() const { return total_; }
  bool verifying() const { return verifying_; }
  const std::optional<QString>& errorMessage() const { return error_; }

  // Texts of the current stage (the offer's body is its offer line).
  QString title() const;
  QString body() const;
  UpdatePolicyNotice notice() const;
  // The buttons of the current stage, in order (secondary first).
  QList<UpdateButton> buttons() const;
  // The bar's fraction, or none while it runs indeterminate.
  std::optional<double> fraction() const;
  // "12,0 MB de 84,3 MB" (the total when known).
  QString sizeText() const;
  // "14%", or empty when the total is unknown or 0.
  QString percentText() const;

  // What a button does.
  void trigger(UpdateAction action);
  // "Actualizar ahora", "Abrir Microsoft Store", "Reintentar".
  QCoro::Task<void> startUpdate();
  // "Ahora no", "Más tarde": one more postponement, then close.
  QCoro::Task<void> skip();

  // Shows a stage without running anything (pictures of the dialog).
  void preview(UpdateStage stage, qint64 received, std::optional<qint64> total, std::optional<QString> error = {});

signals:
  void changed();
  void closeRequested();
  void exitRequested(int code);

private:
  void setStage(UpdateStage stage);
  void fail(const QString& message);
  void onProgress(qint64 received, std::optional<qint64> total);

  AvailableUpdate update_;
  bool canSkip_;
  int skipsLeft_;
  bool installFailedBefore_;
  UpdateStage stage_ = UpdateStage::offer;
  qint64 received_ = 0;
  std::optional<qint64> total_;
  bool verifying_ = false;
  std::optional<QString> error_;
};
