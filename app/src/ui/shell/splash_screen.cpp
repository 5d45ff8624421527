/*
 * Draws the start-up card and runs the start-up sequence behind it, ending with navigation to the
 * dashboard. The constructor builds the card and launches run, which wraps runSteps so that an
 * exception ends as text on the card. The steps load settings, fix the installation identifier,
 * warm up the printer, enlarge the window and offer an update, reporting through progressStep.
 * Calls to outside services go through the SplashPort read from its provider. The widget can be
 * destroyed during any wait, so the coroutines hold a QPointer and test it before touching members
 * again.
 */
#include "ui/shell/splash_screen.h"
#include "state/cloud/cloud_sync_providers.h"

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "base/async/within.h"
#include "base/console/console.h"
#include "ui/design/app_theme.h"
#include "base/platform/window_manager.h"
#include "base/session/installation_id.h"
#include "services/sale/billing_printer_helper.h"
#include "services/log/user_error_text.h"
#include "services/update/app_version_service.h"
#include "state/update/app_version_providers.h"
#include "state/settings/billing_settings_provider.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"
#include "state/support/support_chat_provider.h"
#include "ui/log/hidden_log_viewer.h"
#include "ui/update/update_dialog.h"
#include "ui/shell/shell_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// The card's text colour and background (inverse surface where the theme has one).
QColor cardText() {
  // A colour the theme left unset is invalid. The fallback here is surface and in cardFill it is
  // onSurface, so text and card still contrast when both are missing.
  const AppTheme& t = AppTheme::current();
  return t.scheme.onInverseSurface.isValid() ? t.scheme.onInverseSurface : t.scheme.surface;
}
QColor cardFill() {
  const AppTheme& t = AppTheme::current();
  return t.scheme.inverseSurface.isValid() ? t.scheme.inverseSurface : t.scheme.onSurface;
}

class SplashLogo : public QWidget {
public:
  explicit SplashLogo(QWidget* parent) : QWidget(parent) { setFixedSize(100, 100); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPixmap image(QStringLiteral(":/assets/images/talloralogo.png"));
    if (!image.isNull()) {
      p.drawPixmap(rect(), image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
      return;
    }
    // Used when the image can't be loaded: an 80 pixel icon at offset 10 sits centred in the 100
    // pixel square.
    p.drawPixmap(10, 10, shellIconPixmap(ShellIcon::storefront, cardText(), 80, devicePixelRatioF()));
  }
};

class ProgressBar : public QWidget {
public:
  explicit ProgressBar(QWidget* parent) : QWidget(parent) { setFixedHeight(4); }
  void setValue(double v) {
    value_ = v;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(cardText(), 0.10));
    p.drawRoundedRect(QRectF(rect()), 2, 2);
    p.setBrush(AppTheme::current().scheme.primary);
    // The value is clamped only when drawn. The card leaves the bar 600 − 40 − 40 = 520 pixels, so
    // 0.3 fills 156 of them.
    p.drawRoundedRect(QRectF(0, 0, width() * std::clamp(value_, 0.0, 1.0), height()), 2, 2);
  }

private:
  double value_ = 0;
};

class ClickableLabel : public QLabel {
public:
  using QLabel::QLabel;
  // A plain callback instead of a signal, so the class needs no Q_OBJECT in this source file. Left
  // empty, a click does nothing.
  std::function<void()> onTap;

protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && onTap) onTap();
  }
};

}  // namespace

const QString SplashScreen::kWarmUpFailed = QStringLiteral("⚠️ [Splash] Error calentando impresora: ");
const QString SplashScreen::kStartFailed = QStringLiteral("❌ [Splash] No se pudo terminar el inicio");

