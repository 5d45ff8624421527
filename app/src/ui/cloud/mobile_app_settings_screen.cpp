/*
 * Builds the page that links a phone to the business and keeps it in step with the general
 * settings record. A change there runs refresh(), which fills the token field, the cloud switch
 * and the drawn phone, and replaces the device panel when the token differs. The panel listens to
 * a stream of devices and rebuilds its rows from each list. A click on a row goes back through the
 * panel to the status call, and the row itself waits for the next list to change. Separately,
 * arrange() moves the same two content widgets between a wide and a narrow container as the width
 * changes.
 */
#include "ui/cloud/mobile_app_settings_screen.h"

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "state/cloud/cloud_sync_providers.h"
#include "state/cloud/device_requests.h"
#include "state/settings/general_settings_provider.h"
#include "ui/settings/settings_widgets.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/clear_layout.h"
#include "ui/widgets/spinner.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Wrapped text label. With an empty style no sheet is set, so the label keeps the look it
// inherits.
QLabel* label(const QString& s, QWidget* parent, const QString& style = {}) {
  auto* l = new QLabel(s, parent);
  l->setWordWrap(true);
  if (!style.isEmpty()) l->setStyleSheet(style);
  return l;
}

// Reads the current theme at the call and ends in a semicolon, so the result can be appended to
// other declarations, as the token caption does.
QString muted() { return QStringLiteral("color:%1;").arg(AppTheme::current().semantic.muted.name()); }

// Shown in the token field while there is no token. PhoneMockup::setTokenText() recognises this
// text by the word "Realiza", so a new wording must keep that word or change the test there too.
const QString kNoToken = QStringLiteral("Realiza tu primera venta...");
const QString kAnswerFailed = QStringLiteral("No se pudo guardar el cambio. Revise su conexión a internet.");

// The filled form has a coloured background with white text; the other is plain coloured text.
// DeviceRow fills only "Permitir", so granting access stands out from refusing or removing it.
QPushButton* answerButton(const QString& text, const QColor& colour, bool filled, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(
      filled ? QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;padding:6px 12px;"
                              "font-weight:bold;}")
                   .arg(colour.name())
             : QStringLiteral("QPushButton{color:%1;border:none;background:transparent;font-weight:bold;"
                              "padding:6px 8px;}")
                   .arg(colour.name()));
  return b;
}

}  // namespace

// ---------------------------------------------------------------- rows

DeviceRow::DeviceRow(const MobileDevice& device, std::function<void(QString)> onAnswer, QWidget* parent)
    : QWidget(parent) {
  const AppTheme& t = AppTheme::current();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 6, 0, 6);
  auto* icon = new QLabel(this);
  icon->setPixmap(appIconPixmap(
      AppIcon::smartphone, device.plataforma == QStringLiteral("ios") ? t.scheme.onSurface : t.semantic.success, 24));
  icon->setToolTip(device.plataforma == QStringLiteral("ios") ? QStringLiteral("iPhone") : QStringLiteral("Android"));
  row->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* name = new QLabel(this);
  // The name is cut with an ellipsis beyond 220 pixels, so a long device name cannot push the
  // answer buttons out of the row.
  name->setText(name->fontMetrics().elidedText(device.nombre, Qt::ElideRight, 220));
  name->setStyleSheet(QStringLiteral("font-weight:bold;"));
  texts->addWidget(name);
  // These defaults also serve a state that none of the branches below knows: it reads as pending
  // and offers only "Permitir". Refused and revoked phones keep that same single offer, so access
  // can be given later, while "pendiente" keeps the text and colour but offers both answers.
  QString text = QStringLiteral("Pendiente");
  QColor colour = t.semantic.warning;
  QStringList offered{QStringLiteral("Permitir")};
  if (device.estado == QStringLiteral("aprobado")) {
    text = QStringLiteral("Permitido");
    colour = t.semantic.success;
    offered = {QStringLiteral("Quitar acceso")};
  } else if (device.estado == QStringLiteral("rechazado")) {
    text = QStringLiteral("Rechazado");
    colour = t.scheme.error;
  } else if (device.estado == QStringLiteral("revocado")) {
    text = QStringLiteral("Sin acceso");
    colour = t.scheme.error;
  } else if (device.estado == QStringLiteral("pendiente")) {
    offered = {QStringLiteral("Rechazar"), QStringLiteral("Permitir")};
  }
  state_ = label(text, this, QStringLiteral("color:%1;font-size:12px;").arg(colour.name()));
  texts->addWidget(state_);
  row->addLayout(texts, 1);
  for (const QString& o : offered) {
    const bool allow = o == QStringLiteral("Permitir");
    QPushButton* b = answerButton(o, allow ? t.semantic.success : t.scheme.error, allow, this);
    // Turns the button's text into the state to store: "Permitir" gives "aprobado", "Rechazar"
    // gives "rechazado", and what remains, "Quitar acceso", gives "revocado". A new answer needs
    // its own case here, or it would be stored as a revocation.
    const QString estado =
        allow ? QStringLiteral("aprobado")
              : (o == QStringLiteral("Rechazar") ? QStringLiteral("rechazado") : QStringLiteral("revocado"));
    // Both captures are copies, because the constructor's callback parameter and the loop's locals
    // are gone by the time of a click.
    connect(b, &QPushButton::clicked, this, [onAnswer, estado] { onAnswer(estado); });
    actions_.append(b);
    row->addWidget(b);
  }
}

