// The wizard's printing page apart from its widgets: how it opens from the
// stored printer, what "Continuar" stores, and the Bluetooth LE scan.

#include "setup_fixture.h"

#include "support/scoped_console_sink.h"
#include "state/setup/setup_printer_form.h"

#include <engine/channels.h>

using namespace setup_test;

namespace {

class SetupPrinterFormTest : public SetupTest {
protected:
  // The form opens from the record in the billing holder, so the holders are loaded before a test
  // body builds one. A fatal failure in here makes GoogleTest skip the body.
  void SetUp() override { loadSettings(); }

  QStringList names(const SetupPrinterForm& form) {
    QStringList out;
    for (const SetupBleDevice& d : form.foundDevices()) out << d.name;
    return out;
  }

  // Declared before the sink, whose callback appends to it, so the list is still alive when the
  // sink is destroyed.
  QStringList console;  // what the form printed for the developer
  testing_support::ScopedConsoleSink consoleSink{[this](const QString& line) { console << line; }};
};

// Sets just the two fields that decide the connection type; the others keep the model's defaults.
BillingSettingsModel storedPrinter(QString name, std::optional<QString> address) {
  BillingSettingsModel m;
  m.printerName = std::move(name);
  m.printerMacAddress = std::move(address);
  return m;
}

}  // namespace

TEST(SetupPrinterFormRules, TheStoredPrinterDecidesTheConnectionType) {
  // The rules apply in order: the exact name "Sunmi", then a non-empty address, then a non-empty
  // name, and Bluetooth when there is nothing at all. "Sunmi" with "AA:BB" is therefore the
  // built-in printer, while "sunmi" without an address is just the name of a system printer.
  struct Case {
    const char* name;
    std::optional<QString> address;
    const QString& type;
  } cases[] = {
      {"Sunmi", QStringLiteral("AA:BB"), SetupPrinterForm::kSunmi},  // the built-in printer wins
      {"TM-P20", QStringLiteral("AA:BB"), SetupPrinterForm::kBluetooth},
      {"HP LaserJet", std::nullopt, SetupPrinterForm::kSystem},
      {"HP LaserJet", QString(), SetupPrinterForm::kSystem},  // an empty address links nothing
      {"", std::nullopt, SetupPrinterForm::kBluetooth},
      {"sunmi", std::nullopt, SetupPrinterForm::kSystem},  // "Sunmi" is exact
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetupPrinterForm::connectionTypeFor(storedPrinter(QString::fromUtf8(c.name), c.address)), c.type)
        << c.name;
  }
}

TEST(SetupPrinterFormRules, ContinuarMapsTheChoiceByConnectionType) {
  const BillingSettingsModel held = storedPrinter(QStringLiteral("Viejo"), QStringLiteral("11:22"));
  // Sunmi and system printers clear the address to an empty text, which this comparison tells
  // apart from no value. The system name is trimmed. Bluetooth takes the linked address and, when
  // nothing was linked, falls back to the held one: no link gives "11:22", not an empty address.
  struct Case {
    const QString& type;
    const char* typedName;
    std::optional<QString> linked;
    const char* name;
    std::optional<QString> address;
  } cases[] = {
      {SetupPrinterForm::kSunmi, "TM-P20", QStringLiteral("AA:BB"), "Sunmi", QString()},
      {SetupPrinterForm::kSystem, " HP LaserJet ", QStringLiteral("AA:BB"), "HP LaserJet", QString()},
      {SetupPrinterForm::kSystem, "", std::nullopt, "", QString()},  // "Ninguna" chosen
      {SetupPrinterForm::kBluetooth, "TM-P20", QStringLiteral("AA:BB"), "TM-P20", QStringLiteral("AA:BB")},
      {SetupPrinterForm::kBluetooth, "TM-P20", std::nullopt, "TM-P20", QStringLiteral("11:22")},  // stored one stays
  };
  for (const Case& c : cases) {
    SetupPrinterForm::Choices choices;
    choices.autoPrint = true;
    choices.paperSize = QStringLiteral("58mm");
    choices.connectionType = c.type;
    choices.printerName = QString::fromUtf8(c.typedName);
    choices.linkedAddress = c.linked;
    const BillingSettingsModel out = SetupPrinterForm::mapped(held, choices);
    EXPECT_EQ(out.printerName, QString::fromUtf8(c.name)) << c.type.toStdString() << " " << c.typedName;
    EXPECT_EQ(out.printerMacAddress, c.address) << c.type.toStdString() << " " << c.typedName;
    EXPECT_TRUE(out.autoPrint);
    EXPECT_EQ(out.paperSize, QStringLiteral("58mm"));
    EXPECT_EQ(out.showQuantityDialog, held.showQuantityDialog);  // the rest of the record is kept
  }
}