// Binds each step to the real service. The steps take these functions from splashPortProvider, so
// a different port changes what they do without touching the sequence.
SplashPort SplashPort::production() {
  SplashPort p;
  p.findUpdate = [](Ref ref) { return AppUpdateService::find(ref.read(keptAppVersionProvider)); };
  p.showUpdate = [](Ref ref, std::optional<AvailableUpdate> u) {
    return UpdateDialog::showIfAvailable(ref, std::move(u));
  };
  p.warmUpPrinter = [](Ref) { return BillingPrinterHelper::warmUp(); };
  p.prepareWarmUp = [] {
    // Only what loads from disk; a failure shows again in the warm-up itself.
    try {
      BillingPrinterHelper::loadDocumentFonts();
    } catch (...) {
    }
  };
  p.reportVersion = [](Ref ref, QString id) {
    return AppVersionService::reportToServer(ref.read(cloudClientsProvider).functions, ref.read(keptAppVersionProvider),
                                             id);
  };
  p.openSupportChat = [](Ref ref) {
    // Opening the chat is not awaited, so openHelp ends without waiting for it.
    detach(ref.read(supportChatProvider).open(), QStringLiteral("SupportChatController::open"));
  };
  // QUuid draws version-4 identifiers from the system's secure generator.
  p.newInstallationId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
  return p;
}

const Provider<SplashPort> splashPortProvider("splashPortProvider", [](Ref&) { return SplashPort::production(); });

SplashScreen::SplashScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref), time_(&TimeSource::current()) {
  setObjectName(QStringLiteral("SplashScreen"));
  const QColor text = cardText();

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  auto* card = new QWidget(this);
  card->setObjectName(QStringLiteral("splashCard"));
  card->setFixedSize(600, 350);
  page->addWidget(card, 0, Qt::AlignCenter);

  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(40, 28, 40, 30);
  column->setSpacing(0);
  column->addStretch(1);
  column->addWidget(new HiddenLogViewer(new SplashLogo(nullptr), card), 0, Qt::AlignHCenter);
  column->addSpacing(20);
  auto* title = new QLabel(QStringLiteral("Tallora POS"), card);
  QFont tf = title->font();
  tf.setPixelSize(36);
  tf.setWeight(QFont::Thin);
  tf.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  title->setFont(tf);
  title->setAlignment(Qt::AlignCenter);
  // The style sheet sets the font too: the application sheet would win over setFont.
  title->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 36px; font-weight: 100;"
                                      " letter-spacing: 2px;")
                           .arg(text.name()));
  column->addWidget(title);
  column->addSpacing(8);
  // A single space holds the line's height, so the card doesn't shift when the version arrives.
  // applyVersion puts the same space back when there is no value.
  version_ = new QLabel(QStringLiteral(" "), card);
  version_->setObjectName(QStringLiteral("splashVersion"));
  version_->setAlignment(Qt::AlignCenter);
  version_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;")
                              .arg(withAlpha(text, 0.5).name(QColor::HexArgb)));
  column->addWidget(version_);
  column->addStretch(1);
  column->addSpacing(12);

  statusLabel_ = new QLabel(status_, card);
  statusLabel_->setObjectName(QStringLiteral("splashStatus"));
  statusLabel_->setStyleSheet(
      QStringLiteral("color: %1; font-size: 12px; font-weight: 500; background: transparent;").arg(text.name()));
  column->addWidget(statusLabel_);
  column->addSpacing(8);
  auto* bar = new ProgressBar(card);
  bar_ = bar;
  column->addWidget(bar);
  column->addSpacing(8);
  auto* bottom = new QHBoxLayout;
  auto* link = new ClickableLabel(card);
  helpLink_ = link;
  helpLink_->setObjectName(QStringLiteral("splashHelp"));
  // Its rich text is set when it is shown: laying out the first rich text of
  // the process is costly, and the link is not on the first frames.
  helpLink_->setTextFormat(Qt::RichText);
  helpLink_->setStyleSheet(QStringLiteral("font-size: 11px; background: transparent;"));
  helpLink_->setCursor(Qt::PointingHandCursor);
  helpLink_->setVisible(false);
  link->onTap = [this] { detach(openHelp(), QStringLiteral("SplashScreen::openHelp")); };
  bottom->addWidget(helpLink_);
  bottom->addStretch(1);
  auto* credit = new QLabel(QStringLiteral("Tallora · Punto de venta"), card);
  credit->setStyleSheet(QStringLiteral("color: %1; font-size: 10px; background: transparent;")
                            .arg(withAlpha(text, 0.30).name(QColor::HexArgb)));
  bottom->addWidget(credit);
  column->addLayout(bottom);

  auto applyVersion = [this](FutureNotifier<AppVersionInfo>& v) {
    const AppVersionInfo* info = v.state().valueOrNull();
    version_->setText(info ? info->fullLabel() + QStringLiteral(" · ") + info->installSourceLabel()
                           : QStringLiteral(" "));
  };
  // Applied once by hand for a version that is already loaded, then again through the subscription
  // whenever the provider reports a change.
  applyVersion(ref_.read(appVersionInfoProvider));
  versionSub_ = ref_.listen<FutureNotifier<AppVersionInfo>>(appVersionInfoProvider, applyVersion);

  QPointer<SplashScreen> self(this);
  // Offers help when the start takes longer than kHelpAfterMs. A start that completes sooner
  // cancels the timer.
  helpTimer_ = time_->singleShot(kHelpAfterMs, this, [self] {
    if (self) self->showHelp();
  });
  // Must stay last: a QCoro task runs at once up to its first suspension, and the first
  // progressStep already uses the status label and the bar.
  detach(run(), QStringLiteral("SplashScreen::run"));
}

