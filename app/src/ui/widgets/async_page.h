#pragma once
// The body of a screen whose data comes later: a spinner while it loads, one
// centred message when it failed or holds nothing, then its content. The pages
// keep their order (spinner, message, content); a screen may add more after.
//
//   auto* page = new AsyncPage(40, 4, this);
//   page->setContent(new CardGridView(..., page));
//   page->showMessage(QStringLiteral("Error: ") + e->message);

#include <QStackedWidget>

class QLabel;

class AsyncPage : public QStackedWidget {
public:
  // The spinner's diameter and stroke, in the theme's primary colour.
  AsyncPage(int spinnerSize, qreal spinnerStroke, QWidget* parent = nullptr);

  // The page showContent() shows.
  void setContent(QWidget* content);

  QWidget* loadingPage() const { return loading_; }
  // Word-wrapped and centred; the screen gives it its colour.
  QLabel* messageLabel() const { return message_; }
  QWidget* content() const { return content_; }
  bool isLoading() const { return currentWidget() == loading_; }

  void showLoading();
  void showMessage(const QString& text);
  void showContent();

private:
  QWidget* loading_;
  QLabel* message_;
  QWidget* content_ = nullptr;
};
