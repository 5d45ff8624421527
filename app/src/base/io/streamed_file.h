#pragma once
// A file written as its content is produced (a backup of a large shop), never
// held whole in memory. The bytes go to a temporary file beside `path`, which
// is synced and renamed over it only once `produce` has returned: a failure
// (of the disk or of `produce`) leaves what was at `path` untouched. Failures
// of the disk throw std::runtime_error "No se pudo escribir <path>: <reason>";
// an exception from `produce` passes through.

#include <QString>

#include <functional>
#include <string_view>

using ByteWriter = std::function<void(std::string_view)>;

void writeFileStreamed(const QString& path, const std::function<void(const ByteWriter&)>& produce);
