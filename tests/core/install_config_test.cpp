/*
 * Pins down how the installation's settings are found, parsed and written back, using real files
 * in temporary folders. Two ways in behave differently on a damaged file: loadFile throws
 * InstallConfigError, while load moves the file aside and returns an empty configuration with the
 * reason. The administrator password has its own path, where a missing one is generated and
 * stored, a valid one is kept, and a malformed one is refused when it is asked for. The error
 * tests also check that messages name the file or key without repeating its values.
 */
#include "base/config/install_config.h"
#include "base/platform/cloud_core.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/async_test.h"
#include "support/temp_dir.h"
#include "support/test_engine.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;

// Gives the nine permission bits, or -1 when stat fails, a value that cannot equal a real mode
// such as 0600.
int modeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return int(st.st_mode & 0777);
}

// The unknown key at the end is part of the test: a key the program doesn't know must not make the
// load fail.
constexpr char kFullConfig[] = R"({
  "projectId": "demo-project",
  "webApiKey": "k-123",
  "appId": "1:2:web:3",
  "messagingSenderId": "42",
  "storageBucket": "demo.appspot.example",
  "endpoints": {
    "identity": "http://127.0.0.1:9001/identity",
    "token": "http://127.0.0.1:9001/token",
    "documentStore": "http://127.0.0.1:9001/store",
    "functions": "http://127.0.0.1:9001/functions"
  },
  "updateHost": "http://127.0.0.1:9002",
  "unknownKey": [1, 2, 3]
})";

TEST(InstallConfig, ReadsEveryValueFromTheSupportFolder) {
  // A TALLORA_CONFIG set in the shell that runs the tests would win over the support folder, so it
  // is taken out of play first.
  ScopedEnv noOverride("TALLORA_CONFIG", std::nullopt);
  TempDir support;
  support.write(QStringLiteral("install_config.json"), kFullConfig);
  const InstallConfig config = InstallConfig::load(support.path());
  EXPECT_EQ(config.path, support.filePath(QStringLiteral("install_config.json")));
  EXPECT_EQ(config.projectId, QStringLiteral("demo-project"));
  EXPECT_EQ(config.webApiKey, QStringLiteral("k-123"));
  EXPECT_EQ(config.appId, QStringLiteral("1:2:web:3"));
  EXPECT_EQ(config.messagingSenderId, QStringLiteral("42"));
  EXPECT_EQ(config.storageBucket, QStringLiteral("demo.appspot.example"));
  EXPECT_EQ(config.identityEndpoint, QStringLiteral("http://127.0.0.1:9001/identity"));
  EXPECT_EQ(config.tokenEndpoint, QStringLiteral("http://127.0.0.1:9001/token"));
  EXPECT_EQ(config.documentStoreEndpoint, QStringLiteral("http://127.0.0.1:9001/store"));
  EXPECT_EQ(config.functionsBaseUrl, QStringLiteral("http://127.0.0.1:9001/functions"));
  EXPECT_EQ(config.updateHost, QStringLiteral("http://127.0.0.1:9002"));
  // The file has no password, and loading must leave it absent; generating one is left to
  // ensureInitialAdminPassword.
  EXPECT_FALSE(config.initialAdminPassword);
  EXPECT_TRUE(config.hasCloud());

  const CloudOptions options = CloudOptions::fromInstallConfig(config);
  EXPECT_EQ(options.apiKey, QStringLiteral("k-123"));
  EXPECT_EQ(options.projectId, QStringLiteral("demo-project"));
}

TEST(InstallConfig, TheEnvironmentVariableOverridesThePath) {
  TempDir support;
  TempDir elsewhere;
  // Both places hold a readable file with a different projectId, so the value read shows which one
  // was used. The two are not merged.
  support.write(QStringLiteral("install_config.json"), R"({"projectId": "from-support"})");
  const QString other = elsewhere.write(QStringLiteral("site.json"), R"({"projectId": "from-override"})");
  ScopedEnv override("TALLORA_CONFIG", other);
  const InstallConfig config = InstallConfig::load(support.path());
  EXPECT_EQ(config.path, other);
  EXPECT_EQ(config.projectId, QStringLiteral("from-override"));
  EXPECT_FALSE(config.hasCloud());  // no key
}

TEST(InstallConfig, MissingNullAndEmptyValuesAreAbsent) {
  ScopedEnv noOverride("TALLORA_CONFIG", std::nullopt);
  TempDir support;
  // A missing file is a normal first start: load returns a configuration with nothing in it and
  // doesn't throw.
  const InstallConfig none = InstallConfig::load(support.path());  // no file at all
  EXPECT_FALSE(none.projectId || none.webApiKey || none.updateHost || none.identityEndpoint ||
               none.initialAdminPassword);
  EXPECT_FALSE(none.hasCloud());

  // Null, blanks and an empty string are three spellings of "not set". The valid updateHost beside
  // them shows that the rest of the file still counts.
  support.write(QStringLiteral("install_config.json"),
                R"({"projectId": null, "webApiKey": "  ", "endpoints": {"token": ""}, "updateHost": "h"})");
  const InstallConfig partial = InstallConfig::load(support.path());
  EXPECT_FALSE(partial.projectId);
  EXPECT_FALSE(partial.webApiKey);
  EXPECT_FALSE(partial.tokenEndpoint);
  EXPECT_EQ(partial.updateHost, QStringLiteral("h"));
}

