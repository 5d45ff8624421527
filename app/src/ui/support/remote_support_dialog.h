#pragma once
// The remote assistance dialog: from a technician's request in the chat to a
// working RustDesk connection (prepare RustDesk, its first-time settings, the
// RustDesk ID, the request and the wait for a technician, then connected,
// nobody available or an error with a retry). The veil does not close it.
//
//   co_await RemoteSupportDialog::show(ref, chatId);   // until it is closed

#include <QCoro/QCoroTask>
#include <QFrame>
#include <optional>

#include "base/state/provider_container.h"
#include "state/support/remote_support_flow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

class RemoteSupportDialog : public QFrame {
  Q_OBJECT
public:
  RemoteSupportDialog(Ref ref, std::optional<QString> chatId, QWidget* parent = nullptr);
  ~RemoteSupportDialog() override;

  static QCoro::Task<void> show(Ref ref, std::optional<QString> chatId);

  RemoteSupportFlow* flow() const { return flow_; }
  QString title() const;
  // Texts of the stage's content and buttons, for checks.
  QStringList texts() const;
  QStringList buttons() const;
  QPushButton* button(const QString& text) const;
  QLineEdit* idField() const { return idField_; }
  QLineEdit* contactField() const { return contactField_; }
  // The numbered steps of the manualId stage, "n. text".
  QStringList steps() const { return steps_; }

  QSize sizeHint() const override;

protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void rebuild();
  void closeSelf();
  QLabel* addText(const QString& text, const QString& style);
  QPushButton* addButton(const QString& text, bool primary);
  void addStep(int n, const QString& text, QWidget* extra = nullptr);
  QWidget* copyRow(const QString& label, const QString& value);

  Ref ref_;
  RemoteSupportFlow* flow_;
  bool wide_ = true;
  bool started_ = false;
  QWidget* side_;
  QWidget* content_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QHBoxLayout* buttonRow_ = nullptr;
  QLineEdit* idField_ = nullptr;
  QLineEdit* contactField_ = nullptr;
  QStringList steps_;
};
