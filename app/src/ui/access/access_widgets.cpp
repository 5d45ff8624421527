/*
 * Builds the pieces that the access pages and their forms are put together from: a header row,
 * buttons, a form foot and the wait for a side panel. Theme colours are read at the call and
 * written into icons and style sheets, so a later theme change does not reach them by itself. New
 * widgets take the given page or panel as parent, which then owns them.
 */
#include "ui/access/access_widgets.h"

#include "ui/shell/app_router.h"
#include "ui/design/app_theme.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace access_ui {

// The row comes back without a parent, so the caller must put it into a layout. The trailing
// stretch keeps actions added later at the right edge.
QHBoxLayout* pageHeader(QWidget* page, const QString& title, const QString& backTo) {
  const AppTheme& t = AppTheme::current();
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* back = new QToolButton(page);
  back->setObjectName(QStringLiteral("accessBack"));
  back->setIcon(appIcon(AppIcon::arrowBack, t.scheme.onSurface, 24));
  back->setIconSize(QSize(24, 24));
  back->setAutoRaise(true);
  back->setCursor(Qt::PointingHandCursor);
  // The router is looked up at the click, so the page may be placed under it after this call; with
  // no router the click does nothing.
  QObject::connect(back, &QToolButton::clicked, page, [page, backTo] {
    if (Router* router = Router::of(page)) router->go(backTo);
  });
  row->addWidget(back);
  auto* label = new QLabel(title, page);
  label->setProperty("textRole", "headlineSmall");
  row->addWidget(label);
  row->addStretch(1);
  return row;
}

// Changes only the look: the button's enabled state is left alone, so its click handler has to
// deal with a refused right.
void styleRightButton(QPushButton* button, AppIcon icon, bool allowed) {
  const AppTheme& t = AppTheme::current();
  button->setMinimumHeight(42);
  button->setCursor(Qt::PointingHandCursor);
  button->setIcon(appIcon(allowed ? icon : AppIcon::lock, allowed ? t.scheme.onPrimary : t.semantic.muted, 18));
  button->setStyleSheet(
      allowed ? QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:10px;padding:0 16px;"
                               "font-weight:bold;}")
                    .arg(t.scheme.primary.name(), t.scheme.onPrimary.name())
              : QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:10px;"
                               "padding:0 16px;}")
                    .arg(t.semantic.muted.name(), t.semantic.hairline.name(QColor::HexArgb)));
}

QCoro::Task<std::any> openFormPanel(catalogue::SidePanel* panel) {
  PopupOptions options = sideSheetOptions();
  options.name = panel->barrierLabel();
  options.barrierColor = QColor(0, 0, 0, 51);
  std::any result = co_await showPopup(nullptr, panel, options);
  co_return result;
}

QPushButton* saveButton(const QString& label, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* b = new QPushButton(appIcon(AppIcon::check, Qt::white, 20), label, parent);
  b->setMinimumHeight(52);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;font-size:16px;border:none;"
                                  "border-radius:12px;}")
                       .arg(t.scheme.primary.name()));
  return b;
}

QPushButton* permissionsButton(const QString& label, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* b = new QPushButton(appIcon(AppIcon::lock, t.scheme.primary, 18), label, parent);
  b->setMinimumHeight(42);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:1px solid %1;border-radius:10px;background:transparent;"
                                  "font-weight:bold;}")
                       .arg(t.scheme.primary.name()));
  return b;
}

// Call it once the fields are in the body, since the stretch pushes whatever follows to the
// bottom.
FormFooter addFormFooter(catalogue::SidePanel* panel, const QString& errorName, const QString& saveLabel) {
  panel->body()->addStretch(1);
  FormFooter f{errorLabel(panel, errorName), saveButton(saveLabel, panel)};
  panel->body()->addWidget(f.error);
  panel->body()->addWidget(f.save);
  return f;
}

// Starts hidden, so setting a text is not enough: the caller must also show it.
QLabel* errorLabel(QWidget* parent, const QString& objectName) {
  auto* l = new QLabel(parent);
  l->setObjectName(objectName);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::current().scheme.error.name()));
  l->hide();
  return l;
}

}  // namespace access_ui
