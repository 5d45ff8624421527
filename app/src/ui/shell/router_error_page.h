#pragma once
// What the router shows for a location that matches no route.

#include <QWidget>

class RouterErrorPage : public QWidget {
  Q_OBJECT
public:
  explicit RouterErrorPage(const QString& location, QWidget* parent = nullptr);
  const QString& location() const { return location_; }

private:
  QString location_;
};
