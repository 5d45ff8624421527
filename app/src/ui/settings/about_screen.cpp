/*
 * Shows the installed version, the state of the latest release, the release notes, the system
 * details and a way to reach support. The constructor lays out only the title bar and the page
 * that switches between loading, error and content; the five cards are built once, when the
 * version info has a value. A non-null cards_[0] marks that they exist, and the resize path relies
 * on it. The release lookup runs separately and repaints the update card through refreshUpdate(),
 * whichever of the two answers comes first. Clicks on the notes, history, export, download and
 * chat buttons start detached coroutines.
 */
#include "ui/settings/about_screen.h"

#include "base/config/not_configured_error.h"

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/platform/path_provider.h"
#include "base/platform/url_launcher.h"
#include "base/time/time_source.h"
#include "services/log/perf_log_service.h"
#include "services/update/update_manifest.h"
#include "state/update/app_version_providers.h"
#include "state/support/support_chat_provider.h"
#include "ui/settings/settings_widgets.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/async_page.h"
#include "services/log/user_error_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The id selector keeps the background and border on this frame alone. A plain QFrame rule would
// also match the labels inside, because QLabel derives from QFrame. The hairline is written as
// HexArgb since name() without it drops the alpha.
QFrame* frame(QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* f = new QFrame(parent);
  f->setObjectName(QStringLiteral("aboutCard"));
  f->setStyleSheet(QStringLiteral("#aboutCard{background:%1;border:1px solid %2;border-radius:16px;}")
                       .arg(t.semantic.surfaceRaised.name(), t.semantic.hairline.name(QColor::HexArgb)));
  return f;
}

// Wrapping is on so that long text grows downwards instead of forcing its card wider.
QLabel* label(const QString& s, QWidget* parent, const QString& style = {}) {
  auto* l = new QLabel(s, parent);
  l->setWordWrap(true);
  if (!style.isEmpty()) l->setStyleSheet(style);
  return l;
}

// Ends with a semicolon so that more declarations can follow it. The colour is read at the time of
// the call, so a label keeps the one it was created with.
QString muted() { return QStringLiteral("color:%1;").arg(AppTheme::current().semantic.muted.name()); }

// The URL is taken by value: it is copied into the coroutine frame and outlives the caller's
// temporary. The launcher also stays in that frame until the await is done, and its bool answer is
// dropped.
QCoro::Task<void> openUrl(QUrl url) {
  UrlLauncher launcher;
  QCoro::Task<bool> launching = launcher.launchUrl(url);
  co_await std::move(launching);
}

