#include "ui/setup/setup_wizard_dialog.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "ui/setup/setup_step_admin_password.h"
#include "ui/setup/setup_step_business.h"
#include "ui/setup/setup_step_finish.h"
#include "ui/setup/setup_step_invoice_settings.h"
#include "ui/setup/setup_step_widgets.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_icons.h"
#include "ui/shell/shell_icons.h"
#include "ui/widgets/key_focus.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <array>

namespace {

constexpr int kDotMs = 250;
constexpr qreal kDotWide = 16;
constexpr qreal kDotNarrow = 10;
constexpr qreal kCardRadius = 24;

QPixmap pageIcon(int page, int size, qreal dpr) {
  switch (page) {
    case 0:
      return shellIconPixmap(ShellIcon::storefront, Qt::white, size, dpr);
    case 1:
      return appIconPixmap(AppIcon::lock, Qt::white, size, dpr);
    case 2:
      return appIconPixmap(AppIcon::print, Qt::white, size, dpr);
    default:
      return appIconPixmap(AppIcon::checkCircle, Qt::white, size, dpr);
  }
}

// The gradient follows the page: primary, primary, secondary, success.
QColor pageColor(int page) {
  const AppTheme& t = AppTheme::current();
  if (page <= 1) return t.scheme.primary;
  if (page == 2) return t.scheme.secondary;
  return t.semantic.success;
}

}  // namespace

// The left panel: the page's icon and title in white over its gradient, and
// the four dots (the current one wider and fully white).
class SetupWizardPanel : public QWidget {
public:
  explicit SetupWizardPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("setupWizardPanel"));
    dots_.setDuration(kDotMs);
    dots_.setStartValue(0.0);
    dots_.setEndValue(1.0);
    dots_.setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(&dots_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }

  void setPage(int page) {
    if (page == page_) return;
    from_ = page_;
    page_ = page;
    dots_.stop();
    dots_.start();
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const DesignScale& scale = DesignScale::of(this);
    // Rounded on the left only: the card's corners.
    QPainterPath clip;
    const qreal radius = scale.r(kCardRadius);
    clip.addRoundedRect(r, radius, radius);
    clip.addRect(r.adjusted(r.width() / 2, 0, 0, 0));
    clip.setFillRule(Qt::WindingFill);
    const QColor base = pageColor(page_);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, base.lighter(112));
    g.setColorAt(1, base.darker(135));
    p.fillPath(clip, g);

    const qreal dpr = devicePixelRatioF();
    const int iconSize = scale.wi(64);
    const qreal ring = iconSize * 1.7;
    const QPointF centre(r.center().x(), r.height() * 0.40);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 38));
    p.drawEllipse(centre, ring / 2, ring / 2);
    p.drawPixmap(QPointF(centre.x() - iconSize / 2.0, centre.y() - iconSize / 2.0), pageIcon(page_, iconSize, dpr));

    QFont f = font();
    f.setPixelSize(scale.spi(24));
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(Qt::white);
    const QRectF titleBox(scale.w(20), centre.y() + ring / 2 + scale.h(20), r.width() - scale.w(40), scale.h(70));
    p.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, SetupWizardDialog::pageTitle(page_));

    // Dots: the one of the current page grows while the left one shrinks.
    const qreal progress = dots_.state() == QAbstractAnimation::Running ? dots_.currentValue().toReal() : 1.0;
    const qreal gap = scale.w(8);
    const qreal height = scale.w(kDotNarrow);
    std::array<qreal, SetupWizardDialog::kPageCount> widths{};
    qreal total = gap * (widths.size() - 1);
    for (int i = 0; i < int(widths.size()); ++i) {
      const qreal target = i == page_ ? kDotWide : kDotNarrow;
      const qreal start = i == from_ ? kDotWide : kDotNarrow;
      widths[i] = scale.w(start + (target - start) * progress);
      total += widths[i];
    }
    qreal x = r.center().x() - total / 2;
    const qreal y = titleBox.bottom() + scale.h(16);
    for (int i = 0; i < int(widths.size()); ++i) {
      const qreal opacity = i == page_ ? 0.38 + 0.62 * progress : (i == from_ ? 1.0 - 0.62 * progress : 0.38);
      p.setBrush(QColor(255, 255, 255, int(255 * opacity)));
      p.drawRoundedRect(QRectF(x, y, widths[i], height), height / 2, height / 2);
      x += widths[i] + gap;
    }
  }

