/*
 * Collects return addresses with backtrace() and names each through dladdr() and the C++
 * demangler, falling back to module and offset, then to the bare address.
 */
#include "base/console/stack_trace.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <vector>

namespace {

QString demangled(const char* symbol) {
  int status = 0;
  // A plain C name such as "main" is not a mangled name, so the call fails and the symbol is used
  // as it is. The result is allocated with malloc, hence std::free, which accepts null.
  char* name = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
  QString text = QString::fromUtf8(status == 0 && name ? name : symbol);
  std::free(name);
  return text;
}

QString frameText(void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) {
    return QStringLiteral("0x%1").arg(quintptr(address), 0, 16);
  }
  const QString module = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
  if (info.dli_sname) return demangled(info.dli_sname) + QStringLiteral(" (") + module + QLatin1Char(')');
  const quintptr offset = quintptr(address) - quintptr(info.dli_fbase);
  return module + QStringLiteral("+0x") + QString::number(offset, 16);
}

}  // namespace

QString currentStackTrace(int skipFrames, int maxFrames) {
  if (maxFrames <= 0) return {};
  // With skipFrames 2 and maxFrames 32, skip is 3 and 35 frames are requested; the fourth is
  // printed as #0.
  const int skip = 1 + std::max(0, skipFrames);  // this function's own frame
  std::vector<void*> frames(size_t(skip + maxFrames));
  const int count = backtrace(frames.data(), int(frames.size()));
  QStringList lines;
  for (int i = skip; i < count; ++i) lines << QStringLiteral("#%1 ").arg(i - skip) + frameText(frames[size_t(i)]);
  return lines.join(QLatin1Char('\n'));
}
