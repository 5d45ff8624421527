// Users, roles and permissions: the grouping and tick rules, the grants, the
// user form's save steps, the administrator row, and a user made here
// signing in with the rights of the role given.

#include "settings/settings_pages_fixture.h"
#include "support/startup_window.h"

#include "data/access/user_repository.h"
#include "state/access/access_providers.h"
#include "state/access/user_provider.h"
#include "ui/access/admin_unlock_dialog.h"
#include "ui/access/permission_modal.h"
#include "ui/access/roles_screen.h"
#include "ui/access/users_screen.h"
#include "ui/shell/navigator.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

namespace {

using namespace settings_test;

// The arguments come as module, then name, while the model is filled as id, name, module; swapping
// them would group permissions by the wrong text.
PermissionModel perm(qint64 id, const char* module, const char* name) {
  return PermissionModel{id, QString::fromUtf8(name), QString::fromUtf8(module)};
}

// Shared helpers for the tests below: lookups straight in the database, shortcuts around
// saveUserForm, and searches for widgets on screen. The lookups bypass the screens, so a test can
// compare what was stored with what was shown.
class AccessTest : public SettingsPagesTest {
protected:
  // The sign-in over the real users, roles and grants of the database.
  void useRealSignIn() {
    // Replaces the fixture's container, so it has to run before a test reads providers or shows a
    // page. The factory keeps its own copy of the documents path because it outlives this
    // function. kAdminPassword is handed to the migrations and is the password the tests then log
    // in with.
    std::vector<ProviderOverride> o;
    const QString docs = platform.documentsDir();
    o.push_back(appDatabaseProvider.overrideWith([docs](Ref&) {
      return std::make_unique<AppDatabase>(docs, AppDatabaseMigrations::migrationStrategy(kAdminPassword));
    }));
    container = std::make_unique<ProviderContainer>(std::move(o));
  }
  qint64 roleId(const QString& name) {
    // The name is pasted into the SQL text, so it must not contain a quote.
    return scalar(QStringLiteral("SELECT id FROM roles WHERE name = '%1'").arg(name)).toInteger();
  }
  qint64 userId(const QString& name) {
    // COUNT(*) makes this query return one row even when no user matches, so scalar has something
    // to read. The id is fetched by a second query once the count is known not to be zero, which
    // keeps front() valid. A result of 0 means there is no such user, and several tests rely on
    // that.
    const SqlValue v = scalar(QStringLiteral("SELECT COUNT(*), id FROM users WHERE username = '%1'").arg(name));
    return v.toInteger() == 0 ? 0 : run([name](AppDatabase& d) {
      return d.customSelect(QStringLiteral("SELECT id FROM users WHERE username = ?"), {name})
          .front()
          .at(0)
          .toInteger();
    });
  }
  QString hashOf(const QString& name) {
    return scalar(QStringLiteral("SELECT password_hash FROM users WHERE username = '%1'").arg(name)).toText();
  }
  // Runs the save to its end and hands back the outcome, so field errors and the general error can
  // be checked directly.
  UserSaveOutcome save(UserFormInput input) { return runVirtual(saveUserForm(ref(), input)); }
  UserSaveOutcome create(const QString& name, const QString& password, std::optional<qint64> role = std::nullopt) {
    return save({.isEdit = false, .name = name, .password = password, .roleId = role});
  }
  // Starts from an unchanged user: same name, and the mask in place of a password, which the save
  // reads as "keep the current one". A test then alters just the field it is about.
  UserFormInput edit(const QString& name) {
    return {.isEdit = true, .userId = userId(name), .name = name, .password = user_form::kMasked};
  }
  // The permission editor once it shows the permissions: until they are read
  // it shows a spinner and has no ticks, note or button yet.
  PermissionModalContent* shownEditor() {
    PermissionModalContent* editor = nullptr;
    // The editor is looked up again on each pass, since it may not exist yet on the first ones.
    // The wait can also run out, so the ticks are checked once more below and callers must test
    // for null.
    waitUntil([&] {
      editor = shownWidget<PermissionModalContent>();
      return editor && editor->ticks() != nullptr;
    });
    return editor && editor->ticks() ? editor : nullptr;
  }
  template <class W>
  W* shownWidget() {
    // Takes the first visible widget of the type, in no particular order, so it suits types shown
    // one at a time. Widgets that exist but are hidden, or whose parent is hidden, do not count.
    for (QWidget* w : QApplication::allWidgets())
      if (auto* t = qobject_cast<W*>(w); t && t->isVisible()) return t;
    return nullptr;
  }
};

TEST(PermissionGroups, ModulesInFirstAppearanceOrderComparedExactly) {
  // Permission 4 comes after two other modules yet joins the first "Caja" group, which then holds
  // ids 1 and 4. "caja" in lower case is a module of its own.
  const PermissionGroups groups = groupPermissions({perm(1, "Caja", "Abrir caja"), perm(2, "Ventas", "Crear venta"),
                                                    perm(3, "caja", "Cerrar"), perm(4, "Caja", "Retirar")});
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].first, QStringLiteral("Caja"));
  EXPECT_EQ(groups[0].second.size(), 2u);
  EXPECT_EQ(groups[0].second[1].id, 4);
  EXPECT_EQ(groups[1].first, QStringLiteral("Ventas"));
  EXPECT_EQ(groups[2].first, QStringLiteral("caja"));
  EXPECT_TRUE(groupPermissions({}).empty());
  EXPECT_EQ(permissionLabel(perm(9, "Ventas", "Crear venta")), QStringLiteral("Ventas - Crear venta"));
}