TEST_F(SetupPrinterFormTest, OpensFromTheStoredSettingsAndMatchesThePaperIgnoringCase) {
  // The paper is stored in lower case so that the match with "A4" below depends on ignoring case.
  storeBillingPrinter(QStringLiteral("TM-P20"), QStringLiteral("AA:BB:CC"), QStringLiteral("a4"));
  SetupPrinterForm form(ref());
  EXPECT_EQ(form.connectionType(), SetupPrinterForm::kBluetooth);
  EXPECT_EQ(form.linkedName(), QStringLiteral("TM-P20"));
  EXPECT_EQ(form.linkedAddress(), QStringLiteral("AA:BB:CC"));
  EXPECT_TRUE(form.isPaperSelected(QStringLiteral("A4")));
  EXPECT_FALSE(form.isPaperSelected(QStringLiteral("80mm")));
  // The choices stay in the form until next() saves them. The printer is not touched here, so its
  // stored address must come through the save unchanged.
  form.choosePaper(QStringLiteral("58mm"));
  form.setAutoPrint(true);
  ASSERT_TRUE(testing_support::runTask(form.next()));
  EXPECT_EQ(billing().paperSize, QStringLiteral("58mm"));
  EXPECT_TRUE(billing().autoPrint);
  EXPECT_EQ(text(QStringLiteral("SELECT paper_size FROM billing_settings")), QStringLiteral("58mm"));
  EXPECT_EQ(text(QStringLiteral("SELECT printer_mac_address FROM billing_settings")), QStringLiteral("AA:BB:CC"));
}

TEST_F(SetupPrinterFormTest, SunmiAndNingunaAreStoredAsTheirNames) {
  storeBillingPrinter(QStringLiteral("TM-P20"), QStringLiteral("AA:BB"));
  {
    // Each form lives in its own block, so the second one opens from what the first one stored.
    SetupPrinterForm form(ref());
    form.setConnectionType(SetupPrinterForm::kSunmi);
    ASSERT_TRUE(testing_support::runTask(form.next()));
  }
  EXPECT_EQ(text(QStringLiteral("SELECT printer_name FROM billing_settings")), QStringLiteral("Sunmi"));
  EXPECT_EQ(text(QStringLiteral("SELECT printer_mac_address FROM billing_settings")), QString());
  {
    SetupPrinterForm form(ref());
    EXPECT_EQ(form.connectionType(), SetupPrinterForm::kSunmi);
    form.setConnectionType(SetupPrinterForm::kSystem);
    const QStringList printers{QStringLiteral("Epson"), QStringLiteral("HP")};
    form.chooseSystemPrinter(QStringLiteral("HP"));
    // The selection is looked up among the installed printers given to it, so the same call can
    // serve whatever list is current.
    EXPECT_EQ(form.systemSelection(printers), QStringLiteral("HP"));
    form.chooseSystemPrinter(SetupPrinterForm::kNoPrinter);
    EXPECT_EQ(form.systemSelection(printers), SetupPrinterForm::kNoPrinter);
    ASSERT_TRUE(testing_support::runTask(form.next()));
  }
  // kNoPrinter is a choice in the selector, not a printer name: it is stored as an empty name with
  // an empty address.
  EXPECT_EQ(billing().printerName, QString());
  EXPECT_EQ(billing().printerMacAddress, QString());
}

TEST_F(SetupPrinterFormTest, APrinterNoLongerInstalledIsKeptUntilAnotherIsChosen) {
  storeBillingPrinter(QStringLiteral("Epson Viejo"), std::nullopt);
  SetupPrinterForm form(ref());
  EXPECT_EQ(form.connectionType(), SetupPrinterForm::kSystem);
  // The selector can offer only installed printers and so shows kNoPrinter, while the form still
  // holds the old name. Saving what the selector shows would erase a printer the user never
  // changed.
  EXPECT_EQ(form.systemSelection({QStringLiteral("HP")}), SetupPrinterForm::kNoPrinter);
  EXPECT_EQ(form.printerName(), QStringLiteral("Epson Viejo"));
  ASSERT_TRUE(testing_support::runTask(form.next()));
  EXPECT_EQ(text(QStringLiteral("SELECT printer_name FROM billing_settings")), QStringLiteral("Epson Viejo"));
}

