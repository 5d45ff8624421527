#pragma once
// Live previews of the invoice print design on fixed sample content: an A4
// sheet (800 wide, scaled down to fit) and a roll ticket (480 wide at × 1.05
// for "ticket_80", else 400). They read only the design.

#include "domain/printing/billing_preview_model.h"

#include <QWidget>

class QFrame;

// Shows a fixed-size sheet scaled down, keeping its proportions, when the
// width given is narrower; the sheet stays a child, so its texts can be read.
class ScaledSheet : public QWidget {
public:
  explicit ScaledSheet(QFrame* sheet, QWidget* parent = nullptr);
  QFrame* sheet() const { return sheet_; }
  double scale() const;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QFrame* sheet_;
};

class A4PreviewWidget : public QWidget {
public:
  explicit A4PreviewWidget(const BillingPreviewModel& design, QWidget* parent = nullptr);
  static constexpr int kSheetWidth = 800;
};

class TicketPreviewWidget : public QWidget {
public:
  TicketPreviewWidget(const BillingPreviewModel& design, const QString& paperKey, QWidget* parent = nullptr);
};
