/*
 * Turns the stored style and mode into the one look that the whole application shares. The
 * provider builds a bundle with a light and a dark theme, resolve picks one of them, and
 * applyAppTheme keeps a copy and hands its font, palette and style sheet to QApplication. Palette
 * and style sheet derive from the same scheme and semantic colours. Text sizes pass through a
 * DesignScale, so a new scale takes effect only with another applyAppTheme. The platform's palette
 * is kept from before the first theme, because systemPrefersDark judges by it.
 */
#include "ui/design/app_theme.h"

#include "base/text/bundled_font.h"
#include "ui/design/design_scale.h"
#include "base/state/provider_container.h"
#include "state/settings/general_settings_provider.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyleHints>
#include <memory>

// Replaces the alpha instead of multiplying it, so a colour that is already translucent ends up at
// exactly this opacity.
QColor withAlpha(const QColor& c, qreal opacity) {
  QColor out = c;
  out.setAlphaF(float(opacity));
  return out;
}

namespace {

// Writes alpha as a fraction with three decimals: black at alpha 36 of 255 becomes "rgba(0, 0, 0,
// 0.141)".
QString rgba(const QColor& c) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(c.red())
      .arg(c.green())
      .arg(c.blue())
      .arg(QString::number(c.alphaF(), 'f', 3));
}

// The platform's own palette, taken before the first theme replaces it.
const QPalette& platformPalette() {
  // Copied on the first call only; a platform palette that changes later is not seen here.
  static const QPalette palette = QGuiApplication::palette();
  return palette;
}

// Process-wide on purpose, like the application's style and palette it sets:
// every widget paints with the one theme applied.
std::unique_ptr<AppTheme>& appliedSlot() {
  // Empty until the first applyAppTheme. The slot owns the theme, so replacing its content ends
  // the life of the previous one.
  static std::unique_ptr<AppTheme> slot;
  return slot;
}

const QString& fontFamily() {
  // The bundled Helvetica-metric family, so every machine lays text out alike.
  static const QString family = [] {
    const char* files[] = {":/assets/fonts/LiberationSans-Regular.ttf", ":/assets/fonts/LiberationSans-Bold.ttf",
                           ":/assets/fonts/LiberationSans-Italic.ttf", ":/assets/fonts/LiberationSans-BoldItalic.ttf"};
    QString name;
    // All four files are registered even after a name is found, so that bold and italic come from
    // real faces. The name is taken from the first file that loads and reports a family; a file
    // that fails is skipped.
    for (const char* f : files) {
      const int id = addBundledFont(QString::fromLatin1(f));
      if (id >= 0 && name.isEmpty()) {
        const auto families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) name = families.first();
      }
    }
    // If no file gave a name, ask for the family by its usual name, which an installed copy can
    // still satisfy.
    return name.isEmpty() ? QStringLiteral("Liberation Sans") : name;
  }();
  return family;
}

// The bundled family first; characters it lacks (the chat's emoji) fall to
// the colour emoji font rather than to a box.
QFont baseFont() {
  QFont f(fontFamily());
  f.setFamilies({fontFamily(), QStringLiteral("Noto Color Emoji")});
  return f;
}

// Builds the rule for one text role. The style's third figure, such as 1.15, is not written to the
// sheet; only size, weight and colour are.
QString textRule(const QString& selector, const AppTextStyle& s, const DesignScale& scale) {
  return QStringLiteral("%1 { font-size: %2px; font-weight: %3; color: %4; }\n")
      .arg(selector)
      .arg(scale.spi(s.size))
      .arg(s.weight)
      .arg(rgba(s.color));
}

}  // namespace

// For code that needs a QFont rather than a style-sheet rule. It uses the same scaled pixel size
// and weight as textRule, so both give matching text. Qt 6 weights run on the 1 to 1000 scale, so
// 700 can be cast directly and means bold.
QFont AppTextStyle::font(const DesignScale& scale) const {
  QFont f = baseFont();
  f.setPixelSize(scale.spi(size));
  f.setWeight(QFont::Weight(weight));
  return f;
}

