/*
 * Builds a frame with a fixed list of sections beside a navigator of its own. A click on a section
 * asks the router to go to its route; the sidebar does not mark the button itself. The mark comes
 * back the other way: when the navigator emits routesChanged, follow() compares the top page's
 * location with each section's route. The widgets paint themselves from the current theme, which
 * they read anew on each paint.
 */
#include "ui/shell/placeholder_shell.h"

#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "ui/shell/navigator.h"
#include "ui/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The texts are UTF-8 literals and must go through QString::fromUtf8, or accents such as the one
// in "Producción" could be lost. The route serves both as the click's destination and as the
// prefix that follow() matches.
struct Section {
  AppIcon icon;
  const char* label;
  const char* route;
};

// The order here is the order of the buttons from top to bottom.
const Section kSections[] = {
    {AppIcon::home, "Inicio", "/inicio"},
    {AppIcon::inventory, "Productos", "/productos"},
    {AppIcon::people, "Clientes", "/clientes"},
    {AppIcon::wallet, "Cuentas por pagar", "/cuentas-por-cobrar"},
    {AppIcon::badge, "Planilla", "/planilla"},
    {AppIcon::payments, "Caja", "/caja"},
    {AppIcon::barChart, "Reportes", "/reports"},
    {AppIcon::bakery, "Producción", "/produccion"},
    {AppIcon::settings, "Ajustes", "/ajustes"},
};

class Logo : public QWidget {
public:
  explicit Logo(QWidget* parent) : QWidget(parent) { setFixedSize(36, 36); }

protected:
  void paintEvent(QPaintEvent*) override {
    const QColor primary = AppTheme::current().scheme.primary;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), height());
    QColor end = primary;
    // The gradient runs from the full primary colour at the top left to the same colour at 65%
    // opacity at the bottom right.
    end.setAlphaF(0.65f);
    g.setColorAt(0, primary);
    g.setColorAt(1, end);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(rect());
    QFont f = AppTheme::current().text.titleMedium.font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("T"));
  }
};

class SectionButton : public QPushButton {
public:
  SectionButton(const Section& s, QWidget* parent) : QPushButton(QString::fromUtf8(s.label), parent), section_(s) {
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setMinimumHeight(48);
    // Tab reaches the button but a click does not focus it, so the keyboard focus stays where it
    // was.
    setFocusPolicy(Qt::TabFocus);
    setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; min-height: 48px; }"));
  }
  void setSelected(bool selected) {
    selected_ = selected;
    update();
  }
  const Section& section() const { return section_; }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppTheme& t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the one-pixel border and a gap between neighbours: a button 48
    // high gets a box 44 high.
    const QRectF box = QRectF(rect()).adjusted(1, 2, -1, -2);
    QColor fg = t.scheme.onSurface;
    fg.setAlphaF(0.80f);
    if (selected_) {
      QColor fill = t.scheme.primary;
      fill.setAlphaF(0.12f);
      QColor border = t.scheme.primary;
      border.setAlphaF(0.30f);
      QPainterPath path;
      path.addRoundedRect(box, 12, 12);
      p.fillPath(path, fill);
      p.setPen(QPen(border, 1));
      p.drawPath(path);
      fg = t.scheme.primary;
    } else if (underMouse()) {
      QPainterPath path;
      path.addRoundedRect(box, 12, 12);
      p.fillPath(path, t.semantic.subtleFill);
    }
    // The icon is centred vertically, so at a height of 48 it starts at y = 13. The pixel ratio is
    // passed for the screen the button is on.
    p.drawPixmap(QPointF(16, (height() - 22) / 2.0), appIconPixmap(section_.icon, fg, 22, devicePixelRatioF()));
    QFont f = t.text.labelLarge.font();
    f.setPixelSize(selected_ ? 15 : 14);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(fg);
    // Text starts at 52, after the margin, icon and gap. A width of width() - 60 then leaves 8
    // pixels free on the right: a button 240 wide has text from 52 to 232.
    p.drawText(QRectF(16 + 22 + 14, 0, width() - 60, height()), Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, width() - 60));
  }

private:
  Section section_;
  bool selected_ = false;
};

