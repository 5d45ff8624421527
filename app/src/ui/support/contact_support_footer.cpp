/*
 * Shows a bordered line with a question and two tappable chips, one for a chat and one for an
 * e-mail to support. The labels start from a default InstallConfig and are filled again once the
 * real one has loaded asynchronously. A tap does not use those labels: it loads the configuration
 * anew, builds the link and passes it to the URL launcher. The row of contents sits outside any
 * layout of the footer, so fitContent() places it after each change of text or size.
 */
#include "ui/support/contact_support_footer.h"

#include "base/async/detach.h"
#include "base/config/install_config.h"
#include "ui/design/app_theme.h"
#include "base/platform/url_launcher.h"
#include "ui/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <functional>

namespace {

// A picture and an underlined label that act on a tap.
class ContactChip : public QWidget {
public:
  ContactChip(QPixmap picture, const QColor& color, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(6);
    auto* icon = new QLabel(this);
    icon->setPixmap(picture);
    row->addWidget(icon);
    label_ = new QLabel(this);
    label_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600; text-decoration: underline;"
                                         "background: transparent;")
                              .arg(color.name()));
    row->addWidget(label_);
  }
  QLabel* label() const { return label_; }

protected:
  // Acts on release and only inside the chip, so dragging away cancels the tap. An empty callback
  // is skipped, as calling one would throw.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

private:
  std::function<void()> onTap_;
  QLabel* label_;
};

