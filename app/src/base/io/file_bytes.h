#pragma once
// Whole-file reads and writes of exported and imported documents. Failures
// throw std::runtime_error with "No se pudo escribir <path>: <reason>" or
// "No se pudo leer <path>: <reason>".

#include <QByteArray>
#include <QString>

#include <string>

// Creates or replaces the file.
void writeFileBytes(const QString& path, const std::string& bytes);
QByteArray readFileBytes(const QString& path);