// The main colour goes to every role except three: bodySmall and labelMedium take the secondary
// colour, labelSmall the muted one. Sizes are unscaled here; font() and textRule() scale them when
// used.
AppTypography AppTypography::build(const QColor& main, const QColor& secondary, const QColor& muted) {
  AppTypography t;
  t.displayLarge = {36, 700, 1.15, main};
  t.displayMedium = {32, 700, 1.15, main};
  t.displaySmall = {36, 400, 1.22, main};
  t.headlineLarge = {28, 700, 1.2, main};
  t.headlineMedium = {24, 600, 1.2, main};
  t.headlineSmall = {24, 400, 1.33, main};
  t.titleLarge = {22, 600, 1.25, main};
  t.titleMedium = {18, 600, 1.3, main};
  t.titleSmall = {17, 600, 1.3, main};
  t.bodyLarge = {17, 400, 1.4, main};
  t.bodyMedium = {15, 400, 1.4, main};
  t.bodySmall = {14, 500, 1.35, secondary};
  t.labelLarge = {15, 600, 1.3, main};
  t.labelMedium = {13, 500, 1.3, secondary};
  t.labelSmall = {12, 500, 1.3, muted};
  return t;
}

// Matches the exact, case-sensitive name, and an unknown role falls back to bodyMedium. The result
// refers to a member of this object, so it must not outlive it. A new role needs an entry here as
// well as in the list in styleSheet, or its labels get no rule of their own.
const AppTextStyle& AppTypography::byRole(const QString& role) const {
  const std::pair<const char*, const AppTextStyle*> roles[] = {
      {"displayLarge", &displayLarge},   {"displayMedium", &displayMedium},   {"displaySmall", &displaySmall},
      {"headlineLarge", &headlineLarge}, {"headlineMedium", &headlineMedium}, {"headlineSmall", &headlineSmall},
      {"titleLarge", &titleLarge},       {"titleMedium", &titleMedium},       {"titleSmall", &titleSmall},
      {"bodyLarge", &bodyLarge},         {"bodyMedium", &bodyMedium},         {"bodySmall", &bodySmall},
      {"labelLarge", &labelLarge},       {"labelMedium", &labelMedium},       {"labelSmall", &labelSmall},
  };
  for (const auto& [name, style] : roles) {
    if (role == QLatin1String(name)) return *style;
  }
  return bodyMedium;
}

AppShadow AppShadows::card(bool dark) { return {withAlpha(Qt::black, dark ? 0.24 : 0.05), QPointF(0, 4), 14}; }

AppShadow AppShadows::elevated(bool dark) { return {withAlpha(Qt::black, dark ? 0.30 : 0.06), QPointF(0, 4), 16}; }

QColor AppTheme::onSurfaceAt(qreal opacity) const { return withAlpha(scheme.onSurface, opacity); }

// The order matters: the typography copies its colours from the scheme and the semantic set, so
// both must be filled first. Secondary text is the surface text colour at 68 percent opacity.
AppTheme buildAppTheme(const AppThemeStyle& style, Brightness brightness) {
  AppTheme theme;
  theme.brightness = brightness;
  theme.styleId = style.id;
  theme.scheme = style.colorScheme(brightness);
  theme.semantic = AppSemanticColors::of(brightness);
  const QColor& t = theme.scheme.onSurface;
  theme.text = AppTypography::build(t, withAlpha(t, 0.68), theme.semantic.muted);
  return theme;
}

