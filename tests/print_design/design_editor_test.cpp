// The print design editor without widgets: loading then the stored design,
// the accordion, changes stored as made ("Cancelar" keeps them), the test
// print always on the PDF path, and quick keystrokes never showing an older text.

#include "print_db_fixture.h"

#include "store/engine/app_database.h"
#include "data/settings/billing_settings_repository.h"
#include "state/printing/print_design_editor.h"
#include "state/printing/billing_preview_provider.h"
#include "state/printing/print_output_provider.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/settings_access_providers.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using testing_support::runTask;

// The helpers write and read the design through the repository, past the editor and its provider,
// so a test can tell what is stored from what is only shown.
class DesignEditorTest : public print_design_test::PrintDbTest {
protected:
  // The design is captured by value, as the work runs inside a task. Call this before load(), so
  // that the first read finds the stored design.
  void storeBilling(BillingPreviewModel d) {
    runTask(container_->read(billingSettingsRepositoryProvider).run([d](BillingSettingsRepository& r) {
      r.savePreview(d);
      return 0;
    }));
  }
  BillingPreviewModel storedBilling() {
    return runTask(container_->read(billingSettingsRepositoryProvider).run([](BillingSettingsRepository& r) {
      return r.loadPreview();
    }));
  }
  // Waits for the notifier's first load and then handles the posted events, so that editors
  // already listening have taken over the loaded design.
  template <class N>
  void load(N& notifier) {
    runTask(untilLoaded(&notifier));
    testing_support::pumpEvents();
  }
};

QString nameOf(const PrintDesign& d) {
  // One generic lambda serves every design in the variant, so each of them must have a
  // businessName.
  return std::visit([](const auto& m) { return m.businessName; }, d);
}

TEST_F(DesignEditorTest, LoadingThenTheStoredDesign) {
  BillingPreviewModel stored;
  stored.businessName = QStringLiteral("Panadería La Espiga");
  stored.paperSize = QStringLiteral("A4");
  storeBilling(stored);
  // Built before the provider has loaded, which is the only way to see the loading phase.
  PrintDesignEditor editor(ref(), QStringLiteral("billing"));
  EXPECT_EQ(editor.phase(), PrintDesignEditor::Phase::Loading);
  EXPECT_EQ(nameOf(editor.design()), QString());  // the default design meanwhile
  EXPECT_EQ(std::get<BillingPreviewModel>(editor.design()).footerMessage, "¡GRACIAS POR SU COMPRA!");
  // The editor is not touched here. Loading the provider it follows is enough to make it ready.
  load(ref().read(billingPreviewProvider));
  EXPECT_EQ(editor.phase(), PrintDesignEditor::Phase::Ready);
  EXPECT_EQ(nameOf(editor.design()), "Panadería La Espiga");
  EXPECT_EQ(editor.title(), "Diseño de factura");
  EXPECT_EQ(editor.heading(), "Personalizar Factura");

  PrintDesignEditor closing(ref(), QStringLiteral("closing"));
  EXPECT_EQ(closing.title(), "Diseño de reporte de caja");
  EXPECT_EQ(closing.heading(), "Personalizar Cierre");
  load(ref().read(closingSettingsProvider));
  EXPECT_TRUE(std::holds_alternative<ClosingPreviewModel>(closing.design()));
  // Only the start is compared, as what follows the line break depends on the error.
  EXPECT_TRUE(closing.errorText().startsWith(QStringLiteral("Error configuración cierre:\n")));
}

TEST_F(DesignEditorTest, Accordion) {
  PrintDesignEditor editor(ref(), QStringLiteral("billing"));
  // -1 means that no panel is open; otherwise the number is that of the single open one.
  EXPECT_EQ(editor.openPanel(), -1);
  editor.togglePanel(0);
  EXPECT_EQ(editor.openPanel(), 0);
  editor.togglePanel(2);  // opening one closes the other
  EXPECT_EQ(editor.openPanel(), 2);
  editor.togglePanel(2);  // tapping the open one closes it
  EXPECT_EQ(editor.openPanel(), -1);
}

TEST_F(DesignEditorTest, ChangesAreStoredAsMadeSoCancelKeepsThem) {
  load(ref().read(billingPreviewProvider));
  {
    PrintDesignEditor editor(ref(), QStringLiteral("billing"));
    BillingPreviewModel d = std::get<BillingPreviewModel>(editor.design());
    d.businessName = QStringLiteral("Nuevo nombre");
    // The change is stored when this task ends, without any call to save().
    runTask(editor.change(d));
    EXPECT_EQ(nameOf(editor.design()), "Nuevo nombre");
  }  // "Cancelar": the editor goes, nothing else happens
  EXPECT_EQ(storedBilling().businessName, "Nuevo nombre");
  // The provider is still loaded in the container, so the new editor has the changed design at
  // once and needs no second load.
  PrintDesignEditor again(ref(), QStringLiteral("billing"));
  EXPECT_EQ(nameOf(again.design()), "Nuevo nombre");
  // Saving succeeds even when there is nothing left to store.
  EXPECT_TRUE(runTask(again.save()));
}

