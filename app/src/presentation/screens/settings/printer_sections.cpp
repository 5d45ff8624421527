/*
 * Sets up three settings sections that store what they are given, take an object name and install
 * an empty layout.
 */
#include "presentation/screens/settings/printer_sections.h"

#include <QVBoxLayout>

BillingPrinterSection::BillingPrinterSection(Ref ref, BillingSettingsModel record, BillingEdit edit, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)), record_(std::move(record)), edit_(std::move(edit)) {
  setObjectName(QStringLiteral("BillingPrinterSection"));
  // A layout constructed with the widget installs itself and is owned by it, so the pointer need
  // not be kept; layout() finds it.
  new QVBoxLayout(this);
}

CashPrinterSection::CashPrinterSection(Ref ref, ClosingPreviewModel record, ClosingEdit edit, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)), record_(std::move(record)), edit_(std::move(edit)) {
  setObjectName(QStringLiteral("CashPrinterSection"));
  new QVBoxLayout(this);
}

InventoryPrinterSection::InventoryPrinterSection(Ref ref, QWidget* parent) : QWidget(parent), ref_(std::move(ref)) {
  setObjectName(QStringLiteral("InventoryPrinterSection"));
  new QVBoxLayout(this);
}
