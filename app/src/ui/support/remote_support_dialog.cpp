/*
 * Draws the remote assistance dialog as a view over RemoteSupportFlow, which holds the stage, the
 * case data and the requests. The first show event starts the flow; from then on its changed
 * signal calls rebuild(), which empties the body and the button row and fills them again for the
 * current stage. Button clicks call back into the flow, and their effect returns through the same
 * signal, so widgets in the body are short-lived and only typed text is carried over. Closing
 * through a button or destroying the dialog also closes the flow.
 */
#include "ui/support/remote_support_dialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "ui/support/chat/chat_elements.h"
#include "ui/support/chat/chat_views.h"
#include "ui/support/contact_support_footer.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/css_color.h"

namespace {

// On Linux the steps name the RustDesk that was found and the permission its
// session asks for: under X11 none beyond RustDesk's own question, under
// Wayland the desktop's screen-sharing prompt at every connection.
QString linuxOpenedStep(const QString& path) {
  // A start command that differs from the path is taken as the mark of a Flatpak install. When the
  // two are equal, the sentence names the path itself.
  const bool flatpak = RemoteSupportService::linuxStartCommand(path) != path;
  return QStringLiteral("Se abrió RustDesk, ") +
         (flatpak ? QStringLiteral("instalado como Flatpak (com.rustdesk.RustDesk)")
                  : QStringLiteral("instalado en ") + path) +
         QStringLiteral(". Verifique que en la parte inferior de su ventana aparezca \"Listo\". Si lo cierra, vuelva a "
                        "abrirlo desde el menú de aplicaciones o con esta orden en una terminal:");
}

// The session name must match "wayland" or "x11" exactly. Anything else, an empty string included,
// gets the last text, which covers both cases by making the screen-sharing prompt conditional.
QString linuxPermissionStep(const QString& session) {
  if (session == u"wayland")
    return QStringLiteral(
        "Su escritorio usa Wayland: al conectarse el técnico, el sistema le pedirá permiso para compartir su pantalla y "
        "permitir el control remoto. Elija su pantalla y seleccione \"Compartir\"; sin ese permiso el técnico no "
        "puede verla.");
  if (session == u"x11")
    return QStringLiteral(
        "Su escritorio usa X11: RustDesk muestra su pantalla sin permisos del sistema. Al conectarse el técnico, "
        "RustDesk le pedirá que acepte la conexión.");
  return QStringLiteral(
      "Al conectarse el técnico, RustDesk le pedirá que acepte la conexión. Si su escritorio usa Wayland, el sistema "
      "le pedirá además permiso para compartir su pantalla: elíjala y seleccione \"Compartir\".");
}

// Shown in the lock notice under the permission step when the host is not a Mac; the macOS branch
// of rebuild() carries its own wording about the system's permission names.
const QString kLinuxPermissionNote = QStringLiteral(
    "Este permiso no graba ni almacena información: únicamente permite que el soporte visualice y opere su pantalla "
    "durante la asistencia que usted autorice, y termina al cerrar RustDesk.");


// The coloured panel beside (or above) the content.
class SidePanel : public QWidget {
public:
  explicit SidePanel(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("remoteSidePanel")); }
  // The stage is the panel's only state. rebuild() passes it in on every change of the flow, and
  // update() merely schedules the repaint that turns it into colours, icon and title.
  void setStage(RemoteStage stage) {
    stage_ = stage;
    update();
  }

protected:
  // Everything is derived from the current size, so the same code serves the 240 px wide column of
  // the wide layout and the 130 px high strip of the narrow one.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), height());
    // Only the sent stage turns green; the error and missed stages keep the blue to violet
    // gradient and differ by their icon.
    if (stage_ == RemoteStage::sent) {
      g.setColorAt(0, QColor(0x22, 0xC5, 0x5E));
      g.setColorAt(1, QColor(0x15, 0x80, 0x3D));
    } else {
      g.setColorAt(0, QColor(0x25, 0x63, 0xEB));
      g.setColorAt(1, QColor(0x7C, 0x3A, 0xED));
    }
    p.fillRect(rect(), g);
    p.setPen(Qt::NoPen);
    // An alpha of 28 out of 255 is about 11 percent white. The two circles are centred close to
    // opposite corners, so the panel's edges cut them off.
    p.setBrush(QColor(255, 255, 255, 28));
    p.drawEllipse(QPointF(width() * 0.9, height() * 0.1), 110, 110);
    p.drawEllipse(QPointF(width() * 0.05, height() * 0.95), 80, 80);
    // The switch has no default branch, so a stage added later without a case of its own would be
    // drawn with this icon.
    AppIcon icon = AppIcon::person;
    switch (stage_) {
      case RemoteStage::sent:
        icon = AppIcon::doneAll;
        break;
      case RemoteStage::error:
        icon = AppIcon::error;
        break;
      case RemoteStage::preparing:
      case RemoteStage::sending:
        icon = AppIcon::arrowDownward;
        break;
      case RemoteStage::waiting:
        icon = AppIcon::schedule;
        break;
      case RemoteStage::missed:
        icon = AppIcon::schedule;
        break;
      case RemoteStage::manualId:
        icon = AppIcon::person;
        break;
    }
    // The narrow strip is 130 px high and so gets the 44 px icon and the 17 px title; the column
    // beside the content gets the larger pair once it is over 200 px high.
    const bool tall = height() > 200;
    const int size = tall ? 72 : 44;
    const QString title = stage_ == RemoteStage::sent ? QStringLiteral("Listo") : QStringLiteral("Asistencia remota");
    QFont f = font();
    f.setPixelSize(tall ? 20 : 17);
    f.setWeight(QFont::ExtraBold);
    const int textH = QFontMetrics(f).height();
    // Icon, a 10 px gap and one line of title are centred as a block. With a height of 130, an
    // icon of 44 and a text line of 20, top is (130 - 44 - 10 - 20) / 2 = 28 and the title starts
    // at 28 + 44 + 10 = 82.
    const int top = (height() - size - 10 - textH) / 2;
    // This stage is drawn by the chat's own painter instead of from the icon set, within the same
    // square so that the title below does not shift.
    if (stage_ == RemoteStage::manualId) {
      support_chat::paintAgentIcon(p, QRectF((width() - size) / 2.0, top, size, size), Qt::white);
    } else {
      // The pixmap is requested for the screen's pixel ratio, which keeps the icon sharp on
      // high-density displays.
      p.drawPixmap((width() - size) / 2, top, appIconPixmap(icon, Qt::white, size, devicePixelRatioF()));
    }
    p.setFont(f);
    // The pen was switched off for the circles and has to be set again here, because drawText()
    // paints nothing without one.
    p.setPen(Qt::white);
    p.drawText(QRect(0, top + size + 10, width(), textH), Qt::AlignHCenter, title);
  }

