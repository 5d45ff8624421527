/*
 * Builds the page for data the user can mend from one StartupProblem: title, reason and action,
 * then the file and the choice when those texts are not empty. The choice works in two states: its
 * button gives way to a question with a confirm and a cancel button, and cancelling brings the
 * first button back. Confirming emits choiceConfirmed() and nothing more; the page creates no
 * database and does not close itself, so the receiver decides what follows.
 */
#include "ui/shell/startup/startup_problem_page.h"

#include "ui/shell/startup/startup_crash_page.h"
#include "ui/widgets/app_icons.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The colour is written with its alpha, so the faint white used for the file, at 0.7, becomes
// #b3ffffff and stays translucent in the style sheet too.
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

// A plain button legible on the dark page, whatever style sheet the interface left.
QPushButton* pageButton(const QString& text, bool primary, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setCursor(Qt::PointingHandCursor);
  // Both kinds share the amber border and differ in fill and text colour. The white border marks
  // the focused button, which matters once the confirmation moves the focus to cancel.
  button->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid #FFB300; border-radius: 6px; "
                     "padding: 8px 16px; font-size: 14px; font-weight: 600; }"
                     "QPushButton:focus { border: 2px solid white; }")
          .arg(primary ? QStringLiteral("#1A1A1A") : QStringLiteral("white"),
               primary ? QStringLiteral("#FFB300") : QStringLiteral("transparent")));
  return button;
}

}  // namespace

// The argument is moved into problem_ and is empty afterwards, so the body reads the member only.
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
  // Keeps the icon beside the first line when a long title wraps.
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
    // The label's own style sheet wins over setFont(), so the family has to be named there as
    // well. It is appended because setStyleSheet() replaces the whole text, and size and colour
    // must survive.
    file->setStyleSheet(file->styleSheet() + QStringLiteral(" font-family: \"%1\";").arg(mono.family()));
    file->setObjectName(QStringLiteral("problemFile"));
    column->addWidget(file);
  }

  if (!problem_.choice.isEmpty()) {
    // Asked twice: the choice replaces the shop the program knew with an empty one.
    column->addSpacing(20);
    auto* choice = pageButton(problem_.choice, false, content);
    choice->setObjectName(QStringLiteral("problemChoice"));
    column->addWidget(choice, 0, Qt::AlignLeft);

    auto* confirmation = new QWidget(content);
    confirmation->setObjectName(QStringLiteral("problemConfirmation"));
    auto* confirmColumn = new QVBoxLayout(confirmation);
    confirmColumn->setContentsMargins(0, 0, 0, 0);
    auto* question = textLabel(problem_.confirmation, 14, true, Qt::white, confirmation);
    question->setObjectName(QStringLiteral("problemQuestion"));
    confirmColumn->addWidget(question);
    confirmColumn->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* confirm = pageButton(problem_.confirmChoice, true, confirmation);
    confirm->setObjectName(QStringLiteral("problemConfirm"));
    auto* cancel = pageButton(QStringLiteral("Cancelar"), false, confirmation);
    cancel->setObjectName(QStringLiteral("problemCancel"));
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    confirmColumn->addLayout(buttons);
    // Hidden explicitly: a child that was merely not shown yet would appear together with the
    // page.
    confirmation->hide();
    column->addWidget(confirmation);

    // The buttons are captured as plain pointers; they are descendants of the page, which is also
    // the connection's context, so they live as long as the connection is of use.
    connect(choice, &QPushButton::clicked, this, [choice, confirmation, cancel] {
      choice->hide();
      confirmation->show();
      // The safe answer has the focus: Enter alone never replaces the shop.
      cancel->setFocus();
    });
    // Back to the first state, so the question can be opened and cancelled repeatedly.
    connect(cancel, &QPushButton::clicked, this, [choice, confirmation] {
      confirmation->hide();
      choice->show();
      choice->setFocus();
    });
    // The button is disabled before the signal goes out, because directly connected receivers run
    // inside the emit. A second click during or after their work then cannot ask for another new
    // database.
    connect(confirm, &QPushButton::clicked, this, [this, confirm] {
      confirm->setEnabled(false);  // once
      emit choiceConfirmed();
    });
  }
  column->addStretch(1);
}

#include "moc_startup_problem_page.cpp"
