/*
 * Lets the user edit a print design beside a live preview, as a widget or inside a dialog.
 * PrintDesignEditor holds the state (phase, design and open panel), and the widgets are redrawn
 * from it. Its provider notifier picks the loading, error or ready page, and its preview notifier
 * replaces the preview and hands the design to the open panel. A panel's edit travels the other
 * way, through change() into the editor. The body is built once the editor is ready and again when
 * the layout width is set or a resize changes between columns and tabs. Saving, test printing and
 * edits run as detached coroutines.
 */
#include "ui/printing/printing_design_section.h"

#include "base/async/detach.h"
#include "ui/printing/closing_previews.h"
#include "ui/printing/invoice_previews.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "state/printing/print_design_rules.h"
#include "ui/design/app_theme.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/clear_layout.h"
#include "ui/widgets/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The title row of a panel: the whole row toggles it.
class TitleRow : public QWidget {
public:
  // The row only reports the click and holds no open state, so the owner's callback decides which
  // panels open or close.
  TitleRow(std::function<void()> toggle, QWidget* parent) : QWidget(parent), toggle_(std::move(toggle)) {
    setCursor(Qt::PointingHandCursor);
  }
  std::function<void()> toggle_;

protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && toggle_) toggle_();
  }
};

// The two title lists, kPanelIcons and the makers in rebuildBody share one index, which is also
// the number compared with the editor's open panel. Reordering or adding a panel means changing
// all four together.
const char* const kPanelTitlesBilling[] = {"Encabezado", "Detalle de ticket", "Totales y valores", "Pie de página"};
const char* const kPanelTitlesClosing[] = {"Encabezado", "Resumen principal", "Totales y valores", "Pie de página"};
const AppIcon kPanelIcons[] = {AppIcon::accountBalance, AppIcon::receiptLong, AppIcon::summarize, AppIcon::notes};

// The widget is asked only for its device pixel ratio, so the icon is drawn for the screen it
// appears on.
QPixmap chevron(bool open, const QWidget* w) {
  return appIconPixmap(open ? AppIcon::expandLess : AppIcon::expandMore, QColor(0x61, 0x61, 0x61), 24,
                       w->devicePixelRatioF());
}

}  // namespace