// The release notes of the installed version and the older ones.
class ReleaseNotesDialog : public QFrame {
public:
  // All content is laid out here from the notes passed in; nothing updates it later. The notes for
  // `installed` come first, then the history below a divider.
  ReleaseNotesDialog(const QString& installed, const QList<ReleaseNote>& notes, QWidget* parent = nullptr)
      : QFrame(parent) {
    const AppTheme& t = AppTheme::current();
    setObjectName(QStringLiteral("ReleaseNotesDialog"));
    setStyleSheet(
        QStringLiteral("#ReleaseNotesDialog{background:%1;border-radius:18px;}").arg(t.scheme.surface.name()));
    setFixedWidth(620);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 20);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(appIconPixmap(AppIcon::autoFix, t.scheme.primary, 24));
    head->addWidget(icon);
    head->addWidget(label(QStringLiteral("Novedades de la versión ") + installed, this,
                          QStringLiteral("font-weight:bold;font-size:18px;")),
                    1);
    auto* close = new QToolButton(this);
    close->setIcon(appIcon(AppIcon::close, t.scheme.onSurface, 20));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { closeDialog(this); });
    head->addWidget(close);
    outer->addLayout(head);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setSpacing(8);
    const std::optional<ReleaseNote> note = about::installedNote(notes, installed);
    if (note && note->date)
      column->addWidget(label(QStringLiteral("Publicada el ") + about::spanishDate(note->date->date()), body, muted()));
    // A missing note and a note without highlights share the general sentence. A dated note with
    // no highlights therefore shows its date and that sentence, while a missing note shows the
    // sentence alone.
    if (!note || note->highlights.isEmpty()) {
      column->addWidget(label(QStringLiteral("Mejoras generales y correcciones."), body));
    } else {
      for (const QString& h : note->highlights) {
        auto* row = new QHBoxLayout;
        auto* check = new QLabel(body);
        check->setPixmap(appIconPixmap(AppIcon::checkCircle, t.semantic.success, 18));
        // Top alignment keeps the tick beside the first line when the highlight wraps.
        row->addWidget(check, 0, Qt::AlignTop);
        row->addWidget(label(h, body), 1);
        column->addLayout(row);
      }
    }
    // With no older notes the divider and the heading are left out too, so no empty section
    // appears.
    const QList<ReleaseNote> history = about::releaseHistory(notes, installed);
    if (!history.isEmpty()) {
      column->addWidget(settingsDivider(body));
      column->addWidget(label(QStringLiteral("Versiones anteriores"), body, QStringLiteral("font-weight:bold;")));
      for (const ReleaseNote& n : history) {
        QString title = QStringLiteral("v") + n.version;
        if (n.date) title += QStringLiteral(" · ") + about::spanishDate(n.date->date());
        auto* entry = label(title, body, QStringLiteral("font-weight:bold;"));
        entry->setObjectName(QStringLiteral("historyEntry"));
        column->addWidget(entry);
        for (const QString& h : n.highlights) column->addWidget(label(QStringLiteral("• ") + h, body, muted()));
      }
    }
    // The scroll area stretches the body to its viewport; this takes up the spare height so that a
    // short list stays at the top.
    column->addStretch();
    // The body was created without a parent; from here the scroll area owns it.
    scroll->setWidget(body);
    scroll->setMinimumHeight(320);
    outer->addWidget(scroll, 1);
  }
};

}  // namespace

