/*
 * Builds a settings page with two grids of hand-painted tiles, one for the colour mode and one for
 * the theme style. A tap does not mark the tile: it starts a write through the settings provider,
 * and the provider's notification runs refresh(), which marks the tiles from the stored record.
 * The grids place their tiles themselves and derive their height from their width. The style tiles
 * also show a small preview, drawn in the brightness that the stored mode gives.
 */
#include "ui/settings/appearance_settings_screen.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "ui/design/app_theme_style.h"
#include "ui/design/system_appearance.h"
#include "state/settings/general_settings_provider.h"
#include "ui/widgets/app_icons.h"
#include "services/log/user_error_text.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

// A failed store shows its note; the tiles keep following the stored values.
QCoro::Task<void> storeAppearance(QPointer<QWidget> page, QCoro::Task<void> write) {
  // The page is held as a QPointer in the coroutine frame, so it reads as null if the page is
  // destroyed while the write runs.
  QCoro::Task<bool> saved = awaitSettingsWrite(page, std::move(write));
  // The result is dropped because the tap changed no tile, so a failure leaves nothing to put
  // back.
  co_await std::move(saved);
}

}  // namespace

AppearanceTile::AppearanceTile(QString code, QString label, AppIcon icon, QWidget* parent)
    : QAbstractButton(parent), code_(std::move(code)), label_(std::move(label)), icon_(icon) {
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(label_);
  // paintEvent() draws label_ and not text(), so a later setText() alone would not change what is
  // seen.
  setText(label_);
}

// This flag is separate from the button's own checked state. Setting it emits no signal, so
// refresh() can call it without starting a write.
void AppearanceTile::setSelected(bool selected) {
  selected_ = selected;
  update();
}

// Switches the tile to the preview layout for good, as nothing clears hasPreview_ again.
void AppearanceTile::setPreview(const AppColorScheme& scheme) {
  preview_ = scheme;
  hasPreview_ = true;
  update();
}

// Paints one of two layouts over a common shadow and frame: icon above label, or, once a preview
// is set, preview box, label and round mark in a row.
void AppearanceTile::paintEvent(QPaintEvent*) {
  const AppTheme& t = AppTheme::current();
  const QColor primary = t.scheme.primary;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The inset of 2 leaves room for the selected border, whose 2 px pen reaches 1 px outside the
  // rectangle.
  const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(Qt::black, selected_ ? 0.12 : 0.04));
  p.drawRoundedRect(r.translated(0, selected_ ? 3 : 1), 14, 14);
  // Preview tiles keep the plain surface when selected, and show the choice through border, bold
  // label and mark instead.
  p.setBrush(selected_ && !hasPreview_ ? withAlpha(primary, 0.10) : t.semantic.surfaceRaised);
  p.setPen(QPen(selected_ ? primary : t.semantic.hairline, selected_ ? 2.0 : 1.0));
  p.drawRoundedRect(r, 14, 14);
  QFont f = font();
  f.setPixelSize(14);
  f.setBold(selected_);
  if (!hasPreview_) {
    const QColor ink = selected_ ? primary : t.scheme.onSurface;
    // In a tile 88 high the centre is at 44, so the icon spans 18 to 46 and the label below it 52
    // to 74.
    p.drawPixmap(QRectF(r.center().x() - 14, r.center().y() - 26, 28, 28).toRect(),
                 appIconPixmap(icon_, ink, 28, devicePixelRatioF()));
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRectF(r.left(), r.center().y() + 8, r.width(), 22), Qt::AlignCenter, label_);
    return;
  }
  // The preview: surface, a primary bar at the top, a primary and a secondary dot.
  const QRectF box(r.left() + 12, r.center().y() - 28, 64, 56);
  p.setPen(QPen(t.semantic.hairline, 1));
  p.setBrush(preview_.surface);
  p.drawRoundedRect(box, 10, 10);
  p.setPen(Qt::NoPen);
  p.setBrush(preview_.primary);
  // In a tile 76 high the box spans 10 to 66, the bar 18 to 26 and the dots 48 to 58.
  p.drawRoundedRect(QRectF(box.left() + 8, box.top() + 8, 36, 8), 4, 4);
  p.drawEllipse(QRectF(box.left() + 8, box.bottom() - 18, 10, 10));
  p.setBrush(preview_.secondary);
  p.drawEllipse(QRectF(box.left() + 22, box.bottom() - 18, 10, 10));
  p.setFont(f);
  p.setPen(t.scheme.onSurface);
  // The label ends 42 px before the right edge and the mark begins 36 px before it, which leaves a
  // gap of 6.
  p.drawText(QRectF(box.right() + 14, r.top(), r.right() - box.right() - 56, r.height()),
             Qt::AlignVCenter | Qt::AlignLeft, label_);
  const QRectF mark(r.right() - 36, r.center().y() - 11, 22, 22);
  if (selected_) {
    p.setPen(Qt::NoPen);
    p.setBrush(primary);
    p.drawEllipse(mark);
    // Taking 3 px off each side of the 22 px mark leaves 16, the size the check icon is rendered
    // at.
    p.drawPixmap(mark.adjusted(3, 3, -3, -3).toRect(),
                 appIconPixmap(AppIcon::check, Qt::white, 16, devicePixelRatioF()));
  } else {
    p.setPen(QPen(t.semantic.muted, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(mark);
  }
}

AppearanceTileGrid::AppearanceTileGrid(std::function<int(int)> perRow, int tileHeight, QWidget* parent)
    : QWidget(parent), perRow_(std::move(perRow)), tileHeight_(tileHeight) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setMinimumHeight(tileHeight);
}

