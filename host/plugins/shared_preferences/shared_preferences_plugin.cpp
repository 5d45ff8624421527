/*
 * Serves typed key-value calls from a JSON object held in memory and mirrored in one file. The
 * handler checks the method name, has the store load its file, and only then checks key and value.
 * That order matters, because the store's other methods use the loaded object without testing for
 * it. A change is made on a copy, written out, and taken into memory only when the write
 * succeeded, so file and memory do not drift apart after a failure.
 */
#include "shared_preferences/shared_preferences_plugin.h"

#include "path_provider/standard_directories.h"
#include "plugin_support.h"

#include <engine/channels.h>

#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <engine/outside_json.h>
#include <nlohmann/json.hpp>
#include <optional>

using nlohmann::ordered_json;

namespace {

class PreferenceStore {
public:
  // Preferences are small values and a few queues: far below this.
  static constexpr std::size_t kMaxBytes = 16u * 1024u * 1024u;

  // Loads on first use. A file that cannot be read is moved aside (so it can be
  // looked at) and reported once; the store then starts empty.
  std::optional<QString> ensureLoaded() {
    // Set on every path below, the failing ones included, so the file is read once and a problem
    // is reported once.
    if (values_) return std::nullopt;
    const QString path = filePath();
    QFile file(path);
    if (!file.exists()) {
      values_ = ordered_json::object();
      return std::nullopt;
    }
    QString problem;
    // A file that exists but cannot be opened goes the same way as one with bad content: moved
    // aside, not overwritten in place.
    if (!file.open(QIODevice::ReadOnly)) {
      problem = file.errorString();
    } else {
      // One byte over the limit tells a file too large without reading it all.
      const QByteArray bytes = file.read(qint64(kMaxBytes) + 1);
      file.close();
      try {
        ordered_json json = outside_json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                                {.maxBytes = kMaxBytes});
        if (json.is_object()) {
          values_ = std::move(json);
          return std::nullopt;
        }
        problem = QStringLiteral("El contenido no es un objeto JSON.");
      } catch (const outside_json::Error& e) {
        problem = QString::fromUtf8(e.what());
      }
    }
    const QString aside = path + QStringLiteral(".unreadable");
    // QFile::rename does not replace an existing file, so an earlier ".unreadable" has to go
    // first. Only the latest one is kept.
    QFile::remove(aside);
    QFile::rename(path, aside);
    values_ = ordered_json::object();
    return QStringLiteral("No se pudieron leer las preferencias (%1) Se guardaron aparte como %2.").arg(problem, aside);
  }

  // Needs a successful or failed ensureLoaded before it, as do set, remove and clear's callers: an
  // unloaded store has no object to read.
  QCborMap all() const {
    QCborMap map;
    for (const auto& [key, value] : values_->items()) map.insert(QString::fromStdString(key), toCbor(value));
    return map;
  }

  bool set(const QString& key, ordered_json value) {
    // Works on a full copy, so a failed write leaves the current values as they were.
    ordered_json next = *values_;
    next[key.toStdString()] = std::move(value);
    return commit(std::move(next));
  }

  bool remove(const QString& key) {
    ordered_json next = *values_;
    // Erasing a key that is not there does nothing; the file is still written and the call
    // succeeds.
    next.erase(key.toStdString());
    return commit(std::move(next));
  }

  bool clear() { return commit(ordered_json::object()); }

private:
  static QString filePath() {
    return QDir(host::supportDirectory()).filePath(QStringLiteral("shared_preferences.json"));
  }

  // Gives back the types the setters store. In an array only texts are kept, so ["a", 1, "b"] from
  // a file edited by hand becomes ["a", "b"]; an object or null becomes null.
  static QCborValue toCbor(const ordered_json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>();
    // True for unsigned numbers as well, which is how the parser stores integers without a sign.
    if (v.is_number_integer()) return qint64(v.get<std::int64_t>());
    if (v.is_number_float()) return v.get<double>();
    if (v.is_array()) {
      QCborArray list;
      for (const auto& item : v)
        if (item.is_string()) list.append(QString::fromStdString(item.get<std::string>()));
      return list;
    }
    return QCborValue(QCborValue::Null);
  }

  // Memory changes only once the file holds the new content.
  bool commit(ordered_json next) {
    // Writes to a temporary file that replaces the real one in commit; returning earlier leaves
    // the old file untouched.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Set before the content is written, so the values are readable by the owner alone from the
    // start.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string text = next.dump(2);
    // The result needs no check here: QSaveFile remembers a write error and its commit then fails.
    file.write(text.data(), qint64(text.size()));
    if (!file.commit()) return false;
    values_ = std::move(next);
    return true;
  }

  // Empty until the first load; afterwards a JSON object, never another kind of value.
  std::optional<ordered_json> values_;
};

// Pairs each setter with the type it takes; no value means the type does not fit the method.
std::optional<ordered_json> valueFor(const QString& method, const QCborValue& v) {
  if (method == QLatin1String("setString") && v.isString()) return v.toString().toStdString();
  if (method == QLatin1String("setBool") && v.isBool()) return v.toBool();
  if (method == QLatin1String("setInt") && v.isInteger()) return std::int64_t(v.toInteger());
  // An integer is accepted and stored as a double: 3 is written as 3.0 and so is read back as a
  // double.
  if (method == QLatin1String("setDouble") && (v.isDouble() || v.isInteger())) return v.toDouble();
  if (method == QLatin1String("setStringList") && v.isArray()) {
    ordered_json list = ordered_json::array();
    for (const QCborValue& item : v.toArray()) {
      // One item that is not a text refuses the whole list, so no shortened list is stored.
      if (!item.isString()) return std::nullopt;
      list.push_back(item.toString().toStdString());
    }
    return list;
  }
  return std::nullopt;
}

}  // namespace

void RegisterSharedPreferencesPlugin(engine::PluginRegistrar* registrar) {
  auto store = std::make_shared<PreferenceStore>();
  registrar->addPlugin(store);
  host::channelOf(registrar, engine::channels::kPreferences)
      .setMethodCallHandler([store](const engine::MethodCall& call, const engine::MethodResult& result) {
        static const QStringList known{"getAll",    "setString", "setStringList", "setInt",
                                       "setDouble", "setBool",   "remove",        "clear"};
        if (!known.contains(call.method)) return result.notImplemented();
        // The call that meets an unreadable file is answered with the error and not carried out: a
        // setString must be sent again, and then works on the empty store.
        if (const auto problem = store->ensureLoaded()) return result.error(QStringLiteral("read-failed"), *problem);
        const auto answer = [&result](bool stored) {
          if (stored) return result.success(true);
          result.error(QStringLiteral("write-failed"), QStringLiteral("Preferences could not be written"));
        };
        if (call.method == QLatin1String("getAll")) return result.success(store->all());
        if (call.method == QLatin1String("clear")) return answer(store->clear());
        const QCborValue key = host::arg(call, "key");
        if (!key.isString() || key.toString().isEmpty())
          return host::invalidArgument(result, QStringLiteral("key must be a non-empty text"));
        // Handled before the value is looked at, since remove has none.
        if (call.method == QLatin1String("remove")) return answer(store->remove(key.toString()));
        const auto value = valueFor(call.method, host::arg(call, "value"));
        if (!value) return host::invalidArgument(result, call.method + QStringLiteral(": value has the wrong type"));
        answer(store->set(key.toString(), *value));
      });
}