private:
  RemoteStage stage_ = RemoteStage::preparing;
};

// A range of 0 to 0 puts QProgressBar into its indeterminate mode, so the bar shows activity and
// needs no progress values.
QProgressBar* busyBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedHeight(6);
  return bar;
}

}  // namespace

// The flow is built from the member ref_, not from the argument that was just moved away. That
// relies on ref_ being declared before flow_ in the class. The flow is a child of the dialog and
// is deleted with it.
RemoteSupportDialog::RemoteSupportDialog(Ref ref, std::optional<QString> chatId, QWidget* parent)
    : QFrame(parent), ref_(std::move(ref)), flow_(new RemoteSupportFlow(ref_, std::move(chatId), this)) {
  setObjectName(QStringLiteral("remoteSupportDialog"));
  setAccessibleName(QStringLiteral("Asistencia remota"));
  Navigator* root = appNavigatorKey.currentState();
  // Decided once, here: a window that is resized later keeps the layout it started with. Exactly
  // 600 px counts as wide, and so does having no navigator.
  wide_ = !root || root->width() >= 600;
  // Both branches of the conditional need a common pointer type, hence the cast on the first one.
  QBoxLayout* outer = wide_ ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* side = new SidePanel(this);
  // Kept as a plain QWidget because SidePanel is local to this source file; rebuild() casts it
  // back, so side_ must never point at anything else.
  side_ = side;
  if (wide_) {
    side->setFixedWidth(240);
  } else {
    side->setFixedHeight(130);
  }
  outer->addWidget(side);
  auto* scroll = new QScrollArea(this);
  // The content follows the width of the viewport, so long texts wrap and grow downwards, where
  // the area can scroll.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  content_ = new QWidget(scroll);
  content_->setObjectName(QStringLiteral("remoteContent"));
  scroll->setWidget(content_);
  outer->addWidget(scroll, 1);
  auto* col = new QVBoxLayout(content_);
  col->setContentsMargins(28, 26, 28, 22);
  col->setSpacing(12);
  // The body has a widget and layout of its own so that rebuild() can empty it without touching
  // the stretch and the button row that follow in the outer column.
  auto* bodyBox = new QWidget(content_);
  body_ = new QVBoxLayout(bodyBox);
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(12);
  col->addWidget(bodyBox);
  // Takes up the spare height, which keeps the buttons at the bottom when a stage has little
  // content.
  col->addStretch(1);
  buttonRow_ = new QHBoxLayout;
  buttonRow_->setSpacing(10);
  col->addLayout(buttonRow_);
  // Connected before the flow is started, so no stage change is missed. The direct call below
  // fills the dialog for the initial stage, which sizeHint() needs because it measures the
  // content.
  connect(flow_, &RemoteSupportFlow::changed, this, [this] { rebuild(); });
  rebuild();
}