QPalette AppTheme::palette() const {
  const auto& s = scheme;
  const auto& e = semantic;
  QPalette p;
  // Despite its name it sets three groups, Disabled included, so that no group keeps a colour of
  // the default palette.
  auto both = [&p](QPalette::ColorRole role, const QColor& c) {
    p.setColor(QPalette::Active, role, c);
    p.setColor(QPalette::Inactive, role, c);
    p.setColor(QPalette::Disabled, role, c);
  };
  both(QPalette::Window, s.surface);
  both(QPalette::WindowText, s.onSurface);
  both(QPalette::Base, e.surfaceRaised);
  both(QPalette::AlternateBase, s.surfaceContainerLow);
  both(QPalette::Text, s.onSurface);
  both(QPalette::Button, e.surfaceRaised);
  both(QPalette::ButtonText, s.onSurface);
  both(QPalette::BrightText, s.error);
  both(QPalette::Highlight, s.primary);
  both(QPalette::HighlightedText, s.onPrimary);
  both(QPalette::Link, s.primary);
  both(QPalette::LinkVisited, s.primary);
  both(QPalette::PlaceholderText, onSurfaceAt(0.40));
  both(QPalette::ToolTipBase, s.inverseSurface);
  both(QPalette::ToolTipText, s.onInverseSurface);
  both(QPalette::Light, s.surfaceBright);
  both(QPalette::Midlight, s.outlineVariant);
  both(QPalette::Mid, s.outline);
  both(QPalette::Dark, s.onSurfaceVariant);
  both(QPalette::Shadow, s.shadow);
  // These must come after the calls above, which have just given the Disabled group the
  // full-strength text colour.
  const QColor disabledText = onSurfaceAt(0.38);
  p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
  p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
  return p;
}

