#pragma once
// "/reports?report=…": the list of reports beside the panel of the chosen one
// (from 900 px wide), or the panel with the list in a drawer (below).

#include "base/state/provider_container.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

class SalesReportListPanel : public QFrame {
  Q_OBJECT
public:
  struct Entry {
    QString id, title, subtitle;
    int icon;
    QString route;  // pushed over the centre instead of choosing
    // The report's panel, for an entry chosen in the centre (no route).
    QWidget* (*makePanel)(Ref ref, QWidget* parent) = nullptr;
  };
  static const QList<Entry>& entries();

  SalesReportListPanel(QString currentId, std::function<void(QString)> onSelect, QWidget* parent = nullptr);
  void setCurrentId(const QString& id);
  // Narrower form below 1200 px of window.
  void setNarrow(bool narrow);
  int preferredWidth() const { return narrow_ ? 320 : 400; }
  QPushButton* entryButton(const QString& id) const;
  bool isHighlighted(const QString& id) const;

private:
  void restyle();

  QString current_;
  bool narrow_ = false;
  std::function<void(QString)> onSelect_;
  QList<QPushButton*> buttons_;
};

class ReportsHubScreen : public QWidget {
  Q_OBJECT
public:
  ReportsHubScreen(Ref ref, QString initialReport = {}, QWidget* parent = nullptr);

  // Missing, empty or unknown ids, and those of routed entries, count as "custom".
  static QString normalizedId(const QString& id);

  QString currentId() const { return current_; }
  bool isWide() const { return wide_; }
  bool isDrawerOpen() const;
  void select(const QString& id);
  void openDrawer();
  SalesReportListPanel* listPanel() const { return list_; }
  QWidget* panel() const { return panel_; }

protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void applyLayout();
  void ensureDrawer();
  void closeDrawer();
  void showPanel();

  Ref ref_;
  QString current_;
  bool wide_ = true;
  QWidget* header_;
  QPushButton* back_;
  QPushButton* menu_;
  QPushButton* seeReports_;
  QPushButton* exit_;
  QLabel* title_;
  QWidget* body_;
  SalesReportListPanel* list_;
  QWidget* drawer_ = nullptr;
  QWidget* veil_ = nullptr;
  QPointer<QWidget> panel_;
};
