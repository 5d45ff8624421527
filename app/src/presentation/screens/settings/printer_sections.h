#pragma once
// The printer cards of the billing, cash and inventory pages. Their panels
// (connection type, system printers, Bluetooth, paper, test print) are not
// built yet: each section is an empty body behind its final constructor.

#include "core/state/provider_container.h"
#include "domain/models/billing_settings_model.h"
#include "domain/models/closing_preview_model.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

// What a section hands its change to: applied to the record held when the
// write's turn comes, stored, then published.
using BillingEdit = std::function<QCoro::Task<void>(std::function<void(BillingSettingsModel&)>)>;
using ClosingEdit = std::function<QCoro::Task<void>(std::function<void(ClosingPreviewModel&)>)>;

class BillingPrinterSection : public QWidget {
public:
  BillingPrinterSection(Ref ref, BillingSettingsModel record, BillingEdit edit, QWidget* parent = nullptr);
  void setRecord(BillingSettingsModel record) { record_ = std::move(record); }

private:
  Ref ref_;
  BillingSettingsModel record_;
  BillingEdit edit_;
};

class CashPrinterSection : public QWidget {
public:
  CashPrinterSection(Ref ref, ClosingPreviewModel record, ClosingEdit edit, QWidget* parent = nullptr);
  void setRecord(ClosingPreviewModel record) { record_ = std::move(record); }

private:
  Ref ref_;
  ClosingPreviewModel record_;
  ClosingEdit edit_;
};

class InventoryPrinterSection : public QWidget {
public:
  explicit InventoryPrinterSection(Ref ref, QWidget* parent = nullptr);

private:
  Ref ref_;
};