// The flow is a child object and still exists while this body runs. After closeSelf() it gets
// closed a second time here, so close() has to tolerate repeated calls.
RemoteSupportDialog::~RemoteSupportDialog() { flow_->close(); }

// Width is 900 or 480 px, but leaves at least 40 px of the window free: a 400 px window gives 360.
// Without a navigator a window of 1280 by 800 is assumed.
QSize RemoteSupportDialog::sizeHint() const {
  Navigator* root = appNavigatorKey.currentState();
  const QSize window = root ? root->size() : QSize(1280, 800);
  const int width = std::min(wide_ ? 900 : 480, window.width() - 40);
  // The 92 percent cap wins over the minimum height. In an 800 px window it is 736, so wide
  // content that needs 600 gets 600, content that needs 300 is raised to 560, and content that
  // needs 900 stops at 736 and scrolls. The narrow layout adds the 130 px strip above the content.
  const int height = std::min(int(window.height() * 0.92),
                              std::max(wide_ ? 560 : 640, content_->sizeHint().height() + (wide_ ? 0 : 130)));
  // The 40 px margin is the tighter limit for windows under 500 px: at a height of 400, 92 percent
  // would allow 368, while the margin leaves 360.
  return {width, std::min(height, window.height() - 40)};
}

// The parameters are taken by value because the coroutine suspends until the dialog is closed, and
// references to the caller's objects might not last that long. The dialog's boolean answer is
// dropped; callers only learn that it has ended.
QCoro::Task<void> RemoteSupportDialog::show(Ref ref, std::optional<QString> chatId) {
  auto* dialog = new RemoteSupportDialog(ref, std::move(chatId));
  PopupOptions options = dialogOptions();
  // A stray click or Escape must not end a request that is under way, so both are turned off and
  // the stages offer their own close buttons where leaving is possible.
  options.barrierDismissible = false;
  options.escapeDismissible = false;
  options.barrierColor = QColor(0, 0, 0, 140);
  options.name = QStringLiteral("Asistencia remota");
  options.entranceMs = 320;
  QCoro::Task<std::optional<bool>> showing = showDialog<bool>(ref, dialog, options);
  co_await std::move(showing);
}

void RemoteSupportDialog::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  // Show events can arrive more than once, for example when the dialog is hidden and shown again.
  // Without the flag each of them would start the flow anew.
  if (started_) return;
  started_ = true;
  // After the first frame, while still shown.
  QPointer<RemoteSupportDialog> self(this);
  // The flow may have been closed between the show event and this call, and a preview flow is
  // never started from here. With the dialog as the timer's context, the call is dropped if the
  // dialog is destroyed first.
  QTimer::singleShot(0, this, [self] {
    if (self && !self->flow_->isClosed() && !self->flow_->isPreview())
      detach(self->flow_->start(), QStringLiteral("RemoteSupportFlow::start"));
  });
}

// The background is painted by hand because of the rounded corners: the theme's surface colour in
// dark mode, plain white otherwise.
void RemoteSupportDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 22, 22);
  p.fillPath(path, AppTheme::current().isDark() ? AppTheme::current().scheme.surface : QColor(Qt::white));
  // The side panel fills its whole rectangle and would show square corners over the rounded
  // background. The mask clips the children too, and computing it on each paint makes it follow
  // the current size.
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void RemoteSupportDialog::closeSelf() {
  flow_->close();  // polling stops at once
  // If closeDialog() reports that it closed nothing, the dialog removes itself. deleteLater() is
  // needed because this runs inside the click handler of one of the dialog's own buttons, which
  // must not be destroyed before the handler returns.
  if (!closeDialog(this)) deleteLater();
}

// The style must end with a semicolon, since another declaration is appended to it. Plain text is
// forced because some texts come from the flow, such as error messages, and QLabel would otherwise
// render anything that looks like markup. The label is returned so that callers can name it or
// make it selectable.
QLabel* RemoteSupportDialog::addText(const QString& text, const QString& style) {
  auto* l = new QLabel(text, content_);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(style + QStringLiteral("background:transparent;"));
  body_->addWidget(l);
  return l;
}