private:
  int page_ = 0;
  int from_ = 0;
  QVariantAnimation dots_;
};

QString SetupWizardDialog::pageTitle(int page) {
  switch (page) {
    case 0:
      return QStringLiteral("Configura tu negocio");
    case 1:
      return QStringLiteral("Seguridad del admin");
    case 2:
      return QStringLiteral("Ajustes de impresión");
    default:
      return QStringLiteral("¡Todo listo!");
  }
}

SetupWizardDialog::SetupWizardDialog(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("setupWizard"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  panel_ = new SetupWizardPanel(this);
  panel_->setFixedWidth(designScale().wi(kPanelWidth));
  row->addWidget(panel_);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The card shows through: the pages paint nothing of their own.
  scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
  scroll_->viewport()->setAutoFillBackground(false);
  row->addWidget(scroll_, 1);
  showPage(0);
}

QSize SetupWizardDialog::sizeHint() const {
  // The design height, or more where a page's fields would not fit in it (a
  // short window scales the card down, not the fields); the route keeps it
  // inside the window, where the form area scrolls as a last resort.
  const int natural = step_ ? setupPageNaturalHeight(step_) : 0;
  return QSize(designScale().wi(kWidth), std::max(designScale().hi(kHeight), natural));
}

void SetupWizardDialog::showPage(int page) {
  page_ = page;
  panel_->setPage(page);
  auto advance = [this] { next(); };
  QWidget* step = nullptr;
  switch (page) {
    case 0:
      step = new SetupStepBusiness(ref_, advance);
      break;
    case 1:
      step = new SetupStepAdminPassword(ref_, advance);
      break;
    case 2:
      step = new SetupStepInvoiceSettings(ref_, advance);
      break;
    default:
      step = new SetupStepFinish(ref_, [this] { finish(); });
      break;
  }
  // The page left goes with its state (fields, scan subscription).
  QWidget* old = scroll_->takeWidget();
  scroll_->setWidget(step);
  step->setAutoFillBackground(false);
  step->installEventFilter(this);
  step_ = step;
  updateGeometry();
  if (old) old->deleteLater();
  // The keyboard goes on in the new page's first field.
  if (isVisible()) focusFirstField();
}

bool SetupWizardDialog::eventFilter(QObject* watched, QEvent* event) {
  // A page that grows (an error shown above its form) stays inside the scroll
  // area, which keeps the news to itself: ask the popup for this dialog's new
  // height, which it gives while the window has room, instead of scrolling the
  // page's first fields out of sight.
  if (watched == step_ && event->type() == QEvent::LayoutRequest && layout()) layout()->invalidate();
  return QWidget::eventFilter(watched, event);
}

void SetupWizardDialog::focusFirstField() {
  const QList<QLineEdit*> fields = step_ ? step_->findChildren<QLineEdit*>() : QList<QLineEdit*>();
  if (!fields.isEmpty()) fields.first()->setFocus(Qt::OtherFocusReason);
}

void SetupWizardDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // The first page was built before the wizard was on screen: typing starts
  // in its first field once the popup has taken the focus.
  QPointer<SetupWizardDialog> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && !(self->step_ && keyFocusWithin(self->step_))) self->focusFirstField();
  });
}

void SetupWizardDialog::next() {
  if (page_ >= kPageCount - 1) return;
  showPage(page_ + 1);
}

void SetupWizardDialog::finish() { closeDialog(this, true); }

void SetupWizardDialog::keyPressEvent(QKeyEvent* event) {
  // Neither Escape nor the back action closes the wizard.
  event->accept();
}

void SetupWizardDialog::paintEvent(QPaintEvent*) {
  const AppTheme& t = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  const qreal radius = designScale().r(kCardRadius);
  card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  p.fillPath(card, t.scheme.surface);
  p.setPen(QPen(t.semantic.hairline, 1));
  p.drawPath(card);
}

PopupOptions setupWizardOptions() {
  PopupOptions o = dialogOptions();
  o.barrierDismissible = false;
  o.escapeDismissible = false;
  o.name = QStringLiteral("setupWizard");
  return o;
}

QCoro::Task<void> showSetupWizard(Ref ref) {
  QCoro::Task<std::optional<bool>> shown = showDialog<bool>(ref, new SetupWizardDialog(ref), setupWizardOptions());
  co_await std::move(shown);
}

void openSetupWizard(Ref ref) { detach(showSetupWizard(ref), QStringLiteral("SetupWizardDialog")); }

#include "moc_setup_wizard_dialog.cpp"