// Builds the whole sheet as one string. The order of the rules is part of the design: where two
// selectors weigh the same, Qt lets the later one win, and several rules below rely on that.
// Property selectors such as [variant="primary"] are evaluated when a widget is polished, so a
// property changed afterwards needs a repolish to show.
QString AppTheme::styleSheet(const DesignScale& scale) const {
  const auto& s = scheme;
  const auto& e = semantic;
  const bool dark = isDark();
  const QColor T = s.onSurface;
  // Lengths go through the scale by kind: px for corner radii, hpx for vertical and wpx for
  // horizontal measures. Lengths written directly in the rules, such as 1px borders, stay the same
  // at any scale.
  auto px = [&scale](qreal v) { return QString::number(scale.ri(v)) + QStringLiteral("px"); };
  auto hpx = [&scale](qreal v) { return QString::number(scale.hi(v)) + QStringLiteral("px"); };
  auto wpx = [&scale](qreal v) { return QString::number(scale.wi(v)) + QStringLiteral("px"); };
  QColor hairlineStrong = e.hairline;  // outlined buttons: the hairline at alpha 180
  // In the light set this raises the hairline from alpha 36 to 180, about 0.14 to 0.71, while its
  // colour stays the same.
  hairlineStrong.setAlpha(180);

  QString css;
  // The base rule has the weakest selector, so any more specific rule overrides it. Its size 15
  // equals that of bodyMedium, from which applyAppTheme sets the application font; change the two
  // together.
  css += QStringLiteral("QWidget { color: %1; font-size: %2px; }\n").arg(rgba(T)).arg(scale.spi(15));
  css += QStringLiteral("QToolTip { background: %1; color: %2; border: none; border-radius: %3; padding: 6px 8px; }\n")
             .arg(rgba(s.inverseSurface), rgba(s.onInverseSurface), px(AppRadius::brSm));

  // Text roles of the type scale.
  const char* roles[] = {"displayLarge",  "displayMedium", "displaySmall", "headlineLarge", "headlineMedium",
                         "headlineSmall", "titleLarge",    "titleMedium",  "titleSmall",    "bodyLarge",
                         "bodyMedium",    "bodySmall",     "labelLarge",   "labelMedium",   "labelSmall"};
  // One rule per role, chosen by the label's textRole property, with size, weight and colour taken
  // from the typography.
  for (const char* role : roles) {
    css += textRule(QStringLiteral("QLabel[textRole=\"%1\"]").arg(QLatin1String(role)),
                    text.byRole(QLatin1String(role)), scale);
  }
  // The tone rules weigh the same as the role rules and therefore have to follow them. A label
  // with textRole bodyMedium and tone muted keeps size 15 and weight 400 but takes the muted
  // colour.
  css += QStringLiteral("QLabel[tone=\"muted\"] { color: %1; }\n").arg(rgba(e.muted));
  css += QStringLiteral("QLabel[tone=\"primary\"] { color: %1; }\n").arg(rgba(s.primary));
  css += QStringLiteral("QLabel[tone=\"error\"] { color: %1; }\n").arg(rgba(s.error));
  css += QStringLiteral("QLabel[tone=\"success\"] { color: %1; }\n").arg(rgba(e.success));

  // Buttons: plain push buttons take the outlined look; AppButton picks a variant.
  const QString labelFont = QStringLiteral("font-size: %1px; font-weight: %2;")
                                .arg(scale.spi(text.labelLarge.size))
                                .arg(text.labelLarge.weight);
  // The first arg call fills %1 to %8 and the second %9 to %13, since each call takes the lowest
  // numbers left. Text inserted by the first is scanned again by the second, so it must contain no
  // percent sign followed by a digit.
  css += QStringLiteral(
             "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4; min-height: %5; "
             "min-width: %6; padding: 0 %7; %8 }\n"
             "QPushButton:hover { background: %9; }\n"
             "QPushButton:pressed { background: %10; }\n"
             "QPushButton:disabled { color: %11; background: %12; border-color: %13; }\n")
             .arg(rgba(e.surfaceRaised), rgba(T), rgba(hairlineStrong), px(AppRadius::brButtonSm), hpx(52), wpx(64),
                  wpx(20), labelFont)
             .arg(rgba(s.surfaceContainerLow), rgba(s.surfaceContainer), rgba(withAlpha(T, 0.38)),
                  rgba(withAlpha(T, 0.06)), rgba(withAlpha(T, 0.10)));
  // A variant selector weighs the same as the plain :hover, :pressed and :disabled rules, so the
  // variants stand after them. Whatever a variant leaves out still comes from the plain rule:
  // primary gets its side padding and label font there. Hover is lighter than the primary colour
  // and pressed is darker.
  css += QStringLiteral(
             "QPushButton[variant=\"primary\"] { background: %1; color: %2; border: 1px solid %3; min-height: 0; }\n"
             "QPushButton[variant=\"primary\"]:hover { background: %4; }\n"
             "QPushButton[variant=\"primary\"]:pressed { background: %5; }\n"
             "QPushButton[variant=\"primary\"]:disabled { background: %6; color: %7; border-color: transparent; }\n")
             .arg(rgba(s.primary), rgba(s.onPrimary), rgba(withAlpha(Qt::black, dark ? 0.25 : 0.08)),
                  rgba(s.primary.lighter(108)), rgba(s.primary.darker(110)), rgba(withAlpha(T, 0.12)),
                  rgba(withAlpha(T, 0.38)));
  // The variants' height is the button's own (AppButton): a style-sheet minimum
  // on top of it would push the bottom border out of the widget.
  css += QStringLiteral("QPushButton[variant=\"secondary\"] { background: %1; color: %2; border: 1px solid %3; "
                        "min-height: 0; }\n"
                        "QPushButton[variant=\"secondary\"]:hover { background: %4; }\n")
             .arg(rgba(s.surface), rgba(T), rgba(s.outlineVariant), rgba(s.surfaceContainerLow));
  // Looks like a text link until hovered: no fill or border, narrower side padding than the plain
  // button (12 against 20 before scaling), and a hover tint of 8 percent primary.
  css +=
      QStringLiteral(
          "QPushButton[variant=\"tertiary\"] { background: transparent; color: %1; border: none; min-height: %2; "
          "min-width: %3; padding: 0 %4; }\n"
          "QPushButton[variant=\"tertiary\"]:hover { background: %5; }\n"
          "QPushButton[variant=\"tertiary\"]:disabled { background: transparent; color: %6; }\n")
          .arg(rgba(s.primary), hpx(48), wpx(48), wpx(12), rgba(withAlpha(s.primary, 0.08)), rgba(withAlpha(T, 0.38)));
  css += QStringLiteral("QPushButton[variant=\"danger\"] { background: %1; color: %2; border: none; }\n"
                        "QPushButton[variant=\"danger\"]:hover { background: %3; }\n")
             .arg(rgba(s.error), rgba(s.onError), rgba(s.error.lighter(110)));

  // Keyboard focus shows as the primary border, never as a dotted rectangle
  // drawn over a button's or a tab's text.
  css += QStringLiteral("QPushButton, QToolButton, QTabBar, QCheckBox, QRadioButton { outline: none; }\n"
                        "QPushButton:focus { border-color: %1; }\n")
             .arg(rgba(s.primary));

  // Input fields: filled, rounded, hairline border, primary border on focus.
  const QString inputs =
      QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox, QDateEdit");
  // The selector list is itself an argument, so the same look reaches every field type named in
  // it. A new input class has to be added there and in the focus rule below, which spells out its
  // own list.
  css += QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %4; border-radius: %5; padding: %6 %7; "
                        "selection-background-color: %8; selection-color: %9; }\n")
             .arg(inputs, rgba(e.surfaceRaised), rgba(T), rgba(e.hairline), px(AppRadius::brControl), hpx(12), wpx(14),
                  rgba(s.primary), rgba(s.onPrimary));
  css += QStringLiteral("QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, "
                        "QComboBox:focus, QDateEdit:focus { border: 2px solid %1; }\n")
             .arg(rgba(s.primary));
  // It weighs the same as QLineEdit:focus and comes later, so a field in error keeps its error
  // border while it has the focus.
  css += QStringLiteral("QLineEdit[error=\"true\"] { border: 1px solid %1; }\n").arg(rgba(s.error));
  css += QStringLiteral("QLineEdit:disabled, QTextEdit:disabled { color: %1; }\n").arg(rgba(withAlpha(T, 0.38)));
  // The drop-down's button part in the field's own colour: the platform
  // style would paint it as a dark block at the right edge.
  css +=
      QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; "
                     "width: %1; border: none; background: transparent; }\n"
                     "QComboBox::down-arrow { image: url(:/assets/icons/combo_arrow.png); width: %2; height: %2; }\n")
          .arg(wpx(28), wpx(16));
  // The popup list is a view of its own and needs its own colours. Its selection is a faint
  // primary tint, so the selected text stays in the surface text colour instead of onPrimary.
  css += QStringLiteral("QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3; "
                        "selection-background-color: %4; selection-color: %5; }\n")
             .arg(rgba(e.surfaceRaised), rgba(T), rgba(e.hairline), rgba(withAlpha(s.primary, 0.12)), rgba(T));

  // Dividers, chips and menus.
  css +=
      QStringLiteral("QFrame[divider=\"true\"] { background: %1; border: none; min-height: 1px; max-height: 1px; }\n")
          .arg(rgba(e.hairline));
  // The first call fills %1 to %3; each single arg after it then takes the next number, which lets
  // integers and strings be mixed.
  css += QStringLiteral(
             "QLabel[chip=\"true\"] { background: %1; border: 1px solid %2; border-radius: %3; padding: 4px 10px; "
             "font-size: %4px; font-weight: %5; color: %6; }\n")
             .arg(rgba(e.surfaceRaised), rgba(e.hairline), px(AppRadius::brSm))
             .arg(scale.spi(text.labelMedium.size))
             .arg(text.labelMedium.weight)
             .arg(rgba(text.labelMedium.color));
  css +=
      QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: %4; padding: 6px; }\n"
                     "QMenu::item { padding: 8px 16px; border-radius: 6px; }\n"
                     "QMenu::item:selected { background: %5; }\n")
          .arg(rgba(e.surfaceRaised), rgba(T), rgba(e.hairline), px(AppRadius::brSm), rgba(withAlpha(s.primary, 0.12)));

  // Slim scroll bars.
  css +=
      QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }\n"
                     "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }\n"
                     "QScrollBar::handle { background: %1; border-radius: 3px; min-height: 24px; min-width: 24px; }\n"
                     "QScrollBar::handle:hover { background: %2; }\n"
                     "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                     "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
          .arg(rgba(withAlpha(T, 0.20)), rgba(withAlpha(T, 0.35)));
  css += QStringLiteral("QScrollArea { background: transparent; border: none; }\n");
  return css;
}

