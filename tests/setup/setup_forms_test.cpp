// The first-run wizard's rules apart from its widgets: the business and
// password checks, the saves and their order, the finish, and the user list.

#include "setup_fixture.h"

#include "state/setup/setup_forms.h"
#include "state/access/user_provider.h"

using namespace setup_test;

namespace {

class SetupFormsTest : public SetupTest {};

}  // namespace

TEST(SetupBusinessForm, ChecksTheTrimmedTextsInOrder) {
  struct Case {
    const char* name;
    const char* email;
    std::optional<QString> error;
  } cases[] = {
      {"   ", "ana@tienda.com", SetupBusinessForm::kNameMissing},
      {"", "", SetupBusinessForm::kNameMissing},  // the name is checked first
      {"Panadería", "  ", SetupBusinessForm::kEmailMissing},
      {"Panadería", "ana@tienda", SetupBusinessForm::kEmailInvalid},        // no point after the at sign
      {"Panadería", "ana@tienda@x.com", SetupBusinessForm::kEmailInvalid},  // a second at sign
      {"Panadería", "@tienda.com", SetupBusinessForm::kEmailInvalid},       // nothing before the at sign
      {"Panadería", "ana@.com", SetupBusinessForm::kEmailInvalid},          // nothing before the point
      {"Panadería", "ana@tienda.", SetupBusinessForm::kEmailInvalid},       // nothing after the point
      {"Panadería", "ana@tienda.com", std::nullopt},
      {" Panadería ", " ana@mi.tienda.cr ", std::nullopt},
  };
  for (const Case& c : cases) {
    const SetupBusinessFields typed{QString::fromUtf8(c.name), {}, {}, QString::fromUtf8(c.email)};
    EXPECT_EQ(SetupBusinessForm::validate(SetupBusinessForm::trimmed(typed)), c.error) << c.name << " / " << c.email;
  }
  const SetupBusinessFields t = SetupBusinessForm::trimmed(
      {QStringLiteral(" a "), QStringLiteral(" 2222 "), QStringLiteral(" San José "), QStringLiteral(" x@y.z ")});
  EXPECT_EQ(t.name, QStringLiteral("a"));
  EXPECT_EQ(t.phone, QStringLiteral("2222"));
  EXPECT_EQ(t.address, QStringLiteral("San José"));
  EXPECT_EQ(t.email, QStringLiteral("x@y.z"));
}

TEST(SetupPasswordForm, RefusesBlankBordersAndChecksTheTextsAsTyped) {
  struct Case {
    const char* password;
    const char* confirmation;
    std::optional<QString> error;
  } cases[] = {
      {"", "", SetupPasswordForm::kBothEmpty},
      {"   ", " ", SetupPasswordForm::kBothEmpty},
      {" 123456 ", " 123456 ", SetupPasswordForm::kBlankBorders},
      {"123456 ", "123456", SetupPasswordForm::kBlankBorders},
      {"123456", "\t123456", SetupPasswordForm::kBlankBorders},
      {"", " abc", SetupPasswordForm::kBlankBorders},
      {"12345", "12345", SetupPasswordForm::kTooShort},
      {"", "123456", SetupPasswordForm::kTooShort},  // an empty new password with a confirmation
      {"123456", "123457", SetupPasswordForm::kMismatch},
      {"123456", "", SetupPasswordForm::kMismatch},
      {"pan dulce", "pan dulce", std::nullopt},  // blanks inside are part of the password
      {"123456", "123456", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetupPasswordForm::validate(QString::fromUtf8(c.password), QString::fromUtf8(c.confirmation)), c.error)
        << '"' << c.password << "\" / \"" << c.confirmation << '"';
  }
}

TEST_F(SetupFormsTest, BusinessDataGoesToBothDesignsThenTheEmailInThatOrder) {
  loadSettings();
  QStringList order;
  auto a =
      ref().listen<BillingPreviewNotifier>(billingPreviewProvider, [&](auto&) { order << QStringLiteral("factura"); });
  auto b =
      ref().listen<ClosingSettingsNotifier>(closingSettingsProvider, [&](auto&) { order << QStringLiteral("cierre"); });
  auto c =
      ref().listen<GeneralSettingsNotifier>(generalSettingsProvider, [&](auto&) { order << QStringLiteral("correo"); });

  // Name and e-mail only: the designs get an empty phone and address.
  testing_support::runTask(SetupBusinessForm::save(ref(), {QStringLiteral("Panadería Sol"), QString(), QString(),
                                                           QStringLiteral("sol@pan.cr")}));
  EXPECT_EQ(order, (QStringList{QStringLiteral("factura"), QStringLiteral("cierre"), QStringLiteral("correo")}));
  EXPECT_EQ(text(QStringLiteral("SELECT business_name FROM billing_settings")), QStringLiteral("Panadería Sol"));
  EXPECT_EQ(text(QStringLiteral("SELECT phone FROM billing_settings")), QString());
  EXPECT_EQ(text(QStringLiteral("SELECT address FROM billing_settings")), QString());
  EXPECT_EQ(text(QStringLiteral("SELECT business_name FROM closing_settings_table")), QStringLiteral("Panadería Sol"));
  EXPECT_EQ(text(QStringLiteral("SELECT phone FROM closing_settings_table")), QString());
  EXPECT_EQ(text(QStringLiteral("SELECT business_email FROM general_settings_table")), QStringLiteral("sol@pan.cr"));
  // The business name is not written into the general settings.
  EXPECT_EQ(text(QStringLiteral("SELECT business_name FROM general_settings_table")), QStringLiteral("<null>"));

  // What the next wizard fills its fields with.
  testing_support::runTask(SetupBusinessForm::save(ref(), {QStringLiteral("Sol"), QStringLiteral("2222-3333"),
                                                           QStringLiteral("Cartago"), QStringLiteral("a@b.cr")}));
  const std::optional<SetupBusinessFields> design = SetupBusinessForm::fromInvoiceDesign(ref());
  ASSERT_TRUE(design);
  EXPECT_EQ(design->phone, QStringLiteral("2222-3333"));
  EXPECT_EQ(design->address, QStringLiteral("Cartago"));
  EXPECT_EQ(SetupBusinessForm::storedEmail(ref()), QStringLiteral("a@b.cr"));
  EXPECT_EQ(text(QStringLiteral("SELECT address FROM closing_settings_table")), QStringLiteral("Cartago"));
}

