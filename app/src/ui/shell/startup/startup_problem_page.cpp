#include "ui/shell/startup/startup_problem_page.h"

#include "ui/shell/startup/startup_crash_page.h"
#include "ui/widgets/app_icons.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel* textLabel(const QString& text, int pixelSize, bool bold, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
  // The page may replace an interface that already set the application's
  // style sheet, which would win over the palette and the font.
  label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                           .arg(color.name(QColor::HexArgb))
                           .arg(pixelSize)
                           .arg(bold ? 700 : 400));
  return label;
}

}  // namespace

StartupProblemPage::StartupProblemPage(StartupProblem problem, QWidget* parent)
    : QWidget(parent), problem_(std::move(problem)) {
  setObjectName(QStringLiteral("StartupProblemPage"));
  QVBoxLayout* column = darkStartupColumn(this, QStringLiteral("problemContent"));
  QWidget* content = column->parentWidget();

  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* icon = new QLabel(content);
  icon->setPixmap(appIconPixmap(AppIcon::warning, QColor(0xFF, 0xB3, 0x00), 32, devicePixelRatioF()));
  icon->setFixedSize(32, 32);
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* heading = textLabel(problem_.title, 20, true, Qt::white, content);
  heading->setObjectName(QStringLiteral("problemTitle"));
  row->addWidget(heading, 1);
  column->addLayout(row);

  column->addSpacing(16);
  auto* reason = textLabel(problem_.reason, 14, false, Qt::white, content);
  reason->setObjectName(QStringLiteral("problemReason"));
  column->addWidget(reason);

  column->addSpacing(14);
  column->addWidget(textLabel(QStringLiteral("Qué hacer"), 14, true, Qt::white, content));
  column->addSpacing(4);
  auto* action = textLabel(problem_.action, 14, false, Qt::white, content);
  action->setObjectName(QStringLiteral("problemAction"));
  column->addWidget(action);

  if (!problem_.file.isEmpty()) {
    column->addSpacing(14);
    QColor faint(Qt::white);
    faint.setAlphaF(0.7f);
    column->addWidget(textLabel(QStringLiteral("Archivo"), 13, true, faint, content));
    column->addSpacing(4);
    auto* file = textLabel(problem_.file, 12, false, faint, content);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    file->setFont(mono);
    file->setStyleSheet(file->styleSheet() + QStringLiteral(" font-family: \"%1\";").arg(mono.family()));
    file->setObjectName(QStringLiteral("problemFile"));
    column->addWidget(file);
  }
  column->addStretch(1);
}

#include "moc_startup_problem_page.cpp"
