#pragma once
// Pieces that the setup wizard's pages share: the heading, the message boxes
// (error, warning, information), labelled fields and the main button with its
// progress indicator.

#include "ui/design/design_scale.h"
#include "ui/widgets/app_button.h"

#include <QFrame>
#include <QString>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class Spinner;

// The pages are built before the wizard joins the root: each takes its
// container's scale (designScaleProvider) and hands it to these.

// The page's layout: one column inside the page's margins.
QVBoxLayout* setupPageColumn(QWidget* page, const DesignScale& scale);

// The part of a page between its heading and its main button, added to
// `column`: it takes the height left and scrolls when its fields need more,
// so the button stays in view. Returns the part's own column.
QVBoxLayout* addSetupFormArea(QVBoxLayout* column, QWidget* page, const DesignScale& scale);

// The height `page` needs to show its form area whole, without scrolling.
int setupPageNaturalHeight(const QWidget* page);

// Gives `field` the focus and scrolls its form area to it: the field to correct.
void focusSetupField(QLineEdit* field);

// The page's title and the line under it, added to `column`.
void addSetupHeading(QVBoxLayout* column, const QString& title, const QString& lead, QWidget* parent,
                     const DesignScale& scale, int spaceAfter = 16);

// A label above a field, added to `column`; returns the field.
QLineEdit* addSetupField(QVBoxLayout* column, const QString& label, const QString& hint, QWidget* parent,
                         const DesignScale& scale);

// A box with an icon and a text in the colour of its kind; hidden while its text is empty.
class SetupNote : public QFrame {
  Q_OBJECT
public:
  enum class Kind { error, warning, info };
  SetupNote(Kind kind, const DesignScale& scale, QWidget* parent);
  // With a title, the title is bold above the text.
  void setText(const QString& text, const QString& title = {});
  QString text() const;

private:
  QLabel* icon_;
  QLabel* title_;
  QLabel* text_;
};

// The page's main button; while busy it is disabled and shows a progress
// indicator instead of its label.
class SetupButton : public AppButton {
  Q_OBJECT
public:
  SetupButton(const QString& label, QWidget* parent);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }

private:
  QString label_;
  Spinner* spinner_;
  bool busy_ = false;
};