// Null before the first applyAppTheme. The pointer is valid only until the next one, which
// replaces the object, so read it when needed instead of storing it.
const AppTheme* AppTheme::applied() { return appliedSlot().get(); }

// For callers that need a theme at any time. Before one is applied they get the default style in
// light, built once and kept; it is not put in the slot, so applied() stays null.
const AppTheme& AppTheme::current() {
  if (const AppTheme* theme = applied()) return *theme;
  static const AppTheme fallback = buildAppTheme(AppThemeStyle::byId(AppThemeStyle::defaultId()), Brightness::light);
  return fallback;
}

// The comparison is exact and case-sensitive. Anything other than "dark" or "system", an empty
// text included, means light.
AppThemeMode appThemeModeFromText(const QString& text) {
  if (text == QLatin1String("dark")) return AppThemeMode::dark;
  if (text == QLatin1String("system")) return AppThemeMode::system;
  return AppThemeMode::light;
}

// The system's preference counts only in system mode. The result refers to a member of the bundle,
// so the bundle must outlive its use.
const AppTheme& AppThemeBundle::resolve(bool systemIsDark) const {
  switch (mode) {
    case AppThemeMode::dark:
      return dark;
    case AppThemeMode::system:
      return systemIsDark ? dark : light;
    case AppThemeMode::light:
      // Leaves the switch for the final return, which also gives a value outside the enumeration
      // the light theme.
      break;
  }
  return light;
}