// Starts closed: the build callback is kept and not run, so a panel that is never opened never
// creates its fields.
PrintingExpandable::PrintingExpandable(AppIcon icon, const QString& title, std::function<PrintingPanel*()> build,
                                       std::function<void()> toggle, QWidget* parent)
    : QWidget(parent), build_(std::move(build)) {
  setObjectName(QStringLiteral("printingExpandable"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  auto* row = new TitleRow(std::move(toggle), this);
  row->setObjectName(QStringLiteral("titleRow"));
  auto* h = new QHBoxLayout(row);
  auto* mark = new QLabel(row);
  mark->setObjectName(QStringLiteral("panelIcon"));
  mark->setPixmap(appIconPixmap(icon, AppTheme::current().scheme.primary, 22, devicePixelRatioF()));
  mark->setFixedSize(22, 22);
  auto* name = new QLabel(title, row);
  // Own sheets: the app's style sheet would set every label to its body size.
  name->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
  chevron_ = new QLabel(row);
  chevron_->setObjectName(QStringLiteral("chevron"));
  chevron_->setPixmap(chevron(false, this));
  chevron_->setProperty("open", false);
  h->addWidget(mark);
  h->addSpacing(6);
  h->addWidget(name, 1);
  h->addWidget(chevron_);
  layout_->addWidget(row);
  // The rule names this object, so the border is not repeated on the labels and fields inside it.
  setStyleSheet(QStringLiteral("QWidget#printingExpandable { border: 1px solid #E0E0E0; border-radius: 8px; }"));
}

// Content exists only while the panel is open. Asking for the current state returns early, which
// lets callers pass over all panels without rebuilding the open one and losing what its fields
// hold.
void PrintingExpandable::setExpanded(bool expanded) {
  if (expanded == isExpanded()) return;
  chevron_->setPixmap(chevron(expanded, this));
  chevron_->setProperty("open", expanded);
  if (expanded) {
    content_ = build_();
    content_->setParent(this);
    content_->setAutoFillBackground(true);
    // An alpha of 15 out of 255 is a tint of about 6 percent.
    content_->setStyleSheet(QStringLiteral("background: rgba(81, 45, 168, 15);"));
    layout_->addWidget(content_);
  } else {
    delete content_;  // its fields and their state go with it
    content_ = nullptr;
  }
}

// The design's variant type chooses billing or closing and its paper key chooses the layout. Only
// "a4" gets the page preview; any other key is passed on to the ticket widget. Both branches set
// w, so the result is not null.
QWidget* makePrintingPreviewSection(const PrintDesign& design, QWidget* parent) {
  QWidget* w = nullptr;
  std::visit(
      [&](const auto& d) {
        const QString key = print_design::paperKey(d.paperSize);
        using M = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<M, BillingPreviewModel>) {
          // The cast gives both arms of the conditional one type, since the two preview classes
          // are different pointer types.
          w = key == u"a4" ? static_cast<QWidget*>(new A4PreviewWidget(d, parent))
                           : new TicketPreviewWidget(d, key, parent);
        } else {
          w = key == u"a4" ? static_cast<QWidget*>(new A4ClosingPreviewWidget(d, parent))
                           : new TicketClosingPreviewWidget(d, key, parent);
        }
        w->setProperty("paperKey", key);
      },
      design);
  w->setObjectName(QStringLiteral("printingPreview"));
  return w;
}

PrintingDesignSection::PrintingDesignSection(Ref ref, const QString& mode, QWidget* parent)
    : QWidget(parent), ref_(ref), editor_(std::make_unique<PrintDesignEditor>(ref, mode)) {
  auto* outer = new QVBoxLayout(this);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(editor_->title(), this);
  title->setObjectName(QStringLiteral("designTitle"));
  title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 800;"));
  auto* closeButton = new QToolButton(this);
  closeButton->setIcon(appIcon(AppIcon::close, QColor(0x61, 0x61, 0x61), 24));
  closeButton->setIconSize(QSize(24, 24));
  closeButton->setToolTip(QStringLiteral("Cerrar"));
  closeButton->setAutoRaise(true);
  closeButton->setFixedSize(36, 36);
  connect(closeButton, &QToolButton::clicked, this, [this] { close(); });
  header->addWidget(title, 1);
  header->addWidget(closeButton);
  outer->addLayout(header);

  stack_ = new QStackedLayout;
  loading_ = new QWidget(this);
  loading_->setFixedHeight(400);
  auto* ll = new QVBoxLayout(loading_);
  ll->addWidget(new Spinner(36, 3, QColor(0x51, 0x2D, 0xA8), loading_), 0, Qt::AlignCenter);
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("designError"));
  error_->setAlignment(Qt::AlignCenter);
  error_->setStyleSheet(QStringLiteral("color: #B3261E;"));
  ready_ = new QWidget(this);
  body_ = new QVBoxLayout(ready_);
  body_->setContentsMargins(0, 0, 0, 0);
  stack_->addWidget(loading_);
  stack_->addWidget(error_);
  stack_->addWidget(ready_);
  outer->addLayout(stack_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  const AppColorScheme& scheme = AppTheme::current().scheme;
  auto* cancel = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::secondary,
                               appIcon(AppIcon::arrowBack, scheme.primary, 20), this);
  cancel->setObjectName(QStringLiteral("cancel"));
  auto* test = new AppButton(QStringLiteral("Probar"), AppButtonVariant::primary,
                             appIcon(AppIcon::print, scheme.onPrimary, 20), this);
  test->setObjectName(QStringLiteral("test"));
  auto* save = new AppButton(QStringLiteral("Guardar"), AppButtonVariant::primary,
                             appIcon(AppIcon::save, scheme.onPrimary, 20), this);
  save->setObjectName(QStringLiteral("save"));
  buttons->addWidget(cancel);
  buttons->addWidget(test);
  buttons->addWidget(save);
  outer->addLayout(buttons);

  connect(cancel, &QPushButton::clicked, this, [this] { close(); });
  connect(test, &QPushButton::clicked, this, [this] {
    PrintContext context = PrintContext::of(this, snackBarSink(this, SnackBarRole::error));
    detach(editor_->testPrint(context), QStringLiteral("PrintingDesignSection::test"));
  });
  connect(save, &QPushButton::clicked, this, [this] {
    // The lambda captures nothing because it is gone once the click handler returns, while the
    // coroutine may still be suspended. Its parameters are copied into the coroutine and stay
    // valid.
    auto run = [](QPointer<PrintingDesignSection> self, PrintDesignEditor* editor) -> QCoro::Task<void> {
      QCoro::Task<bool> saving = editor->save();
      const bool ok = co_await std::move(saving);
      // The section may have been destroyed during the save, so the guarded pointer is checked
      // before it is used again.
      if (!self) co_return;
      // The host is looked up before closing, while the section still has its place in the widget
      // tree. Closing happens whatever save() returned; the message needs true.
      SnackBarHost* host = SnackBarHost::of(self);
      self->close();
      if (ok) showSnackBar(host, QStringLiteral("Diseño guardado correctamente ✅"), SnackBarRole::success);
    };
    detach(run(QPointer<PrintingDesignSection>(this), editor_.get()), QStringLiteral("PrintingDesignSection::save"));
  });

  // The section is the context object of both connections, so they end with it. The notifiers
  // report later changes only, hence the direct rebuild() call afterwards to show the phase the
  // editor is already in.
  connect(&editor_->providerNotifier(), &NotifierBase::changed, this, [this] { rebuild(); });
  connect(&editor_->previewNotifier(), &NotifierBase::changed, this, [this] { refreshPreview(); });
  rebuild();
}

