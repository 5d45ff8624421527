/*
 * Holds the parts the report panels share: the shell with header, scrolling body and action band,
 * plus the controls placed in it. Panels push state in through setSelected, setDates, setActions
 * and the show methods, and user input goes out through clicks and stored callbacks. A picked day
 * takes the longest path: a field's click starts the pick coroutine, which waits for the date
 * dialog and then calls the owner, who must call setDates for the row to change.
 */
#include "ui/reports/report_panel_widgets.h"

#include "base/async/detach.h"
#include "base/time/time_source.h"
#include "ui/design/app_theme.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/date_picker_dialog.h"
#include "ui/widgets/spinner.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Keeps the alpha as #AARRGGBB, which the translucent tint of a selected card needs.
QString panelCss(const QColor& c) { return c.name(QColor::HexArgb); }

QFont weighted(qreal points, int weight) {
  // Starts from the application's default font, so just size and weight differ. The number is cast
  // to QFont::Weight, where 400 is normal and 700 bold.
  QFont f;
  f.setPointSizeF(points);
  f.setWeight(QFont::Weight(weight));
  return f;
}

}  // namespace

// ---- ReportPanelShell

ReportPanelShell::ReportPanelShell(QString title, QString subtitle, QWidget* body, QWidget* actions, QWidget* parent)
    : QFrame(parent), actions_(actions) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("reportPanelShell"));
  setStyleSheet(QStringLiteral("#reportPanelShell{background:%1;border-left:1px solid %2;}")
                    .arg(panelCss(t.semantic.surfaceRaised), panelCss(t.semantic.hairline)));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 0, 0, 0);
  outer->setSpacing(0);

  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("reportPanelHeader"));
  header->setStyleSheet(
      QStringLiteral("#reportPanelHeader{border-bottom:1px solid %1;}").arg(panelCss(t.semantic.hairline)));
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(24, 18, 24, 14);
  title_ = new QLabel(title, header);
  title_->setObjectName(QStringLiteral("title"));
  auto* sub = new QLabel(subtitle, header);
  sub->setObjectName(QStringLiteral("subtitle"));
  sub->setFont(weighted(13, 400));
  sub->setWordWrap(true);
  sub->setStyleSheet(QStringLiteral("color:%1;").arg(panelCss(t.semantic.muted)));
  headerLayout->addWidget(title_);
  headerLayout->addWidget(sub);
  outer->addWidget(header);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("reportPanelBody"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("reportPanelBodyHolder"));
  holder->setStyleSheet(QStringLiteral("#reportPanelBodyHolder{background:transparent;}"));
  bodyMargins_ = new QVBoxLayout(holder);
  // The holder takes its place before the body comes in: every move of a
  // built body restyles each of its widgets.
  scroll->setWidget(holder);
  bodyMargins_->addWidget(body);
  // The stretch takes spare height, so a short body stays at the top instead of spreading out.
  bodyMargins_->addStretch();
  scroll->viewport()->setAutoFillBackground(false);
  // The body alone stretches and scrolls; header and actions stay in view.
  outer->addWidget(scroll, 1);

  // actions may be null: then no band or dividing line is made.
  if (actions_) {
    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("reportPanelActions"));
    band->setStyleSheet(
        QStringLiteral("#reportPanelActions{border-top:1px solid %1;}").arg(panelCss(t.semantic.hairline)));
    auto* bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(24, 12, 24, 12);
    bandLayout->addWidget(actions_);
    outer->addWidget(band);
  }
  // Sets the title font and body margins before any resize event arrives; title_ and bodyMargins_
  // must exist by now.
  applyCompact(false);
}

void ReportPanelShell::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  // Measures the shell itself, not the window: at 799 the title is 20pt with margins of 16, at 800
  // it is 22pt with 24.
  applyCompact(e->size().width() < 800);
}

void ReportPanelShell::applyCompact(bool compact) {
  compact_ = compact;
  title_->setFont(weighted(compact ? 20 : 22, 800));
  const int m = compact ? 16 : 24;
  bodyMargins_->setContentsMargins(m, m, m, m);
}

// ---- ReportActionButtons

