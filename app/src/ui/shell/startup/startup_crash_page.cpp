/*
 * Lays out the static page for a failed start and supplies the dark scrolling column that the
 * problem page stands on too. The crash page names itself, asks for the column, then fills it
 * downwards with icon and title, error and stack trace. Its texts go through one label helper,
 * which keeps them wrapped and selectable so they can be copied. No signal is connected, so the
 * page stays as it was built.
 */
#include "ui/shell/startup/startup_crash_page.h"

#include "ui/widgets/app_icons.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The same colour as #1B1B1B in the style sheet below; change both together.
const QColor kBackground(0x1B, 0x1B, 0x1B);

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  // Error texts and stack traces may hold angle brackets, which automatic detection could take for
  // markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::Text, color);
  label->setPalette(p);
  return label;
}

}  // namespace

// The page needs its object name beforehand, because the style rules are built from it, and must
// have no layout yet, because one is installed here.
QVBoxLayout* darkStartupColumn(QWidget* page, const QString& contentName) {
  // A root of its own: no style sheet of the application reaches it.
  const QString name = page->objectName();
  page->setStyleSheet(
      QStringLiteral("#%1, #%1 QScrollArea, #%2 { background: #1B1B1B; border: none; }").arg(name, contentName));
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, kBackground);
  page->setPalette(pal);

  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(page);
  // Makes the content follow the viewport's width, so the labels wrap at the window's edge.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* content = new QWidget(scroll);
  content->setObjectName(contentName);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  scroll->setWidget(content);
  // Callers reach the content widget through the column's parentWidget().
  return column;
}

QString StartupCrashPage::title() { return QStringLiteral("Tallora POS no pudo iniciar"); }

StartupCrashPage::StartupCrashPage(const QString& error, const QString& stackTrace, QWidget* parent)
    : QWidget(parent), error_(error), stackTrace_(stackTrace) {
  setObjectName(QStringLiteral("StartupCrashPage"));
  QVBoxLayout* column = darkStartupColumn(this, QStringLiteral("crashContent"));
  QWidget* content = column->parentWidget();

  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* icon = new QLabel(content);
  icon->setObjectName(QStringLiteral("crashIcon"));
  icon->setPixmap(appIconPixmap(AppIcon::error, QColor(0xF4, 0x43, 0x36), 32, devicePixelRatioF()));
  icon->setFixedSize(32, 32);
  row->addWidget(icon);
  QFont titleFont = font();
  titleFont.setPixelSize(20);
  titleFont.setBold(true);
  auto* heading = textLabel(title(), titleFont, Qt::white, content);
  heading->setObjectName(QStringLiteral("crashTitle"));
  row->addWidget(heading, 1);
  column->addLayout(row);

  column->addSpacing(16);
  QFont errorFont = font();
  errorFont.setPixelSize(14);
  auto* errorLabel = textLabel(error, errorFont, Qt::white, content);
  errorLabel->setObjectName(QStringLiteral("crashError"));
  column->addWidget(errorLabel);

  column->addSpacing(16);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(11);
  QColor faint(Qt::white);
  faint.setAlphaF(0.54f);
  auto* stackLabel = textLabel(stackTrace, mono, faint, content);
  stackLabel->setObjectName(QStringLiteral("crashStack"));
  column->addWidget(stackLabel);
  // Takes the spare height, so short texts stay at the top.
  column->addStretch(1);
}

#include "moc_startup_crash_page.cpp"
