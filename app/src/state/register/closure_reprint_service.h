#pragma once
// Prints the report of a past register closing again: the record is rebuilt
// from what is stored (the closing, its counted lines, its cash movements and,
// for a closing made with work shifts, its shifts with their lines and users)
// and printed with the closing settings as they are stored now. Whether it
// prints with shifts follows the closing itself (were its shifts counted and
// closed?), not today's switch. Writes nothing.
//
//   co_await ClosureReprintService::reprint(closingId, PrintContext::of(dialog, showRed), ref);

#include "base/state/provider_container.h"
#include "domain/register/closing_preview_model.h"
#include "domain/register/closing_report_data.h"
#include "services/printing/print_context.h"

#include <QCoro/QCoroTask>
#include <optional>

struct ClosureReprintJob {
  ClosingReport data;            // "REIMPRESIÓN CAJA"
  ClosingPreviewModel settings;  // the stored row, not the held state
};

class ClosureReprintService {
public:
  static constexpr int kNotFoundMessageMs = 4000;

  // The record and the stored closing settings; none when the closing does
  // not exist. A failing read passes on. `userLookups`, when given, counts
  // the users read (each user is read once per report).
  static QCoro::Task<std::optional<ClosureReprintJob>> buildReport(qint64 closingId, Ref ref,
                                                                   int* userLookups = nullptr);
  // Never fails its caller: a missing closing shows "No se encontró el
  // cierre." and a failure "Error al reimprimir: " with the error, both red,
  // while the screen is there.
  static QCoro::Task<void> reprint(qint64 closingId, PrintContext context, Ref ref);
};
