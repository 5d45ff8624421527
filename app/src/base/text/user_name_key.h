#pragma once
// The form in which two user names are compared: "Admin", "admin\u200b",
// "admin\u0000" and "ａｄｍｉｎ" (full width) are all "admin". Compatibility
// normalisation (NFKC), then control, format and zero-width characters
// removed, blanks trimmed and case folded. Only for comparing; the stored
// name stays as it was typed.

#include <QString>

QString userNameKey(const QString& name);
