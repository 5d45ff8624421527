#pragma once
// Live previews of the closing report's print design on fixed sample
// figures: a roll ticket (480 wide at × 1.05 for "ticket_80", else 400) and
// an A4 page (794 wide, scaled down to fit). They read only the design.

#include "domain/register/closing_preview_model.h"

#include <QWidget>

class TicketClosingPreviewWidget : public QWidget {
public:
  TicketClosingPreviewWidget(const ClosingPreviewModel& design, const QString& paperKey, QWidget* parent = nullptr);
};

class A4ClosingPreviewWidget : public QWidget {
public:
  explicit A4ClosingPreviewWidget(const ClosingPreviewModel& design, QWidget* parent = nullptr);
  static constexpr int kSheetWidth = 794;
};