TEST(PermissionTicksRules, ModuleAndPermissionTicks) {
  // Two permissions with one label still keep their own marks.
  const PermissionGroups groups = groupPermissions(
      {perm(1, "Caja", "Abrir"), perm(2, "Caja", "Cerrar"), perm(3, "Ventas", "Crear"), perm(4, "Ventas", "Crear")});
  // One marked permission is enough to tick its module and open its section: id 1 does it for
  // Caja, while Ventas has none. Id 99 belongs to no listed permission.
  PermissionTicks ticks(groups, {{1, true}, {99, true}}, false);
  EXPECT_TRUE(ticks.moduleTicked(QStringLiteral("Caja")));
  EXPECT_TRUE(ticks.startsExpanded(QStringLiteral("Caja")));
  EXPECT_FALSE(ticks.moduleTicked(QStringLiteral("Ventas")));

  ticks.setPermission(1, false);  // the module stays ticked
  EXPECT_TRUE(ticks.moduleTicked(QStringLiteral("Caja")));
  EXPECT_FALSE(ticks.marked(1));
  ticks.setPermission(3, true);  // ticks its module, leaves the twin label alone
  EXPECT_TRUE(ticks.moduleTicked(QStringLiteral("Ventas")));
  EXPECT_FALSE(ticks.marked(4));
  // A module's tick reaches all its permissions both ways, so id 1, cleared above, is marked again
  // together with 2.
  ticks.setModule(QStringLiteral("Caja"), true);
  EXPECT_TRUE(ticks.marked(1) && ticks.marked(2));
  ticks.setModule(QStringLiteral("Ventas"), false);
  EXPECT_FALSE(ticks.marked(3) || ticks.marked(4) || ticks.moduleTicked(QStringLiteral("Ventas")));
  // The listed ids include the unmarked ones; a save needs them to know which grants to take away.
  EXPECT_EQ(ticks.listedIds(), (std::vector<qint64>{1, 2, 3, 4}));
  EXPECT_EQ(ticks.marks().size(), 4);  // the unknown id 99 is ignored

  // In a read-only set the setters change nothing, so id 1 keeps its mark and id 3 stays without
  // one.
  PermissionTicks readOnly(groups, {{1, true}}, true);
  readOnly.setModule(QStringLiteral("Ventas"), true);
  readOnly.setPermission(1, false);
  EXPECT_TRUE(readOnly.marked(1));
  EXPECT_FALSE(readOnly.marked(3));
}