PrintingDesignSection::~PrintingDesignSection() = default;

// A width of zero or more replaces the window's width and makes resizes stop switching the layout.
// A negative one goes back to following the window.
void PrintingDesignSection::setLayoutWidth(int width) {
  layoutWidth_ = width;
  rebuildBody();
}

// The application window's width: a dialog follows the window it stands over.
static int appWindowWidth(const QWidget* w) {
  // For a dialog 1000 wide whose parent sits in a window 1400 wide, this gives 1400, so the
  // dialog's own size limit does not decide the layout.
  const QWidget* top = w->window();
  if (top->parentWidget()) top = top->parentWidget()->window();
  return top->width();
}

void PrintingDesignSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rebuilds only when the answer of sideBySide() changes, because a rebuild throws away the
  // panel's fields and their state. Before the first body there is nothing to switch.
  if (layoutWidth_ < 0 && options_ && print_design::sideBySide(appWindowWidth(this)) != sideBySide_) rebuildBody();
}

void PrintingDesignSection::rebuild() {
  switch (editor_->phase()) {
    case PrintDesignEditor::Phase::Loading:
      stack_->setCurrentWidget(loading_);
      return;
    case PrintDesignEditor::Phase::Error:
      error_->setText(editor_->errorText());
      stack_->setCurrentWidget(error_);
      return;
    case PrintDesignEditor::Phase::Ready:
      break;
  }
  stack_->setCurrentWidget(ready_);
  // An existing body is kept, so further provider notifications do not destroy fields the user is
  // working in. A pass through loading or error only changes the visible page.
  if (!options_) rebuildBody();
}

void PrintingDesignSection::rebuildBody() {
  const int width = layoutWidth_ >= 0 ? layoutWidth_ : appWindowWidth(this);
  sideBySide_ = print_design::sideBySide(width);
  // The old widgets are deleted at once, so the pointers to them must be cleared or replaced
  // before use. In particular, preview_ has to be null before refreshPreview() runs below, as that
  // would otherwise try to remove the old preview.
  clearLayout(body_, ClearedWidgets::deleteNow);
  tabs_ = nullptr;
  preview_ = nullptr;

  options_ = new QWidget;
  auto* ov = new QVBoxLayout(options_);
  auto* heading = new QLabel(editor_->heading(), options_);
  heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
  ov->addWidget(heading);
  const bool billing = editor_->isBilling();
  using Maker = PrintingPanel* (*)(Ref, const PrintDesign&, PrintingPanel::Change);
  const Maker makers[] = {makePrintingHeaderPanel, makePrintingDetailPanel, makePrintingTotalPanel,
                          makePrintingFooterPanel};
  for (int i = 0; i < PrintDesignEditor::kPanels; ++i) {
    // The titles are plain UTF-8 bytes, and "Pie de página" needs the explicit conversion to keep
    // its accent.
    const QString title = QString::fromUtf8(billing ? kPanelTitlesBilling[i] : kPanelTitlesClosing[i]);
    const Maker make = makers[i];
    panels_[i] = new PrintingExpandable(
        kPanelIcons[i], title,
        [this, make] { return make(ref_, editor_->design(), [this](PrintDesign d) { change(std::move(d)); }); },
        [this, i] { togglePanel(i); }, options_);
    // With an open panel of 2, only "Totales y valores" is built here; an index matching none
    // leaves all four closed.
    panels_[i]->setExpanded(editor_->openPanel() == i);
    ov->addWidget(panels_[i]);
  }
  ov->addStretch(1);
  auto* optionsScroll = new QScrollArea;
  optionsScroll->setWidgetResizable(true);
  optionsScroll->setFrameShape(QFrame::NoFrame);
  // The scroll area takes ownership of options_, which was created without a parent.
  optionsScroll->setWidget(options_);

  auto* previewArea = new QWidget;
  previewHost_ = new QVBoxLayout(previewArea);
  previewHost_->setContentsMargins(0, 0, 0, 0);
  refreshPreview();

  if (sideBySide_) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // The stretch factors share the width 4 to 5: about 400 for the options and 500 for the
    // preview when 900 is available.
    h->addWidget(optionsScroll, 4);
    h->addWidget(previewArea, 5);
    body_->addWidget(row);
  } else {
    tabs_ = new QTabWidget;
    tabs_->addTab(optionsScroll, QStringLiteral("Editar Opciones"));
    tabs_->addTab(previewArea, QStringLiteral("Vista Previa"));
    body_->addWidget(tabs_);
  }
}

