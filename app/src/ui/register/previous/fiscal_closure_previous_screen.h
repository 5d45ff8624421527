#pragma once
// The register's history ("/caja/cierres-anteriores"): closed closings of the
// last seven days, or the held filter's result, as cards painted in a list
// view that open their detail; the filter panel beside them. The applied filter outlives the page.

#include "base/state/provider_container.h"
#include "domain/register/fiscal_closure_model.h"

#include "ui/widgets/painted_item.h"

#include <QAbstractListModel>
#include <QDate>
#include <QFrame>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QVBoxLayout;
class FiscalClosureHeader;

class PreviousClosureFilter : public QFrame {
  Q_OBJECT
public:
  explicit PreviousClosureFilter(Ref ref, QWidget* parent = nullptr);

  QLineEdit* numberField() const { return number_; }
  QComboBox* statusBox() const { return status_; }
  QPushButton* applyButton() const { return apply_; }
  QPushButton* clearButton() const { return clear_; }
  std::optional<QDate> start() const { return start_; }
  std::optional<QDate> end() const { return end_; }
  void setStart(std::optional<QDate> day);
  void setEnd(std::optional<QDate> day);
  QString startText() const;
  QString endText() const;

  QCoro::Task<void> applyFilters();
  void clearFilters();
  // The calendar popup for the start or the end date.
  QCoro::Task<void> selectDate(bool isStart);

private:
  void refresh();
  void readHeld();

  Ref ref_;
  std::optional<QDate> start_;
  std::optional<QDate> end_;
  QLineEdit* number_;
  QPushButton* startBox_;
  QPushButton* endBox_;
  QComboBox* status_;
  QPushButton* apply_;
  QPushButton* clear_;
  ProviderSubscription subscription_;
};

// The closings shown, one painted card each: "Cierre #", the closing time,
// the balance sentence and the status badge with its tool tip.
class PreviousClosureListModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { TitleRole = Qt::UserRole + 1, WhenRole, SentenceRole, StatusRole };
  using QAbstractListModel::QAbstractListModel;

  void setClosures(QList<FiscalClosureModel> closures);
  const FiscalClosureModel& closureAt(int row) const { return closures_[row]; }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(closures_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;

private:
  QList<FiscalClosureModel> closures_;
};

class PreviousClosureDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  enum Zone { kBadge = 1 };
  using ClickableItemDelegate::ClickableItemDelegate;
  QList<ItemZone> zones(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class FiscalClosurePreviousScreen : public QWidget {
  Q_OBJECT
public:
  explicit FiscalClosurePreviousScreen(Ref ref, QWidget* parent = nullptr);

  QString subtitle() const;
  QString emptyText() const;  // empty while cards (or the spinner) are shown
  // The cards shown (none while the details load).
  PreviousClosureListModel* closures() const { return model_; }
  QListView* list() const { return list_; }
  // Opens the detail of the card at `row`, as a click on it does.
  void open(int row);
  PreviousClosureFilter* filter() const { return filter_; }
  bool deniedShown() const { return denied_ != nullptr; }
  // The closing ids whose detail rows were last asked for.
  std::vector<qint64> loadedDetailIds() const { return loadedIds_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void rebuild();
  QCoro::Task<void> preload(std::vector<qint64> ids);

  Ref ref_;
  QWidget* denied_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* subtitleIcon_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* spinner_ = nullptr;
  QWidget* scroll_ = nullptr;
  QListView* list_ = nullptr;
  PreviousClosureListModel* model_ = nullptr;
  PreviousClosureFilter* filter_ = nullptr;
  std::vector<qint64> loadedIds_;
  bool busy_ = false;
  std::vector<ProviderSubscription> subscriptions_;
};
