#pragma once
// What the window shows, before any sign-in, when the installation's data
// cannot be used (a database of a newer version, a damaged database, a
// configuration value that is not valid): what is wrong, what to do, and
// which file. Nothing has been written to that file; the user closes the
// window once the cause is mended, or takes the page's choice when it offers
// one (a new database where the old one is missing), after confirming it.

#include <QWidget>

struct StartupProblem {
  QString title;   // "Tallora POS no puede abrir sus datos"
  QString reason;  // what is wrong, in Spanish
  QString action;  // what to do
  QString file;    // the file concerned (native separators)
  // A choice the page offers (empty: none), asked to be confirmed first.
  QString choice = {};         // the button
  QString confirmation = {};   // the question shown once it is pressed
  QString confirmChoice = {};  // the button that confirms
};

class StartupProblemPage : public QWidget {
  Q_OBJECT
public:
  explicit StartupProblemPage(StartupProblem problem, QWidget* parent = nullptr);
  const StartupProblem& problem() const { return problem_; }

signals:
  // The page's choice, pressed and then confirmed.
  void choiceConfirmed();

private:
  StartupProblem problem_;
};
