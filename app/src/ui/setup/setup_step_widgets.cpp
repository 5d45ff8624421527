/*
 * Supplies the building blocks that setup pages are made of: the page column, headings, labelled
 * fields, notes, a button with a spinner, and a form area that scrolls. A page makes its column
 * first and hands it to the add functions, which append their parts in call order. The form area
 * keeps its own height out of the page's size hint and setupPageNaturalHeight() adds it back, so
 * those two must change together.
 */
#include "ui/setup/setup_step_widgets.h"

#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "ui/shell/route.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

QVBoxLayout* setupPageColumn(QWidget* page, const DesignScale& scale) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(scale.wi(44), scale.hi(28), scale.wi(44), scale.hi(28));
  column->setSpacing(0);
  return column;
}

namespace {

// Asks for no height of its own: it takes what the page leaves. A form that
// grows (an error shown above its fields) asks the wizard again for its
// height, which it gives while the window has room, instead of scrolling the
// first fields out of sight.
class FormScrollArea : public QScrollArea {
public:
  using QScrollArea::QScrollArea;
  QSize sizeHint() const override { return QSize(QScrollArea::sizeHint().width(), 0); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // QScrollArea already filters the events of the widget given to setWidget(), so no filter is
    // installed here. Invalidating a layout drops its cached size hint; the walk up ends at the
    // PopupRoute or, without one, at the top.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
      // Up to the popup's content, whose new hint the popup then lays out.
      for (QWidget* w = parentWidget(); w && !qobject_cast<PopupRoute*>(w); w = w->parentWidget())
        if (QLayout* layout = w->layout()) layout->invalidate();
    }
    return QScrollArea::eventFilter(watched, event);
  }
};

}  // namespace

// Adds the scrolling part of a page and returns its layout; controls put there take
// body->parentWidget() as their parent. Stretch 1 gives the area the height the rest of the column
// leaves, so what is added after it stays in view.
QVBoxLayout* addSetupFormArea(QVBoxLayout* column, QWidget* page, const DesignScale& scale) {
  auto* area = new FormScrollArea(page);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
  area->viewport()->setAutoFillBackground(false);
  auto* form = new QWidget(area);
  auto* body = new QVBoxLayout(form);
  body->setContentsMargins(0, 0, scale.wi(8), 0);
  body->setSpacing(0);
  // Comes after form has its layout: QScrollArea does not show a widget whose layout is added
  // later.
  area->setWidget(form);
  form->setAutoFillBackground(false);  // setWidget turned it on
  column->addWidget(area, 1);
  column->addSpacing(scale.hi(16));
  return body;
}

int setupPageNaturalHeight(const QWidget* page) {
  // A form area counts in the page's hint with its least height only: take
  // what its form wants instead.
  int height = page->sizeHint().height();
  // A page hint of 500 that counts the area with 70, and a form that wants 400, give 500 + (400 -
  // 70) = 830. max() keeps a form smaller than that minimum from lowering the result. Scroll areas
  // of other kinds are left as the hint counts them.
  for (const QScrollArea* area : page->findChildren<QScrollArea*>())
    if (dynamic_cast<const FormScrollArea*>(area) && area->widget())
      height += std::max(0, area->widget()->sizeHint().height() - area->minimumSizeHint().height());
  return height;
}

// Gives the field the focus, then scrolls the nearest scroll area around it until the field is in
// view. Without such an area it sets the focus and no more.
void focusSetupField(QLineEdit* field) {
  field->setFocus(Qt::OtherFocusReason);
  for (QWidget* w = field->parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      area->ensureWidgetVisible(field);
      break;
    }
  }
}

void addSetupHeading(QVBoxLayout* column, const QString& title, const QString& lead, QWidget* parent,
                     const DesignScale& scale, int spaceAfter) {
  auto* heading = new QLabel(title, parent);
  heading->setObjectName(QStringLiteral("setupTitle"));
  heading->setProperty("textRole", "headlineSmall");
  heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
  heading->setWordWrap(true);
  column->addWidget(heading);
  column->addSpacing(scale.hi(4));
  auto* line = new QLabel(lead, parent);
  line->setProperty("textRole", "bodyMedium");
  line->setProperty("tone", "muted");
  line->setWordWrap(true);
  column->addWidget(line);
  column->addSpacing(scale.hi(spaceAfter));
}

