#pragma once
// The count of a close: one row per payment method (expected amount, its
// indicator, the counted field) and the totals block. One table serves the
// register close (every row of the totals) and the shift close (rows beyond
// one cent, "Efectivo" always); `ClosureDetailTable` and
// `CloseShiftDetailTable` name the two.
//
// The counted texts live in the modal (`texts`, by method name); the table
// adds an empty one for each row it shows and never drops one.

#include "base/state/provider_container.h"
#include "domain/register/amounts_by_method.h"
#include "state/register/register_view_rules.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class RegisterCountTable : public QWidget {
  Q_OBJECT
public:
  enum class Kind { closing, shift };
  struct Actions {
    std::function<void()> onChanged;
    std::function<void()> onCancel;  // empty: Escape does nothing (exit locked)
    std::function<void()> onSubmit;
    std::function<void()> onUnlock;
  };

  RegisterCountTable(Ref ref, Kind kind, QHash<QString, QString>* texts, Actions actions, QWidget* parent = nullptr);

  void setTotals(const AmountsByMethod& totals);
  void setRevealed(bool revealed);
  void setOnCancel(std::function<void()> onCancel) { actions_.onCancel = std::move(onCancel); }
  void refresh();

  // The shown rows, in order.
  QStringList rowNames() const;
  QLineEdit* field(const QString& name) const;
  QString expectedText(const QString& name) const;   // "Oculto" for a hidden row
  QString indicatorText(const QString& name) const;  // empty: none
  bool showsBanner() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Row {
    QString name;
    double expected = 0;
    QLabel* expectedLabel = nullptr;
    QLabel* indicator = nullptr;
    QWidget* badge = nullptr;
    QLineEdit* field = nullptr;
  };
  void rebuildRows();
  void updateRow(Row& row);
  void edited(Row& row, const QString& typed);
  const Row* find(const QString& name) const;

  Ref ref_;
  Kind kind_;
  QHash<QString, QString>* texts_;
  Actions actions_;
  AmountsByMethod totals_;
  bool revealed_ = false;
  AmountVisibility visibility_;
  QVBoxLayout* column_;
  QWidget* banner_;
  QLabel* empty_;
  QWidget* grid_ = nullptr;
  std::vector<Row> rows_;
  ProviderSubscription auth_;
  ProviderSubscription settings_;
};

class ClosureDetailTable : public RegisterCountTable {
  Q_OBJECT
public:
  ClosureDetailTable(Ref ref, QHash<QString, QString>* texts, Actions actions, QWidget* parent = nullptr)
      : RegisterCountTable(ref, Kind::closing, texts, std::move(actions), parent) {}
};

class CloseShiftDetailTable : public RegisterCountTable {
  Q_OBJECT
public:
  CloseShiftDetailTable(Ref ref, QHash<QString, QString>* texts, Actions actions, QWidget* parent = nullptr)
      : RegisterCountTable(ref, Kind::shift, texts, std::move(actions), parent) {}
};

// "Total esperado:" and "Diferencia:".
class RegisterTotalSection : public QWidget {
  Q_OBJECT
public:
  RegisterTotalSection(Ref ref, RegisterCountTable::Kind kind, std::function<void()> onUnlock,
                       QWidget* parent = nullptr);
  void setFigures(double expectedTotal, std::int64_t differenceCents);
  void setRevealed(bool revealed);
  void refresh();

  QString expectedText() const;    // "Oculto" when hidden
  QString differenceText() const;  // "Oculto" when hidden

private:
  Ref ref_;
  RegisterCountTable::Kind kind_;
  std::function<void()> onUnlock_;
  double expected_ = 0;
  std::int64_t difference_ = 0;
  bool revealed_ = false;
  QWidget* expectedCell_ = nullptr;
  QWidget* differenceCell_ = nullptr;
  QGridLayout* grid_;
  ProviderSubscription auth_;
  ProviderSubscription settings_;
};

class ClosureTotalSection : public RegisterTotalSection {
  Q_OBJECT
public:
  ClosureTotalSection(Ref ref, std::function<void()> onUnlock, QWidget* parent = nullptr)
      : RegisterTotalSection(ref, RegisterCountTable::Kind::closing, std::move(onUnlock), parent) {}
};

class CloseShiftTotalSection : public RegisterTotalSection {
  Q_OBJECT
public:
  CloseShiftTotalSection(Ref ref, std::function<void()> onUnlock, QWidget* parent = nullptr)
      : RegisterTotalSection(ref, RegisterCountTable::Kind::shift, std::move(onUnlock), parent) {}
};