TEST(PermissionGrid, ColumnsFollowTheWidth) {
  // The cases fit one column per full 200 of width, held between 1 and 6: 1199 gives 5, 1200 gives
  // 6, and 3000 is still 6. A width of 0 still yields one column.
  for (auto [width, columns] :
       std::vector<std::pair<int, int>>{{0, 1}, {199, 1}, {400, 2}, {1199, 5}, {1200, 6}, {3000, 6}})
    EXPECT_EQ(permissionGridColumns(width), columns) << width;
}

TEST_F(AccessTest, AssignStoresExactlyTheMarkedPermissions) {
  const qint64 role = roleId(QStringLiteral("Vendedor"));
  // Without grants to begin with, the clearing step below would prove nothing.
  ASSERT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE role_id = %1").arg(role)).toInteger(),
            0);
  PermissionMarks marks = runVirtual(readRoleMarks(ref(), role));
  // The marks have an entry for each permission, granted or not, so their keys serve as the full
  // list of ids to replace.
  std::vector<qint64> ids(marks.keyBegin(), marks.keyEnd());
  for (qint64 id : ids) marks[id] = false;
  runVirtual(ref().read(assignPermissionsProvider).assign(QStringLiteral("rol"), role, ids, marks));
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE role_id = %1").arg(role)).toInteger(),
            0);

  // Two entries that are not neighbours are marked. Comparing the whole map then shows that these
  // two came back true and that the others came back false.
  marks[ids[0]] = true;
  marks[ids[2]] = true;
  runVirtual(ref().read(assignPermissionsProvider).assign(QStringLiteral("rol"), role, ids, marks));
  const PermissionMarks stored = runVirtual(readRoleMarks(ref(), role));
  EXPECT_EQ(stored, marks);
}

TEST_F(AccessTest, AFailedGrantReplacementKeepsTheEditorOpenAndTheGrants) {
  signIn(QStringLiteral("admin"));
  show(QStringLiteral("/ajustes/roles"));
  const qint64 role = roleId(QStringLiteral("Vendedor"));
  const qint64 before =
      scalar(QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE role_id = %1").arg(role)).toInteger();
  // The trigger rejects inserts but lets deletes through. RAISE(ABORT) undoes just the failing
  // statement, so if the replacement deleted the old grants first and did not roll back, the count
  // at the end would drop.
  exec(QStringLiteral(
      "CREATE TRIGGER fail_grants BEFORE INSERT ON role_permissions BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
  // The lambda captures nothing and takes its arguments by value, so the coroutine's own frame
  // holds what it needs across the suspensions. Its result is the new marks, or empty when the
  // editor is closed without saving.
  auto opening = [](Ref r, qint64 id) -> QCoro::Task<std::optional<PermissionMarks>> {
    QCoro::Task<PermissionMarks> reading = readRoleMarks(r, id);
    PermissionMarks marks = co_await std::move(reading);
    QCoro::Task<std::optional<PermissionMarks>> shown = showPermissionModal(r, id, marks);
    co_return co_await std::move(shown);
  };
  // Started rather than run to the end: the task finishes when the editor closes, and the test has
  // to act on the editor before that.
  const auto result = testing_support::start(opening(ref(), role));
  PermissionModalContent* editor = shownEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->title(), QStringLiteral("Permisos del rol"));
  runVirtual(editor->save());
  settle();
  // A failed save must not complete the task, or the caller would take the grants as replaced.
  EXPECT_FALSE(result->done);
  ASSERT_NE(editor->errorNote(), nullptr);
  EXPECT_TRUE(editor->errorNote()->isVisibleTo(editor));
  EXPECT_TRUE(editor->errorNote()->text().startsWith(QStringLiteral("Error: ")));
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE role_id = %1").arg(role)).toInteger(),
            before);
  // Closing from outside counts as a cancel: the task ends, and its value is an empty optional.
  root_->navigator()->popAllPopups();
  ASSERT_TRUE(waitUntil([&] { return result->done; }));
  EXPECT_FALSE(result->value->has_value());
}

TEST_F(AccessTest, TheReadOnlyViewIgnoresInput) {
  signIn(QStringLiteral("admin"));
  show(QStringLiteral("/ajustes/usuarios"));
  const qint64 role = roleId(QStringLiteral("Vendedor"));
  const PermissionMarks marks = runVirtual(readRoleMarks(ref(), role));
  // The marks are read beforehand and passed in; the same copy is what the ticks are compared with
  // after the clicks.
  const auto shown = testing_support::start(showUserPermissionModal(ref(), 1, marks, QStringLiteral("Vendedor")));
  PermissionModalContent* editor = shownEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->title(), QStringLiteral("Permisos del usuario: (Vendedor)"));
  EXPECT_EQ(editor->actionButton()->text(), QStringLiteral("Cerrar"));
  const QString module = editor->ticks()->groups().front().first;
  QCheckBox* moduleBox = editor->moduleBox(module);
  EXPECT_FALSE(moduleBox->isEnabled());
  // Qt ignores click() on a disabled button, so the module box cannot pass a change on.
  moduleBox->click();
  const qint64 first = editor->ticks()->groups().front().second.front().id;
  QCheckBox* cell = editor->rows(module)->box(first);
  cell->click();
  // Comparing all the marks catches a change from either click, including one that spread from the
  // module to its permissions.
  EXPECT_EQ(editor->ticks()->marks(), marks);
  // Sections still open and close by their heading.
  const bool open = editor->sectionOpen(module);
  editor->toggleSection(module);
  EXPECT_NE(editor->sectionOpen(module), open);
  editor->actionButton()->click();
  EXPECT_TRUE(waitUntil([&] { return shown->done; }));
}

