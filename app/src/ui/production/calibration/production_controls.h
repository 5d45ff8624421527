#pragma once
// Small pieces the calibration and recipe pages draw alike: texts, section
// captions, icons on tinted squares, switch rows, tappable frames, the
// pages' title bar and their loading / message / content stack.

#include "base/icons/app_icon.h"
#include "base/state/async_value.h"
#include "ui/production/production_dialog_parts.h"
#include "ui/widgets/async_page.h"

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

// `over` blended into `base` at `amount` (0..1).
QColor blendColor(const QColor& over, const QColor& base, qreal amount);
QString rgbaCss(const QColor& color, qreal alpha = 1.0);

// One line of plain text in its own size, weight and colour.
QLabel* textLabel(const QString& text, const LabelStyle& style, QWidget* parent);
// The small upper-case caption over a field ("COEFICIENTE", "NOMBRE"):
// 12 px bold, muted, letter spacing 0.5.
QLabel* sectionCaption(const QString& text, QWidget* parent);
// `icon` on a rounded square: the colour at 12 % behind it, or filled with
// the colour and the icon in white.
QLabel* iconTile(AppIcon icon, const QColor& color, int side, int iconSize, bool filled, QWidget* parent);
// A switch with a title and a muted subtitle beside it; the checkbox is the switch.
QWidget* switchRow(const QString& title, const QString& subtitle, bool on, QCheckBox** box, QLabel** subtitleLabel,
                   QWidget* parent);
// The frame of a selectable tile named `objectName`: the primary colour at
// 10 % with a 2-wide primary border when selected, the surface with a
// hairline border otherwise.
QString choiceTileSheet(const QString& objectName, bool selected);
// A vertical scroll area on a transparent background around `body`.
QScrollArea* transparentScroll(QWidget* body, QWidget* parent);
// A borderless icon button (close, delete, back).
QPushButton* flatIconButton(AppIcon icon, const QColor& color, int size, QWidget* parent);
// The back arrow and the 24 px title of a pushed page; the arrow asks the
// page's navigator to pop it.
QHBoxLayout* pageTitleBar(QWidget* page, const QString& title, QPushButton** back);

// A frame that runs an action on a click inside it.
class TapFrame : public QFrame {
public:
  TapFrame(std::function<void()> onTap, QWidget* parent);

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  std::function<void()> onTap_;
};

// The async page with the production screens' message look.
class PageStateStack : public AsyncPage {
public:
  explicit PageStateStack(QWidget* parent);
  QString message() const;
  void showMessage(const QString& text, const QColor& color);
  // The loading spinner or "Error: " and the message; the data once loaded.
  template <class T>
  const T* showAsync(const AsyncValue<T>& value, QString* mode) {
    if (const AsyncError* e = value.errorOrNull()) {
      *mode = QStringLiteral("error");
      showMessage(QStringLiteral("Error: ") + e->message, errorColor());
      return nullptr;
    }
    const T* data = value.valueOrNull();
    if (!data) {
      *mode = QStringLiteral("loading");
      showLoading();
    }
    return data;
  }

private:
  static QColor errorColor();
};
