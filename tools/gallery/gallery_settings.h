#pragma once
// Settings pictures: fakes for the system printer list and the Bluetooth scan,
// and a way to open one expandable card of a settings page.
//
//   gallery --route /ajustes/facturacion --card 1 --printers "Epson L3150,HP LaserJet"
//   gallery --route /ajustes/caja --card 2 --ble "01=TM-20,02=PT-210" --scan

#include <engine/binary_messenger.h>

#include <QString>
#include <QStringList>

class QWidget;

void installPrinterListFake(engine::EngineMessenger& messenger, const QStringList& names);
// "id=name,id=name": the devices every scan reports.
void installBleFake(engine::EngineMessenger& messenger, const QString& devices);
// Opens card `index` of the settings page shown in `root`; false when there is none.
bool openSettingsCard(QWidget* root, int index);
// Starts a Bluetooth scan in the open printer section; false when there is none.
bool startPrinterScan(QWidget* root);