// Subscribes first and then calls rebuild() itself, so the first state shown comes from reading
// the provider and does not depend on a change arriving.
AboutScreen::AboutScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("AboutScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(12, 10, 12, 10);
  auto* back = settingsBackButton(this);
  bar->addWidget(back);
  auto* title = new QLabel(QStringLiteral("Acerca de"), this);
  title->setProperty("textRole", "titleLarge");
  title->setAlignment(Qt::AlignCenter);
  bar->addWidget(title, 1);
  // Balances the back button: with a button 40 wide, 40 are left free on the right, which keeps
  // the title centred on the whole bar.
  bar->addSpacing(back->sizeHint().width());
  outer->addLayout(bar);
  states_ = new AsyncPage(40, 4, this);
  auto* scroll = new QScrollArea(states_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget;
  auto* centre = new QHBoxLayout(holder);
  content_ = new QWidget(holder);
  content_->setMaximumWidth(1500);
  grid_ = new QGridLayout(content_);
  grid_->setSpacing(16);
  grid_->setContentsMargins(0, 0, 0, 0);
  centre->addWidget(content_, 1);
  scroll->setWidget(holder);
  states_->setContent(scroll);
  outer->addWidget(states_, 1);
  version_ = ref_.listen<FutureNotifier<AppVersionInfo>>(appVersionInfoProvider, [this](auto&) { rebuild(); });
  // This can fire before the cards exist; refreshUpdate() then returns without doing anything and
  // rebuild() catches up later.
  release_ = ref_.listen<FutureNotifier<std::optional<LatestRelease>>>(latestPublishedReleaseProvider,
                                                                       [this](auto&) { refreshUpdate(); });
  rebuild();
}

// Maps the version provider's state to the loading view, an error text or the cards. value() is
// reached only after loading and error are ruled out, so keep that order. Building twice would put
// a second set of cards into content_ and append the detail labels again, hence the check on
// cards_[0].
void AboutScreen::rebuild() {
  const AsyncValue<AppVersionInfo>& value = ref_.read(appVersionInfoProvider).state();
  if (value.isLoading()) {
    states_->showLoading();
    return;
  }
  if (const AsyncError* e = value.errorOrNull()) {
    states_->showMessage(QStringLiteral("Error: ") + userErrorText(*e));
    return;
  }
  if (cards_[0]) return;  // computed once per process
  const AppVersionInfo& info = value.value();
  // Must be set before refreshUpdate(), which compares the published release against it; the notes
  // dialog reads it as well.
  installed_ = info.appVersion;
  cards_[0] = headerCard(info);
  cards_[1] = updateCard();
  cards_[2] = notesCard(info);
  cards_[3] = detailsCard(info);
  cards_[4] = supportCard();
  states_->showContent();
  // The release answer may have come while there was no card to show it, so its present state is
  // painted now.
  refreshUpdate();
  // Resizes that came before the cards existed were ignored, so the first placement has to be
  // asked for here.
  arrange();
}

void AboutScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

// Picks one of three layouts from the page's own width: 599 gives mode 0 (one column), 600 to 1023
// mode 1 (two equal columns), 1024 and up mode 2 (two uneven columns). The grid is touched only
// when the mode changes, so dragging a window edge within one range stays cheap.
void AboutScreen::arrange() {
  if (!cards_[0]) return;
  const int w = width();
  const int mode = w < 600 ? 0 : (w >= 1024 ? 2 : 1);
  const QWidget* window = this->window();
  // Goes by the window's width, not the page's, and so has to run before the early return. A page
  // 900 wide stays in mode 1 while its window shrinks from 1100 to 1000, yet the labels must go
  // from 170 to 120.
  for (QLabel* l : detailLabels_) l->setFixedWidth((window ? window->width() : w) >= 1024 ? 170 : 120);
  if (mode == layoutMode_) return;
  layoutMode_ = mode;
  const int margin = w < 600 ? 16 : 20;
  // The cast holds because content_ sits in the scroll area's holder, whose layout the constructor
  // creates as a QHBoxLayout. Change both places together.
  static_cast<QHBoxLayout*>(content_->parentWidget()->layout())->setContentsMargins(margin, margin, margin, margin);
  // removeWidget() only takes the cards out of the grid; they remain children of content_ and are
  // added again below.
  for (QWidget* c : cards_) grid_->removeWidget(c);
  // A QGridLayout keeps its stretch factors after the items are gone. Without this reset, row 5 of
  // the single column would still claim height next to row 3 in the two-column layouts.
  for (int i = 0; i < 2; ++i) grid_->setColumnStretch(i, 0);
  for (int r = 0; r < 6; ++r) grid_->setRowStretch(r, 0);
  if (mode == 0) {
    const int order[] = {0, 1, 2, 3, 4};
    // Each card spans both columns, so the column count need not change between modes; the spare
    // row 5 below them takes the remaining height.
    for (int i = 0; i < 5; ++i) grid_->addWidget(cards_[order[i]], i, 0, 1, 2);
    grid_->setRowStretch(5, 1);
    grid_->setColumnStretch(0, 1);
    return;
  }
  // The header spans the top. The left column holds update above details, the right one notes
  // above support, which is why the indices do not run in order.
  grid_->addWidget(cards_[0], 0, 0, 1, 2);
  grid_->addWidget(cards_[1], 1, 0);
  grid_->addWidget(cards_[3], 2, 0);
  grid_->addWidget(cards_[2], 1, 1);
  grid_->addWidget(cards_[4], 2, 1);
  // Row 3 is empty and absorbs the spare height, so the cards are not pulled apart on a tall
  // window.
  grid_->setRowStretch(3, 1);
  // On wide pages the notes side gets a little more: 1100 px, spacing aside, split into 500 and
  // 600. In mode 1 both halves are equal.
  grid_->setColumnStretch(0, mode == 2 ? 5 : 1);
  grid_->setColumnStretch(1, mode == 2 ? 6 : 1);
}

// Uses fixed gradient colours with white text instead of theme colours, so text and background
// must be changed together.
QWidget* AboutScreen::headerCard(const AppVersionInfo& info) {
  auto* card = new QFrame(content_);
  card->setObjectName(QStringLiteral("aboutHeader"));
  card->setStyleSheet(QStringLiteral("#aboutHeader{border-radius:18px;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,"
                                     "stop:0 #6d4bd8,stop:1 #3b6fe0);}"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(24, 20, 24, 20);
  row->setSpacing(16);
  auto* logo = new QLabel(card);
  logo->setFixedSize(56, 56);
  logo->setAlignment(Qt::AlignCenter);
  logo->setStyleSheet(QStringLiteral("background:white;border-radius:14px;"));
  const QPixmap image(QStringLiteral(":/assets/images/talloralogo.png"));
  // A pixmap that could not be loaded is null, and the store icon stands in for it. The logo is
  // fitted into 48 of the 56 px box, leaving at least 4 px on each side.
  logo->setPixmap(image.isNull() ? appIconPixmap(AppIcon::store, AppTheme::current().scheme.primary, 32)
                                 : image.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  row->addWidget(logo);
  auto* texts = new QVBoxLayout;
  texts->addWidget(
      label(QStringLiteral("Tallora POS"), card, QStringLiteral("color:white;font-weight:bold;font-size:22px;")));
  auto* pills = new QHBoxLayout;
  QStringList chips{QStringLiteral("v") + info.appVersion};
  // An empty build number drops its pill, leaving just the version and the install source.
  if (!info.appBuild.isEmpty()) chips << QStringLiteral("Compilación ") + info.appBuild;
  chips << info.installSourceLabel();
  for (const QString& c : chips) {
    auto* pill = new QLabel(c, card);
    pill->setObjectName(QStringLiteral("aboutPill"));
    pill->setStyleSheet(
        QStringLiteral("color:white;background:rgba(255,255,255,50);border-radius:10px;padding:3px 10px;"));
    pills->addWidget(pill);
  }
  pills->addStretch();
  texts->addLayout(pills);
  row->addLayout(texts, 1);
  return card;
}

// Creates the widgets without state; icon, texts and button visibility are filled in by
// refreshUpdate(), which has to run afterwards.
QWidget* AboutScreen::updateCard() {
  const AppTheme& t = AppTheme::current();
  QFrame* card = frame(content_);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(20, 18, 20, 18);
  row->setSpacing(14);
  updateIcon_ = new QLabel(card);
  updateIcon_->setFixedSize(44, 44);
  updateIcon_->setAlignment(Qt::AlignCenter);
  row->addWidget(updateIcon_);
  auto* texts = new QVBoxLayout;
  // refreshUpdate() takes a non-null updateTitle_ as the sign that the card is complete, so
  // nothing between here and the end of this method may trigger it: refresh_ and download_ are set
  // further down.
  updateTitle_ = label(QString(), card, QStringLiteral("font-weight:bold;"));
  updateSubtitle_ = label(QString(), card, muted());
  texts->addWidget(updateTitle_);
  texts->addWidget(updateSubtitle_);
  row->addLayout(texts, 1);
  refresh_ = new QToolButton(card);
  refresh_->setIcon(appIcon(AppIcon::history, t.scheme.primary, 20));
  refresh_->setAutoRaise(true);
  refresh_->setToolTip(QStringLiteral("Buscar de nuevo"));
  connect(refresh_, &QToolButton::clicked, this, [this] {
    // Dropped and asked again; the card shows the check meanwhile.
    release_ = {};
    ref_.invalidate(latestPublishedReleaseProvider);
    release_ = ref_.listen<FutureNotifier<std::optional<LatestRelease>>>(latestPublishedReleaseProvider,
                                                                         [this](auto&) { refreshUpdate(); });
    // Paints the state of the new request at once instead of waiting for its first notification.
    refreshUpdate();
  });
  row->addWidget(refresh_);
  download_ =
      new QPushButton(appIcon(AppIcon::arrowDownward, t.scheme.onPrimary, 18), QStringLiteral("Descargar"), card);
  download_->setCursor(Qt::PointingHandCursor);
  download_->setStyleSheet(
      QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:10px;padding:8px 14px;"
                     "font-weight:bold;}")
          .arg(t.scheme.primary.name(), t.scheme.onPrimary.name()));
  connect(download_, &QPushButton::clicked, this, [this] {
    // Reads update_ at the moment of the click, so the button follows the latest refreshUpdate()
    // and not the state at creation.
    if (update_.downloadUrl) detach(openUrl(QUrl(*update_.downloadUrl)), QStringLiteral("AboutScreen::download"));
  });
  row->addWidget(download_);
  return card;
}

// Condenses the provider's state into update_ and paints the card from it. It can be called at any
// time on the screen, since it returns while the card has not been built.
void AboutScreen::refreshUpdate() {
  if (!updateTitle_) return;
  const AppTheme& t = AppTheme::current();
  const AsyncValue<std::optional<LatestRelease>>& value = ref_.read(latestPublishedReleaseProvider).state();
  const std::optional<LatestRelease>* published = value.valueOrNull();
  bool notConfigured = false;
  // The type behind an exception_ptr can only be told by rethrowing it. Other exceptions are
  // swallowed here because hasError() below already reports them.
  if (const AsyncError* error = value.errorOrNull(); error && error->exception) {
    try {
      std::rethrow_exception(error->exception);
    } catch (const NotConfiguredError&) {
      notConfigured = true;
    } catch (...) {
    }
  }
  // No value yet and a value that holds no release both arrive as an empty optional; the loading,
  // error and not-configured flags tell the cases apart.
  update_ = about::updateView(installed_, value.isLoading(), value.hasError(),
                              published ? *published : std::optional<LatestRelease>(), notConfigured);
  // These starting values are the look of the checking state, whose case below changes nothing.
  QColor colour = t.scheme.primary;
  AppIcon icon = AppIcon::schedule;
  switch (update_.state) {
    case about::UpdateState::checking:
      break;
    case about::UpdateState::noAnswer:
      colour = t.semantic.muted;
      icon = AppIcon::warning;
      break;
    case about::UpdateState::upToDate:
      colour = t.semantic.success;
      icon = AppIcon::checkCircle;
      break;
    case about::UpdateState::newer:
      colour = t.semantic.warning;
      icon = AppIcon::arrowUpward;
      break;
  }
  // The disc behind the icon is the same colour at 14 % opacity. It needs HexArgb in the style
  // sheet, or the alpha would be lost and the icon would vanish into a solid disc; radius 22 makes
  // the 44 px label round.
  QColor tint = colour;
  tint.setAlphaF(0.14);
  updateIcon_->setPixmap(appIconPixmap(icon, colour, 24));
  updateIcon_->setStyleSheet(QStringLiteral("background:%1;border-radius:22px;").arg(tint.name(QColor::HexArgb)));
  updateTitle_->setText(update_.title);
  updateSubtitle_->setText(update_.subtitle);
  // A hidden label takes no room in the layout, so a title without subtitle is centred beside the
  // icon.
  updateSubtitle_->setVisible(!update_.subtitle.isEmpty());
  refresh_->setVisible(update_.refresh);
  download_->setVisible(update_.downloadUrl.has_value());
}

QWidget* AboutScreen::notesCard(const AppVersionInfo& info) {
  const AppTheme& t = AppTheme::current();
  QFrame* card = frame(content_);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(20, 18, 20, 18);
  column->addWidget(label(QStringLiteral("Novedades de la versión ") + info.appVersion, card,
                          QStringLiteral("font-weight:bold;font-size:16px;")));
  const QList<ReleaseNote> notes = ref_.read(bundledReleaseNotesProvider);
  const std::optional<ReleaseNote> note = about::installedNote(notes, info.appVersion);
  // Both labels are created even without a note, so the members are never left unset; they join
  // the layout only when there is text for them.
  highlight_ = label(QString(), card);
  more_ = label(QString(), card, muted());
  if (note && note->date)
    column->addWidget(label(QStringLiteral("Publicada el ") + about::spanishDate(note->date->date()), card, muted()));
  if (note && !note->highlights.isEmpty()) {
    // At most two lines, cut with an ellipsis.
    const QFontMetrics m(highlight_->font());
    // elidedText() measures one unwrapped line, so the budget of 2 * 360 = 720 px stands for two
    // lines of 360 px each.
    highlight_->setText(m.elidedText(note->highlights.front(), Qt::ElideRight, 2 * 360));
    column->addWidget(highlight_);
    more_->setText(about::moreHighlightsLine(*note));
    if (!more_->text().isEmpty()) column->addWidget(more_);
  }
  // Labels that were not added to the layout must be hidden, or they would sit unplaced in the
  // card's corner.
  highlight_->setVisible(!highlight_->text().isEmpty());
  more_->setVisible(!more_->text().isEmpty());
  auto* buttons = new QHBoxLayout;
  notes_ = new QPushButton(QStringLiteral("Ver novedades"), card);
  notes_->setCursor(Qt::PointingHandCursor);
  notes_->setStyleSheet(
      QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:10px;padding:8px 14px;"
                     "font-weight:bold;}")
          .arg(t.scheme.primary.name(), t.scheme.onPrimary.name()));
  connect(notes_, &QPushButton::clicked, this, [this] { detach(showNotes(), QStringLiteral("AboutScreen::notes")); });
  buttons->addWidget(notes_);
  history_ = new QPushButton(QStringLiteral("Historial completo"), card);
  history_->setFlat(true);
  history_->setCursor(Qt::PointingHandCursor);
  history_->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;background:transparent;font-weight:bold;}")
                              .arg(t.scheme.primary.name()));
  connect(history_, &QPushButton::clicked, this,
          [this] { detach(openHistoryPage(), QStringLiteral("AboutScreen::history")); });
  buttons->addWidget(history_);
  buttons->addStretch();
  column->addLayout(buttons);
  return card;
}

