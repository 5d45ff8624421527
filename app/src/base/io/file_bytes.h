#pragma once
// Whole-file reads and writes of exported and imported documents. A write
// replaces the file whole or leaves it untouched (AtomicFile) and throws
// FileWriteError; a read throws std::runtime_error with
// "No se pudo leer <path>: <reason>".

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string>

// Creates or replaces the file.
void writeFileBytes(const QString& path, QByteArrayView bytes);
inline void writeFileBytes(const QString& path, const std::string& bytes) {
  writeFileBytes(path, QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}
inline void writeFileBytes(const QString& path, const QByteArray& bytes) {
  writeFileBytes(path, QByteArrayView(bytes));
}
inline void writeFileBytes(const QString& path, const char* text) { writeFileBytes(path, QByteArrayView(text)); }
QByteArray readFileBytes(const QString& path);