// Buttons appear in the order of the calls, to the right of the stretch that rebuild() puts first.
// Only the primary variant has a disabled look, so a button that can be disabled should be a
// primary one.
QPushButton* RemoteSupportDialog::addButton(const QString& text, bool primary) {
  auto* b = new QPushButton(text, content_);
  b->setCursor(Qt::PointingHandCursor);
  const AppTheme& t = AppTheme::current();
  b->setStyleSheet(
      primary
          ? QStringLiteral(
                "QPushButton{background:%1;color:%2;border:none;border-radius:10px;padding:0 18px;font-weight:600;font-size:14px;min-height:40px;max-height:40px;}"
                " QPushButton:disabled{background:%3;}")
                .arg(cssColor(t.scheme.primary), cssColor(t.scheme.onPrimary), cssColor(t.semantic.hairline))
          : QStringLiteral(
                "QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:10px;padding:0 16px;font-size:14px;min-height:40px;max-height:40px;}")
                .arg(cssColor(t.scheme.primary), cssColor(t.semantic.hairline)));
  b->setFixedHeight(40);
  buttonRow_->addWidget(b);
  return b;
}

// Adds one numbered row to the body and records it as "n. text" for steps(). The caller does the
// numbering, because optional steps may be skipped.
void RemoteSupportDialog::addStep(int n, const QString& text, QWidget* extra) {
  steps_ << QString::number(n) + QStringLiteral(". ") + text;
  const AppTheme& t = AppTheme::current();
  auto* row = new QWidget(content_);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  auto* number = new QLabel(QString::number(n), row);
  // texts() recognises the number badge by this name and leaves it out. The 12 px radius on a 24
  // px square makes it a circle.
  number->setObjectName(QStringLiteral("stepNumber"));
  number->setFixedSize(24, 24);
  number->setAlignment(Qt::AlignCenter);
  number->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:12px;font-weight:700;font-size:12px;")
                            .arg(cssColor(t.semantic.subtleFill), cssColor(t.scheme.primary)));
  h->addWidget(number, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(6);
  auto* l = new QLabel(text, row);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(QStringLiteral("font-size:13px;color:%1;background:transparent;").arg(cssColor(t.scheme.onSurface)));
  col->addWidget(l);
  if (extra) col->addWidget(extra);
  // Attaching col to the row's layout also makes the row the parent of the extra widget, which was
  // created under the content, so the two are destroyed together.
  h->addLayout(col, 1);
  body_->addWidget(row);
}

// Returns the row without placing it; the caller hands it to a step or a layout. The value can be
// selected with the mouse as well as copied with the button.
QWidget* RemoteSupportDialog::copyRow(const QString& label, const QString& value) {
  const AppTheme& t = AppTheme::current();
  auto* row = new QWidget(content_);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  auto* name = new QLabel(label, row);
  name->setFixedWidth(110);
  name->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(cssColor(t.semantic.muted)));
  h->addWidget(name);
  auto* v = new QLabel(value, row);
  v->setTextInteractionFlags(Qt::TextSelectableByMouse);
  v->setStyleSheet(QStringLiteral("font-weight:700;font-size:12px;color:%1;").arg(cssColor(t.scheme.onSurface)));
  h->addWidget(v, 1);
  auto* copy = new QPushButton(row);
  copy->setToolTip(QStringLiteral("Copiar"));
  copy->setIcon(appIcon(AppIcon::receiptLong, t.scheme.primary, 18));
  copy->setFlat(true);
  copy->setFixedSize(30, 30);
  copy->setStyleSheet(
      QStringLiteral("QPushButton{border:none;background:transparent;padding:0;min-width:0;min-height:0;}"));
  // Label and value are captured by copy, so the handler does not read them back from the labels.
  // The row is the connection's context, so the handler goes away with it.
  connect(copy, &QPushButton::clicked, row, [row, label, value] {
    QGuiApplication::clipboard()->setText(value);
    showSnackBar(row, label + QStringLiteral(" copiado"), SnackBarRole::neutral, 2000);
  });
  h->addWidget(copy);
  return row;
}

// Reads the heading back from the label that rebuild() names "remoteTitle", and yields an empty
// string if there is none. The title painted on the side panel is not involved.
QString RemoteSupportDialog::title() const {
  const QLabel* t = content_->findChild<QLabel*>(QStringLiteral("remoteTitle"));
  return t ? t->text() : QString();
}

