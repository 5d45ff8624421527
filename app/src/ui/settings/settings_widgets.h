#pragma once
// What the settings pages share: the page frame with its centred title and
// back arrow, the section card of the general and appearance pages, the
// expandable cards of the billing, cash and inventory pages (at most one
// open), the plain card with a forward arrow, the switch and switch row, and
// the floating notes that confirm or refuse a stored change.

#include "base/icons/app_icon.h"
#include "base/state/provider_container.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <functional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class QGraphicsOpacityEffect;

// An on/off switch: a rounded track with a round thumb.
class SettingsSwitch : public QAbstractButton {
  Q_OBJECT
public:
  explicit SettingsSwitch(QWidget* parent = nullptr);
  // Shows `on` without reporting a change.
  void setOn(bool on);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
};

// A settings page: the centred title in its bar (the back arrow returns to
// the hub), then a scrolling column; or, in place of both, a centred message
// or spinner.
class SettingsPage : public QWidget {
  Q_OBJECT
public:
  SettingsPage(Ref ref, const QString& title, QWidget* parent = nullptr);
  QVBoxLayout* column() const { return column_; }
  QScrollArea* scrollArea() const { return scroll_; }
  // The page's states: its content, a spinner alone, or a centred text alone.
  void showContent();
  void showSpinner();
  void showMessage(const QString& text, const QColor& color);
  QString message() const;
  bool showsContent() const;
  // Back to the page beneath (the hub).
  void goBack();

protected:
  Ref ref_;

private:
  QWidget* bar_;
  QScrollArea* scroll_;
  QVBoxLayout* column_;
  QWidget* spinner_;
  QLabel* message_;
};

// A rounded card: the icon in a tinted square badge, the bold title with the
// subtitle under it, a divider and the content.
class SettingsSectionCard : public QFrame {
public:
  SettingsSectionCard(AppIcon icon, const QColor& accent, const QString& title, const QString& subtitle,
                      QWidget* content, QWidget* parent = nullptr);
};

// A card whose header (icon tile, title, subtitle, an arrow turned half a turn
// when open) toggles its body; the body fades in and out over 300 ms and is
// built each time the card opens.
class ExpandableSettingsCard : public QFrame {
  Q_OBJECT
public:
  ExpandableSettingsCard(AppIcon icon, const QString& title, const QString& subtitle,
                         std::function<QWidget*()> buildBody, QWidget* parent = nullptr);
  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  QWidget* body() const { return body_; }
  // Taps the header.
  void tapHeader() { emit headerTapped(); }

signals:
  void headerTapped();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::function<QWidget*()> buildBody_;
  QWidget* header_;
  QLabel* arrow_;
  QVBoxLayout* layout_;
  QWidget* body_ = nullptr;
  bool expanded_ = false;
};

// Cards of which at most one is open: opening one closes the others, tapping
// the open one closes it.
class SettingsAccordion : public QObject {
public:
  explicit SettingsAccordion(QObject* parent) : QObject(parent) {}
  void add(ExpandableSettingsCard* card);
  void open(int index);  // -1 closes every card
  void toggle(int index);
  int openIndex() const { return open_; }
  ExpandableSettingsCard* card(int index) const { return cards_.value(index); }

private:
  QList<QPointer<ExpandableSettingsCard>> cards_;
  int open_ = -1;
};

// The plain card with a forward arrow ("Diseño de impresión"); a tap runs `onTap`.
class SettingsLinkCard : public QFrame {
public:
  SettingsLinkCard(AppIcon icon, const QString& title, const QString& subtitle, std::function<void()> onTap,
                   QWidget* parent = nullptr);

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  std::function<void()> onTap_;
};

// A row with a title, an optional line under it and a switch on the right.
class SettingsSwitchRow : public QWidget {
public:
  SettingsSwitchRow(const QString& title, const QString& description, QWidget* parent = nullptr);
  SettingsSwitch* toggle() const { return switch_; }
  QLabel* title() const { return title_; }

private:
  QLabel* title_;
  SettingsSwitch* switch_;
};

// Fades `w` in over `ms`.
void settingsFadeIn(QWidget* w, int ms);

// The body of a section that waits for a holder: a thin progress bar, then
// the content with its column (outer layout set on `section`).
struct SettingsSectionFrame {
  class QProgressBar* progress = nullptr;
  QWidget* content = nullptr;
  QVBoxLayout* column = nullptr;
};
SettingsSectionFrame settingsSectionFrame(QWidget* section);

// A thin divider line.
QFrame* settingsDivider(QWidget* parent);
// The back arrow of a settings page with its own bar: the previous page, or
// the hub when there is none.
QToolButton* settingsBackButton(QWidget* page, const QString& tooltip = QStringLiteral("Volver a Ajustes"));
// The "Ajustes disponibles" heading of the billing, cash and inventory pages.
QLabel* settingsHeading(const QString& text, QWidget* parent);

// Floating notes of the settings pages.
inline constexpr const char* kSavedNote = "Cambios guardados automáticamente";
inline constexpr const char* kSaveFailedPrefix = "No se pudo guardar el cambio: ";
// Replaces any note on the root of `from` by the saved note (success colour,
// 350 wide unless `width` is 0).
void showSavedNote(const QWidget* from, int durationMs, bool successColour = true, int width = 350);
// Replaces any note on the root of `from` by the red failure note with the cause.
void showSaveFailedNote(const QWidget* from, const QString& cause);

// True while `w` is on screen: a page left (hidden, about to go) shows no note.
inline bool settingsShown(const QWidget* w) { return w && w->isVisible(); }

// Awaits `write` (a settings holder's write): true after success; after a
// SettingsSaveError shows the failure note and answers false. Notes are shown
// only while `page` is still there.
QCoro::Task<bool> awaitSettingsWrite(QPointer<QWidget> page, QCoro::Task<void> write);
