/*
 * Builds the small widgets and style strings that production pages share. The two colour functions
 * are pure calculations, while the widget builders read the current theme or a given colour once,
 * so a widget already built keeps its colours if the theme changes. Each returned widget belongs
 * to the parent passed in.
 */
#include "presentation/screens/production/calibration/production_controls.h"

#include "core/design/app_theme.h"
#include "presentation/screens/production/production_dialog_parts.h"
#include "presentation/widgets/common/app_icons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Mixes each channel linearly and adds 0.5 to round: 200 over 100 at 0.25 gives 125.5, cut to 125.
// An amount within 0..1 keeps the channels in range; the alpha of both inputs is ignored and the
// result is opaque.
QColor blendColor(const QColor& over, const QColor& base, qreal amount) {
  const auto mix = [amount](int a, int b) { return int(b + (a - b) * amount + 0.5); };
  return QColor(mix(over.red(), base.red()), mix(over.green(), base.green()), mix(over.blue(), base.blue()));
}

// The given alpha multiplies the colour's own, so an opaque colour at 0.12 ends in "0.120".
// QString::number always writes a decimal point, which the style sheet needs in every locale.
QString rgbaCss(const QColor& color, qreal alpha) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(QString::number(color.alphaF() * alpha, 'f', 3));
}

QLabel* sectionCaption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 700; letter-spacing: 0.5px; "
                                      "background: transparent;")
                           .arg(AppTheme::current().semantic.muted.name(QColor::HexArgb)));
  return label;
}

QLabel* iconTile(AppIcon icon, const QColor& color, int side, int iconSize, bool filled, QWidget* parent) {
  auto* tile = new QLabel(parent);
  tile->setFixedSize(side, side);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(appIconPixmap(icon, filled ? QColor(Qt::white) : color, iconSize, tile->devicePixelRatioF()));
  // The corner radius is a whole-number quarter of the side: 40 gives 10 px, and so does 42.
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                          .arg(filled ? color.name(QColor::HexArgb) : rgbaCss(color, 0.12))
                          .arg(side / 4));
  return tile;
}

QWidget* switchRow(const QString& title, const QString& subtitle, bool on, QCheckBox** box, QLabel** subtitleLabel,
                   QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  texts->addWidget(styledLabel(title, {t.scheme.onSurface, 14, 600}, row));
  QLabel* sub = styledLabel(subtitle, {t.semantic.muted, 12}, row);
  texts->addWidget(sub);
  line->addLayout(texts, 1);
  auto* check = new QCheckBox(row);
  check->setChecked(on);
  check->setCursor(Qt::PointingHandCursor);
  line->addWidget(check, 0, Qt::AlignVCenter);
  // Either output pointer may be null when the caller has no use for that widget. Both widgets are
  // children of the row and die with it.
  if (box) *box = check;
  if (subtitleLabel) *subtitleLabel = sub;
  return row;
}
