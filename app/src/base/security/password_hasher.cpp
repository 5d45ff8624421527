/*
 * Creates and checks bcrypt hashes through the system's crypt library. hash draws a salt, builds a
 * setting string from it and runs crypt; verify runs crypt again with the stored hash as the
 * setting and compares the results. Both wipe their UTF-8 copy of the password and the library's
 * work area, and both add to one process-wide counter.
 */
#include "base/security/password_hasher.h"

#include <crypt.h>

#include <QByteArray>
#include <QRandomGenerator>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// crypt_data is large (tens of KiB): keep it off the stack and wipe it after
// use, since it holds a copy of the passphrase.
struct CryptScratch {
  CryptScratch() : data(std::make_unique<crypt_data>()) { std::memset(data.get(), 0, sizeof(crypt_data)); }
  // explicit_bzero, because a compiler may remove a plain memset on memory about to be freed.
  ~CryptScratch() { explicit_bzero(data.get(), sizeof(crypt_data)); }
  std::unique_ptr<crypt_data> data;
};

// Relaxed ordering is enough: the count guards no other data.
std::atomic<quint64> bcryptRuns{0};

// data() detaches a shared QByteArray, so pass an unshared one; otherwise only a fresh copy is
// cleared.
void wipe(QByteArray& bytes) {
  if (!bytes.isEmpty()) explicit_bzero(bytes.data(), static_cast<size_t>(bytes.size()));
}

bool constantTimeEquals(const char* a, const QByteArray& b) {
  const size_t n = std::strlen(a);
  if (n != static_cast<size_t>(b.size())) return false;
  unsigned char diff = 0;
  // Differences accumulate without an early exit, so the time does not show where the first
  // mismatch lies.
  for (size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[static_cast<qsizetype>(i)]);
  return diff == 0;
}

}  // namespace

QString PasswordHasher::hash(const QString& password) {
  std::array<quint32, 4> random{};
  QRandomGenerator::system()->fillRange(random.data(), random.size());
  char setting[CRYPT_GENSALT_OUTPUT_SIZE] = {};
  // Four 32-bit words give the 16 bytes bcrypt takes as salt.
  const char* salt = crypt_gensalt_rn("$2a$", kCost, reinterpret_cast<const char*>(random.data()),
                                      static_cast<int>(sizeof(random)), setting, sizeof(setting));
  explicit_bzero(random.data(), sizeof(random));
  if (salt == nullptr) throw std::runtime_error("bcrypt salt generation failed");

  QByteArray phrase = password.toUtf8();
  CryptScratch scratch;
  bcryptRuns.fetch_add(1, std::memory_order_relaxed);
  const char* out = crypt_rn(phrase.constData(), setting, scratch.data.get(), sizeof(crypt_data));
  // Wiped before the result is checked, so the throwing path is covered too.
  wipe(phrase);
  if (out == nullptr || out[0] == '*') throw std::runtime_error("bcrypt hashing failed");
  // out points into scratch, so the text is copied before scratch is destroyed.
  return QString::fromLatin1(out);
}

bool PasswordHasher::verify(const QString& password, const QString& storedHash) {
  // Empty values and other crypt schemes stop here, without a bcrypt run or a count.
  if (!storedHash.startsWith(QLatin1String("$2"))) return false;
  const QByteArray stored = storedHash.toLatin1();
  QByteArray phrase = password.toUtf8();
  CryptScratch scratch;
  bcryptRuns.fetch_add(1, std::memory_order_relaxed);
  // Cost and salt come from the stored hash, so a hash of cost 12 still verifies while kCost is
  // 10.
  const char* out = crypt_rn(phrase.constData(), stored.constData(), scratch.data.get(), sizeof(crypt_data));
  wipe(phrase);
  if (out == nullptr || out[0] == '*') return false;
  return constantTimeEquals(out, stored);
}

quint64 PasswordHasher::computations() { return bcryptRuns.load(std::memory_order_relaxed); }
