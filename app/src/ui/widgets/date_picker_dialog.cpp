/*
 * Builds a framed calendar with two buttons and lets a coroutine await the outcome. pickDate hands
 * the frame to showDialog and suspends. The handlers connected in the constructor end the wait
 * through closeDialog, passing a date to pick it or nothing to cancel, and the optional goes back
 * to the caller.
 */
#include "ui/widgets/date_picker_dialog.h"

#include "ui/design/app_theme.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_button.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

QLocale datePickerLocale() { return QLocale(QLocale::Spanish, QLocale::CostaRica); }

DatePickerDialog::DatePickerDialog(QDate initial, QDate first, QDate last, QWidget* parent) : QFrame(parent) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("datePicker"));
  setFixedWidth(380);
  // The #datePicker selector keeps the border and radius on this frame and off its child widgets;
  // HexArgb keeps the alpha of both colours.
  setStyleSheet(QStringLiteral("#datePicker{background:%1;border:1px solid %2;border-radius:16px;}")
                    .arg(t.semantic.surfaceRaised.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb)));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  calendar_ = new QCalendarWidget(this);
  calendar_->setObjectName(QStringLiteral("calendar"));
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  // Its own locale, not the one it would inherit: a widget takes its parent's
  // locale when it joins it, and the host's window was made before the
  // program set the Spanish default, so an inherited locale is English.
  calendar_->setLocale(datePickerLocale());
  // The range goes in before the selection because the calendar clamps a selected date to it: with
  // 2000-01-01 as the minimum, an initial 1999-12-31 becomes 2000-01-01.
  calendar_->setMinimumDate(first);
  calendar_->setMaximumDate(last);
  calendar_->setSelectedDate(initial);
  layout->addWidget(calendar_);
  auto* buttons = new QHBoxLayout;
  cancel_ = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::tertiary, this);
  ok_ = new AppButton(QStringLiteral("Aceptar"), AppButtonVariant::primary, this);
  buttons->addStretch();
  buttons->addWidget(cancel_);
  buttons->addWidget(ok_);
  layout->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, [this] { closeDialog(this); });
  connect(ok_, &QPushButton::clicked, this, [this] { closeDialog(this, calendar_->selectedDate()); });
  // activated comes from a double click or the Enter key; a single click only moves the selection,
  // which the accept button then reads.
  connect(calendar_, &QCalendarWidget::activated, this, [this](QDate d) { closeDialog(this, d); });
}

QCoro::Task<std::optional<QDate>> pickDate(QDate initial, QDate first, QDate last) {
  auto task = showDialog<QDate>(Ref(), new DatePickerDialog(initial, first, last));
  std::optional<QDate> picked = co_await std::move(task);
  co_return picked;
}

#include "moc_date_picker_dialog.cpp"