TEST_F(SetupPrinterFormTest, AFailedSaveStaysWithItsMessageAndNoRecordAdvancesWithoutSaving) {
  int saves = 0;
  // This save replaces the usual one. The co_return after the throw is never reached, but it makes
  // the lambda a coroutine, so the exception arrives when the task is awaited and not at the call.
  SetupPrinterForm failing(ref(), [&saves](BillingSettingsModel) -> QCoro::Task<void> {
    ++saves;
    throw std::runtime_error("disco lleno");
    co_return;
  });
  // False keeps the wizard on this page, with the error set for display.
  EXPECT_FALSE(testing_support::runTask(failing.next()));
  EXPECT_EQ(failing.error(), SetupPrinterForm::kSaveFailed);
  EXPECT_EQ(saves, 1);

  // Without a held record (the row cannot be read: the load fails): nothing to save into.
  run([](AppDatabase& d) { d.customStatement(QStringLiteral("DROP TABLE billing_settings")); });
  // Dropping the table does not by itself empty the holder; the new load has to fail before
  // record() becomes null.
  ref().invalidate(billingSettingsProvider);
  ASSERT_TRUE(waitUntil([&] { return ref().read(billingSettingsProvider).state().hasError(); }));
  ASSERT_EQ(ref().read(billingSettingsProvider).record(), nullptr);
  SetupPrinterForm form(ref(), [&saves](BillingSettingsModel) -> QCoro::Task<void> {
    ++saves;
    co_return;
  });
  EXPECT_TRUE(testing_support::runTask(form.next()));
  // Still 1 from the failing form: without a record, next() returns true and never calls the save.
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(form.error());
}

TEST_F(SetupPrinterFormTest, WithoutBluetoothTheScanDoesNothing) {
  SetupPrinterForm form(ref());
  EXPECT_FALSE(runVirtual(form.startScan()));
  EXPECT_FALSE(form.isScanning());
  // Support is asked about first, so no scan request reaches the channel.
  EXPECT_TRUE(
      platform.calls(QString::fromLatin1(engine::channels::kBleCentral), QStringLiteral("startScan")).isEmpty());
  // No service answering at all counts the same.
  platform.unregister(QString::fromLatin1(engine::channels::kBleCentral));
  EXPECT_FALSE(runVirtual(form.startScan()));
}

TEST_F(SetupPrinterFormTest, TheScanListsNamedDevicesOnceAndLinksTheTappedOne) {
  platform.setBleSupported(true);
  storeBillingPrinter(QString(), std::nullopt);
  SetupPrinterForm form(ref());
  ASSERT_EQ(form.connectionType(), SetupPrinterForm::kBluetooth);
  // The task is kept and not awaited yet, because the scan has to be in progress while the test
  // sends results and moves the clock.
  QCoro::Task<bool> scan = form.startScan();
  ASSERT_TRUE(waitUntil([&] { return form.isScanning(); }));
  drain();
  EXPECT_TRUE(form.foundDevices().isEmpty());
  // Each event is the whole list so far.
  platform.emitScanResults(
      {bleDevice(QStringLiteral("AA:01"), QStringLiteral("TM-P20")), bleDevice(QStringLiteral("AA:02"), QString())});
  platform.emitScanResults({bleDevice(QStringLiteral("AA:01"), QStringLiteral("TM-P20")),
                            bleDevice(QStringLiteral("AA:02"), QString()),
                            bleDevice(QStringLiteral("AA:03"), QStringLiteral("MTP-II")),
                            bleDevice(QStringLiteral("AA:01"), QStringLiteral("TM-P20 (otra vez)"))});
  drain();
  // From the first list AA:01 is taken and the nameless AA:02 skipped. The second list adds AA:03,
  // and the repeated AA:01 changes nothing, so its first name stays.
  EXPECT_EQ(names(form), (QStringList{QStringLiteral("TM-P20"), QStringLiteral("MTP-II")}));
  EXPECT_EQ(form.foundDevices().front().id, QStringLiteral("AA:01"));
  // Stops 100 ms short of the end, then steps 200 ms across it, to catch a scan that ends early as
  // well as one that never ends.
  advance(SetupPrinterForm::kScanMs - 100);
  EXPECT_TRUE(form.isScanning());
  advance(200);
  EXPECT_FALSE(form.isScanning());
  EXPECT_TRUE(runVirtual(std::move(scan)));
  const auto starts = platform.calls(QString::fromLatin1(engine::channels::kBleCentral), QStringLiteral("startScan"));
  ASSERT_EQ(starts.size(), 1);
  // Compared with a literal and not with kScanMs, so changing the constant is noticed here.
  EXPECT_EQ(starts.front().args.toMap().value(QStringLiteral("timeoutMs")).toInteger(), 5000);

  // Index 1 is MTP-II with the id AA:03. Linking replaces both the name and the address that
  // next() will store.
  form.link(form.foundDevices().at(1));
  EXPECT_EQ(form.linkedName(), QStringLiteral("MTP-II"));
  EXPECT_EQ(form.printerName(), QStringLiteral("MTP-II"));
  ASSERT_TRUE(testing_support::runTask(form.next()));
  EXPECT_EQ(billing().printerName, QStringLiteral("MTP-II"));
  EXPECT_EQ(billing().printerMacAddress, QStringLiteral("AA:03"));
}