class Sidebar : public QWidget {
public:
  Sidebar(Navigator* pages, QWidget* parent) : QWidget(parent), pages_(pages) {
    setObjectName(QStringLiteral("placeholderSidebar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 16);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 4, 0);
    header->addWidget(new Logo(this));
    header->addSpacing(10);
    auto* title = new QLabel(QStringLiteral("Tallora POS"), this);
    title->setProperty("textRole", "titleMedium");
    header->addWidget(title, 1);
    column->addLayout(header);
    column->addSpacing(10);
    auto* divider = new QFrame(this);
    divider->setProperty("divider", true);
    column->addWidget(divider);
    column->addSpacing(10);

    for (const Section& s : kSections) {
      auto* button = new SectionButton(s, this);
      buttons_.append(button);
      column->addWidget(button);
      connect(button, &QPushButton::clicked, this, [this, route = QString::fromUtf8(s.route)] {
        // The router is looked up at each click, not when the sidebar is built, since the frame
        // has no place in the window yet at that point. Without a router the click does nothing.
        if (Router* router = Router::of(this)) router->go(route);
      });
    }
    column->addStretch(1);
    // No button is marked until the navigator reports its first change.
    connect(pages_, &Navigator::routesChanged, this, &Sidebar::follow);
  }

  QSize sizeHint() const override {
    // The sidebar takes 22% of the window width within limits: 1210 gives 266, 1024 gives 225 and
    // is raised to 240, 1920 gives 422 and is cut to 290.
    const int width = std::clamp(int(DesignScale::windowSize().width() * 0.22), 240, 290);
    return QSize(width, 600);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppTheme& t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppShadow shadow = AppShadows::elevated(t.isDark());
    for (int i = 6; i >= 1; --i) {
      QColor c = shadow.color;
      c.setAlphaF(float(shadow.color.alphaF() * (7 - i) / 6.0 / 2.0));
      p.fillRect(QRectF(width() - 1, 0, i * 1.5, height()), c);
    }
    // Surface with rounded right corners and a hairline along the right edge.
    const qreal r = 16;
    const QRectF box = QRectF(rect()).adjusted(0, 0, -1, 0);
    // The corner itself is the control point of each curve, which rounds the right side by 16
    // pixels; the left corners stay square.
    QPainterPath edge;
    edge.moveTo(box.left(), box.top());
    edge.lineTo(box.right() - r, box.top());
    edge.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
    edge.lineTo(box.right(), box.bottom() - r);
    edge.quadTo(box.bottomRight(), QPointF(box.right() - r, box.bottom()));
    edge.lineTo(box.left(), box.bottom());
    QPainterPath body = edge;
    body.closeSubpath();
    p.fillPath(body, t.scheme.surface);
    // A separate open path, because stroking the filled outline would also draw lines along the
    // top, left and bottom.
    QPainterPath stroke;
    stroke.moveTo(box.right() - r, box.top());
    stroke.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
    stroke.lineTo(box.right(), box.bottom() - r);
    stroke.quadTo(box.bottomRight(), QPointF(box.right() - r, box.bottom()));
    p.setPen(QPen(t.semantic.hairline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(stroke);
  }

private:
  // The location must equal the route or continue with "/" or "?". So "/caja", "/caja/3" and
  // "/caja?d=1" mark the "/caja" section, while "/cajas" does not. Popups do not change the mark,
  // since topPage() skips them, and with no page the location is empty and nothing is marked.
  void follow() {
    PageRoute* top = pages_ ? pages_->topPage() : nullptr;
    const QString location = top ? top->name() : QString();
    for (SectionButton* b : buttons_) {
      const QString route = QString::fromUtf8(b->section().route);
      b->setSelected(location == route || location.startsWith(route + QLatin1Char('/')) ||
                     location.startsWith(route + QLatin1Char('?')));
    }
  }

  QPointer<Navigator> pages_;
  QList<SectionButton*> buttons_;
};

}  // namespace

// The navigator comes before the sidebar, whose constructor connects to it. It is given no key, so
// appNavigatorKey is left alone. The frame has no parent yet: whoever receives it must place it,
// and its children go with it.
ShellFrame buildPlaceholderShell(Ref) {
  auto* frame = new QWidget;
  frame->setObjectName(QStringLiteral("MainLayout"));
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* pages = new Navigator(frame);
  pages->setObjectName(QStringLiteral("shellNavigator"));
  auto* sidebar = new Sidebar(pages, frame);
  row->addWidget(sidebar);
  // The stretch gives the pages all the width that the sidebar's size hint leaves.
  row->addWidget(pages, 1);
  return ShellFrame{frame, pages};
}
