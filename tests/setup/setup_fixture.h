#pragma once
// First-run setup tests: the sign-in fixture (virtual clock, test platform, a
// real database whose "admin" has the password kAdminPassword) with the
// settings holders loaded, and small readers of what was stored.

#include "signin/signin_fixture.h"

#include "base/security/password_hasher.h"
#include "state/printing/billing_preview_provider.h"
#include "state/settings/billing_settings_provider.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"

#include <QCborArray>
#include <QCborMap>

namespace setup_test {

using signin_test::kAdminPassword;

class SetupTest : public signin_test::ShellTest {
protected:
  // The four settings holders, each holding its record.
  void loadSettings() {
    Ref r = ref();
    auto& general = r.read(generalSettingsProvider);
    auto& billing = r.read(billingSettingsProvider);
    auto& invoice = r.read(billingPreviewProvider);
    auto& closing = r.read(closingSettingsProvider);
    ASSERT_TRUE(
        waitUntil([&] { return general.record() && billing.record() && invoice.record() && closing.record(); }));
  }
  SqlValue scalar(const QString& sql) {
    return run([sql](AppDatabase& d) { return d.customSelect(sql).front().at(0); });
  }
  QString text(const QString& sql) {
    const SqlValue v = scalar(sql);
    return v.isNull() ? QStringLiteral("<null>") : v.toText();
  }
  QString adminHash() { return text(QStringLiteral("SELECT password_hash FROM users WHERE username = 'admin'")); }

  // Stores the billing printer through the holder, as the settings pages do.
  void storeBillingPrinter(QString name, std::optional<QString> address, QString paper = QStringLiteral("80mm")) {
    BillingSettingsNotifier& billing = ref().read(billingSettingsProvider);
    BillingSettingsModel m = *billing.record();
    m.printerName = std::move(name);
    m.printerMacAddress = std::move(address);
    m.paperSize = std::move(paper);
    testing_support::runTask(billing.saveSettings(m));
  }
  const BillingSettingsModel& billing() { return *ref().read(billingSettingsProvider).record(); }
};

// A scan result as the Bluetooth service sends it.
inline QCborMap bleDevice(const QString& id, const QString& name) {
  QCborMap m;
  m.insert(QStringLiteral("remoteId"), id);
  m.insert(QStringLiteral("advName"), name);
  m.insert(QStringLiteral("platformName"), name);
  m.insert(QStringLiteral("rssi"), -60);
  return m;
}

}  // namespace setup_test