ReportActionButtons::ReportActionButtons(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  auto make = [this, row](const QString& text, const QString& name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setMinimumHeight(48);
    b->setFont(weighted(12, 700));
    b->setCursor(Qt::PointingHandCursor);
    // Ignored drops the text width from the layout, so with equal stretch the three buttons share
    // the row evenly.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(b, 1);
    return b;
  };
  email_ = make(QStringLiteral("CORREO"), QStringLiteral("email"));
  export_ = make(QStringLiteral("EXPORTAR"), QStringLiteral("export"));
  print_ = make(QStringLiteral("IMPRIMIR"), QStringLiteral("print"));
  const AppTheme& t = AppTheme::current();
  email_->setIcon(appIcon(AppIcon::inbox, t.scheme.primary, 16));
  export_->setIcon(appIcon(AppIcon::arrowDownward, t.scheme.primary, 16));
  print_->setIcon(appIcon(AppIcon::print, t.scheme.onPrimary, 16));
  const QString outline =
      QStringLiteral("QPushButton{background:transparent;color:%1;border:1.5px solid %1;border-radius:12px;}"
                     "QPushButton:disabled{color:%2;border-color:%3;}")
          .arg(panelCss(t.scheme.primary), panelCss(t.semantic.muted), panelCss(t.semantic.hairline));
  email_->setStyleSheet(outline);
  export_->setStyleSheet(outline);
  print_->setStyleSheet(
      QStringLiteral(
          "QPushButton{color:%1;border:none;border-radius:12px;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,"
          "stop:0 %2,stop:1 %3);}"
          "QPushButton:disabled{color:%4;border:1px solid %5;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,"
          "stop:0 #E0E0E0,stop:1 #BDBDBD);}")
          .arg(panelCss(t.scheme.onPrimary), panelCss(t.scheme.primary), panelCss(t.scheme.primary.darker(120)),
               panelCss(t.semantic.muted), panelCss(t.semantic.hairline)));
  // The member is read at each click, so setActions can replace the callback without reconnecting.
  connect(email_, &QPushButton::clicked, this, [this] {
    if (onEmail_) onEmail_();
  });
  connect(export_, &QPushButton::clicked, this, [this] {
    if (onExport_) onExport_();
  });
  connect(print_, &QPushButton::clicked, this, [this] {
    if (onPrint_) onPrint_();
  });
  // All three start disabled until a panel supplies actions.
  setActions({}, {}, {});
}

void ReportActionButtons::setActions(Action email, Action exportPdf, Action print) {
  onEmail_ = std::move(email);
  onExport_ = std::move(exportPdf);
  onPrint_ = std::move(print);
  // An empty function is how a caller says an action isn't available; each button is enabled or
  // greyed out by its own callback.
  email_->setEnabled(bool(onEmail_));
  export_->setEnabled(bool(onExport_));
  print_->setEnabled(bool(onPrint_));
}

// ---- small controls

FilterSectionLabel::FilterSectionLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  QFont f = weighted(14, 700);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  setFont(f);
  setStyleSheet(QStringLiteral("color:%1;").arg(panelCss(AppTheme::current().semantic.muted)));
}