QStringList DeviceRow::actions() const {
  QStringList out;
  for (const QPushButton* b : actions_) out << b->text();
  return out;
}

// Finds a button by its exact visible text and returns null when the phone's present state does
// not offer that answer.
QPushButton* DeviceRow::action(const QString& text) const {
  for (QPushButton* b : actions_)
    if (b->text() == text) return b;
  return nullptr;
}

ConnectedDevices::WatchAll& ConnectedDevices::watchAll() {
  // The static holds a replaceable function and is handed out by reference. The constructor reads
  // it once, so a replacement must be in place before the panel is created.
  static WatchAll fn = [](const FirestoreRestClient& store, QString token) {
    return MobileDeviceAccessService::watchAll(store, token);
  };
  return fn;
}

ConnectedDevices::SetStatus& ConnectedDevices::setStatus() {
  // Unlike the watcher, this function is looked up at each answer, so a replacement also takes
  // effect for panels that already exist.
  static SetStatus fn = [](FirestoreRestClient store, QString b, QString d, QString e) {
    return device_approvals::answer(store, b, d, e);
  };
  return fn;
}

ConnectedDevices::ConnectedDevices(FirestoreRestClient store, QString token, QWidget* parent)
    : QFrame(parent), store_(std::move(store)), token_(std::move(token)) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("ConnectedDevices"));
  setStyleSheet(QStringLiteral("#ConnectedDevices{background:%1;border:1px solid %2;border-radius:14px;}")
                    .arg(t.scheme.surface.name(), t.semantic.hairline.name(QColor::HexArgb)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  column->addWidget(label(QStringLiteral("Celulares conectados"), this, QStringLiteral("font-weight:bold;")));
  column->addWidget(
      label(QStringLiteral("Solo los celulares permitidos pueden ver las ventas de este negocio."), this, muted()));
  // The spinner stands in the list until the first set of devices arrives, when show() clears it
  // away. The layout has to exist before listening starts, since show() writes into it.
  list_ = new QVBoxLayout;
  list_->addWidget(new Spinner(18, 2, t.scheme.primary, this), 0, Qt::AlignLeft);
  column->addLayout(list_);
  stream_ = watchAll()(store_, token_);
  // The watcher may give a null stream; then nothing is listened to and the spinner stays.
  if (stream_) stream_->listen(this, [this](const std::vector<MobileDevice>& devices) { show(devices); });
}

ConnectedDevices::~ConnectedDevices() {
  // The stream is held by shared pointer, so releasing this reference alone need not end it.
  // Cancelling says outright that the panel no longer wants lists.
  if (stream_) stream_->cancel();
}

QList<DeviceRow*> ConnectedDevices::rows() const { return findChildren<DeviceRow*>(); }

void ConnectedDevices::show(const std::vector<MobileDevice>& devices) {
  // Each list replaces the whole content, spinner or earlier rows alike, so no row has to be
  // matched with its previous state. An empty list leaves one line of text instead.
  clearLayout(list_);
  if (devices.empty()) {
    list_->addWidget(label(QStringLiteral("Aún no hay celulares conectados."), this, muted()));
    return;
  }
  QPointer<ConnectedDevices> self(this);
  for (const MobileDevice& d : devices) {
    // The id is copied because `d` refers into the caller's vector, while the click comes later.
    // Together with the guarded pointer, this lets the callback outlive the list and do nothing
    // once the panel has gone.
    const QString id = d.id;
    list_->addWidget(new DeviceRow(
        d,
        [self, id](QString estado) {
          if (self) detach(self->answer(id, estado), QStringLiteral("ConnectedDevices::answer"));
        },
        this));
  }
}

QCoro::Task<void> ConnectedDevices::answer(QString deviceId, QString estado) {
  QPointer<ConnectedDevices> self(this);
  // The panel may be destroyed while the answer is being stored. Members are therefore read before
  // the wait, and afterwards nothing of the panel is touched until `self` has been checked. A
  // failure is reported only while the panel is visible; success shows no message.
  QCoro::Task<bool> storing = setStatus()(store_, token_, deviceId, estado);
  const bool stored = co_await std::move(storing);
  // The row changes with the next poll.
  if (!stored && self && self->isVisible()) showSnackBar(this, kAnswerFailed, SnackBarRole::error, 4000);
}

// ---------------------------------------------------------------- phone picture

PhoneMockup::PhoneMockup(QWidget* parent) : QFrame(parent) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("PhoneMockup"));
  setFixedSize(300, 600);
  // The mockup is only a picture: clicks pass through it, and its "INGRESAR" button is a label.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setStyleSheet(QStringLiteral("#PhoneMockup{background:#1d1d24;border-radius:42px;}"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 12, 12, 12);
  auto* screen = new QFrame(this);
  screen->setObjectName(QStringLiteral("phoneScreen"));
  screen->setStyleSheet(QStringLiteral("#phoneScreen{background:white;border-radius:32px;}"));
  auto* column = new QVBoxLayout(screen);
  column->setContentsMargins(0, 0, 0, 24);
  column->setSpacing(10);
  auto* head = new QFrame(screen);
  head->setObjectName(QStringLiteral("phoneHead"));
  head->setStyleSheet(
      QStringLiteral("#phoneHead{background:%1;border-top-left-radius:32px;border-top-right-radius:32px;}")
          .arg(t.scheme.primary.name()));
  auto* headColumn = new QVBoxLayout(head);
  headColumn->setContentsMargins(16, 26, 16, 18);
  auto* notch = new QFrame(head);
  notch->setFixedSize(90, 18);
  notch->setStyleSheet(QStringLiteral("background:#1d1d24;border-radius:9px;"));
  headColumn->addWidget(notch, 0, Qt::AlignHCenter);
  auto* logo = new QLabel(head);
  const QPixmap image(QStringLiteral(":/assets/images/tallorawhite.png"));
  // If the logo cannot be loaded from the resources, a white shop icon takes its place, so the
  // head of the picture is not left blank.
  logo->setPixmap(image.isNull() ? appIconPixmap(AppIcon::store, Qt::white, 56)
                                 : image.scaled(70, 70, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  logo->setAlignment(Qt::AlignCenter);
  headColumn->addWidget(logo);
  auto* app =
      label(QStringLiteral("Tallora Móvil"), head, QStringLiteral("color:white;font-weight:bold;font-size:18px;"));
  app->setAlignment(Qt::AlignCenter);
  headColumn->addWidget(app);
  column->addWidget(head);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(20, 8, 20, 0);
  body->setSpacing(8);
  body->addWidget(
      label(QStringLiteral("Bienvenido"), screen, QStringLiteral("color:#222;font-weight:bold;font-size:18px;")));
  body->addWidget(label(QStringLiteral("Inicia sesión para ver tus ventas."), screen, QStringLiteral("color:#777;")));
  key_ = new QLabel(screen);
  key_->setObjectName(QStringLiteral("phoneKey"));
  key_->setStyleSheet(QStringLiteral("#phoneKey{color:#333;border:1px solid #ccc;border-radius:8px;padding:10px;}"));
  body->addWidget(key_);
  auto* button = label(QStringLiteral("INGRESAR"), screen,
                       QStringLiteral("color:white;background:%1;border-radius:8px;padding:10px;font-weight:bold;")
                           .arg(t.scheme.primary.name()));
  button->setAlignment(Qt::AlignCenter);
  body->addWidget(button);
  body->addStretch();
  column->addLayout(body, 1);
  outer->addWidget(screen);
}

void PhoneMockup::setTokenText(const QString& text) {
  // The field's placeholder "Realiza tu primera venta..." becomes "Esperando ID..." here, since
  // the sentence is no key a phone could enter. Other text is shown as it is.
  key_->setText(text.contains(QStringLiteral("Realiza")) ? QStringLiteral("Esperando ID...") : text);
}

QString PhoneMockup::keyText() const { return key_->text(); }

// ---------------------------------------------------------------- page

MobileAppSettingsScreen::MobileAppSettingsScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("MobileAppSettingsScreen"));
  const AppTheme& t = AppTheme::current();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(12, 10, 12, 10);
  auto* back = settingsBackButton(this);
  bar->addWidget(back);
  auto* title = new QLabel(QStringLiteral("Vincular App Móvil"), this);
  title->setProperty("textRole", "titleLarge");
  bar->addWidget(title, 1);
  outer->addLayout(bar);

  // The information panel.
  info_ = new QWidget;
  info_->setObjectName(QStringLiteral("mobileInfo"));
  QColor tint = t.scheme.primary;
  // Four percent opacity gives a faint wash of the primary colour. The sheet below needs the
  // HexArgb form of the name, because the plain form drops the alpha and would paint the full
  // colour.
  tint.setAlphaF(0.04);
  info_->setAttribute(Qt::WA_StyledBackground);
  info_->setStyleSheet(QStringLiteral("#mobileInfo{background:%1;}").arg(tint.name(QColor::HexArgb)));
  infoColumn_ = new QVBoxLayout(info_);
  infoColumn_->setContentsMargins(32, 24, 32, 24);
  infoColumn_->setSpacing(14);
  infoColumn_->addWidget(label(QStringLiteral("Sincroniza tu negocio en segundos"), info_,
                               QStringLiteral("font-weight:bold;font-size:22px;")));
  infoColumn_->addWidget(
      label(QStringLiteral("Utiliza el siguiente Token Único para conectar tu aplicación móvil. Este código "
                           "permite leer las ventas en tiempo real sin exponer tu base de datos completa."),
            info_, muted()));
  infoColumn_->addWidget(label(QStringLiteral("TU TOKEN DE ACCESO"), info_,
                               QStringLiteral("font-weight:bold;font-size:12px;letter-spacing:1px;") + muted()));
  auto* tokenRow = new QHBoxLayout;
  token_ = new QLineEdit(info_);
  token_->setReadOnly(true);
  token_->setMinimumHeight(46);
  tokenRow->addWidget(token_, 1);
  copy_ = new QToolButton(info_);
  copy_->setFixedSize(46, 46);
  copy_->setCursor(Qt::PointingHandCursor);
  copy_->setToolTip(QStringLiteral("Copiar"));
  connect(copy_, &QToolButton::clicked, this, [this] { copyToClipboard(); });
  tokenRow->addWidget(copy_);
  infoColumn_->addLayout(tokenRow);
  hint_ = label(QStringLiteral("El token se generará automáticamente al finalizar tu primera venta."), info_,
                QStringLiteral("color:%1;").arg(t.scheme.primary.name()));
  infoColumn_->addWidget(hint_);
  auto* cloudBox = new QFrame(info_);
  cloudBox->setObjectName(QStringLiteral("cloudBox"));
  cloudBox->setStyleSheet(QStringLiteral("#cloudBox{background:%1;border:1px solid %2;border-radius:12px;}")
                              .arg(t.scheme.surface.name(), t.semantic.hairline.name(QColor::HexArgb)));
  auto* cloudRow = new QHBoxLayout(cloudBox);
  cloudRow->setContentsMargins(16, 12, 16, 12);
  auto* cloudTexts = new QVBoxLayout;
  cloudTexts->addWidget(
      label(QStringLiteral("Enviar ventas a la nube"), cloudBox, QStringLiteral("font-weight:bold;")));
  cloudTexts->addWidget(
      label(QStringLiteral("Con esto apagado, la app móvil no va a recibir ventas nuevas aunque tengas el "
                           "token."),
            cloudBox, muted()));
  cloudRow->addLayout(cloudTexts, 1);
  cloud_ = new SettingsSwitch(cloudBox);
  connect(cloud_, &SettingsSwitch::clicked, this, [this](bool on) {
    // The click only writes the setting. What the switch shows is set by refresh() from the
    // settings record, so the record stays the source of its state.
    QCoro::Task<void> write = ref_.read(generalSettingsProvider).updateCloudSyncEnabled(on);
    detach(std::move(write), QStringLiteral("MobileAppSettingsScreen::cloud"));
  });
  cloudRow->addWidget(cloud_);
  infoColumn_->addWidget(cloudBox);
  const QStringList steps{QStringLiteral("Descarga 'Tallora' desde la App Store."),
                          QStringLiteral("Abre la app e introduce el Token de arriba."),
                          QStringLiteral("Permita el celular en el aviso que aparece en esta caja."),
                          QStringLiteral("¡Listo! Verá sus ventas en tiempo real.")};
  for (int i = 0; i < steps.size(); ++i) {
    auto* row = new QHBoxLayout;
    auto* number = new QLabel(QString::number(i + 1), info_);
    number->setFixedSize(28, 28);
    number->setAlignment(Qt::AlignCenter);
    number->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:14px;font-weight:bold;")
                              .arg(t.scheme.primary.name(), t.scheme.onPrimary.name()));
    row->addWidget(number);
    row->addWidget(label(steps[i], info_), 1);
    infoColumn_->addLayout(row);
  }
  // An empty place for the device panel, which refresh() creates, replaces or removes here without
  // disturbing the rest of the column.
  devicesHolder_ = new QWidget(info_);
  devicesColumn_ = new QVBoxLayout(devicesHolder_);
  devicesColumn_->setContentsMargins(0, 0, 0, 0);
  infoColumn_->addWidget(devicesHolder_);
  infoColumn_->addStretch(1);

  phoneHolder_ = new QWidget;
  auto* phoneColumn = new QVBoxLayout(phoneHolder_);
  phoneColumn->setContentsMargins(24, 24, 24, 24);
  phone_ = new PhoneMockup(phoneHolder_);
  phoneColumn->addWidget(phone_, 0, Qt::AlignCenter);

  // Page 0 is the wide layout and page 1 the scrolling narrow one; arrange() selects the latter by
  // its index, so the order of the two addWidget calls matters.
  body_ = new QStackedWidget(this);
  wide_ = new QWidget(body_);
  wideRow_ = new QHBoxLayout(wide_);
  wideRow_->setContentsMargins(0, 0, 0, 0);
  auto* narrowScroll = new QScrollArea(body_);
  narrowScroll->setWidgetResizable(true);
  narrowScroll->setFrameShape(QFrame::NoFrame);
  narrow_ = new QWidget;
  narrowColumn_ = new QVBoxLayout(narrow_);
  narrowColumn_->setContentsMargins(0, 0, 0, 0);
  narrowScroll->setWidget(narrow_);
  body_->addWidget(wide_);
  body_->addWidget(narrowScroll);
  outer->addWidget(body_, 1);

  settings_ =
      ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](GeneralSettingsNotifier&) { refresh(); });
  // The listener covers later changes; this call fills the page with the present record. It needs
  // all the widgets above to exist, so it comes after them, and arrange() then puts the content
  // into a container.
  refresh();
  arrange();
}