// The search goes through all nested widgets, so texts inside notices and copy rows are included.
// Icon labels carry a pixmap and no text, so the empty check drops them.
QStringList RemoteSupportDialog::texts() const {
  QStringList out;
  for (const QLabel* l : content_->findChildren<QLabel*>()) {
    if (!l->text().isEmpty() && l->objectName() != QLatin1String("stepNumber")) out << l->text();
  }
  return out;
}

QStringList RemoteSupportDialog::buttons() const {
  QStringList out;
  for (int i = 0; i < buttonRow_->count(); ++i) {
    // The row starts with a stretch, whose layout item has no widget. The cast turns that null
    // into null and the item is skipped.
    if (auto* b = qobject_cast<QPushButton*>(buttonRow_->itemAt(i)->widget())) out << b->text();
  }
  return out;
}

// Matches the caption exactly and returns the first hit, or null when the current stage has no
// such button. The pointer is only good until the next rebuild.
QPushButton* RemoteSupportDialog::button(const QString& text) const {
  for (int i = 0; i < buttonRow_->count(); ++i) {
    auto* b = qobject_cast<QPushButton*>(buttonRow_->itemAt(i)->widget());
    if (b && b->text() == text) return b;
  }
  return nullptr;
}

// Recreates the whole content for the current stage. The order matters: typed text is read first,
// then the layouts are emptied, then the field pointers are reset, and only then are new widgets
// added.
void RemoteSupportDialog::rebuild() {
  static_cast<SidePanel*>(side_)->setStage(flow_->stage());
  // Keep typed text across a rebuild of the same stage.
  const QString typedId = idField_ ? idField_->text() : QString();
  // A stage without the field yields an empty string here, so text survives repeated rebuilds of
  // one stage but is lost once another stage has been shown in between.
  const QString typedContact = contactField_ ? contactField_->text() : QString();
  support_chat::clearLayout(body_);
  support_chat::clearLayout(buttonRow_);
  // The old fields were cleared with the body. Stages without a field leave these pointers null,
  // which the click handlers and the focus code at the end check for.
  idField_ = nullptr;
  contactField_ = nullptr;
  steps_.clear();
  const AppTheme& t = AppTheme::current();
  const QString titleStyle =
      QStringLiteral("font-size:20px;font-weight:800;color:%1;").arg(cssColor(t.scheme.onSurface));
  const QString textStyle = QStringLiteral("font-size:13px;color:%1;").arg(cssColor(t.scheme.onSurface));
  const QString mutedStyle = QStringLiteral("font-size:12px;color:%1;").arg(cssColor(t.semantic.muted));
  // Hides the member function title() within this method; the object name set here is what that
  // function searches for.
  const auto title = [&](const QString& text) {
    addText(text, titleStyle)->setObjectName(QStringLiteral("remoteTitle"));
  };
  // Adds nothing while the flow has no line to show for its case number. The class name in the
  // call is required, because the lambda itself is called caseLine.
  const auto caseLine = [&] {
    const QString line = RemoteSupportFlow::caseLine(flow_->caseNumber());
    if (!line.isEmpty()) {
      addText(line, QStringLiteral("font-size:13px;font-weight:700;color:%1;").arg(cssColor(t.scheme.primary)))
          ->setObjectName(QStringLiteral("caseLine"));
    }
  };
  // Builds a box with a small icon and muted text but does not place it, so it can go under a step
  // or straight into the body. The background is tied to the object name, which keeps it off the
  // labels inside.
  const auto notice = [&](AppIcon icon, const QString& text) {
    auto* box = new QFrame(content_);
    box->setObjectName(QStringLiteral("remoteNotice"));
    box->setStyleSheet(
        QStringLiteral("#remoteNotice{background:%1;border-radius:10px;} QLabel{background:transparent;}")
            .arg(cssColor(t.semantic.subtleFill)));
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(10, 8, 10, 8);
    auto* glyph = new QLabel(box);
    glyph->setPixmap(appIconPixmap(icon, t.semantic.muted, 16, devicePixelRatioF()));
    h->addWidget(glyph, 0, Qt::AlignTop);
    auto* l = new QLabel(text, box);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(mutedStyle);
    h->addWidget(l, 1);
    return box;
  };
  // Clearing the row removed the stretch too, so it is added again before any button; it pushes
  // the buttons to the right edge.
  buttonRow_->addStretch(1);
  QPointer<RemoteSupportDialog> self(this);
  // Taken from the flow's host description, not from the platform of the build. Whatever is not a
  // Mac gets the Linux texts.
  const bool mac = flow_->host().mac;

  switch (flow_->stage()) {
    case RemoteStage::preparing:
      title(QStringLiteral("Preparando la asistencia…"));
      addText(mac ? QStringLiteral("La descarga solo se realiza la primera vez; en adelante el proceso es inmediato.")
                  : QStringLiteral("Buscando RustDesk en este equipo para abrirlo…"),
              textStyle);
      // This stage has no button; the dialog stays as it is until the flow reports the next stage.
      body_->addWidget(busyBar(content_));
      break;
    case RemoteStage::manualId: {
      const bool found = flow_->installed();
      title(found ? QStringLiteral("Ingrese el ID de RustDesk") : QStringLiteral("Instalación de RustDesk"));
      // Numbers the steps as they are added. Two are always present, the server step is optional,
      // and the ID step comes last, so it is number 4 with an own server and number 3 without.
      int n = 1;
      if (mac) {
        addStep(n++, found ? QStringLiteral("Se abrió RustDesk. Verifique que en la parte inferior de su ventana "
                                            "aparezca \"Listo\".")
                           : QStringLiteral(
                                 "RustDesk se está descargando en su navegador. Al finalizar, ábralo desde Descargas y "
                                 "arrastre RustDesk a la carpeta Aplicaciones."));
        addStep(
            n++,
            QStringLiteral(
                "Abra RustDesk. Si aparece el recuadro \"Permisos\", seleccione \"Configurar\" y habilite RustDesk "
                "en \"Grabación de pantalla\" y \"Accesibilidad\" (Ajustes del Sistema → Privacidad y seguridad). "
                "Luego cierre RustDesk con ⌘Q y vuelva a abrirlo para que macOS aplique los permisos."),
            notice(AppIcon::lock,
                   QStringLiteral(
                       "Aunque macOS lo denomine \"grabación de pantalla y audio\", RustDesk no graba ni almacena "
                       "información. Este permiso únicamente permite que el soporte visualice su pantalla durante la "
                       "asistencia que usted autorice, y puede revocarlo en cualquier momento.")));
      } else {
        // When the flow knows no path, the bare command name stands in. The sentence and the
        // command to copy are both derived from this one value, so they agree with each other.
        const QString path = flow_->installedPath().value_or(QStringLiteral("rustdesk"));
        addStep(n++, linuxOpenedStep(path),
                copyRow(QStringLiteral("Para abrirlo"), RemoteSupportService::linuxStartCommand(path)));
        addStep(n++, linuxPermissionStep(RemoteSupportService::linuxSession(flow_->host())),
                notice(AppIcon::lock, kLinuxPermissionNote));
      }
      // Left out when there is no configuration or it names no own server, as there would be
      // nothing to paste. Host and key get a copy row each, grouped under one step.
      if (flow_->config() && flow_->config()->hasOwnServer()) {
        auto* rows = new QWidget(content_);
        auto* rc = new QVBoxLayout(rows);
        rc->setContentsMargins(0, 0, 0, 0);
        rc->addWidget(copyRow(QStringLiteral("Servidor de ID"), flow_->config()->host));
        rc->addWidget(copyRow(QStringLiteral("Clave (Key)"), flow_->config()->key));
        addStep(
            n++,
            mac ? QStringLiteral(
                      "Solo la primera vez: en RustDesk, abra los Ajustes (ícono ≡ en la esquina superior derecha, o "
                      "menú RustDesk → Ajustes) → Red. Si aparece \"Desbloquear ajustes de red\", selecciónelo. Luego "
                      "ingrese a \"Servidor ID/Relay\" y pegue los siguientes datos. Si ya lo configuró anteriormente, "
                      "omita este paso.")
                : QStringLiteral(
                      "Solo la primera vez: en RustDesk, abra los Ajustes (ícono ≡ en la esquina superior derecha) → "
                      "Red. Si aparece \"Desbloquear ajustes de red\", selecciónelo. Luego ingrese a \"Servidor "
                      "ID/Relay\" y pegue los siguientes datos. Si ya lo configuró anteriormente, omita este paso."),
            rows);
      }
      addStep(n++,
              QStringLiteral("Ingrese aquí su ID de RustDesk: es el número que aparece en la ventana de RustDesk, a la "
                             "izquierda, debajo de \"Tu escritorio\" → \"ID\" (por ejemplo: 1 234 567 890)."));
      addText(QStringLiteral("ID de RustDesk"),
              QStringLiteral("font-size:12px;font-weight:600;color:%1;").arg(cssColor(t.semantic.muted)));
      idField_ = new QLineEdit(content_);
      idField_->setObjectName(QStringLiteral("rustDeskId"));
      idField_->setPlaceholderText(QStringLiteral("Ej.: 1 234 567 890"));
      // Digits and spaces are accepted in any arrangement, so an ID may be typed in groups such as
      // 1 234 567 890. The validator also lets an empty or short text through; whether it can be
      // sent is up to canSend().
      idField_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), idField_));
      idField_->setInputMethodHints(Qt::ImhDigitsOnly);
      QFont big = idField_->font();
      big.setPixelSize(22);
      big.setBold(true);
      big.setLetterSpacing(QFont::AbsoluteSpacing, 3);
      idField_->setFont(big);
      idField_->setMinimumHeight(50);
      // Set before textChanged is connected below, so this call does not update the send button.
      // That is why the button's first state is computed from typedId explicitly.
      idField_->setText(typedId);
      body_->addWidget(idField_);
      auto* cancel = addButton(QStringLiteral("Cancelar"), false);
      connect(cancel, &QPushButton::clicked, this, [this] { closeSelf(); });
      auto* send = addButton(QStringLiteral("Enviar solicitud"), true);
      send->setIcon(appIcon(AppIcon::arrowUpward, t.scheme.onPrimary, 18));
      send->setEnabled(RemoteSupportFlow::canSend(typedId));
      // The button is the connection's context, so the raw pointer in the lambda cannot be used
      // after the button is gone.
      connect(idField_, &QLineEdit::textChanged, send,
              [send](const QString& text) { send->setEnabled(RemoteSupportFlow::canSend(text)); });
      // Reads the field through the member at the time of the click and checks the ID again before
      // sending. send() runs detached; its outcome shows up as a stage change and another rebuild.
      connect(send, &QPushButton::clicked, this, [this] {
        if (idField_ && RemoteSupportFlow::canSend(idField_->text()))
          detach(flow_->send(idField_->text()), QStringLiteral("RemoteSupportFlow::send"));
      });
      break;
    }
    // No button here either, so the request cannot be sent twice or cancelled halfway from the
    // dialog.
    case RemoteStage::sending:
      title(QStringLiteral("Enviando la solicitud…"));
      body_->addWidget(busyBar(content_));
      break;
    case RemoteStage::waiting: {
      title(QStringLiteral("Buscando un técnico disponible…"));
      caseLine();
      addText(QStringLiteral(
                  "Su solicitud fue enviada al equipo de soporte de Tallora. Por favor, espere unos instantes: le "
                  "avisaremos aquí en cuanto un técnico la acepte. Este proceso puede tardar hasta 3 minutos."),
              textStyle);
      body_->addWidget(busyBar(content_));
      auto* close = addButton(QStringLiteral("Cerrar"), false);
      // Leaving during the wait goes through closeSelf(), which closes the flow before the dialog
      // is taken down.
      connect(close, &QPushButton::clicked, this, [this] { closeSelf(); });
      break;
    }
    case RemoteStage::sent: {
      title(QStringLiteral("Un técnico se conectará en breve"));
      caseLine();
      addText(QStringLiteral(
                  "Un técnico de Tallora aceptó su solicitud. Por favor, mantenga RustDesk abierto: al momento de la "
                  "conexión aparecerá una ventana solicitando su autorización. Seleccione \"Aceptar\" para recibir la "
                  "asistencia."),
              textStyle);
      // Three texts: macOS permissions, the screen-sharing prompt under Wayland, and a general one
      // for X11 and for any session that was not recognised.
      body_->addWidget(notice(
          AppIcon::lock,
          mac ? QStringLiteral("Es posible que RustDesk le solicite habilitar \"Grabación de pantalla\" y "
                               "\"Accesibilidad\" (Ajustes del Sistema → Privacidad y seguridad). Estos permisos no "
                               "graban ni almacenan información: únicamente permiten que el soporte visualice y opere "
                               "su pantalla durante esta asistencia, y solo con su autorización. Puede revocarlos en "
                               "cualquier momento.")
          : RemoteSupportService::linuxSession(flow_->host()) == u"wayland"
              ? QStringLiteral("Al conectarse el técnico, su escritorio (Wayland) le pedirá además permiso para "
                               "compartir la pantalla: elija su pantalla y seleccione \"Compartir\". Este permiso no "
                               "graba ni almacena información y vale solo para esta asistencia.")
              : QStringLiteral("Mantenga RustDesk abierto durante la asistencia: el soporte solo ve y opera su "
                               "pantalla mientras usted lo autorice, y puede terminar la conexión en cualquier momento "
                               "cerrando RustDesk.")));
      addText(QStringLiteral("Su ID de asistencia"), mutedStyle);
      // The ID is shown in groups for easier reading aloud. A missing ID is passed on as an empty
      // string.
      auto* id = addText(RemoteSupportFlow::groupedId(flow_->sentId().value_or(QString())),
                         QStringLiteral("font-size:26px;font-weight:800;letter-spacing:2px;color:%1;")
                             .arg(cssColor(t.scheme.onSurface)));
      id->setObjectName(QStringLiteral("sentId"));
      id->setTextInteractionFlags(Qt::TextSelectableByMouse);
      auto* ok = addButton(QStringLiteral("Entendido"), true);
      ok->setIcon(appIcon(AppIcon::check, t.scheme.onPrimary, 18));
      connect(ok, &QPushButton::clicked, this, [this] { closeSelf(); });
      break;
    }
    case RemoteStage::missed: {
      title(QStringLiteral("En este momento no hay técnicos disponibles"));
      caseLine();
      addText(flow_->missedText(), textStyle)->setObjectName(QStringLiteral("missedText"));
      // The contact form appears only while the flow has no contact and none has been saved here.
      // After a successful save the next rebuild drops the field and the send button, leaving just
      // the text and the close button.
      const bool ask = !flow_->hasContact() && !flow_->contactSaved();
      if (ask) {
        addText(QStringLiteral("Teléfono, WhatsApp o correo de contacto"),
                QStringLiteral("font-size:12px;font-weight:600;color:%1;").arg(cssColor(t.semantic.muted)));
        contactField_ = new QLineEdit(content_);
        contactField_->setObjectName(QStringLiteral("followUpContact"));
        contactField_->setText(typedContact);
        // Field and button are both locked while a save is running, which prevents a second
        // submission. The rebuild keeps the typed contact, so after a failure it is still there,
        // with the error below it, ready to be sent again.
        contactField_->setEnabled(!flow_->saving());
        body_->addWidget(contactField_);
        if (flow_->savingError()) {
          addText(*flow_->savingError(), QStringLiteral("font-size:12px;color:%1;").arg(cssColor(t.scheme.error)));
        }
      }
      auto* close = addButton(QStringLiteral("Cerrar"), false);
      connect(close, &QPushButton::clicked, this, [this] { closeSelf(); });
      if (ask) {
        auto* save = addButton(flow_->saving() ? QStringLiteral("Enviando…") : QStringLiteral("Enviar datos"), true);
        save->setIcon(appIcon(AppIcon::arrowUpward, t.scheme.onPrimary, 18));
        save->setEnabled(!flow_->saving());
        connect(save, &QPushButton::clicked, this, [this] {
          if (contactField_)
            detach(flow_->saveFollowUpContact(contactField_->text()),
                   QStringLiteral("RemoteSupportFlow::saveFollowUpContact"));
        });
      }
      break;
    }
    case RemoteStage::error: {
      title(QStringLiteral("No se pudo solicitar la asistencia"));
      // The flow's own message has priority; the general sentence is used only when it supplies
      // none.
      addText(flow_->errorMessage().value_or(QStringLiteral("Ocurrió un error.")), textStyle)
          ->setObjectName(QStringLiteral("errorText"));
      auto* close = addButton(QStringLiteral("Cerrar"), false);
      connect(close, &QPushButton::clicked, this, [this] { closeSelf(); });
      auto* whatsapp = addButton(QStringLiteral("Escribir por WhatsApp"), false);
      connect(whatsapp, &QPushButton::clicked, this, [] {
        detach(ContactSupportFooter::openWhatsapp(support_chat::IntroForm::kWhatsappText),
               QStringLiteral("RemoteSupportDialog::whatsapp"));
      });
      auto* retry = addButton(QStringLiteral("Reintentar"), true);
      retry->setIcon(appIcon(AppIcon::history, t.scheme.onPrimary, 18));
      // Calls the same start() as the first show event did, so a retry goes through the
      // preparation again and does not just resend the last request.
      connect(retry, &QPushButton::clicked, this,
              [this] { detach(flow_->start(), QStringLiteral("RemoteSupportFlow::start")); });
      break;
    }
  }
  // A rebuild replaces the ID field and with it the keyboard focus, so focus is given back on
  // every pass. It is posted to run after the widgets are laid out, and the guarded pointer covers
  // a further rebuild that removes the field first. The contact field does not take focus by
  // itself.
  if (idField_) {
    QTimer::singleShot(0, idField_, [f = QPointer<QLineEdit>(idField_)] {
      if (f) f->setFocus();
    });
  }
}

#include "moc_remote_support_dialog.cpp"