SplashScreen::~SplashScreen() { helpTimer_.cancel(); }

// Reached from the timer and from a failed start, possibly both; a second call just sets the same
// text again.
void SplashScreen::showHelp() {
  help_ = true;
  helpLink_->setText(
      QStringLiteral("<span style='color:%1'>¿Problemas para iniciar? </span>"
                     "<span style='color:%2; font-weight:600'>Solicitar asistencia</span>")
          .arg(withAlpha(cardText(), 0.55).name(QColor::HexArgb), AppTheme::current().scheme.primary.name()));
  helpLink_->setVisible(true);
}

// The one place that moves the sequence forward, keeping the stored status, the history and both
// widgets in agreement. Passing status_ or progress_ back in leaves that half unchanged.
void SplashScreen::progressStep(const QString& status, double progress) {
  status_ = status;
  progress_ = progress;
  history_.append({status, progress});
  statusLabel_->setText(status);
  // bar_ is held as a base pointer because ProgressBar is local to this source file. The
  // constructor stores only a ProgressBar in it, which the cast relies on.
  static_cast<ProgressBar*>(bar_)->setValue(progress);
}

// Turns the splash window into the working window. It uses nothing of SplashScreen, so it can run
// to its end even if the splash is destroyed meanwhile. Each change is awaited before the next is
// asked for, and both the normal sequence and the help link use it.
QCoro::Task<void> expandMainWindow() {
  WindowManager window;
  co_await window.setTitleBarStyle(WindowManager::TitleBarStyle::Normal);
  co_await window.setMinimumSize(QSize(1024, 700));
  co_await window.maximize();
  co_await window.setResizable(true);
  co_await window.focus();
}

QCoro::Task<void> SplashScreen::run() {
  QPointer<SplashScreen> self(this);
  try {
    QCoro::Task<void> steps = runSteps();
    co_await std::move(steps);
  } catch (...) {
    // The interface is mounted: a failure here would leave the splash waiting for ever.
    const QString shown = userErrorTextLogged(kStartFailed);
    if (!self) co_return;
    // Passing progress_ leaves the bar where the sequence stopped: a failure after the general
    // settings loaded stays at 0.5.
    progressStep(QStringLiteral("No se pudo iniciar Tallora POS. ") + shown, progress_);
    // The error text can be longer than the card is wide, unlike the short step names.
    statusLabel_->setWordWrap(true);
    showHelp();
  }
}

