#pragma once
// The pieces shared by the catalogue's side panels (product form, categories,
// category form, customer form): the panel itself, the text field with its
// input filters, and the large labelled button.
//
//   auto* panel = new catalogue::SidePanel(QStringLiteral("Producto"));
//   panel->body()->addWidget(new catalogue::ProductTextField(ref, {.label = QStringLiteral("Nombre *")}));
//   co_await catalogue::openSidePanel(panel);

#include "ui/widgets/clear_layout.h"
#include "base/icons/app_icon.h"
#include "base/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <any>
#include <functional>
#include <optional>

class QLabel;
class QLayout;
class QLineEdit;
class QVBoxLayout;
class QVariantAnimation;
class KeyboardFloatingField;

namespace catalogue {

// Against the right edge, full height, 480 wide on a window wider than 550,
// else 90 % of it; slides in from 200 to the left while it fades in.
class SidePanel : public QWidget {
  Q_OBJECT
public:
  explicit SidePanel(QString barrierLabel, QWidget* parent = nullptr);

  // Where the panel's content goes, under the close button.
  QVBoxLayout* body() const { return body_; }
  QPushButton* closeButton() const { return close_; }
  const QString& barrierLabel() const { return barrierLabel_; }
  // Whether the panel takes the keyboard focus itself when shown.
  void setTakesFocus(bool takes) { takesFocus_ = takes; }
  // The widget that takes it instead of the panel (a form's first field).
  void setInitialFocus(QWidget* widget) { initialFocus_ = widget; }

  static int panelWidth(int windowWidth);
  QSize sizeHint() const override;

  static constexpr int kEntranceMs = 250;

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void place(qreal progress);

  QString barrierLabel_;
  QWidget* sheet_;
  QVBoxLayout* body_;
  QPushButton* close_;
  QVariantAnimation* entrance_ = nullptr;
  bool takesFocus_ = false;
  QPointer<QWidget> initialFocus_;
  bool entered_ = false;
};

// Shows `panel` above every page over a black barrier of `barrierAlpha`; a
// click on the barrier or the close button closes it with no value.
QCoro::Task<std::any> openSidePanel(SidePanel* panel, int barrierAlpha = 138);

// The labelled text field of the catalogue's forms.
class ProductTextField : public QWidget {
  Q_OBJECT
public:
  struct Options {
    QString label;
    QString text;
    bool enabled = true;
    bool onlyNumbers = false;
    bool onlyText = false;
    bool lastField = false;
    QWidget* trailing = nullptr;  // shown at its right end; taken over
  };
  ProductTextField(Ref ref, Options options, QWidget* parent = nullptr);

  QLineEdit* edit() const { return edit_; }
  QString text() const;
  void setText(const QString& text);
  void setError(const std::optional<QString>& error);
  std::optional<QString> error() const;
  void setFieldEnabled(bool enabled);
  // Run with the text on Enter in the field itself.
  void setOnSubmitted(std::function<void(QString)> onSubmitted) { onSubmitted_ = std::move(onSubmitted); }
  void setOnChanged(std::function<void(QString)> onChanged) { onChanged_ = std::move(onChanged); }
  KeyboardFloatingField* floatingField() const { return floating_; }

private:
  QLineEdit* makeEdit(QWidget* parent, bool mirror);
  void applyFilter(QLineEdit* edit);
  void restyle();

  Options options_;
  KeyboardFloatingField* floating_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QLabel* error_ = nullptr;
  std::function<void(QString)> onSubmitted_;
  std::function<void(QString)> onChanged_;
};

// The large button of the side panels: a white icon and bold label on a
// filled colour.
class ActionButton : public QPushButton {
  Q_OBJECT
public:
  ActionButton(const QString& label, AppIcon icon, const QColor& colour, int height, int fontSize,
               std::function<void()> onPressed, QWidget* parent = nullptr);

  const QColor& colour() const { return colour_; }
  AppIcon icon() const { return icon_; }

private:
  QColor colour_;
  AppIcon icon_;
};

// Removes the notes on the root of `from` and shows "Acceso denegado: No tienes permiso."
void showAccessDenied(const QWidget* from);

// The search field of these pages: a search icon and the hint.
QLineEdit* searchField(const QString& hint, QWidget* parent);
using ::clearLayout;

}  // namespace catalogue