CompactDateField::CompactDateField(const QString& label, QWidget* parent) : QPushButton(parent) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("compactDateField"));
  setMinimumHeight(52);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(
      QStringLiteral("#compactDateField{background:%1;border:1px solid %2;border-radius:10px;text-align:left;}")
          .arg(panelCss(t.scheme.surface), panelCss(t.semantic.hairline)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 6, 12, 6);
  auto* icon = new QLabel(this);
  icon->setPixmap(appIconPixmap(AppIcon::history, t.scheme.primary, 20));
  row->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  label_ = new QLabel(label.toUpper(), this);
  label_->setFont(weighted(9, 700));
  label_->setStyleSheet(QStringLiteral("color:%1;").arg(panelCss(t.semantic.muted)));
  date_ = new QLabel(this);
  date_->setFont(weighted(12, 700));
  texts->addWidget(label_);
  texts->addWidget(date_);
  row->addLayout(texts, 1);
  // Mouse events pass through the labels to the button, so hover and clicks act on the whole
  // field.
  for (QLabel* l : {icon, label_, date_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  setDate(std::nullopt);
}

void CompactDateField::setDate(std::optional<QDateTime> date) {
  // The time of day isn't shown: 5 March 2024 at 18:30 reads 05/03/2024, and no date reads as
  // dashes.
  date_->setText(date ? date->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("--/--/----"));
}

CompactDateRangeRow::CompactDateRangeRow(Pick onFrom, Pick onTo, QWidget* parent)
    : QWidget(parent), onFrom_(std::move(onFrom)), onTo_(std::move(onTo)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  from_ = new CompactDateField(QStringLiteral("Desde"), this);
  to_ = new CompactDateField(QStringLiteral("Hasta"), this);
  row->addWidget(from_, 1);
  row->addWidget(to_, 1);
  // A plain slot can't co_await, so the task goes to detach, with a name to tell it by.
  connect(from_, &QPushButton::clicked, this,
          [this] { detach(pick(from_, true), QStringLiteral("CompactDateRangeRow::pick")); });
  connect(to_, &QPushButton::clicked, this,
          [this] { detach(pick(to_, false), QStringLiteral("CompactDateRangeRow::pick")); });
}

void CompactDateRangeRow::setDates(std::optional<QDateTime> from, std::optional<QDateTime> to) {
  // Kept beside the labels' text because pick starts the dialog from these values.
  fromDate_ = from;
  toDate_ = to;
  from_->setDate(from);
  to_->setDate(to);
}

QCoro::Task<std::optional<QDate>> CompactDateRangeRow::pickDate(std::optional<QDateTime> initial) {
  // Starts on the stored day or, with none, on today. Today comes from TimeSource, here and in the
  // upper bound, so both follow the same clock.
  const QDate day = initial ? initial->date() : TimeSource::current().localNow().date();
  // The :: selects the free function; without it the name would find this member and the call
  // wouldn't match.
  auto task = ::pickDate(day, QDate(2020, 1, 1), TimeSource::current().localNow().date());
  std::optional<QDate> picked = co_await std::move(task);
  co_return picked;
}

QCoro::Task<void> CompactDateRangeRow::pick(CompactDateField* field, bool start) {
  // The row can be deleted while the dialog is open, so it is tracked here and tested before any
  // member is read again. No picked day ends the coroutine without a call.
  QPointer<CompactDateRangeRow> self(this);
  Q_UNUSED(field);
  auto task = pickDate(start ? fromDate_ : toDate_);
  const std::optional<QDate> picked = co_await std::move(task);
  if (!self || !picked) co_return;
  // Copied out of the member: the callback may lead to this row's deletion, and a function must
  // not be destroyed while it runs.
  const Pick callback = start ? onFrom_ : onTo_;
  if (callback) callback(*picked);
}

SelectableChoiceCard::SelectableChoiceCard(const QString& label, AppIcon icon, QWidget* parent)
    : QPushButton(label, parent), icon_(icon) {
  setMinimumHeight(48);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setSelected(false);
}

void SelectableChoiceCard::setSelected(bool selected) {
  // Not a checkable button: a click alone changes nothing here, so the look follows what the owner
  // sets.
  selected_ = selected;
  const AppTheme& t = AppTheme::current();
  QColor tint = t.scheme.primary;
  tint.setAlphaF(0.10);
  setIcon(appIcon(icon_, selected ? t.scheme.primary : t.semantic.muted, 18));
  setFont(weighted(12, selected ? 800 : 600));
  setStyleSheet(
      selected
          ? QStringLiteral("QPushButton{background:%1;border:1.5px solid %2;color:%2;border-radius:10px;}")
                .arg(panelCss(tint), panelCss(t.scheme.primary))
          : QStringLiteral("QPushButton{background:%1;border:1px solid %2;color:%3;border-radius:10px;}")
                .arg(panelCss(t.semantic.surfaceRaised), panelCss(t.semantic.hairline), panelCss(t.scheme.onSurface)));
}

MiniStat::MiniStat(const QString& label, const QString& value, QWidget* parent) : QFrame(parent) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("miniStat"));
  setStyleSheet(QStringLiteral("#miniStat{background:%1;border:1px solid %2;border-radius:12px;}")
                    .arg(panelCss(t.semantic.surfaceRaised), panelCss(t.semantic.hairline)));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(14, 10, 14, 10);
  value_ = new QLabel(value, this);
  value_->setFont(weighted(17, 800));
  auto* caption = new QLabel(label, this);
  caption->setFont(weighted(11.5, 400));
  caption->setStyleSheet(QStringLiteral("color:%1;").arg(panelCss(t.semantic.muted)));
  col->addWidget(value_);
  col->addWidget(caption);
}

ReportStateView::ReportStateView(QWidget* parent) : QWidget(parent) {
  stack_ = new QStackedLayout(this);
  loading_ = new QWidget(this);
  auto* l = new QVBoxLayout(loading_);
  l->setContentsMargins(0, 40, 0, 40);
  l->addWidget(new Spinner(36, 4, AppTheme::current().scheme.primary, loading_), 0, Qt::AlignCenter);
  error_ = new QLabel(this);
  error_->setWordWrap(true);
  error_->setStyleSheet(QStringLiteral("color:%1;").arg(panelCss(AppTheme::current().scheme.error)));
  // The first page added becomes the current one, so a new view starts on the spinner.
  stack_->addWidget(loading_);
  stack_->addWidget(error_);
}

void ReportStateView::showLoading() { stack_->setCurrentWidget(loading_); }

void ReportStateView::showError(const QString& message) {
  error_->setText(QStringLiteral("Error: ") + message);
  stack_->setCurrentWidget(error_);
}

void ReportStateView::showContent(QWidget* content) {
  // The same widget again is just brought to the front; going on would schedule the content being
  // shown for deletion.
  if (content_ == content) {
    stack_->setCurrentWidget(content_);
    return;
  }
  if (content_) {
    // Out of the stack at once, but deleted from the event loop, so a handler still running in the
    // old content can return.
    stack_->removeWidget(content_);
    content_->deleteLater();
  }
  content_ = content;
  // Adding reparents the widget, so the view now owns it. showLoading and showError leave it in
  // the stack, hidden, until the next content replaces it.
  stack_->addWidget(content_);
  stack_->setCurrentWidget(content_);
}

// The label keeps its last message after another page comes up, so the current page is checked
// first. The text includes the "Error: " prefix.
QString ReportStateView::errorText() const { return stack_->currentWidget() == error_ ? error_->text() : QString(); }

QLabel* reportMutedText(const QString& text, QWidget* parent) {
  // With a null parent the label has no owner until the caller puts it in a layout or view.
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("color:%1;").arg(panelCss(AppTheme::current().semantic.muted)));
  return l;
}

#include "moc_report_panel_widgets.cpp"