QWidget* AboutScreen::detailsCard(const AppVersionInfo& info) {
  const AppTheme& t = AppTheme::current();
  QFrame* card = frame(content_);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(20, 18, 20, 18);
  column->addWidget(label(QStringLiteral("Detalles"), card, QStringLiteral("font-weight:bold;font-size:16px;")));
  // The rows are fixed when the card is built. An empty build number shows a dash here, whereas
  // the header leaves its pill out.
  const QList<std::pair<QString, QString>> rows{{QStringLiteral("Versión"), info.appVersion},
                                                {QStringLiteral("Compilación"),
                                                 info.appBuild.isEmpty() ? QStringLiteral("—") : info.appBuild},
                                                {QStringLiteral("Instalado desde"), info.installSourceLabel()},
                                                {QStringLiteral("Sistema"), about::systemLine()}};
  for (int i = 0; i < rows.size(); ++i) {
    // Dividers go between rows only: four rows get three.
    if (i > 0) column->addWidget(settingsDivider(card));
    auto* row = new QHBoxLayout;
    QLabel* name = label(rows[i].first, card, muted());
    // Collected so that arrange() can give all names the same width, which lines the values up in
    // a column.
    detailLabels_.append(name);
    row->addWidget(name);
    QLabel* value = label(rows[i].second, card);
    // Lets the user mark and copy a value, for instance to quote the version to support.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(value, 1);
    column->addLayout(row);
  }
  export_ = new QPushButton(appIcon(AppIcon::barChart, t.scheme.primary, 18),
                            QStringLiteral("Exportar registro de rendimiento"), card);
  export_->setFlat(true);
  export_->setCursor(Qt::PointingHandCursor);
  export_->setStyleSheet(
      QStringLiteral("QPushButton{color:%1;border:none;background:transparent;font-weight:bold;text-align:left;}")
          .arg(t.scheme.primary.name()));
  connect(export_, &QPushButton::clicked, this,
          [this] { detach(exportLog(), QStringLiteral("AboutScreen::exportLog")); });
  column->addWidget(export_);
  return card;
}

