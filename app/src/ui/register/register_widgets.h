#pragma once
// Small pieces shared by the register's screens and dialogs: the card's
// action box and labelled figure, the modals' mini action button, the
// "Oculto" lock chip, the dialogs' rounded frame and the colour of a tone.

#include "ui/widgets/clear_layout.h"
#include "base/icons/app_icon.h"
#include "base/state/provider_container.h"
#include "state/register/register_view_rules.h"
#include "ui/widgets/app_icons.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLayout;
class QScrollArea;

QColor toneColor(AmountTone tone);
// `color` at `alpha` (0..255).
QColor tint(QColor color, int alpha);
// A label with a text role and an optional colour.
QLabel* registerLabel(const QString& text, const char* role, QWidget* parent, QColor color = {}, bool bold = false);
// Every label text under `root`, in creation order (tests and pictures read them).
QStringList labelTexts(const QWidget* root);
// An icon drawn in a label.
QLabel* iconLabel(AppIcon icon, QColor color, int size, QWidget* parent);
// The short upright bar in the primary colour before a panel's title.
QWidget* accentBar(QWidget* parent);
// The dialog's close icon with the tooltip "Cerrar".
QWidget* closeIconButton(QWidget* dialog);
// A borderless vertical scroll area around `content`, never scrolling sideways.
QScrollArea* verticalScrollArea(QWidget* parent, QWidget* content);

class QHBoxLayout;
// The head row of a count modal: the icon, the title and a hairline divider;
// the caller adds what follows the divider.
QHBoxLayout* countModalHead(QWidget* owner, AppIcon icon, const QString& title);
// The signed-in user's name, when there is one.
std::optional<QString> signedInUsername(Ref ref);
// The visibility of the register's amounts for the signed-in user.
AmountVisibility currentVisibility(Ref ref, bool revealed);

// A tappable tinted box for one money action.
class ClosureActionBox : public QPushButton {
  Q_OBJECT
public:
  ClosureActionBox(QColor color, AppIcon icon, const QString& label, std::function<void()> onTap, bool compact,
                   QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor color_;
  AppIcon icon_;
  bool compact_;
};

// One labelled figure of the card.
class ClosureFieldItem : public QWidget {
  Q_OBJECT
public:
  struct Style {
    bool highlighted = false;
    bool compact = false;
    std::optional<QColor> accent;
    std::optional<QColor> background;
  };
  ClosureFieldItem(AppIcon icon, const QString& label, const QString& value, Style style, QWidget* parent = nullptr);
  QString value() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Style style_;
  QColor border_;
  QColor fill_;
  QLabel* value_;
};

// The modals' small outlined action with an optional badge.
class MiniActionButton : public QPushButton {
  Q_OBJECT
public:
  MiniActionButton(const QString& label, AppIcon icon, QColor color, std::function<void()> onPressed,
                   QWidget* parent = nullptr);
  void setBadge(const QString& badge);  // empty: none
  QString badge() const { return badge_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  QSize sizeHint() const override;
  // Drawn at a fixed size from its left edge: never narrower, or the badge is cut.
  QSize minimumSizeHint() const override { return sizeHint(); }

private:
  QString label_;
  AppIcon icon_;
  QColor color_;
  QString badge_;
};

// A lock and "Oculto"; tapping asks for the administrator password.
class LockedBadge : public QPushButton {
  Q_OBJECT
public:
  explicit LockedBadge(std::function<void()> onUnlock, QWidget* parent = nullptr);
};

// The rounded card of the register's dialogs, at most `maxWidth` wide.
class RegisterDialogFrame : public QWidget {
  Q_OBJECT
public:
  explicit RegisterDialogFrame(int width, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};

class AppButton;
class QVBoxLayout;

// A count modal that may be exit-locked: Escape and "Cancelar" leave it only
// while neither locked nor storing.
class LockableCountModal : public RegisterDialogFrame {
  Q_OBJECT
public:
  bool isExitLocked() const { return exitLocked_; }
  bool isProcessing() const { return processing_; }

  // The close flow's answers to a confirmed count: a failed close (shown; the
  // count can be confirmed again), and the end of a stored one: its note, a
  // pause, then the modal goes with true (false when it had gone before).
  void closeFailed(const QString& message);
  QCoro::Task<bool> finish();

protected:
  using RegisterDialogFrame::RegisterDialogFrame;
  void leave();
  void keyPressEvent(QKeyEvent* event) override;
  // Shows the modal's state again.
  virtual void refresh() = 0;
  // The note of a stored close.
  virtual QString closedNote() const = 0;

  // The layout both count modals share. The modal's column first (its head
  // and state go in it), then the body: a frameless scroll area whose
  // content takes the modal's top row and title and then, made on `body`,
  // its table, a hairline, its totals and its observation; under it
  // "Cancelar" (leaves) and the confirm button.
  //   QVBoxLayout* column = countColumn();
  //   CountBody b = countBody(column);   … b.content->addLayout(topRow); table = new …(b.body) …
  //   finishCountBody(b, table_, totals_, observation_, 430, QStringLiteral("Confirmar cierre"), …);
  struct CountBody {
    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* body = nullptr;
    QVBoxLayout* content = nullptr;
    AppButton* cancel = nullptr;
    AppButton* confirm = nullptr;
  };
  QVBoxLayout* countColumn();
  CountBody countBody(QVBoxLayout* column);
  // The confirm button runs `onConfirm`.
  void finishCountBody(CountBody& b, QWidget* table, QWidget* totals, QWidget* observation, int minimumHeight,
                       const QString& confirmText, std::function<void()> onConfirm);

  bool exitLocked_ = false;
  bool processing_ = false;
};
