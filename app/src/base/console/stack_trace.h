#pragma once
// The call stack at this point, for the local log's STACKTRACE section:
// one frame a line, innermost first ("#0 LoginDialog::runSubmit() (libApp.so)").
// Frames the module does not name (hidden symbols, inlined code) show as the
// module and its offset, enough for addr2line.
//
//   LocalLogService::log(kFailed, currentExceptionText(), currentStackTrace());

#include <QString>

// Leaves out its own frame and `skipFrames` more; at most `maxFrames` lines.
QString currentStackTrace(int skipFrames = 0, int maxFrames = 32);