namespace {

// Holds a window's drawing until released or destroyed.
class HeldFrames {
public:
  explicit HeldFrames(QWidget* window) : window_(window) {
    // A null window makes the whole object do nothing, which is how runSteps asks for no hold.
    if (window_) window_->setUpdatesEnabled(false);
  }
  ~HeldFrames() { release(); }
  HeldFrames(const HeldFrames&) = delete;
  HeldFrames& operator=(const HeldFrames&) = delete;
  void release() {
    if (window_) window_->setUpdatesEnabled(true);
    // Forgetting the window makes a second release harmless, so the destructor can follow an
    // explicit call. The QPointer covers a window destroyed in between.
    window_ = nullptr;
  }

private:
  QPointer<QWidget> window_;
};

}  // namespace

// The order matters: the identifier must be known before the version is reported, the billing
// settings must be loaded before the printer warm-up, and the window must be enlarged before the
// dashboard is shown. An exception outside the printer block leaves for run.
QCoro::Task<void> SplashScreen::runSteps() {
  QPointer<SplashScreen> self(this);
  // The local copies live in the coroutine's frame and stay usable across the waits, whatever
  // happens to the widget.
  Ref ref = ref_;
  TimeSource* time = time_;
  const SplashPort port = ref.read(splashPortProvider);

  progressStep(QStringLiteral("Iniciando módulos..."), 0.1);
  // This wait also gives the event loop time to paint the first frame and run the font loading
  // that paintEvent queues.
  co_await time->sleep(kPauseMs);
  if (!self) co_return;
  progressStep(QStringLiteral("Cargando configuración del sistema..."), 0.3);

  GeneralSettingsNotifier* general = &ref.read(generalSettingsProvider);
  co_await untilLoaded(general);
  if (!self) co_return;
  // Only the bar moves, from 0.3 to 0.5; the text stays, and the history gets a second entry with
  // the same status.
  progressStep(status_, 0.5);

  // The installation identifier, assigned once and kept in the settings.
  const GeneralSettingsModel* record = general->record();
  // No record, no stored value and a value of nothing but spaces all end as an empty string, and
  // so lead to a new identifier.
  QString id = record && record->clientId ? record->clientId->trimmed() : QString();
  if (id.isEmpty()) {
    id = port.newInstallationId();
    if (record) {
      QCoro::Task<void> store = general->updateClientId(id);
      // Waits for the save, so a new identifier is not put to use before the store call has
      // finished. An exception from it ends the start.
      co_await std::move(store);
      if (!self) co_return;
    } else {
      Console::print(
          QStringLiteral("⚠️ [Splash] Sin configuración general: identificador solo para esta sesión."));
    }
  }
  InstallationId::set(id);
  // Not awaited, so a slow or unreachable server doesn't hold the start.
  detach(port.reportVersion(ref_, id), QStringLiteral("AppVersionService::reportToServer"));
  // Started here but awaited only after the window has grown, so the check can progress while the
  // printer warms up.
  QCoro::Task<std::optional<AvailableUpdate>> updateCheck = port.findUpdate(ref_);

  co_await untilLoaded(&ref.read(closingSettingsProvider));
  if (!self) co_return;
  progressStep(QStringLiteral("Calentando motores de impresión..."), 0.7);

  // A printer that fails must not stop the start: whatever is thrown here is printed to the
  // console and the sequence goes on.
  try {
    co_await untilLoaded(&ref.read(billingSettingsProvider));
    // Leaves the block through the catch below, which prints the text; the check after it then
    // ends the coroutine.
    if (!self) throw std::runtime_error("la pantalla de inicio ya no está");
    QCoro::Task<void> warmUp = port.warmUpPrinter(ref);
    co_await std::move(warmUp);
  } catch (...) {
    Console::print(kWarmUpFailed + currentExceptionText());
  }
  if (!self) co_return;

  progressStep(QStringLiteral("Iniciando Tallora..."), 0.9);
  co_await time->sleep(kPauseMs);
  if (!self) co_return;
  progressStep(status_, 1.0);

  // With the update check already answered nothing comes between the
  // enlargement and the dashboard: the window's first frame at its working
  // size is the dashboard's, not the splash drawn again at every step of the
  // growth. Drawing resumes however the sequence ends.
  HeldFrames held(updateCheck.isReady() ? window() : nullptr);
  co_await expandMainWindow();
  if (!self) co_return;

  // The limit of kUpdateCapMs counts from this call, not from the start of the check, which has
  // already had the warm-up time.
  QCoro::Task<std::optional<std::optional<AvailableUpdate>>> capped =
      within(std::move(updateCheck), kUpdateCapMs, *time);
  std::optional<std::optional<AvailableUpdate>> found = co_await std::move(capped);
  if (!self) co_return;
  // The outer optional comes from the time limit and the inner one from the check. No answer in
  // time and an answer without an update both become an empty update here, and the start goes on.
  const std::optional<AvailableUpdate> update = found ? *found : std::nullopt;
  // An offered update is shown over the splash.
  if (update) held.release();
  QCoro::Task<void> offer = port.showUpdate(ref, update);
  co_await std::move(offer);
  if (!self) co_return;

  // Stopped before navigating, so the help link can't appear on a start that has completed.
  helpTimer_.cancel();
  finished_ = true;
  // Without a router nothing navigates and the splash stays up.
  if (Router* router = appRouter()) router->go(QStringLiteral("/inicio"));
  // Released after the navigation, so the splash isn't drawn once more at the new size. Only the
  // local object is used here, which still works if navigating has destroyed the splash.
  held.release();
}