void PrintingDesignSection::refreshPreview() {
  // A preview notification can arrive before the first body exists, and there is then nowhere to
  // put a preview.
  if (!previewHost_) return;
  if (preview_) {
    // deleteLater() leaves the old preview alive until control returns to the event loop, so it is
    // taken out of the layout first to keep it from sharing the space with the new one.
    previewHost_->removeWidget(preview_);
    preview_->deleteLater();
  }
  preview_ = makePrintingPreviewSection(editor_->design());
  previewHost_->addWidget(preview_);
  // Closed panels have no content and are skipped; they read the design when they are next built.
  for (PrintingExpandable* p : panels_)
    if (p && p->content()) p->content()->setDesign(editor_->design());
}

void PrintingDesignSection::togglePanel(int index) {
  // The editor changes first and the panels then follow it. If the open panel moves from 0 to 2,
  // panel 0 deletes its content, 1 and 3 return early and 2 builds its fields.
  editor_->togglePanel(index);
  // Before the design has loaded there are no panels yet; they open as the editor says when built.
  for (int i = 0; i < PrintDesignEditor::kPanels; ++i)
    if (panels_[i]) panels_[i]->setExpanded(editor_->openPanel() == i);
}

void PrintingDesignSection::change(PrintDesign design) {
  // The preview is not touched here; redrawing it is left to the editor's preview notifier.
  detach(editor_->change(std::move(design)), QStringLiteral("PrintingDesignSection::change"));
}

void PrintingDesignSection::close() {
  // Without a dialog to close, the section closes itself only if it has no parent; embedded in
  // another widget it stays. The QWidget:: prefix is needed because this method hides the base one
  // and would otherwise call itself.
  if (!closeDialog(this) && parentWidget() == nullptr) QWidget::close();
}

namespace {

// The section on a rounded card of at most 1000 × 850; the popup route keeps
// it within the window.
class PrintDesignDialog : public QWidget {
public:
  PrintDesignDialog(Ref ref, const QString& mode) {
    setObjectName(QStringLiteral("printDesignDialog"));
    setMaximumSize(1000, 850);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 12, 12, 12);
    v->addWidget(new PrintingDesignSection(ref, mode, this));
  }
  // The preferred size equals the maximum, so the card asks for its full size and can only be made
  // smaller.
  QSize sizeHint() const override { return {1000, 850}; }

protected:
  // Only the rounded shape is filled, which leaves the corners outside it unpainted.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(card, palette().window());
  }
};

}  // namespace

// Returns without waiting for the dialog, and its bool result is not used. Each call creates a new
// section with its own editor.
void openPrintDesignDialog(Ref ref, const QString& mode) {
  PopupOptions options = dialogOptions();
  options.name = QStringLiteral("printDesignDialog");
  detach(showDialog<bool>(ref, new PrintDesignDialog(ref, mode), options), QStringLiteral("openPrintDesignDialog"));
}