TEST_F(AccessTest, PasswordRulesOfTheUserForm) {
  // The error and the change flag are separate answers: a password can count as changed and still
  // be refused for its length.
  struct Case {
    bool isEdit;
    const char* typed;
    std::optional<QString> error;
    bool changes;
  };
  // A new user must have a password. When editing, an empty field or the six-dot mask keeps the
  // old one. The limit is six characters after trimming, so " 12345 " is too short and "123456"
  // passes.
  for (const Case& c : std::vector<Case>{{false, "", user_form::kPasswordRequired, false},
                                         {false, " 12345 ", user_form::kPasswordShort, true},
                                         {true, "12345", user_form::kPasswordShort, true},
                                         {true, "", std::nullopt, false},
                                         {true, "••••••", std::nullopt, false},
                                         {true, "123456", std::nullopt, true}}) {
    // The rules take text that is already trimmed, so the test trims it first.
    const QString typed = QString::fromUtf8(c.typed).trimmed();
    EXPECT_EQ(user_form::passwordError(c.isEdit, typed), c.error) << c.typed;
    EXPECT_EQ(user_form::passwordChanged(typed), c.changes) << c.typed;
  }

  EXPECT_EQ(create(QStringLiteral("ana"), QStringLiteral("12345")).passwordError, user_form::kPasswordShort);
  // A refused save must leave no row behind.
  EXPECT_EQ(userId(QStringLiteral("ana")), 0);
  ASSERT_TRUE(create(QStringLiteral("  Ana  "), QStringLiteral("246810")).saved);
  const QString hash = hashOf(QStringLiteral("ana"));
  // The stored text is a bcrypt hash: 2a is its variant and 10 its cost. Sign-in has to verify
  // against this format.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\$2a\\$10\\$")).match(hash).hasMatch());
  // Bcrypt uses a fresh salt each time, so an identical hash shows that the password was left
  // alone and not hashed again.
  for (const char* kept : {"", "••••••"}) {
    UserFormInput keep = edit(QStringLiteral("ana"));
    keep.password = QString::fromUtf8(kept);
    EXPECT_TRUE(save(keep).saved);
    EXPECT_EQ(hashOf(QStringLiteral("ana")), hash);
  }
  UserFormInput change = edit(QStringLiteral("ana"));
  change.password = QStringLiteral("123456");
  EXPECT_TRUE(save(change).saved);
  EXPECT_NE(hashOf(QStringLiteral("ana")), hash);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\$2a\\$10\\$")).match(hashOf(QStringLiteral("ana"))).hasMatch());
}

