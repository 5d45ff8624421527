/*
 * Supplies the shared look of the production dialogs: a fixed-width rounded surface with a padded
 * column, labels that follow the design scale, and a name lookup for products. A dialog derives
 * from the surface and fills its column, while styledLabel creates the texts and passes them to
 * applyLabelStyle, which keeps their sheet up to date.
 */
#include "ui/production/production_dialog_parts.h"

#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "state/catalog/products_provider.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ProductionDialogSurface::ProductionDialogSurface(int contentWidth, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  const int side = 24;
  // The content width excludes the side padding: 412 gives a dialog 460 wide.
  setFixedWidth(contentWidth + 2 * side);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(side, 24, side, 16);
  column_->setSpacing(0);
}

// The widget's background is translucent, so only this path is filled and the corners outside it
// stay clear.
void ProductionDialogSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), AppRadius::brSheet, AppRadius::brSheet);
  painter.fillPath(path, AppTheme::current().semantic.surfaceRaised);
}

void applyLabelStyle(QLabel* label, const LabelStyle& style) {
  // The dialogs build their labels before they join the root: the size follows
  // the root's scale once shown there. What a caller added after the style
  // (a letter spacing) stays; a sheet it replaced whole is its own.
  applyAtDesignScale(label, [label, style, applied = QString()](const DesignScale& scale) mutable {
    const QString sheet = QStringLiteral("color: %1; font-size: %2px; font-weight: %3; font-style: %4;")
                              .arg(style.color.name(QColor::HexArgb))
                              .arg(scale.spi(style.size))
                              .arg(style.weight)
                              .arg(style.italic ? QStringLiteral("italic") : QStringLiteral("normal"));
    const QString current = label->styleSheet();
    if (applied.isNull()) {
      label->setStyleSheet(sheet);
    } else if (current.startsWith(applied)) {
      // The old style is swapped and the caller's addition kept: with "letter-spacing: 1px;"
      // appended, the new sheet ends in that same text.
      label->setStyleSheet(sheet + current.mid(applied.size()));
    } else {
      return;
    }
    // Remembered for the next scale change, which compares against it.
    applied = sheet;
  });
}

QLabel* styledLabel(const QString& text, const LabelStyle& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  applyLabelStyle(label, style);
  return label;
}

// A snapshot: later catalogue changes do not reach the returned map.
QHash<qint64, QString> productionCatalogueNames(Ref ref) {
  QHash<qint64, QString> names;
  for (const domain::Product& p : ref.read(productsProvider).state()) names.insert(p.id, p.name);
  return names;
}
