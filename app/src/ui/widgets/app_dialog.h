#pragma once
// The common dialog: an optional icon in a tinted circle, a centred title and
// message, optional extra content, and a confirm button with an optional cancel
// button beside it.
//
//   AppDialog::Options o;
//   o.title = QStringLiteral("Salir");
//   o.message = QStringLiteral("¿Desea cerrar completamente la aplicación?");
//   o.confirmLabel = QStringLiteral("Salir del programa");
//   o.icon = AppIcon::logout;
//   std::optional<bool> answer = co_await AppDialog::confirm(ref, o);
//   if (answer != true) co_return;            // no, or dismissed

#include "base/state/provider_container.h"
#include "ui/widgets/app_icons.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class AppButton;

class AppDialog : public QWidget {
  Q_OBJECT
public:
  struct Options {
    QString title;
    QString message;
    QString confirmLabel;
    // None leaves the confirm button alone: a notice with one acknowledgement.
    std::optional<QString> cancelLabel = QStringLiteral("Cancelar");
    std::optional<AppIcon> icon;
    QColor iconColor;          // the primary colour when not given
    QWidget* extra = nullptr;  // shown below the message; taken over
  };

  explicit AppDialog(Options options, QWidget* parent = nullptr);

  // Shows the dialog above every page and answers yes (confirm), no (cancel), or
  // nothing (dismissed by the veil, Escape or the navigator going away).
  static QCoro::Task<std::optional<bool>> confirm(Ref ref, Options options);

  AppButton* confirmButton() const { return confirm_; }
  AppButton* cancelButton() const { return cancel_; }

  static constexpr int contentWidth = 360;

signals:
  // A button was pressed (the dialog's route, when it has one, closes with it).
  void answered(bool confirmed);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void answer(bool confirmed);

  AppButton* confirm_ = nullptr;
  AppButton* cancel_ = nullptr;
};
