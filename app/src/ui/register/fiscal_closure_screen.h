#pragma once
// Today's register ("/caja", "/caja/hoy"): the header with its tabs, the
// open register's card beside the movements panel, and the recent closings
// below when the window is wide and the user may see them. While a register
// close saves, the main row is dimmed and inert.

#include "base/state/provider_container.h"
#include "domain/register/fiscal_closure_model.h"
#include "state/register/register_view_rules.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class ClosureMovements;
class CurrentClosureCard;
class RecentClosureCard;
class QLabel;
class QPushButton;

// "Cierres Fiscales" and the tabs "Hoy" / "Cierres anteriores".
class FiscalClosureHeader : public QWidget {
  Q_OBJECT
public:
  explicit FiscalClosureHeader(Ref ref, QWidget* parent = nullptr);
  QStringList tabs() const;
  QString selectedTab() const;  // empty: none

protected:
  void showEvent(QShowEvent* event) override;

private:
  void rebuild();
  bool onPrevious() const;
  Ref ref_;
  QWidget* strip_;
  bool shownOnPrevious_ = false;
  QPointer<QObject> watchedRouter_;
  std::vector<QPushButton*> buttons_;
  std::vector<ProviderSubscription> subscriptions_;
};

class FiscalClosureScreen : public QWidget {
  Q_OBJECT
public:
  explicit FiscalClosureScreen(Ref ref, QWidget* parent = nullptr);

  const RegisterBodyLayout& bodyLayout() const { return layout_; }
  bool isBlocked() const { return blocked_; }
  CurrentClosureCard* card() const { return card_; }
  ClosureMovements* movements() const { return movements_; }
  RecentClosureCard* recentCard() const { return recent_; }
  QWidget* mainRow() const { return mainRow_; }
  QWidget* shield() const { return shield_; }
  QString leftText() const;  // the notice in place of the card; empty with the card

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void refresh();
  void place();

  Ref ref_;
  FiscalClosureHeader* header_;
  QWidget* body_;
  QWidget* mainRow_;
  QWidget* left_;
  QLabel* notice_;
  CurrentClosureCard* card_;
  ClosureMovements* movements_;
  RecentClosureCard* recent_;
  QLabel* hiddenHistory_;
  QWidget* shield_;
  QWidget* blocker_;
  RegisterBodyLayout layout_;
  bool blocked_ = false;
  // The open closing last shown: the list of closings changing alone changes nothing here.
  std::optional<FiscalClosureModel> shownOpen_;
  std::vector<ProviderSubscription> subscriptions_;
};