TEST_F(AccessTest, NamesAreTrimmedLowerCasedAndUnique) {
  // Outer spaces go and the inner one stays: "  Luis Mora " is stored as "luis mora".
  ASSERT_TRUE(create(QStringLiteral("  Luis Mora "), QStringLiteral("111111")).saved);
  EXPECT_NE(userId(QStringLiteral("luis mora")), 0);
  // The names are compared after the same trimming and lower-casing, so these three collide with
  // the stored one.
  for (const char* taken : {"luis mora", "LUIS MORA", " Luis Mora"}) {
    const UserSaveOutcome refused = create(QString::fromUtf8(taken), QStringLiteral("222222"));
    EXPECT_FALSE(refused.saved) << taken;
    EXPECT_EQ(refused.nameError, QStringLiteral("Ya existe un usuario con ese nombre.")) << taken;
  }
  ASSERT_TRUE(create(QStringLiteral("marta"), QStringLiteral("333333")).saved);
  // A rename goes through the same uniqueness check as a new user.
  UserFormInput rename = edit(QStringLiteral("marta"));
  rename.name = QStringLiteral("Luis MORA");
  EXPECT_EQ(save(rename).nameError, QStringLiteral("Ya existe un usuario con ese nombre."));
  // The user being edited does not count against itself.
  UserFormInput same = edit(QStringLiteral("marta"));
  same.name = QStringLiteral("MARTA");
  EXPECT_TRUE(save(same).saved);
  // The administrator, luis mora and marta: none of the refused saves added a row.
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInteger(), 3);
}

TEST_F(AccessTest, TheAdminRowKeepsItsNameStateAndPlace) {
  openLog();
  // Each input changes one protected thing, so each refusal can be traced to its own rule.
  UserFormInput rename = edit(QStringLiteral("admin"));
  rename.name = QStringLiteral("jefe");
  UserFormInput deactivate = edit(QStringLiteral("admin"));
  deactivate.active = false;
  for (const UserFormInput& refused : {rename, deactivate}) {
    const UserSaveOutcome out = save(refused);
    EXPECT_FALSE(out.saved);
    // The refusal arrives as the general error, not as a name error. It is asserted first because
    // the next line dereferences it.
    ASSERT_TRUE(out.error.has_value());
    EXPECT_TRUE(out.error->startsWith(QStringLiteral("Error: El usuario \"admin\"")));
  }
  EXPECT_EQ(scalar(QStringLiteral("SELECT is_active FROM users WHERE username = 'admin'")).toInteger(), 1);

  signIn(QStringLiteral("admin"));
  show(QStringLiteral("/ajustes/usuarios"));
  auto* page = find<UsersScreen>(QStringLiteral("UsersScreen"));
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->table(), nullptr);
  // The rows are drawn: nothing is created per user.
  EXPECT_TRUE(page->table()->view()->viewport()->findChildren<QWidget*>().isEmpty());
  // Declared outside the wait so that the zone found there can be used afterwards. The row has no
  // usable rectangle until the users are loaded and the list is laid out.
  ItemZone remove;
  ASSERT_TRUE(waitUntil([&] {
    remove = page->table()->zone(QStringLiteral("admin"), UserRowDelegate::kDelete);
    return page->table()->view()->isVisible() && remove.rect.isValid();
  }));
  EXPECT_EQ(remove.toolTip, QStringLiteral("No se puede eliminar"));
  QWidget* viewport = page->table()->view()->viewport();
  // There is no button widget to press, so the click goes to the viewport at the centre of the
  // painted zone.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, remove.rect.center());  // a protected row: nothing asks
  settle();
  EXPECT_EQ(shownWidget<AppDialog>(), nullptr);
  // A tap on the name edits; the admin edits his own row at once.
  QTest::mouseClick(viewport, Qt::LeftButton, {},
                    page->table()->zone(QStringLiteral("admin"), UserRowDelegate::kName).rect.center());
  EXPECT_TRUE(waitUntil([&] { return shownWidget<UserModalForm>() != nullptr; }));
  root_->navigator()->popAllPopups();
  settle();
}

