#pragma once
// The hidden log viewer: the newest part of the local log, selectable, with
// "Limpiar Todo", "Copiar" and "Cerrar".
//
//   co_await showLocalLogDialog(this);   // reads the log, shows it, returns when closed

#include <QCoro/QCoroTask>
#include <QWidget>

class QPlainTextEdit;

class LocalLogDialog : public QWidget {
  Q_OBJECT
public:
  static QString title();  // "Logs de Sistema (Modo Dev)"

  explicit LocalLogDialog(const QString& text, QWidget* parent = nullptr);

  QString text() const;
  QPlainTextEdit* textView() const { return view_; }

signals:
  void closeRequested();

private:
  void clearAll();
  void copy();

  QPlainTextEdit* view_ = nullptr;
};

// Reads the log and shows the viewer as a dialog of the root navigator around
// `context` (else the app's); completes when the viewer is closed, at once when
// `context` is gone by the time the log is read or there is no navigator.
QCoro::Task<void> showLocalLogDialog(QWidget* context);