QWidget* AboutScreen::supportCard() {
  const AppTheme& t = AppTheme::current();
  QFrame* card = frame(content_);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(20, 18, 20, 18);
  auto* icon = new QLabel(card);
  icon->setPixmap(appIconPixmap(AppIcon::help, t.scheme.primary, 32));
  row->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->addWidget(label(QStringLiteral("¿Necesitas ayuda?"), card, QStringLiteral("font-weight:bold;")));
  texts->addWidget(label(QStringLiteral("Escríbele al equipo de Tallora por el chat de soporte."), card, muted()));
  row->addLayout(texts, 1);
  chat_ = new QPushButton(QStringLiteral("Abrir chat"), card);
  chat_->setCursor(Qt::PointingHandCursor);
  // One arg() call fills both places of %1, so text and border share the primary colour.
  chat_->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:1px solid %1;border-radius:10px;padding:8px 14px;"
                                      "background:transparent;font-weight:bold;}")
                           .arg(t.scheme.primary.name()));
  // The chat provider is read on the click, not while the card is being built.
  connect(chat_, &QPushButton::clicked, this,
          [this] { detach(ref_.read(supportChatProvider).open(), QStringLiteral("AboutScreen::chat")); });
  row->addWidget(chat_);
  return card;
}

// Works from locals while the dialog is up: ref_ is copied and no member is touched after the
// co_await, so the screen may go away in the meantime.
QCoro::Task<void> AboutScreen::showNotes() {
  Ref ref = ref_;
  PopupOptions o = dialogOptions();
  o.name = QStringLiteral("Novedades");
  // Alpha 115 of 255 dims the page behind to roughly 45 % black.
  o.barrierColor = QColor(0, 0, 0, 115);
  o.entranceMs = 260;
  auto* dialog = new ReleaseNotesDialog(installed_, ref.read(bundledReleaseNotesProvider));
  QCoro::Task<std::optional<bool>> shown = showDialog<bool>(ref, dialog, o);
  co_await std::move(shown);
}