TEST_F(AccessTest, ASupervisorEditsTheAdminOnlyThroughTheUnlock) {
  // This user holds the right to edit users, so what stops the edit below is the administrator's
  // row itself, not a lack of permission.
  signIn(QStringLiteral("super"), {QStringLiteral("usuarios.ver"), QStringLiteral("usuarios.editar")});
  show(QStringLiteral("/ajustes/usuarios"));
  auto* page = find<UsersScreen>(QStringLiteral("UsersScreen"));
  ASSERT_NE(page, nullptr);
  // editUser waits for the dialog's answer, so it is started and left pending while the test looks
  // at what is on screen.
  const auto admin = testing_support::start(page->editUser(QStringLiteral("admin")));
  EXPECT_TRUE(waitUntil([&] { return shownWidget<AdminUnlockDialog>() != nullptr; }));
  EXPECT_EQ(shownWidget<UserModalForm>(), nullptr);
  root_->navigator()->popAllPopups();  // cancelled
  ASSERT_TRUE(waitUntil([&] { return admin->done; }));
  settle();
  // Checked again after the task has ended: cancelling the unlock must not lead on to the form.
  EXPECT_EQ(shownWidget<UserModalForm>(), nullptr);

  // Any other row opens at once.
  ASSERT_TRUE(create(QStringLiteral("cajero"), QStringLiteral("555555")).saved);
  const auto cajero = testing_support::start(page->editUser(QStringLiteral("cajero")));
  EXPECT_TRUE(waitUntil([&] { return shownWidget<UserModalForm>() != nullptr; }));
  EXPECT_EQ(shownWidget<AdminUnlockDialog>(), nullptr);
  root_->navigator()->popAllPopups();
  EXPECT_TRUE(waitUntil([&] { return cajero->done; }));
}

TEST_F(AccessTest, AUserThatInvoicesReferToIsNotDeletedAndTheRefusalIsLogged) {
  openLog();
  ASSERT_TRUE(create(QStringLiteral("vendio"), QStringLiteral("777777")).saved);
  const qint64 id = userId(QStringLiteral("vendio"));
  // The closure goes in first because the invoice refers to it by id 1.
  exec(QStringLiteral("INSERT INTO fiscal_closures (id, start_date_time, status) VALUES (1, 0, 'open')"));
  // The invoice's user_id is the reference that makes the delete fail; the rest are minimal
  // values.
  exec(QStringLiteral("INSERT INTO invoices (customer_id, fiscal_close_id, user_id, date, subtotal, total) "
                      "VALUES (1, 1, %1, 0, 1, 1)")
           .arg(id));
  signIn(QStringLiteral("admin"));
  show(QStringLiteral("/ajustes/usuarios"));
  auto* page = find<UsersScreen>(QStringLiteral("UsersScreen"));
  ASSERT_NE(page, nullptr);
  // The deletion stays pending on its confirmation dialog, so the test confirms it by hand below.
  const auto deleting = testing_support::start(page->deleteUser(id));
  AppDialog* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (dialog = shownWidget<AppDialog>()) != nullptr; }));
  dialog->confirmButton()->click();
  ASSERT_TRUE(waitUntil([&] { return deleting->done; }));
  settle();
  // The row must survive, the failure must be in the log, and the success message must not appear.
  // Together they tell a real refusal from an error that was swallowed.
  EXPECT_NE(userId(QStringLiteral("vendio")), 0);
  EXPECT_TRUE(logText().contains(user_form::kDeleteFailedLog));
  EXPECT_NE(note(), QStringLiteral("Usuario eliminado correctamente"));
}

