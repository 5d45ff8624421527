/*
 * Builds the spinner and message pages as stack indices 0 and 1, then switches between them and
 * the content by widget pointer rather than by index.
 */
#include "ui/widgets/async_page.h"

#include "ui/design/app_theme.h"
#include "ui/widgets/spinner.h"

#include <QLabel>
#include <QVBoxLayout>

AsyncPage::AsyncPage(int spinnerSize, qreal spinnerStroke, QWidget* parent) : QStackedWidget(parent) {
  loading_ = new QWidget(this);
  auto* column = new QVBoxLayout(loading_);
  column->addWidget(new Spinner(spinnerSize, spinnerStroke, AppTheme::current().scheme.primary, loading_), 0,
                    Qt::AlignCenter);
  message_ = new QLabel(this);
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  addWidget(loading_);
  addWidget(message_);
}

void AsyncPage::setContent(QWidget* content) {
  content_ = content;
  // Index 2 is the slot right after the spinner and message, so the content lands ahead of pages
  // the screen appended earlier.
  insertWidget(2, content);
}

void AsyncPage::showLoading() { setCurrentWidget(loading_); }

void AsyncPage::showMessage(const QString& text) {
  message_->setText(text);
  setCurrentWidget(message_);
}

void AsyncPage::showContent() { setCurrentWidget(content_); }