QLineEdit* addSetupField(QVBoxLayout* column, const QString& label, const QString& hint, QWidget* parent,
                         const DesignScale& scale) {
  auto* caption = new QLabel(label, parent);
  caption->setProperty("textRole", "labelLarge");
  column->addWidget(caption);
  column->addSpacing(scale.hi(6));
  auto* field = new QLineEdit(parent);
  field->setPlaceholderText(hint);
  // The caption is a separate label, so the field needs the name itself for assistive tools.
  field->setAccessibleName(label);
  column->addWidget(field);
  column->addSpacing(scale.hi(10));
  return field;
}

// Colour and icon follow from kind and stay fixed; the note remains hidden until setText() gives
// it something to show.
SetupNote::SetupNote(Kind kind, const DesignScale& scale, QWidget* parent) : QFrame(parent) {
  const AppTheme& t = AppTheme::current();
  const QColor color = kind == Kind::error     ? t.scheme.error
                       : kind == Kind::warning ? t.semantic.warning
                                               : t.scheme.primary;
  const AppIcon icon = kind == Kind::error ? AppIcon::error : kind == Kind::warning ? AppIcon::warning : AppIcon::info;
  setObjectName(QStringLiteral("setupNote"));
  // Alpha runs to 255 here: 26 tints the background at about 10 percent, and 90 draws the border
  // at about 35 percent.
  setStyleSheet(QStringLiteral("#setupNote { background: rgba(%1,%2,%3,26); border: 1px solid rgba(%1,%2,%3,90);"
                               " border-radius: %4px; }")
                    .arg(color.red())
                    .arg(color.green())
                    .arg(color.blue())
                    .arg(scale.ri(10)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scale.wi(14), scale.hi(10), scale.wi(14), scale.hi(10));
  row->setSpacing(scale.wi(10));
  icon_ = new QLabel(this);
  icon_->setPixmap(appIconPixmap(icon, color, 20, devicePixelRatioF()));
  icon_->setAlignment(Qt::AlignTop);
  row->addWidget(icon_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(scale.hi(2));
  title_ = new QLabel(this);
  title_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(color.name()));
  title_->setWordWrap(true);
  title_->hide();
  texts->addWidget(title_);
  text_ = new QLabel(this);
  text_->setWordWrap(true);
  text_->setStyleSheet(kind == Kind::info ? QString() : QStringLiteral("color: %1;").arg(color.name()));
  texts->addWidget(text_);
  row->addLayout(texts, 1);
  hide();
}

// Shows the note when there is a text or a title and hides it when both are empty, so passing an
// empty error clears it from the page.
void SetupNote::setText(const QString& text, const QString& title) {
  title_->setText(title);
  title_->setVisible(!title.isEmpty());
  text_->setText(text);
  setVisible(!text.isEmpty() || !title.isEmpty());
}

// Uses isHidden(), not isVisible(), so a note on a page that is off screen still reports its text.
QString SetupNote::text() const { return isHidden() ? QString() : text_->text(); }

// label_ keeps the caption, because setBusy() blanks the button's text. The spinner sits in a
// layout over the middle of the button.
SetupButton::SetupButton(const QString& label, QWidget* parent)
    : AppButton(label, AppButtonVariant::primary, parent), label_(label) {
  auto* layer = new QHBoxLayout(this);
  layer->setContentsMargins(0, 0, 0, 0);
  spinner_ = new Spinner(22, 2.5, AppTheme::current().scheme.onSurface, this);
  spinner_->hide();
  layer->addWidget(spinner_, 0, Qt::AlignCenter);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Locks the button and shows the spinner in place of the caption, or undoes both. The enabled
// state is set outright, so a setEnabled(false) made elsewhere is lost at the next setBusy(false).
void SetupButton::setBusy(bool busy) {
  busy_ = busy;
  setEnabled(!busy);
  setText(busy ? QString() : label_);
  spinner_->setVisible(busy);
}

#include "moc_setup_step_widgets.cpp"