// Sets no geometry: the tile gets its place at the grid's next resize event.
void AppearanceTileGrid::add(AppearanceTile* tile) {
  tile->setParent(this);
  tiles_.append(tile);
  // Before the first layout width() is not the final one, so at least 480 is assumed, as in
  // sizeHint(). resizeEvent() corrects the height later.
  setMinimumHeight(heightForWidth(std::max(width(), 480)));
}

// Rounds the row count up and puts gaps between rows only. Three tiles at two a row give (3 + 1) /
// 2 = 2 rows, so 2 * 88 + 12 = 188. With no tiles the height is 0, and the lower bound of 1
// prevents a division by zero.
int AppearanceTileGrid::heightForWidth(int width) const {
  const int n = std::max(1, perRow_(width));
  const int rows = (int(tiles_.size()) + n - 1) / n;
  return rows * tileHeight_ + std::max(0, rows - 1) * 12;
}

QSize AppearanceTileGrid::sizeHint() const { return {480, heightForWidth(480)}; }

// The minimum height depends on the width alone, so a further resize that it causes at the same
// width sets the same value and the process settles.
void AppearanceTileGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int n = std::max(1, perRow_(w));
  // Integer division can leave a few pixels free at the right: 500 wide with three tiles gives
  // (500 - 24) / 3 = 158 each, 498 in all.
  const int tw = (w - (n - 1) * 12) / n;
  // The rows the width allows decide the height (the scroll column ignores heightForWidth).
  setMinimumHeight(heightForWidth(w));
  for (int i = 0; i < tiles_.size(); ++i)
    tiles_[i]->setGeometry((i % n) * (tw + 12), (i / n) * (tileHeight_ + 12), tw, tileHeight_);
}

