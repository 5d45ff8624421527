#pragma once
// Stands in for the screen of a subsystem that is not built yet, so every
// route of the table leads somewhere. The object name is the screen's class
// name and each query parameter it was given is a dynamic property
// (`property("report")`).

#include "base/state/provider_container.h"

#include <QMap>
#include <QWidget>

class PlaceholderScreen : public QWidget {
  Q_OBJECT
public:
  PlaceholderScreen(Ref ref, const QString& screen, const QString& title, const QMap<QString, QString>& parameters,
                    QWidget* parent = nullptr);

  const QString& screen() const { return screen_; }
  const QMap<QString, QString>& parameters() const { return parameters_; }

private:
  Ref ref_;
  QString screen_;
  QMap<QString, QString> parameters_;
};