TEST_F(AccessTest, RolesAreNeverDeletedAndTheRoleFormChecksItsSteps) {
  // Signed in without any permission, to reach the access refusal before the administrator's turn.
  signIn(QStringLiteral("vendedor"));
  show(QStringLiteral("/ajustes/roles"));
  auto* page = find<RolesScreen>(QStringLiteral("RolesScreen"));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return page->cards().size() == 3; }));
  page->cards().front()->deleteButton()->click();
  EXPECT_EQ(note(), QStringLiteral("Acceso denegado: No tienes permiso."));

  // The page built for the previous user is destroyed before the next sign-in. This leaves the
  // page pointer dangling, so it is looked up again before use.
  root_.reset();
  signIn(QStringLiteral("admin"));
  show(QStringLiteral("/ajustes/roles"));
  page = find<RolesScreen>(QStringLiteral("RolesScreen"));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return page->cards().size() == 3; }));
  // Even with every right the button only reports that deleting is not available, and the three
  // roles stay.
  page->cards().front()->deleteButton()->click();
  EXPECT_EQ(note(), QStringLiteral("Función de eliminar aún no implementada en backend"));
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM roles")).toInteger(), 3);

  page->addButton()->click();
  settle();
  auto* form = shownWidget<RoleModalForm>();
  ASSERT_NE(form, nullptr);
  // Clears the earlier message so that the next note read comes from the click that follows.
  root_->snackBarHost()->clear();
  // Permissions are stored against a role's id, which a new role does not have until it is saved.
  form->permissionsButton()->click();
  settle();
  EXPECT_EQ(note(), QStringLiteral("Primero guarda el rol antes de asignar permisos."));
  // Spaces alone count as an empty name, since the check works on trimmed text.
  form->nameField()->setText(QStringLiteral("   "));
  root_->snackBarHost()->clear();
  form->saveButton()->click();
  settle();
  EXPECT_EQ(note(), QStringLiteral("El nombre del rol es obligatorio."));
  form->nameField()->setText(QStringLiteral("  Cajero de noche "));
  form->saveButton()->click();
  // The form closing is the sign that the save went through; a refused one leaves it open.
  ASSERT_TRUE(waitUntil([&] { return shownWidget<RoleModalForm>() == nullptr; }));
  settle();
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM roles WHERE name = 'Cajero de noche'")).toInteger(), 1);
  // Goes through the cards again on each call, because the new card appears some time after the
  // save. Until then it returns an empty text and the wait goes on.
  auto shownDescription = [&]() -> QString {
    for (RoleCard* card : page->cards())
      if (card->isVisible() && card->role().name == QStringLiteral("Cajero de noche"))
        return card->findChild<QLabel*>(QStringLiteral("roleDescription"))->text();
    return {};
  };
  EXPECT_TRUE(waitUntil([&] { return shownDescription() == QStringLiteral("Sin descripción"); }));
}

TEST_F(AccessTest, TheRoleBoxWaitsForTheRolesBehindASpinner) {
  signIn(QStringLiteral("admin"));
  // Opening the database here leaves the roles as the one thing the form still has to wait for.
  roleId(QStringLiteral("Vendedor"));  // the database opened and seeded
  // The roles are first read when the form opens: the reply cannot be here yet.
  UserModalForm form(ref(), false, {});
  form.show();
  // isHidden reports the widget's own hidden state, whatever its parents are doing, so it tells
  // which of the two was chosen to show.
  EXPECT_TRUE(form.roleBox()->isHidden());
  EXPECT_FALSE(form.roleSpinner()->isHidden());
  ASSERT_TRUE(waitUntil([&] { return !form.roleBox()->isHidden(); }));
  EXPECT_TRUE(form.roleSpinner()->isHidden());
  EXPECT_EQ(form.roleBox()->count(), 3);
  // No role is preselected; the choice is left to whoever fills in the form.
  EXPECT_EQ(form.roleBox()->currentIndex(), -1);
}