TEST_F(SetupFormsTest, AHolderWithoutARecordIsSkippedAndNothingFails) {
  loadSettings();
  // The general settings row is gone and cannot come back: a new load fails
  // into the error state (a failed write keeps the record, so only a load
  // leaves the holder without one).
  run([](AppDatabase& d) {
    d.customStatement(QStringLiteral("DELETE FROM general_settings_table"));
    d.customStatement(QStringLiteral(
        "CREATE TRIGGER no_general_row BEFORE INSERT ON general_settings_table BEGIN SELECT RAISE(ABORT, 'x'); END"));
  });
  ref().invalidate(generalSettingsProvider);
  ASSERT_TRUE(waitUntil([&] { return ref().read(generalSettingsProvider).state().hasError(); }));
  ASSERT_EQ(ref().read(generalSettingsProvider).record(), nullptr);
  EXPECT_FALSE(SetupBusinessForm::storedEmail(ref()));
  testing_support::runTask(
      SetupBusinessForm::save(ref(), {QStringLiteral("Sol"), QString(), QString(), QStringLiteral("a@b.cr")}));
  EXPECT_EQ(text(QStringLiteral("SELECT business_name FROM billing_settings")), QStringLiteral("Sol"));
  testing_support::runTask(finishFirstSetup(ref()));  // writes nothing, fails nothing
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM general_settings_table")).toInteger(), 0);
}

TEST_F(SetupFormsTest, ThePasswordIsStoredExactlyAsTypedAndTheListReloaded) {
  loadSettings();
  UserNotifier& users = ref().read(userProvider);
  ASSERT_TRUE(waitUntil([&] { return users.state().hasValue(); }));
  ASSERT_EQ(users.state().value().size(), 1u);
  EXPECT_EQ(users.state().value().front().roleName, QStringLiteral("Administrador"));
  ASSERT_TRUE(PasswordHasher::verify(kAdminPassword, adminHash()));

  int published = 0;
  auto sub = ref().listen<UserNotifier>(userProvider, [&](UserNotifier&) { ++published; });
  const QString typed = QStringLiteral("pan dulce 24");
  EXPECT_EQ(testing_support::runTask(SetupPasswordForm::save(ref(), typed)), std::nullopt);
  EXPECT_EQ(published, 1);  // reloaded, without a loading value first
  const QString hash = adminHash();
  EXPECT_TRUE(hash.startsWith(QStringLiteral("$2a$10$")));
  EXPECT_TRUE(PasswordHasher::verify(typed, hash));
  EXPECT_FALSE(PasswordHasher::verify(kAdminPassword, hash));

  // A refused write: the step's message, and the stored hash stays.
  run([](AppDatabase& d) {
    d.customStatement(
        QStringLiteral("CREATE TRIGGER no_password BEFORE UPDATE ON users BEGIN SELECT RAISE(ABORT, 'no'); END"));
  });
  EXPECT_EQ(testing_support::runTask(SetupPasswordForm::save(ref(), QStringLiteral("otra123"))),
            SetupPasswordForm::kSaveFailed);
  EXPECT_EQ(adminHash(), hash);
  EXPECT_EQ(published, 1);  // a failed write does not reload
}

TEST_F(SetupFormsTest, FinishingStoresTheCompletedFlag) {
  loadSettings();
  ASSERT_FALSE(ref().read(generalSettingsProvider).record()->isFirstSetupCompleted);
  testing_support::runTask(finishFirstSetup(ref()));
  EXPECT_TRUE(ref().read(generalSettingsProvider).record()->isFirstSetupCompleted);
  EXPECT_EQ(scalar(QStringLiteral("SELECT is_first_setup_completed FROM general_settings_table")).toInteger(), 1);
}