void MobileAppSettingsScreen::refresh() {
  const AppTheme& t = AppTheme::current();
  const GeneralSettingsModel* s = ref_.read(generalSettingsProvider).record();
  // A missing record and a record without a business id both count as an empty token, which brings
  // up the placeholder, the hint and a disabled copy button.
  const QString token = s && s->cloudBusinessId ? *s->cloudBusinessId : QString();
  const bool hasToken = !token.isEmpty();
  token_->setText(hasToken ? token : kNoToken);
  token_->setStyleSheet(QStringLiteral("QLineEdit{color:%1;font-weight:bold;font-size:16px;border:1px solid %2;"
                                       "border-radius:10px;padding:0 12px;background:%3;}")
                            .arg((hasToken ? t.scheme.primary : t.semantic.muted).name(),
                                 t.semantic.hairline.name(QColor::HexArgb), t.scheme.surface.name()));
  copy_->setEnabled(hasToken);
  copy_->setIcon(appIcon(AppIcon::doneAll, hasToken ? t.scheme.primary : t.semantic.muted, 20));
  hint_->setVisible(!hasToken);
  cloud_->setOn(s && s->cloudSyncEnabled);
  phone_->setTokenText(token_->text());
  // The settings also change for reasons that have nothing to do with the token, and the panel
  // with its stream should survive those. From "" to "A1" a panel is created; "A1" again stops
  // here; back to "" removes it. devicesToken_ starts empty, so a first refresh without a token
  // stops here too.
  if (token == devicesToken_) return;
  devicesToken_ = token;
  // Deletion waits for the event loop, so the old panel is not destroyed in the middle of a
  // notification. Its destructor cancels its stream.
  if (devices_) devices_->deleteLater();
  devices_ = hasToken ? new ConnectedDevices(ref_.read(cloudClientsProvider).store, token, devicesHolder_) : nullptr;
  if (devices_) devicesColumn_->addWidget(devices_);
}

