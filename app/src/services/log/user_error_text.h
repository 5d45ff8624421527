#pragma once
// What the user reads when something failed: a Spanish sentence for the
// kinds of failure the program knows (a file that is not valid, no network,
// a time-out, a database that is busy or damaged, a rule of the database), so
// that SQLite's or the network library's English never reaches the screen.
// The technical text goes to the local log instead.
//
//   } catch (...) {
//     showRed(QStringLiteral("Error al enviar correo: ") + userErrorTextLogged(QStringLiteral("❌ [Correo] …")));
//   }
//
// A failure of another kind answers its own text (the program's own
// exceptions already speak Spanish).

#include "base/state/async_value.h"

#include <QString>
#include <exception>

QString userErrorText(std::exception_ptr error);
// The same for a failed state: its exception's text, or the message it was
// made from when it has no exception.
QString userErrorText(const AsyncError& error);

// userErrorText of the exception being handled, after writing its technical
// text to the local log under `logMessage`. Only inside a catch block.
QString userErrorTextLogged(const QString& logMessage);
