#pragma once
// The print design editor: the design's options in four collapsible panels
// next to a live preview, with "Cancelar", "Probar" and "Guardar". The mode
// "billing" edits the invoice design, any other the closing design. Below a
// window 1100 wide the options and the preview are two tabs.
//
//   openPrintDesignDialog(ref, QStringLiteral("closing"));

#include "base/icons/app_icon.h"
#include "base/state/provider_container.h"
#include "state/printing/print_design_editor.h"

#include <QWidget>

#include <functional>
#include <memory>

class QBoxLayout;
class QLabel;
class QStackedLayout;
class QTabWidget;

// A panel of options for the design on show; `change` shows and stores a new design.
class PrintingPanel : public QWidget {
public:
  using Change = std::function<void(PrintDesign)>;
  explicit PrintingPanel(Change change, QWidget* parent = nullptr) : QWidget(parent), change_(std::move(change)) {}
  // Takes the design; a field takes its value only when it differs.
  virtual void setDesign(const PrintDesign& design) = 0;

protected:
  Change change_;
};

// The text fields float above the on-screen keyboard (KeyboardFloatingField, read through `ref`).
PrintingPanel* makePrintingHeaderPanel(Ref ref, const PrintDesign& design, PrintingPanel::Change change);
PrintingPanel* makePrintingDetailPanel(Ref ref, const PrintDesign& design, PrintingPanel::Change change);
PrintingPanel* makePrintingTotalPanel(Ref ref, const PrintDesign& design, PrintingPanel::Change change);
PrintingPanel* makePrintingFooterPanel(Ref ref, const PrintDesign& design, PrintingPanel::Change change);

// One collapsible panel: icon, bold title and chevron; its content exists only while open.
class PrintingExpandable : public QWidget {
public:
  PrintingExpandable(AppIcon icon, const QString& title, std::function<PrintingPanel*()> build,
                     std::function<void()> toggle, QWidget* parent = nullptr);
  void setExpanded(bool expanded);
  bool isExpanded() const { return content_ != nullptr; }
  PrintingPanel* content() const { return content_; }

private:
  std::function<PrintingPanel*()> build_;
  QBoxLayout* layout_;
  QLabel* chevron_;
  PrintingPanel* content_ = nullptr;
};

// The live preview for the design's paper: "a4" → the A4 preview, else the roll ticket.
QWidget* makePrintingPreviewSection(const PrintDesign& design, QWidget* parent = nullptr);

class PrintingDesignSection : public QWidget {
public:
  PrintingDesignSection(Ref ref, const QString& mode, QWidget* parent = nullptr);
  ~PrintingDesignSection() override;

  PrintDesignEditor& editor() { return *editor_; }
  bool showsTabs() const { return tabs_ != nullptr; }
  PrintingExpandable* panel(int index) const { return panels_[index]; }
  QWidget* preview() const { return preview_; }
  // The width the layout follows (the window's); tests may fix it.
  void setLayoutWidth(int width);
  // Taps the title row of panel `index`.
  void togglePanelAt(int index) { togglePanel(index); }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void rebuild();
  void rebuildBody();
  void refreshPreview();
  void togglePanel(int index);
  void change(PrintDesign design);
  void close();

  Ref ref_;
  std::unique_ptr<PrintDesignEditor> editor_;
  QStackedLayout* stack_ = nullptr;
  QWidget* loading_ = nullptr;
  QLabel* error_ = nullptr;
  QWidget* ready_ = nullptr;
  QBoxLayout* body_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QWidget* options_ = nullptr;
  QBoxLayout* previewHost_ = nullptr;
  QWidget* preview_ = nullptr;
  PrintingExpandable* panels_[PrintDesignEditor::kPanels] = {};
  int layoutWidth_ = -1;
  bool sideBySide_ = false;
};

// The section in a dialog of at most 1000 × 850 over the page (an in-window
// popup, as every dialog).
void openPrintDesignDialog(Ref ref, const QString& mode);