void MobileAppSettingsScreen::copyToClipboard() {
  const QString text = token_->text();
  // This method is public and can be called without a click, so it checks the button too: disabled
  // means there is no token and the field holds only the placeholder.
  if (text.isEmpty() || text.contains(QStringLiteral("Pendiente")) || !copy_->isEnabled()) return;
  QGuiApplication::clipboard()->setText(text);
  showSnackBar(this, QStringLiteral("ID copiado al portapapeles"), SnackBarRole::info, 2000);
}

void MobileAppSettingsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

void MobileAppSettingsScreen::arrange() {
  // The limit itself belongs to the narrow layout: 900 gives one column, 901 gives two.
  const bool two = width() > kTwoColumnsAbove;
  // Resizing calls this often, and widgets move only when the number of columns changes. arranged_
  // lets the first call through: a narrow start has `two` false and twoColumns_ false as well, and
  // would otherwise return with nothing placed.
  if (arranged_ && two == twoColumns_) return;
  arranged_ = true;
  twoColumns_ = two;
  if (two) {
    wideRow_->addWidget(phoneHolder_, 5);
    // The wide layout's scroll area is made on first need and found again by name afterwards, so
    // switching back and forth does not add more of them.
    auto* scroll = wide_->findChild<QScrollArea*>(QStringLiteral("infoScroll"));
    if (!scroll) {
      scroll = new QScrollArea(wide_);
      scroll->setObjectName(QStringLiteral("infoScroll"));
      scroll->setWidgetResizable(true);
      scroll->setFrameShape(QFrame::NoFrame);
      wideRow_->addWidget(scroll, 6);
    }
    if (scroll->widget() != info_) scroll->setWidget(info_);
    body_->setCurrentWidget(wide_);
  } else {
    // takeWidget() releases info_ from the scroll area without deleting it, and the narrow column
    // then adopts it. On a first narrow pass the scroll area does not exist yet and there is
    // nothing to release.
    if (auto* scroll = wide_->findChild<QScrollArea*>(QStringLiteral("infoScroll"))) scroll->takeWidget();
    narrowColumn_->addWidget(info_);
    narrowColumn_->addWidget(phoneHolder_);
    body_->setCurrentIndex(1);
  }
}

#include "moc_mobile_app_settings_screen.cpp"
