#pragma once
// How many units of one product go into the cart. Digits typed while it was
// opening come from the key buffer; Enter, numpad Enter and F2 accept, Esc
// cancels; the close callback runs exactly once (accept, cancel or a click
// outside). The caller owns the field's text holder and focus holder and hands
// them to disposeQuantityDialogResources once the dialog is gone.
//
//   auto* text = new QuantityText(QStringLiteral("1"));
//   auto* focus = new QuantityFocus();
//   co_await showQuantityDialog(view, ref, product, text, focus, restoreFocus);
//   disposeQuantityDialogResources(text, focus);

#include "base/state/provider_container.h"
#include "domain/catalog/catalog_product.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QObject>
#include <QPointer>
#include <functional>

class QLineEdit;
class QPushButton;

// The text controller: the field's text, shared with its floating copy.
class QuantityText : public QObject {
  Q_OBJECT
public:
  explicit QuantityText(QString text = QStringLiteral("1")) : text_(std::move(text)) {}
  const QString& text() const { return text_; }
  void setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    emit changed();
  }
signals:
  void changed();

private:
  QString text_;
};

// The focus node: the field that should hold the focus.
class QuantityFocus : public QObject {
  Q_OBJECT
public:
  QPointer<QLineEdit> field;
};

class QuantityDialog : public QFrame {
  Q_OBJECT
public:
  static constexpr int kMaxDigits = 4;
  QuantityDialog(Ref ref, domain::Product product, QuantityText* text, QuantityFocus* focus,
                 std::function<void()> onClose, QWidget* parent = nullptr);

  void addProductAndClose();
  void closeDialog();
  // After the dialog is gone: a click outside closes it without a result.
  void dismissed();
  void updateQuantity(qint64 quantity);
  qint64 quantity() const;
  QLineEdit* field() const { return field_; }
  QPushButton* minusButton() const { return minus_; }
  QPushButton* plusButton() const { return plus_; }
  bool isClosed() const { return closed_; }

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void firstFrame();
  void notifyClose();

  Ref ref_;
  domain::Product product_;
  QPointer<QuantityText> text_;
  QLineEdit* field_;
  class KeyboardFloatingField* floating_;
  QPushButton* minus_;
  QPushButton* plus_;
  std::function<void()> onClose_;
  bool closed_ = false;
  bool firstFrameDone_ = false;
  QString stepped_;  // the last text the steppers set: it may pass four digits
};

QCoro::Task<void> showQuantityDialog(QPointer<QWidget> context, Ref ref, domain::Product product, QuantityText* text,
                                     QuantityFocus* focus, std::function<void()> onClose);
// Released after the dialog is gone (deleteLater), never while it closes.
void disposeQuantityDialogResources(QuantityText* text, QuantityFocus* focus);