TEST_F(DesignEditorTest, TestPrintsAlwaysTakeThePdfPath) {
  // With the recorder on and the Sunmi printer in the stored design, a print that followed the
  // design would leave a transcript. The empty transcript at the end shows that neither test print
  // did.
  platform.enableSunmiRecorder();
  BillingPreviewModel sunmi;
  sunmi.printerName = QStringLiteral("Sunmi");
  storeBilling(sunmi);
  load(ref().read(billingPreviewProvider));
  load(ref().read(closingSettingsProvider));
  PrintDesignEditor billing(ref(), QStringLiteral("billing"));
  const PrintOutcome invoice = drive(billing.testPrint(PrintContext::none()));
  EXPECT_TRUE(invoice.handedOver()) << invoice.error.toStdString();
  // Each design has a file name of its own, so one test print does not overwrite the other.
  EXPECT_EQ(QFileInfo(invoice.filePath).fileName(), "test_factura.pdf");
  PrintDesignEditor closing(ref(), QStringLiteral("closing"));
  const PrintOutcome report = drive(closing.testPrint(PrintContext::none()));
  EXPECT_EQ(QFileInfo(report.filePath).fileName(), "test_cierre.pdf");
  EXPECT_EQ(viewer->calls.size(), 2u);
  EXPECT_TRUE(sunmiTranscript().isEmpty());
}

// The viewer belongs to the container: a second application root's test print
// goes to that root's viewer, and this one's to this one's.
TEST_F(DesignEditorTest, EachContainerPrintsToItsOwnViewer) {
  // Declared before the container so that the directory outlives the database opened in it.
  QTemporaryDir otherDir;
  const QString path = otherDir.path();
  ProviderContainer other({appDatabaseProvider.overrideWith([path](Ref&) {
    return std::make_unique<AppDatabase>(path, schemaMigrationStrategy(QStringLiteral("482913")));
  })});
  auto otherViewer = std::make_shared<RecordingViewerLauncher>();
  // Set before any print, because the container would otherwise use the launcher it came with.
  other.read(printOutputProvider).viewer = otherViewer;
  load(other.read(billingPreviewProvider));
  load(ref().read(billingPreviewProvider));
  PrintDesignEditor theirs(other.ref(), QStringLiteral("billing"));
  EXPECT_TRUE(drive(theirs.testPrint(PrintContext::none())).handedOver());
  EXPECT_EQ(otherViewer->calls.size(), 1u);
  // Checked before this root prints as well; with both counts at one, a mix-up could no longer be
  // seen.
  EXPECT_TRUE(viewer->calls.empty());
  PrintDesignEditor mine(ref(), QStringLiteral("billing"));
  EXPECT_TRUE(drive(mine.testPrint(PrintContext::none())).handedOver());
  EXPECT_EQ(viewer->calls.size(), 1u);
  EXPECT_EQ(otherViewer->calls.size(), 1u);
  // An empty task as the last one lets earlier database work of the second container end before
  // that container is destroyed.
  runTask(other.read(appDatabaseProvider).run([](AppDatabase&) { return 0; }));
}

TEST_F(DesignEditorTest, QuickKeystrokesNeverShowAnOlderText) {
  load(ref().read(billingPreviewProvider));
  PrintDesignEditor editor(ref(), QStringLiteral("billing"));
  QStringList shown;
  // Connected after the load, so the list holds only what the keystrokes cause. The design is read
  // inside the signal, just as the preview would read it.
  QObject::connect(&editor.previewNotifier(), &NotifierBase::changed, [&] { shown << nameOf(editor.design()); });
  BillingPreviewModel d = std::get<BillingPreviewModel>(editor.design());
  // The tasks are collected instead of awaited one by one: each change starts at once, so twenty
  // are under way together and an older one could finish late.
  std::vector<QCoro::Task<void>> typing;
  for (int i = 1; i <= 20; ++i) {
    // The length of the name tells which keystroke it came from: the third is "nnn".
    d.businessName = QString(i, u'n');
    typing.push_back(editor.change(d));
  }
  for (QCoro::Task<void>& t : typing) runTask(std::move(t));
  testing_support::pumpEvents();
  // One signal for each keystroke. The lengths must then run from 1 to 20 without a step back,
  // since a late result that restored an older text would break the row.
  ASSERT_EQ(shown.size(), 20);
  for (qsizetype i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].size(), i + 1);
  EXPECT_EQ(nameOf(editor.design()), QString(20, u'n'));
  // The last keystroke must also win in the database, where the twenty writes arrive one after
  // another.
  EXPECT_EQ(storedBilling().businessName, QString(20, u'n'));
}

}  // namespace