TEST(InstallConfig, AnUnusableFileIsAnErrorThatNeverQuotesItsValues) {
  TempDir dir;
  // Each row pairs a broken file with the text its message must contain. The first two differ in
  // kind: one stops before the object is closed, the other has a stray token. In the last row the
  // key is given with its parent, as endpoints.identity.
  const struct {
    const char* content;
    const char* mention;
  } cases[] = {
      {R"({"webApiKey": "SECRETO-1", )", "incompleto"},
      {R"({"webApiKey": "SECRETO-1" "x"})", "formato JSON válido"},
      {R"(["SECRETO-1"])", "objeto JSON"},
      {R"({"initialAdminPassword": 123456, "webApiKey": "SECRETO-1"})", "initialAdminPassword"},
      {R"({"endpoints": "SECRETO-1"})", "endpoints"},
      {R"({"endpoints": {"identity": ["SECRETO-1"]}})", "endpoints.identity"},
  };
  for (const auto& c : cases) {
    const QString path = dir.write(QStringLiteral("bad.json"), c.content);
    try {
      InstallConfig::loadFile(path);
      // Records the failure without leaving the loop, so the remaining rows still run.
      ADD_FAILURE() << "accepted " << c.content;
    } catch (const InstallConfigError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.mention), std::string::npos) << what;
      EXPECT_EQ(what.find("SECRETO"), std::string::npos) << what;
      // Covers the row whose password is a JSON number: the type error must not print the number
      // either.
      EXPECT_EQ(what.find("123456"), std::string::npos) << what;
    }
  }
}

