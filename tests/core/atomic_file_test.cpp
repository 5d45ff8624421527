/*
 * Checks that a file is replaced whole or not at all, on real temporary folders. Data is written
 * through AtomicFile and takes the target's place at commit; when a write fails, the old content
 * must remain and no partial file may stay beside it. Failures come from an injected error, a bad
 * path or a small mounted disk. Another test sweeps the temporary files of killed writers while a
 * live writer holds its own.
 */
#include "base/io/atomic_file.h"
#include "base/io/file_bytes.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

constexpr char kOld[] = "{\"old\": true}\n";

// Hidden files are listed because the temporary file of a dotted target starts with a dot too.
// Folders are left out.
QStringList namesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Writes `size` bytes in chunks of 4 KB, the way a streamed export does.
void writeStreamed(const QString& path, qint64 size) {
  // When a write throws, commit is skipped and the destructor ends the attempt; the failure tests
  // rely on nothing being left behind then.
  AtomicFile out(path);
  const QByteArray chunk(4096, 'x');
  // Whole chunks only, so a size is rounded up to a multiple of 4096. 64 KB is 16 chunks exactly.
  for (qint64 done = 0; done < size; done += chunk.size()) out.write(chunk);
  out.commit();
}

TEST(AtomicFile, ReplacesTheFileWholeAndKeepsItsPermissions) {
  TempDir dir;
  const QString path = dir.write("backup.json", kOld);
  ::chmod(QFile::encodeName(path).constData(), 0640);
  writeStreamed(path, 64 * 1024);
  EXPECT_EQ(dir.read("backup.json").size(), 64 * 1024);
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(namesIn(dir.path()), QStringList{"backup.json"});

  AtomicFile secret(dir.filePath("token"), AtomicFile::Access::OwnerOnly);
  secret.write("abc");
  secret.commit();
  ::stat(QFile::encodeName(dir.filePath("token")).constData(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoPartialFile) {
  struct Case {
    const char* name;
    // Bytes let through before the error: 0 fails at once, 5000 falls inside the second chunk, and
    // 100 KB is 25 chunks into the 75 written.
    qint64 failAfter;
    int error;
    const char* reason;
  };
  const Case cases[] = {
      {"disk full midway", 100 * 1024, ENOSPC, "El disco está lleno"},
      {"disk full at once", 0, ENOSPC, "El disco está lleno"},
      {"quota", 5000, EDQUOT, "El disco está lleno"},
      {"no permission", 10, EACCES, "No hay permiso para escribir en "},
      {"read-only disk", 10, EROFS, "No hay permiso para escribir en "},
      {"device gone", 10, EIO, "El disco no respondió"},
      {"anything else", 10, EOVERFLOW, "código"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const QString path = dir.write("backup.json", kOld);
    // The fault lasts until the end of the round, so it covers the commit as well as the writes.
    ScopedFileWriteFault fault(c.failAfter, c.error);
    try {
      writeStreamed(path, 300 * 1024);
      ADD_FAILURE() << "the write succeeded";
    } catch (const FileWriteError& e) {
      EXPECT_TRUE(e.reason().contains(QString::fromUtf8(c.reason))) << e.reason().toStdString();
      EXPECT_EQ(e.path(), path);
      EXPECT_FALSE(QString::fromUtf8(e.what()).contains("Unknown error"));
    }
    EXPECT_EQ(dir.read("backup.json"), QByteArray(kOld));
    EXPECT_EQ(namesIn(dir.path()), QStringList{"backup.json"});
  }
}

// A missing parent folder is not created, and a folder standing at the target is not replaced.
TEST(AtomicFile, AMissingFolderOrAFolderInTheWayIsSaidInSpanish) {
  TempDir dir;
  dir.mkdir("taken");
  const struct {
    QString path;
    const char* reason;
  } cases[] = {
      {dir.filePath("missing/backup.json"), "no existe"},
      {dir.filePath("taken"), "Ya existe una carpeta"},
  };
  for (const auto& c : cases) {
    try {
      writeFileBytes(c.path, std::string("x"));
      ADD_FAILURE() << "the write succeeded";
    } catch (const FileWriteError& e) {
      EXPECT_TRUE(e.reason().contains(QString::fromUtf8(c.reason))) << e.reason().toStdString();
    }
  }
  // "taken" is a folder and not listed, so an empty list means that neither attempt left a file.
  EXPECT_EQ(namesIn(dir.path()), QStringList{});
}

// A leftover is a target name, ".tmp-" and a short suffix of lower-case letters and digits. The
// names refused here have an upper-case suffix, eight digits, no suffix, no target name or
// something after it.
TEST(AtomicFile, OnlyTheLeftoversOfKilledWritesAreRemoved) {
  TempDir dir;
  const QString folder = dir.mkdir("backups");
  // What killed writes left (no writer holds them any more).
  const QStringList leftovers{"auto_backup_20261218_1000.json.tmp-1z141z3", ".secret.tmp-0", "ticket 12.pdf.tmp-a9"};
  for (const QString& name : leftovers) dir.write("backups/" + name, "parcial");
  // Not the writer's names, or not files: never touched.
  const QStringList others{"notas.tmp-ABC", "x.json.tmp-12345678", "x.json.tmp-",
                           ".tmp-abc",      "datos.tmp",           "x.json.tmp-ab.txt"};
  for (const QString& name : others) dir.write("backups/" + name, "ajeno");
  // Names that fit the pattern but belong to a folder and, below, a symbolic link: both must stay,
  // and so must the file the link points to.
  dir.mkdir("backups/carpeta.json.tmp-1");
  const QString outside = dir.write("fuera.json", "ajeno");
  ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                      QFile::encodeName(folder + "/enlace.json.tmp-2").constData()),
            0);
  // A write still going on (this process or another: the lock is the same).
  AtomicFile live(folder + "/en_curso.json");
  live.write("vivo");
  // Taken while the live writer is open, so whatever it has in the folder counts among the files
  // that must remain.
  const QStringList before = namesIn(folder);

  const std::vector<LeftoverTempFile> removed = removeLeftoverTempFiles(folder);
  QStringList removedNames;
  for (const LeftoverTempFile& file : removed) {
    removedNames << QFileInfo(file.path).fileName();
    // "parcial" is seven bytes long.
    EXPECT_EQ(file.size, 7);
    EXPECT_EQ(QFileInfo(file.path).absolutePath(), QFileInfo(folder).absoluteFilePath());
  }
  // Sorted on both sides, so the order of removal does not matter.
  removedNames.sort();
  QStringList expected = leftovers;
  expected.sort();
  EXPECT_EQ(removedNames, expected);
  QStringList kept = before;
  for (const QString& name : leftovers) kept.removeAll(name);
  EXPECT_EQ(namesIn(folder), kept);
  EXPECT_TRUE(QFileInfo(folder + "/carpeta.json.tmp-1").isDir());
  EXPECT_EQ(readFileBytes(outside), "ajeno");

  // The commit can only work if the sweep left the live writer's temporary file alone.
  live.commit();
  EXPECT_EQ(readFileBytes(folder + "/en_curso.json"), "vivo");
  EXPECT_TRUE(removeLeftoverTempFiles(folder).empty());
  EXPECT_TRUE(removeLeftoverTempFiles(dir.filePath("no_existe")).empty());

  // Only the leftovers of the targets named.
  dir.write("backups/backup_1.json.tmp-a", "x");
  dir.write("backups/otro.json.tmp-a", "x");
  // The pattern is matched against the target's name without the suffix: "backup_1.json" fits,
  // "otro.json" does not.
  const std::vector<LeftoverTempFile> backups = removeLeftoverTempFiles(folder, "backup_.*\\.json");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(QFileInfo(backups.front().path).fileName(), "backup_1.json.tmp-a");
  EXPECT_TRUE(QFileInfo::exists(folder + "/otro.json.tmp-a"));
}

// A real small disk, where the machine lets the test mount one.
TEST(AtomicFile, ARealFullDiskKeepsTheOldFile) {
  TempDir dir;
  const QString disk = dir.mkdir("disk");
  const QByteArray diskName = QFile::encodeName(disk);
  // Mounting needs rights that a normal user lacks, so the test is skipped there. The disk holds
  // 64 KB: the old file fits, the 300 KB written later do not.
  if (::mount("tmpfs", diskName.constData(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small disk here";
  const QString path = disk + "/backup.json";
  writeFileBytes(path, std::string(kOld));
  try {
    writeStreamed(path, 300 * 1024);
    ADD_FAILURE() << "the write succeeded";
  } catch (const FileWriteError& e) {
    EXPECT_TRUE(e.reason().startsWith("El disco está lleno")) << e.reason().toStdString();
  }
  EXPECT_EQ(readFileBytes(path), QByteArray(kOld));
  EXPECT_EQ(namesIn(disk), QStringList{"backup.json"});
  ::umount(diskName.constData());
}

}  // namespace