AppearanceSettingsScreen::AppearanceSettingsScreen(Ref ref, QWidget* parent)
    : SettingsPage(std::move(ref), QStringLiteral("Interfaz"), parent) {
  setObjectName(QStringLiteral("AppearanceSettingsScreen"));
  const AppTheme& t = AppTheme::current();
  // Three in a row, two below 480 wide.
  modes_ = new AppearanceTileGrid([](int w) { return w < 480 ? 2 : 3; }, 88, nullptr);
  modes_->setObjectName(QStringLiteral("modeSelector"));
  struct Mode {
    const char* code;
    const char* label;
    AppIcon icon;
  };
  // These codes are what gets stored, and refresh() and previewBrightness() compare against them,
  // so they have to change together.
  for (const Mode& m : {Mode{"light", "Claro", AppIcon::lightMode}, Mode{"dark", "Oscuro", AppIcon::darkMode},
                        Mode{"system", "Sistema", AppIcon::brightnessAuto}}) {
    auto* tile = new AppearanceTile(QString::fromLatin1(m.code), QString::fromUtf8(m.label), m.icon, modes_);
    modes_->add(tile);
    connect(tile, &QAbstractButton::clicked, this, [this, code = tile->code()] {
      detach(storeAppearance(this, ref_.read(generalSettingsProvider).updateThemeMode(code)),
             QStringLiteral("AppearanceSettingsScreen::mode"));
    });
  }
  column()->addWidget(new SettingsSectionCard(AppIcon::brightnessAuto, t.scheme.primary,
                                              QStringLiteral("Modo de color"),
                                              QStringLiteral("Elige cómo se ve la app en tu dispositivo"), modes_));

  // Two in a row from 420 wide, else one.
  styles_ = new AppearanceTileGrid([](int w) { return w >= 420 ? 2 : 1; }, 76, nullptr);
  styles_->setObjectName(QStringLiteral("styleList"));
  for (const AppThemeStyle& s : AppThemeStyle::all()) {
    auto* tile = new AppearanceTile(s.id, s.label, AppIcon::palette, styles_);
    styles_->add(tile);
    // Captures a copy of the id, so the handler does not depend on how long the style object
    // lives.
    connect(tile, &QAbstractButton::clicked, this, [this, id = s.id] {
      detach(storeAppearance(this, ref_.read(generalSettingsProvider).updateThemeStyleId(id)),
             QStringLiteral("AppearanceSettingsScreen::style"));
    });
  }
  column()->addWidget(new SettingsSectionCard(AppIcon::palette, QColor(0xFFD6558B), QStringLiteral("Estilo de tema"),
                                              QStringLiteral("El morado de marca se mantiene siempre; solo cambia el "
                                                             "acento"),
                                              styles_));
  column()->addStretch(1);
  sub_ = ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](GeneralSettingsNotifier&) { refresh(); });
  // Fills the page right away, without relying on the subscription to call back at once.
  refresh();
}

// Gives light for a missing record and for a mode it does not know. In system mode the system is
// asked at the moment of the call.
Brightness AppearanceSettingsScreen::previewBrightness() const {
  const GeneralSettingsModel* m = ref_.read(generalSettingsProvider).record();
  const QString mode = m ? m->themeMode : QStringLiteral("light");
  if (mode == QLatin1String("dark")) return Brightness::dark;
  if (mode == QLatin1String("system")) return SystemAppearance::isDark() ? Brightness::dark : Brightness::light;
  return Brightness::light;
}

// An error replaces the whole content, and a later refresh without one brings the tiles back.
// There is no separate loading view: without a record the defaults below are marked.
void AppearanceSettingsScreen::refresh() {
  const GeneralSettingsNotifier& s = ref_.read(generalSettingsProvider);
  if (const AsyncError* e = s.state().errorOrNull()) {
    showMessage(QStringLiteral("Error: ") + userErrorText(*e), AppTheme::current().scheme.error);
    return;
  }
  showContent();
  const GeneralSettingsModel* m = s.record();
  const QString mode = m ? m->themeMode : QStringLiteral("light");
  const QString style = m ? m->themeStyleId : QStringLiteral("purpura_clasico");
  for (AppearanceTile* tile : modes_->tiles()) tile->setSelected(tile->code() == mode);
  // Previews are set again on each refresh because a change of mode can change their brightness:
  // storing "dark" redraws the style tiles in their dark colours.
  const Brightness brightness = previewBrightness();
  for (AppearanceTile* tile : styles_->tiles()) {
    tile->setSelected(tile->code() == style);
    for (const AppThemeStyle& st : AppThemeStyle::all()) {
      if (st.id == tile->code()) tile->setPreview(st.colorScheme(brightness));
    }
  }
}

#include "moc_appearance_settings_screen.cpp"
