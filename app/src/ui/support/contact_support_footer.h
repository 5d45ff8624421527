#pragma once
// The boxed line that invites the user to reach the support team outside the
// application: a question, a chat with the support number on the messaging
// service and an e-mail to the support address (values of the installation).
//
//   layout->addWidget(new ContactSupportFooter(true, this), 0, Qt::AlignHCenter);
//   detach(ContactSupportFooter::openWhatsapp(QStringLiteral("Hola")), "where");

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QString>
#include <QUrl>
#include <optional>

struct InstallConfig;
class QLabel;

class ContactSupportFooter : public QFrame {
  Q_OBJECT
public:
  explicit ContactSupportFooter(bool compact, QWidget* parent = nullptr);

  // Opens the messaging service's chat with the support number, with `text`
  // prefilled when given. The outcome of the opening is not looked at.
  static QCoro::Task<void> openWhatsapp(std::optional<QString> text = std::nullopt);
  // The chat link: the service's address, "/", the number's link form and,
  // with a text, "?text=" and the text encoded as a URL component.
  static QUrl whatsappUrl(const InstallConfig& config, const std::optional<QString>& text);
  static QUrl emailUrl(const InstallConfig& config);
  static QCoro::Task<void> openEmail();

  bool isCompact() const { return compact_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void showContact(const InstallConfig& config);
  QCoro::Task<void> loadContact();
  void fitContent();

  bool compact_;
  QWidget* content_ = nullptr;
  QLabel* phone_ = nullptr;
  QLabel* email_ = nullptr;
};
