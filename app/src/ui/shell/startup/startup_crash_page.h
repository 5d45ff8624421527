#pragma once
// What the window shows when the start-up failed before the interface was
// mounted: its own root, without routes or theme, on a fixed dark background,
// with the error and where it happened. It offers no action; the user closes
// the window.

#include <QWidget>

class QVBoxLayout;

// The dark, scrolling root both start-up pages stand on: the page (already
// named) gets its own style and palette and a scrolling content widget named
// `contentName`; the content's column is returned for the caller to fill.
QVBoxLayout* darkStartupColumn(QWidget* page, const QString& contentName);

class StartupCrashPage : public QWidget {
  Q_OBJECT
public:
  static QString title();  // "Tallora POS no pudo iniciar"

  StartupCrashPage(const QString& error, const QString& stackTrace, QWidget* parent = nullptr);

  const QString& error() const { return error_; }
  const QString& stackTrace() const { return stackTrace_; }

private:
  QString error_;
  QString stackTrace_;
};
