#pragma once
// The first-run setup wizard: a card of 900 × 540 design units with a panel
// on the left (the page's icon and title, and one dot per page) and the
// current page on the right. Four pages, forward only: the business data, the
// administrator password, the printing settings, and the finish. Each page
// stores its own data, so what was entered survives a wizard left unfinished;
// only the last page marks the setup completed and closes it. Neither the
// veil nor Escape closes it.
//
//   openSetupWizard(ref);   // shown above every page, not awaited

#include "base/state/provider_container.h"
#include "ui/design/design_scale.h"

#include <QCoro/QCoroTask>
#include <QWidget>

struct PopupOptions;
class QScrollArea;
class SetupWizardPanel;

class SetupWizardDialog : public QWidget, public DesignScaleOwner {
  Q_OBJECT
public:
  // Built before it joins the root: its container's scale, for what it builds.
  const DesignScale& designScale() const override { return ref_.read(designScaleProvider); }
  static constexpr int kWidth = 900;
  static constexpr int kHeight = 540;
  static constexpr int kPanelWidth = 280;
  static constexpr int kPageCount = 4;

  explicit SetupWizardDialog(Ref ref, QWidget* parent = nullptr);

  int currentPage() const { return page_; }
  // The current page's step screen.
  QWidget* currentStep() const { return step_; }
  template <class Step>
  Step* step() const {
    return qobject_cast<Step*>(step_);
  }
  // The left panel's title of `page`.
  static QString pageTitle(int page);

  // Goes to the next page (none after the last); the page left is disposed.
  void next();
  // Closes the wizard (the finish page's last act).
  void finish();

  QSize sizeHint() const override;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void showPage(int page);
  void focusFirstField();

  Ref ref_;
  int page_ = 0;
  SetupWizardPanel* panel_;
  QScrollArea* scroll_;
  QWidget* step_ = nullptr;
  bool shown_ = false;
};

PopupOptions setupWizardOptions();
// Shows the wizard on the root navigator; completes when it closes.
QCoro::Task<void> showSetupWizard(Ref ref);
// Shows the wizard without waiting for it.
void openSetupWizard(Ref ref);