// The messaging service's mark: a round speech bubble.
QPixmap messagingMark(const QColor& color) {
  QPixmap pm(18, 18);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath bubble;
  bubble.addEllipse(QRectF(2, 1.5, 14.5, 14.5));
  bubble.moveTo(3.5, 12);
  bubble.lineTo(1.5, 17);
  bubble.lineTo(7, 15);
  p.setPen(QPen(color, 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawPath(bubble.simplified());
  return pm;
}

}  // namespace

ContactSupportFooter::ContactSupportFooter(bool compact, QWidget* parent) : QFrame(parent), compact_(compact) {
  setObjectName(QStringLiteral("contactSupportFooter"));
  const QColor muted = AppTheme::current().semantic.muted;
  content_ = new QWidget(this);
  auto* row = new QHBoxLayout(content_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(compact ? 14 : 16);
  auto* question = new QLabel(compact ? QStringLiteral("¿Problemas o sugerencias?")
                                      : QStringLiteral("¿Tenés algún problema o sugerencia? Contactanos"),
                              content_);
  question->setStyleSheet(
      QStringLiteral("color: %1; font-size: %2px; background: transparent;").arg(muted.name()).arg(compact ? 12 : 13));
  row->addWidget(question);
  // Both tap handlers call static functions and capture nothing, so an opening in progress does
  // not depend on the footer staying alive.
  auto* chat = new ContactChip(
      messagingMark(muted), withAlpha(muted, 1.0),
      [] { detach(openWhatsapp(), QStringLiteral("ContactSupportFooter::openWhatsapp")); }, content_);
  chat->setObjectName(QStringLiteral("contactWhatsapp"));
  phone_ = chat->label();
  row->addWidget(chat);
  auto* mail = new ContactChip(
      appIconPixmap(AppIcon::mail, muted, 16), muted,
      [] { detach(openEmail(), QStringLiteral("ContactSupportFooter::openEmail")); }, content_);
  mail->setObjectName(QStringLiteral("contactEmail"));
  email_ = mail->label();
  row->addWidget(mail);
  // Needs the content and both labels to exist already. The default values stand in until
  // loadContact() delivers the loaded ones.
  showContact(InstallConfig{});
  detach(loadContact(), QStringLiteral("ContactSupportFooter::loadContact"));
  fitContent();
}

QUrl ContactSupportFooter::whatsappUrl(const InstallConfig& config, const std::optional<QString>& text) {
  // Slashes at the end are removed before one is added back, so an address ending in "//" still
  // yields a single slash before the number.
  QString url = config.messagingChatUrl;
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  url += QLatin1Char('/') + config.supportPhoneLink;
  // Encoding keeps the text from breaking up the query: "a&b" becomes "a%26b". An empty text that
  // is present still adds "?text=", while a missing one adds nothing.
  if (text) url += QStringLiteral("?text=") + QString::fromLatin1(QUrl::toPercentEncoding(*text));
  // In strict mode a malformed string gives an invalid URL instead of being corrected.
  return QUrl(url, QUrl::StrictMode);
}

QUrl ContactSupportFooter::emailUrl(const InstallConfig& config) {
  return QUrl(QStringLiteral("mailto:") + config.supportEmail);
}

// The text is taken by value, so the coroutine holds its own copy while it waits for the
// configuration.
QCoro::Task<void> ContactSupportFooter::openWhatsapp(std::optional<QString> text) {
  QCoro::Task<InstallConfig> loading = InstallConfig::load(Platform::messenger());
  const InstallConfig config = co_await std::move(loading);
  QCoro::Task<bool> opened = UrlLauncher().launchUrl(whatsappUrl(config, text));
  co_await std::move(opened);
}

QCoro::Task<void> ContactSupportFooter::openEmail() {
  QCoro::Task<InstallConfig> loading = InstallConfig::load(Platform::messenger());
  const InstallConfig config = co_await std::move(loading);
  QCoro::Task<bool> opened = UrlLauncher().launchUrl(emailUrl(config));
  co_await std::move(opened);
}

QCoro::Task<void> ContactSupportFooter::loadContact() {
  // The footer may be destroyed while the configuration loads, so the guard is taken before the
  // wait and no member is touched after it unless the guard still holds.
  QPointer<ContactSupportFooter> self(this);
  QCoro::Task<InstallConfig> loading = InstallConfig::load(Platform::messenger());
  const InstallConfig config = co_await std::move(loading);
  if (self) self->showContact(config);
}

// New texts change the width of the row, so the content is measured and placed again, and
// updateGeometry() tells the surrounding layout that sizeHint() has changed.
void ContactSupportFooter::showContact(const InstallConfig& config) {
  phone_->setText(config.supportPhoneDisplay);
  email_->setText(config.supportEmail);
  content_->adjustSize();
  fitContent();
  updateGeometry();
}

// The extra space is twice the padding in fitContent(), and the two must change together: 24 and
// 12 for the compact 12 and 6, 32 and 28 for 16 and 14.
QSize ContactSupportFooter::sizeHint() const {
  const QSize inner = content_->sizeHint();
  return compact_ ? QSize(inner.width() + 24, inner.height() + 12) : QSize(inner.width() + 32, inner.height() + 28);
}

void ContactSupportFooter::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  fitContent();
}

// The compact line keeps one row; when the room is narrower than the line, the
// chips and the question share what there is (the labels elide).
void ContactSupportFooter::fitContent() {
  const int padX = compact_ ? 12 : 16;
  const int padY = compact_ ? 6 : 14;
  const QSize inner = content_->sizeHint();
  // Compact with content 300 wide, a footer of 324 gives the full 300 at x = 12, while one of 200
  // narrows it to 176. The inner maximum keeps the width from going negative in a very small
  // footer.
  const int w = std::min(inner.width(), std::max(0, width() - 2 * padX));
  const int h = inner.height();
  // Centred both ways, but never higher than the top padding, so in a footer that is too low the
  // content runs over at the bottom.
  content_->setGeometry((width() - w) / 2, std::max(padY, (height() - h) / 2), w, h);
}

void ContactSupportFooter::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withAlpha(theme.semantic.muted, 0.2), 1));
  p.setBrush(theme.semantic.surfaceRaised);
  // The half pixel inset keeps the one pixel border sharp and within the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

#include "moc_contact_support_footer.cpp"
