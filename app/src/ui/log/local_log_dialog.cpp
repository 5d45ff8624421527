/*
 * Shows log text in a read-only view with buttons to clear, copy and close, and runs it as a
 * popup. showLocalLogDialog() reads the log first, then builds the widget with that text, so the
 * view is a snapshot that does not follow later entries. The widget never closes itself: it emits
 * closeRequested(), which showLocalLogDialog() connects to closeDialog().
 */
#include "ui/log/local_log_dialog.h"

#include "base/async/detach.h"
#include "services/log/local_log_service.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
const QString kCopied = QStringLiteral("Log copiado al portapapeles");
constexpr int kNoticeMs = 4'000;
}  // namespace

QString LocalLogDialog::title() { return QStringLiteral("Logs de Sistema (Modo Dev)"); }

LocalLogDialog::LocalLogDialog(const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("localLogDialog"));
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);

  auto* heading = new QLabel(title(), this);
  QFont headingFont = heading->font();
  headingFont.setBold(true);
  heading->setFont(headingFont);
  layout->addWidget(heading);

  view_ = new QPlainTextEdit(this);
  view_->setReadOnly(true);
  // Must follow setReadOnly(), which replaces the interaction flags with its own.
  view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(12);
  view_->setFont(mono);
  view_->setFixedWidth(500);
  view_->setMinimumHeight(360);
  view_->setPlainText(text);
  // Newest entries first in view: start at the bottom.
  view_->moveCursor(QTextCursor::End);
  // Needs the text in place, because the scroll bar's maximum depends on it.
  view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
  layout->addWidget(view_);

  auto* actions = new QHBoxLayout();
  auto* clear = new QPushButton(QStringLiteral("Limpiar Todo"), this);
  clear->setObjectName(QStringLiteral("clearLogsButton"));
  clear->setStyleSheet(QStringLiteral("color: red;"));
  auto* copyButton = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-copy")), QStringLiteral("Copiar"), this);
  copyButton->setObjectName(QStringLiteral("copyLogsButton"));
  copyButton->setIconSize(QSize(16, 16));
  auto* close = new QPushButton(QStringLiteral("Cerrar"), this);
  close->setObjectName(QStringLiteral("closeLogsButton"));
  actions->addWidget(clear);
  actions->addStretch(1);
  actions->addWidget(copyButton);
  actions->addWidget(close);
  layout->addLayout(actions);

  connect(clear, &QPushButton::clicked, this, &LocalLogDialog::clearAll);
  connect(copyButton, &QPushButton::clicked, this, &LocalLogDialog::copy);
  connect(close, &QPushButton::clicked, this, &LocalLogDialog::closeRequested);
}

QString LocalLogDialog::text() const { return view_->toPlainText(); }

// The clearing runs detached and the dialog asks to close without waiting for it, so the old text
// is not refreshed.
void LocalLogDialog::clearAll() {
  detach(LocalLogService::clearLogs(), QStringLiteral("LocalLogService::clearLogs"));
  emit closeRequested();
}

void LocalLogDialog::copy() {
  // Copies what the view holds, without reading the log again.
  QGuiApplication::clipboard()->setText(text());
  showSnackBar(this, kCopied, SnackBarRole::neutral, kNoticeMs);
}

QCoro::Task<void> showLocalLogDialog(QWidget* context) {
  // The caller may be destroyed while the log is being read; the guarded pointer then turns null
  // and nothing is shown. A null context ends the same way, after the read.
  QPointer<QWidget> owner(context);
  const QString text = co_await LocalLogService::readLogs();
  if (!owner) co_return;

  auto* content = new LocalLogDialog(text);
  // With `content` as the receiver, the connection ends when the dialog is destroyed.
  QObject::connect(content, &LocalLogDialog::closeRequested, content, [content] { closeDialog(content); });
  // Above every page, on the root navigator around the caller (or the app's).
  Navigator* navigator = Navigator::rootOf(owner.data());
  // Waits until the popup closes; its result carries nothing used here.
  const std::any closed = co_await showPopup(navigator, content, dialogOptions());
  (void)closed;
}

#include "moc_local_log_dialog.cpp"