TEST_F(SetupPrinterFormTest, ASecondScanStartsEmptyThenTheLatestListIsRepeatedToIt) {
  platform.setBleSupported(true);
  SetupPrinterForm form(ref());
  runVirtual(form.startScan());
  // The first scan has already finished, yet this list still reaches the form: its subscription
  // lasts beyond the scan.
  platform.emitScanResults({bleDevice(QStringLiteral("AA:01"), QStringLiteral("TM-P20"))});
  drain();
  ASSERT_EQ(form.foundDevices().size(), 1);

  // The fake keeps its latest list until the new scan publishes an empty one,
  // so the new listener first gets the earlier devices back.
  QStringList seen;
  // Records the size of the list at each change signal, because the moment when it is empty is
  // over by the time the test looks again.
  QObject::connect(&form, &SetupPrinterForm::changed, [&] { seen << QString::number(form.foundDevices().size()); });
  QCoro::Task<bool> again = form.startScan();
  ASSERT_TRUE(waitUntil([&] { return form.isScanning(); }));
  EXPECT_EQ(seen.value(0), QStringLiteral("0"));  // emptied when the scan starts
  drain();
  EXPECT_EQ(names(form), QStringList{QStringLiteral("TM-P20")});
  platform.emitScanResults({bleDevice(QStringLiteral("BB:07"), QStringLiteral("Nueva"))});
  drain();
  // AA:01 is missing from the last event but stays listed. The form adds devices it has not seen
  // and does not remove those that an event leaves out.
  EXPECT_EQ(names(form), (QStringList{QStringLiteral("TM-P20"), QStringLiteral("Nueva")}));
  runVirtual(std::move(again));
}

TEST_F(SetupPrinterFormTest, AScanThatCannotStartIsPrintedAndEndsAfterFiveSeconds) {
  platform.setBleSupported(true);
  platform.answerError(QString::fromLatin1(engine::channels::kBleCentral), QStringLiteral("startScan"),
                       QStringLiteral("scan-failed"), QStringLiteral("adaptador apagado"));
  SetupPrinterForm form(ref());
  QCoro::Task<bool> scan = form.startScan();
  // The refusal comes back asynchronously, so the printed line is the sign that it has arrived.
  ASSERT_TRUE(waitUntil([&] { return console.size() == 1; }));
  EXPECT_TRUE(console.front().startsWith(SetupPrinterForm::kScanFailed)) << console.front().toStdString();
  EXPECT_TRUE(console.front().contains(QStringLiteral("adaptador apagado")));
  // A refused start does not cut the scan short; the form goes on showing it until kScanMs has
  // passed.
  EXPECT_TRUE(form.isScanning());
  advance(SetupPrinterForm::kScanMs);
  EXPECT_FALSE(form.isScanning());
  runVirtual(std::move(scan));
}

TEST_F(SetupPrinterFormTest, ResultsAfterThePageIsGoneChangeNothing) {
  platform.setBleSupported(true);
  // Held by pointer so that the form can be destroyed while its scan is still waiting.
  auto form = std::make_unique<SetupPrinterForm>(ref());
  QCoro::Task<bool> scan = form->startScan();
  ASSERT_TRUE(waitUntil([&] { return form->isScanning(); }));
  form.reset();  // the subscription goes with it
  platform.emitScanResults({bleDevice(QStringLiteral("AA:01"), QStringLiteral("TM-P20"))});
  advance(SetupPrinterForm::kScanMs);
  // The scan resumes after the form is gone, so from then on it must not use the form's members.
  // It still completes, and with true.
  EXPECT_TRUE(runVirtual(std::move(scan)));
}
