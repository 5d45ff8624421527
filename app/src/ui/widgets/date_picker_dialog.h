#pragma once
// The app's one date picker (every date the user picks is picked here): a calendar bounded to [first, last] on `initial`,
// in the app's colours; "Aceptar" or a double click picks the date,
// "Cancelar", the veil or Escape leave it unpicked.
//
//   const std::optional<QDate> day = co_await pickDate(initial, QDate(2000, 1, 1), QDate(2100, 1, 1));
//   if (!self || !day) co_return;

#include <QCoro/QCoroTask>
#include <QDate>
#include <QFrame>
#include <QLocale>
#include <optional>

class QCalendarWidget;
class QPushButton;

// Spanish month and day names whatever locale the window around it has.
QLocale datePickerLocale();

class DatePickerDialog : public QFrame {
  Q_OBJECT
public:
  DatePickerDialog(QDate initial, QDate first, QDate last, QWidget* parent = nullptr);
  QCalendarWidget* calendar() const { return calendar_; }
  QPushButton* acceptButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

private:
  QCalendarWidget* calendar_;
  QPushButton* cancel_;
  QPushButton* ok_;
};

// Shows the picker on the root navigator; none when dismissed.
QCoro::Task<std::optional<QDate>> pickDate(QDate initial, QDate first, QDate last);
