#pragma once
// The update dialog the splash shows when a newer version is published: the
// offer with its highlights and postponement notice, then the download with
// its progress and verification, and the last step. It cannot be dismissed
// (no veil tap, Escape or back): it closes through its own buttons or ends
// the program ("Cerrar Tallora", through the container's ExitPort; shown
// through showIfAvailable only).
//
//   co_await UpdateDialog::showIfAvailable(ref, update);   // returns when it closed
//
// At least 600 wide the gradient side panel is a column on the left; below
// that it is a band above the content.

#include "base/state/provider_container.h"
#include "state/update/update_dialog_controller.h"
#include "ui/shell/route.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QBoxLayout;
class QLabel;
class QScrollArea;

class UpdateDialog : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWideFrom = 600;  // window width from which the side panel is a column
  static constexpr int kSideWidth = 250;
  static constexpr int kBandHeight = 150;
  static constexpr int kMaxWideWidth = 980;
  static constexpr int kMaxNarrowWidth = 480;

  UpdateDialog(AvailableUpdate update, bool canSkip, int skipsLeft, bool installFailedBefore,
               QWidget* parent = nullptr);

  // Does nothing without an update; otherwise reads the postponement record,
  // shows the dialog above every page and completes once it has closed.
  static QCoro::Task<void> showIfAvailable(Ref ref, std::optional<AvailableUpdate> update);
  // How it is shown: no dismissal, a veil of black at 55 %.
  static PopupOptions popupOptions();

  UpdateDialogController* controller() const { return controller_; }
  // Whether the side panel stands as a column (the window is at least 600 wide).
  bool isWide() const { return wide_; }
  QWidget* sidePanel() const { return side_; }
  QWidget* stageContent() const { return content_; }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void rebuildStage();
  void refreshProgress();
  void applyOrientation();
  int hostWidth() const;
  int hostHeight() const;

  UpdateDialogController* controller_;
  QBoxLayout* frame_;
  QWidget* side_;
  QScrollArea* scroll_;
  QPointer<QWidget> content_;
  UpdateStage shownStage_;
  bool wide_ = true;
  // Live parts of the downloading stage.
  QPointer<QWidget> bar_;
  QPointer<QLabel> title_;
  QPointer<QLabel> body_;
  QPointer<QLabel> size_;
  QPointer<QLabel> percent_;
};
