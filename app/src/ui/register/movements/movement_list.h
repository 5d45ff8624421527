#pragma once
// The register's movement lists painted over a model: the panel's list and
// the "Detalle de Movimientos" dialog's list draw the same entries in their
// two looks, with nothing built per row. A deposit or withdrawal row opens
// its detail dialog on a click; opening and sale rows do nothing.
//
//   auto* list = new MovementListView(ref, MovementLook::panel, parent);
//   list->setEntries(entries);   // the shared records, newest first

#include "base/icons/app_icon.h"
#include "base/state/provider_container.h"
#include "state/register/movement_entries.h"
#include "ui/widgets/painted_item.h"

#include <QAbstractListModel>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QListView>
#include <optional>

enum class MovementLook { panel, dialog };

// What one row shows, by its look's rules.
struct MovementRowText {
  QString title;
  QString detail;  // "Detalle: " and the description; empty: no detail line
  bool personalTag = false;
  QString when;
  QString amount;
  bool reacts = false;  // deposits and withdrawals
  AppIcon icon = AppIcon::info;
  QColor iconColor;
  QColor amountColor;
};
// `symbol` is the configured currency's; the number keeps two decimals and no grouping.
MovementRowText movementRowText(const MovementEntry& entry, MovementLook look, const QString& symbol);
// The lines a row has beyond its title and time, which set its height.
struct MovementRowShape {
  bool detail = false;
  bool personalTag = false;
};
MovementRowShape movementRowShape(const MovementEntry& entry, MovementLook look);

class MovementListModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { TitleRole = Qt::UserRole + 1, DetailRole, PersonalTagRole, WhenRole, AmountRole, ReactsRole };
  MovementListModel(MovementLook look, QObject* parent = nullptr) : QAbstractListModel(parent), look_(look) {}

  void setEntries(MovementEntries entries, QString currencySymbol);
  MovementLook look() const { return look_; }
  const std::shared_ptr<MovementEntry>& entryAt(int row) const { return entries_[size_t(row)]; }
  MovementRowText rowText(int row) const { return movementRowText(*entries_[size_t(row)], look_, symbol_); }
  MovementRowShape rowShape(int row) const { return movementRowShape(*entries_[size_t(row)], look_); }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(entries_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;

private:
  MovementLook look_;
  MovementEntries entries_;
  QString symbol_;
};

class DesignScale;

class MovementRowDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  using ClickableItemDelegate::ClickableItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  int heightOf(MovementRowShape shape, const QFont& base, const DesignScale& scale) const;

  struct Heights {
    QFont base;
    int scale;
    int of[4];
  };
  mutable std::optional<Heights> heights_;
};

class MovementListView : public QListView {
  Q_OBJECT
public:
  MovementListView(Ref ref, MovementLook look, QWidget* parent = nullptr);

  // The currency symbol comes from the general settings ("CRC" until they load).
  void setEntries(MovementEntries entries);
  MovementListModel* movements() const { return model_; }
  MovementRowDelegate* delegate() const { return delegate_; }

  // The detail dialog of a deposit or withdrawal row (with the personal-expense
  // editor in the panel's look); a reprint asked there runs after it closed.
  QCoro::Task<void> showDetailDialog(int row);
  QCoro::Task<void> reprintMovement(std::shared_ptr<MovementEntry> entry);

private:
  Ref ref_;
  MovementListModel* model_;
  MovementRowDelegate* delegate_;
};