// A missing style id or mode falls back on its own: a style without a mode gives that style in
// light. Both brightnesses are built at once, so resolve can follow a change of the system's
// preference without rebuilding.
AppThemeBundle buildAppThemeBundle(const std::optional<QString>& styleId, const std::optional<QString>& modeText) {
  const AppThemeStyle& style = AppThemeStyle::byId(styleId.value_or(AppThemeStyle::defaultId()));
  AppThemeBundle bundle;
  bundle.light = buildAppTheme(style, Brightness::light);
  bundle.dark = buildAppTheme(style, Brightness::dark);
  bundle.mode = appThemeModeFromText(modeText.value_or(QStringLiteral("light")));
  return bundle;
}

// Follows the style and mode of the general settings once their holder exists
// (the start-up creates it before the root); until it holds a record, the
// defaults.
const Provider<AppThemeBundle> appThemeProvider("appThemeProvider", [](Ref& ref) {
  if (!ref.exists(generalSettingsProvider)) return buildAppThemeBundle(std::nullopt, std::nullopt);
  const GeneralSettingsModel* m = ref.watch(generalSettingsProvider).record();
  if (!m) return buildAppThemeBundle(std::nullopt, std::nullopt);
  return buildAppThemeBundle(m->themeStyleId, m->themeMode);
});

void applyAppTheme(const AppTheme& theme, const DesignScale& scale) {
  // The result is not needed here. The call makes sure the platform's palette is stored before
  // setPalette below replaces it.
  platformPalette();
  // The slot is filled before anything is restyled, so widgets that read the theme during the
  // style changes below already find the new one. The parameter is read again afterwards and must
  // therefore not be the object held in the slot.
  appliedSlot() = std::make_unique<AppTheme>(theme);
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // Without a QApplication there are no widgets to restyle, but applied() already returns the new
  // theme.
  if (!app) return;
  QFont font = baseFont();
  font.setPixelSize(scale.spi(theme.text.bodyMedium.size));
  // Each of these restyles every widget of the window even when nothing
  // changes: a new size whose rounded figures are the same, or the same look
  // again, costs nothing.
  if (QApplication::font() != font) QApplication::setFont(font);
  const QPalette palette = theme.palette();
  if (QApplication::palette() != palette) QApplication::setPalette(palette);
  const QString sheet = theme.styleSheet(scale);
  if (app->styleSheet() != sheet) app->setStyleSheet(sheet);
}

// Dark means that the window colour is darker than the text on it: lightness 40 under text of 230
// gives true, while equal values give false. The stored palette is used because the current one
// would reflect our own theme once it is applied.
bool systemPrefersDark() {
  // Qt 6.4 has no colour-scheme hint: judge by the platform's own palette.
  const QPalette& platform = platformPalette();
  return platform.color(QPalette::Window).lightness() < platform.color(QPalette::WindowText).lightness();
}