QCoro::Task<void> AboutScreen::openHistoryPage() {
  std::optional<QString> host;
  try {
    QCoro::Task<QString> reading = update_manifest::updateHost();
    host = co_await std::move(reading);
  } catch (...) {
    co_return;  // no host configured: nothing to open
  }
  // The path is joined by plain concatenation, so the host text has to bring its own scheme.
  QCoro::Task<void> opening = openUrl(QUrl(*host + QStringLiteral("/novedades")));
  co_await std::move(opening);
}

// Finds the log file, asks for the downloads folder, exports, and reports the outcome. Up to the
// check on `self` it uses only locals, because the screen can be destroyed during either await.
QCoro::Task<void> AboutScreen::exportLog() {
  QPointer<AboutScreen> self(this);
  PathProvider paths;
  QString logFile = PerfLogService::file();
  // An empty path means the log service cannot name its file without help, so it is asked again
  // with the support directory.
  if (logFile.isEmpty()) {
    QCoro::Task<QString> support = paths.getApplicationSupportDirectory();
    const QString supportDir = co_await std::move(support);
    logFile = PerfLogService::file(supportDir);
  }
  std::optional<QString> downloads;
  try {
    QCoro::Task<std::optional<QString>> asking = paths.getDownloadsDirectory();
    // Failing to get the folder is treated like having none: the export still runs, with an empty
    // optional.
    downloads = co_await std::move(asking);
  } catch (...) {
    downloads.reset();
  }
  const about::PerfLogExport out = about::exportPerfLog(logFile, downloads, TimeSource::current().localNow().date());
  // Has to stay ahead of the snack bars, which are given `this`.
  if (!self) co_return;
  switch (out.result) {
    case about::PerfLogExport::Result::noLog:
      showSnackBar(this, QStringLiteral("Todavía no hay registro de rendimiento."), SnackBarRole::neutral, 4000);
      break;
    case about::PerfLogExport::Result::saved:
      showSnackBar(this, QStringLiteral("Guardado en Descargas: ") + out.name, SnackBarRole::success, 4000);
      break;
    // The path goes through fromLocalFile() because a plain QUrl would read a Windows drive letter
    // as the scheme.
    case about::PerfLogExport::Result::failed: {
      // The log itself, opened where the system opens text files.
      QCoro::Task<void> opening = openUrl(QUrl::fromLocalFile(logFile));
      // The screen may be gone after this await, so nothing that follows may use a member.
      co_await std::move(opening);
      break;
    }
  }
}

#include "moc_about_screen.cpp"