TEST(InstallConfig, ADamagedFileIsSetAsideAndTheProgramStartsWithout) {
  ScopedEnv noOverride("TALLORA_CONFIG", std::nullopt);
  // Well-formed JSON with 100,000 nested arrays and a normal projectId after them. The depth alone
  // must get it refused, and a parser that recursed once per level could exhaust the stack here.
  const std::string deep =
      std::string("{\"a\":") + std::string(100'000, '[') + std::string(100'000, ']') + ",\"projectId\":\"p\"}";
  // The oversized row is valid JSON of a little over 2 MiB, so its size is the reason. The last
  // number is 2^64 - 1, about twice what a signed 64-bit integer can hold.
  const struct {
    const char* name;
    std::string content;
    const char* reason;
  } cases[] = {
      {"depth 100,000", deep, "niveles de anidamiento"},
      {"larger than a config can be", std::string("{\"x\":\"") + std::string(2 * 1024 * 1024, 'a') + "\"}",
       "demasiado grande"},
      {"truncated", R"({"projectId": "p", "webApiKey": "SECRETO)", "incompleto"},
      {"wrong type", R"({"projectId": 7})", "debe ser un texto"},
      {"out of range", R"({"rustDesk": {"windows": {"sizeBytes": 18446744073709551615}}})", "fuera del rango"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir support;
    // A new folder for each row, because load renames the file and a later row must not meet an
    // earlier row's leftovers.
    const QString path = support.write(QStringLiteral("install_config.json"), QByteArray::fromStdString(c.content));
    const InstallConfig config = InstallConfig::load(support.path());
    EXPECT_FALSE(config.projectId);
    // Has to be an ASSERT: the lines below dereference the optional.
    ASSERT_TRUE(config.setAside);
    EXPECT_TRUE(config.setAside->reason.contains(QString::fromUtf8(c.reason))) << config.setAside->reason.toStdString();
    // The reason names the original path, where someone would look for the file, although it has
    // been moved by then.
    EXPECT_TRUE(config.setAside->reason.contains(path));
    EXPECT_FALSE(config.setAside->reason.contains(QStringLiteral("SECRETO")));
    EXPECT_FALSE(QFile::exists(path));
    QFile aside(config.setAside->asidePath);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll().size(), qsizetype(c.content.size()));  // kept as it was
    // The next start finds no file and no longer sets anything aside.
    EXPECT_FALSE(InstallConfig::load(support.path()).setAside);
  }
}

TEST(InstallConfig, EnsureInitialAdminPasswordGeneratesStoresAndKeepsIt) {
  TempDir dir;
  const QString path = dir.write(QStringLiteral("install_config.json"), R"({"projectId": "p", "updateHost": "u"})");
  InstallConfig config = InstallConfig::loadFile(path);
  const QString password = config.ensureInitialAdminPassword();
  // The first digit is 1 to 9, so a generated password lies between 100000 and 999999 and keeps
  // its six digits even if someone treats it as a number.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-9][0-9]{5}$")).match(password).hasMatch())
      << password.toStdString();
  EXPECT_EQ(config.initialAdminPassword, password);

  // Written next to the other values, readable by the owner only.
  EXPECT_EQ(modeOf(path), 0600);
  // Reads from disk again, since the object in memory would hide a write that dropped the other
  // keys.
  const InstallConfig reread = InstallConfig::loadFile(path);
  EXPECT_EQ(reread.initialAdminPassword, password);
  EXPECT_EQ(reread.projectId, QStringLiteral("p"));
  EXPECT_EQ(reread.updateHost, QStringLiteral("u"));

  // Asking again (also from a fresh read) keeps the same password.
  InstallConfig again = InstallConfig::loadFile(path);
  // The two calls take different routes: this object found the password in the file, the older one
  // still has it in memory from generating it.
  EXPECT_EQ(again.ensureInitialAdminPassword(), password);
  EXPECT_EQ(config.ensureInitialAdminPassword(), password);
}

TEST(InstallConfig, EnsureInitialAdminPasswordCreatesTheFileWhenThereIsNone) {
  ScopedEnv noOverride("TALLORA_CONFIG", std::nullopt);
  TempDir dir;
  // Three folder levels that don't exist yet, so storing the password has to create them before it
  // can write the file.
  const QString support = dir.filePath(QStringLiteral("not/yet/there"));
  InstallConfig config = InstallConfig::load(support);
  const QString password = config.ensureInitialAdminPassword();
  EXPECT_EQ(password.size(), 6);
  EXPECT_EQ(InstallConfig::load(support).initialAdminPassword, password);
  // config.path is set although load found no file; it tells where the new one goes.
  EXPECT_EQ(modeOf(config.path), 0600);
}

TEST(InstallConfig, ConfiguredPasswordIsReturnedAndTheFileLeftAlone) {
  TempDir dir;
  // A leading zero is allowed in a configured password, though a generated one doesn't start with
  // it. It survives because the value is kept as text.
  const QString path = dir.write(QStringLiteral("c.json"), R"({"initialAdminPassword": "065213"})");
  const QByteArray before = dir.read(QStringLiteral("c.json"));
  InstallConfig config = InstallConfig::loadFile(path);
  EXPECT_EQ(config.ensureInitialAdminPassword(), QStringLiteral("065213"));
  // Compares bytes, so even a rewrite with the same values in another layout would fail.
  EXPECT_EQ(dir.read(QStringLiteral("c.json")), before);
}

// Anything but six digits would be hashed into an administrator nobody can
// sign in as: refused with the file and key named, the value never quoted,
// and nothing written in its place.
TEST(InstallConfig, AConfiguredPasswordThatIsNotSixDigitsIsRefused) {
  // Near misses: five and seven digits, a blank inside, a letter at the end. The Arabic-Indic row
  // has six characters that Unicode counts as digits, so a check with QChar::isDigit would let it
  // pass.
  for (const char* value : {" a ", "elegida", "12345", "1234567", "12 456", "١٢٣٤٥٦", "12345x"}) {
    TempDir dir;
    const QString path =
        dir.write(QStringLiteral("c.json"),
                  QStringLiteral(R"({"initialAdminPassword": "%1"})").arg(QString::fromUtf8(value)).toUtf8());
    const QByteArray before = dir.read(QStringLiteral("c.json"));
    // Outside the try on purpose: loading accepts the malformed password, and the refusal comes
    // when ensureInitialAdminPassword is called. Moving the check into loadFile would break this
    // test.
    InstallConfig config = InstallConfig::loadFile(path);
    try {
      config.ensureInitialAdminPassword();
      ADD_FAILURE() << "accepted " << value;
    } catch (const InstallConfigError& e) {
      const QString message = QString::fromUtf8(e.what());
      EXPECT_TRUE(message.contains(path)) << message.toStdString();
      EXPECT_TRUE(message.contains(QStringLiteral("\"initialAdminPassword\""))) << message.toStdString();
      EXPECT_TRUE(message.contains(QStringLiteral("seis dígitos"))) << message.toStdString();
      const QString trimmed = QString::fromUtf8(value).trimmed();
      // " a " trims to one letter, which occurs in ordinary message text, so the search is skipped
      // for it. The longer values must not appear.
      EXPECT_FALSE(trimmed.size() > 1 && message.contains(trimmed)) << message.toStdString();
    }
    EXPECT_EQ(dir.read(QStringLiteral("c.json")), before) << value;
  }
}

TEST(InstallConfig, LoadsThroughThePathService) {
  ScopedEnv noOverride("TALLORA_CONFIG", std::nullopt);
  testing_support::TestEngine platform;
  QFile file(platform.supportDir() + QStringLiteral("/install_config.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"webApiKey": "k", "projectId": "p"})");
  file.close();
  // This overload takes the messenger, asks the platform for the support folder and is a task, so
  // it needs the event loop that runTask provides.
  const InstallConfig config = testing_support::runTask(InstallConfig::load(platform.messenger()));
  EXPECT_TRUE(config.hasCloud());
}

}  // namespace