// Enlarges the window first, then opens the chat. The start-up sequence is not stopped and goes on
// beside it; if it removes the splash during the enlargement, the chat is not opened.
QCoro::Task<void> SplashScreen::openHelp() {
  QPointer<SplashScreen> self(this);
  Ref ref = ref_;
  co_await expandMainWindow();
  if (!self) co_return;
  ref.read(splashPortProvider).openSupportChat(ref);
}

void SplashScreen::paintEvent(QPaintEvent*) {
  if (!warmUpPrepared_) {
    // After this first frame is out, while the first pause leaves the interface idle.
    warmUpPrepared_ = true;
    // The port is a local copy, so moving the function out doesn't empty the provider's own. An
    // empty function is skipped, as calling one would throw.
    if (SplashPort port = ref_.read(splashPortProvider); port.prepareWarmUp)
      QTimer::singleShot(0, this, std::move(port.prepareWarmUp));
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), AppTheme::current().scheme.surface);
  QWidget* card = findChild<QWidget*>(QStringLiteral("splashCard"));
  if (!card) return;
  // The half-pixel inset puts the one-pixel outline on pixel centres, sharp and inside the card.
  const QRectF box = QRectF(card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Eight faint layers, each one pixel wider than the last and all shifted down by 10, add up to a
  // soft shadow. Where all eight overlap they darken by about 27 percent, while the outermost ring
  // has a single layer of about 4 percent. The largest reaches 18 pixels below the card.
  for (int i = 1; i <= 8; ++i) {
    QPainterPath shadow;
    shadow.addRoundedRect(box.translated(0, 10).adjusted(-i, -i, i, i), 12 + i, 12 + i);
    p.fillPath(shadow, QColor(0, 0, 0, 10));
  }
  QPainterPath path;
  path.addRoundedRect(box, 12, 12);
  // Painted after the shadow to cover its middle, and before the outline so that the border stays
  // visible.
  p.fillPath(path, cardFill());
  p.setPen(QPen(withAlpha(cardText(), 0.12), 1));
  p.drawPath(path);
}

#include "moc_splash_screen.cpp"
