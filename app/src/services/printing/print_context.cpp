/*
 * Holds one notice for the whole process, created empty on first use and replaced by each set.
 */
#include "services/printing/print_context.h"

namespace {

KeptPdfNotice& noticeSlot() {
  static KeptPdfNotice notice;
  return notice;
}

}  // namespace

void PrintContext::setKeptPdfNotice(KeptPdfNotice notice) { noticeSlot() = std::move(notice); }

const KeptPdfNotice& PrintContext::keptPdfNotice() { return noticeSlot(); }