TEST_F(AccessTest, AUserMadeHereSignsInWithTheRightsOfItsRole) {
  // The rights checked at the end must come from stored users and grants, not from a list supplied
  // by the test.
  useRealSignIn();
  runVirtual(ref().read(authProvider).login(QStringLiteral("admin"), kAdminPassword));
  ASSERT_TRUE(ref().read(authProvider).state().isAdmin());
  show(QStringLiteral("/ajustes/usuarios"));
  auto* page = find<UsersScreen>(QStringLiteral("UsersScreen"));
  ASSERT_NE(page, nullptr);
  const auto adding = testing_support::start(page->addUser());
  UserModalForm* form = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (form = shownWidget<UserModalForm>()) != nullptr; }));
  // Typed with a capital but stored in lower case, so the checks and the second login use "rosa".
  form->nameField()->setText(QStringLiteral("Rosa"));
  form->passwordField()->setText(QStringLiteral("864209"));
  // The roles are read after the form opens; until then a spinner stands in the box's place.
  ASSERT_TRUE(waitUntil([&] { return form->roleBox()->isVisible() && form->roleBox()->count() > 0; }));
  const int vendedor = form->roleBox()->findText(QStringLiteral("Vendedor"));
  // findText gives -1 when the text is missing, and that would silently select no role.
  ASSERT_GE(vendedor, 0);
  form->roleBox()->setCurrentIndex(vendedor);
  form->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return adding->done; }));
  EXPECT_NE(userId(QStringLiteral("rosa")), 0);

  // The administrator's session is closed first, so the rights seen below belong to the new user.
  ref().read(authProvider).logout();
  settle();
  runVirtual(ref().read(authProvider).login(QStringLiteral("rosa"), QStringLiteral("864209")));
  const AuthState& auth = ref().read(authProvider).state();
  // Makes sure somebody is signed in before the name is read through the optional.
  ASSERT_TRUE(auth.currentUser.has_value());
  EXPECT_EQ(auth.currentUser->username, QStringLiteral("rosa"));
  // One right the role has and one it lacks: the first shows that the grants were loaded, the
  // second that the administrator's rights did not carry over.
  EXPECT_TRUE(auth.can(QStringLiteral("ventas.crear")));
  EXPECT_FALSE(auth.can(QStringLiteral("usuarios.crear")));
}

}  // namespace

namespace {

// "Agregar usuario" in a window after the start-up's calls: the first key
// typed is in the user name.
TEST_F(AccessTest, AddingAUserStartsTypingInTheName) {
  useRealSignIn();
  runVirtual(ref().read(authProvider).login(QStringLiteral("admin"), kAdminPassword));
  AppRootView& root = show(QStringLiteral("/ajustes/usuarios"));
  // Replayed before the form opens, so the form has to take the keyboard focus from a window in
  // the state that start-up leaves it in.
  testing_support::replayStartupWindowCalls(&root);
  auto* page = find<UsersScreen>(QStringLiteral("UsersScreen"));
  ASSERT_NE(page, nullptr);
  page->addButton()->click();
  ASSERT_TRUE(waitUntil([&] { return shownWidget<UserModalForm>() != nullptr; }));
  auto* form = shownWidget<UserModalForm>();
  // Pending events are handled first so that the focus change has happened before the first key.
  testing_support::drainEvents();
  // The keys are sent to the main window and not to the field, so the text reaches the name only
  // if the form gave it the focus. All four letters must arrive, which also catches a lost first
  // key.
  testing_support::typeInto(&root, QStringLiteral("rosa"));
  EXPECT_EQ(form->nameField()->text(), QStringLiteral("rosa"));
}

}  // namespace
