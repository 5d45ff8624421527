#pragma once
// The calibration page: the active calibration as cards per dough type, edited
// in a draft that only "Guardar cambios" stores (as a new version, after the
// comparison); the banner says when there are unsaved edits, and leaving asks
// first (the back arrow here, the sidebar through unsavedChangesGuardProvider,
// which holds the question only while this page shows unsaved edits). The
// actions panel works on stored data: versions and restore, import, exports.
//
//   navigator->pushPage(QStringLiteral("/produccion/calibraciones"), new CalibrationScreen(ref));
//
// Failed stores, restores, imports and exports are logged and shown as a red
// "Error: " snack bar; the saving flag goes off again.

#include "base/icons/app_icon.h"
#include "base/state/provider_container.h"
#include "domain/production/calibration_draft.h"
#include "ui/shell/navigator.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class AppButton;
class QGridLayout;
class QLabel;
class QPushButton;
class PageStateStack;
class QVBoxLayout;

namespace calibration_screen_texts {
inline const char* const kSaveFailedLog = "❌ Error guardando la calibración";
inline const char* const kImportFailedLog = "❌ Error importando la calibración";
inline const char* const kRestoreFailedLog = "❌ Error restaurando la versión de calibración";
inline const char* const kExportFailedLog = "❌ Error exportando";
// "Calibración inválida" lists this many faults, then "… y N más".
inline constexpr int kShownInvalidErrors = 50;
}  // namespace calibration_screen_texts

// One row of the actions panel: an icon on a square of its colour, title,
// description (two lines at most) and an arrow; the tint grows under the pointer.
class CalibrationActionRow : public QFrame {
  Q_OBJECT
public:
  CalibrationActionRow(AppIcon icon, const QString& title, const QString& description, const QColor& accent,
                       std::function<void()> action, QWidget* parent = nullptr);
  QString title() const { return title_; }
  bool isHovered() const { return hovered_; }

protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void restyle();
  QString title_;
  QColor accent_;
  std::function<void()> action_;
  bool hovered_ = false;
};

class CalibrationScreen : public QWidget, public PopGuardedPage {
  Q_OBJECT
public:
  explicit CalibrationScreen(Ref ref, QWidget* parent = nullptr);
  ~CalibrationScreen() override;

  // "loading", "error", "empty" or "calibration".
  QString mode() const { return mode_; }
  QString messageText() const;
  const CalibrationDraft& draft() const { return draft_; }
  bool hasUnsavedChanges() const { return draft_.hasUnsavedChanges(); }
  bool isSaving() const { return saving_; }
  bool isBannerShown() const;
  QPushButton* backButton() const { return back_; }
  QPushButton* bannerButton() const { return bannerButton_; }
  QList<CalibrationActionRow*> actionRows() const { return actionRows_; }
  // Every text of the card of that dough type, top to bottom.
  QStringList cardTexts(const QString& massTypeId) const;
  QString versionText() const;
  // The catalogue name, or "Producto #" and the id.
  QString productName(qint64 productId) const;
  // With unsaved edits: no, and the leave question starts (the page closes on its yes).
  bool allowsPop() override;

  // The operations of the page (public for the actions and the tests).
  void updateCoefficient(const QString& massTypeId, const ProductionCoefficient& coefficient);
  QCoro::Task<void> editCoefficient(QString massTypeId, qint64 productId);
  QCoro::Task<void> addProductToMassType(QString massTypeId);
  QCoro::Task<void> openMassTypeDetail(QString massTypeId);
  QCoro::Task<void> saveDraft();
  QCoro::Task<bool> confirmProceedIfUnsaved();
  QCoro::Task<void> confirmExitWithUnsavedChanges();
  QCoro::Task<void> showVersionHistory();
  QCoro::Task<void> importCalibration();
  QCoro::Task<void> exportCalibration();
  QCoro::Task<void> exportHistory();

signals:
  void draftChanged();

private:
  void onActive();
  void syncUnsavedChangesGuard();
  void clearGuard();
  void rebuildCards();
  void refreshBanner();
  // The technical text to the log, the Spanish one on the snack bar.
  void reportFailure(const char* logLine, const QString& technical, const QString& shown);

  Ref ref_;
  CalibrationDraft draft_;
  bool saving_ = false;
  bool guardRegistered_ = false;
  bool asking_ = false;  // the leave question is open
  QString mode_ = QStringLiteral("loading");
  QHash<qint64, QString> names_;

  QPushButton* back_ = nullptr;
  QFrame* banner_ = nullptr;
  QPushButton* bannerButton_ = nullptr;
  QWidget* bannerSpinner_ = nullptr;
  PageStateStack* stack_ = nullptr;
  QLabel* version_ = nullptr;
  QGridLayout* cards_ = nullptr;
  QHash<QString, QWidget*> cardByMassType_;
  QList<CalibrationActionRow*> actionRows_;
  ProviderSubscription active_;
  ProviderSubscription products_;
};
