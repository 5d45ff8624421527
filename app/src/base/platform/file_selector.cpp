/*
 * Shows the host's file dialogs and returns the chosen paths. Each call turns its options into a
 * CBOR map with toArgs(), sends it, and checks the type of the reply. Cancelling comes back as an
 * empty optional or list, while a reply of the wrong type throws. saveThroughDialog() joins the
 * save dialog to the file write.
 */
#include "base/platform/file_selector.h"

#include "base/io/file_bytes.h"

#include <QCborArray>

namespace {

QCborMap toArgs(const FileDialogOptions& options) {
  QCborMap args;
  // Empty options are left out rather than sent as empty text, so the host applies its own
  // defaults. With only a suggested name of "a.json", the map holds just that one key.
  if (!options.title.isEmpty()) args.insert(QStringLiteral("title"), options.title);
  if (!options.acceptedTypeGroups.isEmpty()) {
    QCborArray groups;
    for (const FileTypeGroup& group : options.acceptedTypeGroups) {
      QCborMap g;
      g.insert(QStringLiteral("label"), group.label);
      g.insert(QStringLiteral("extensions"), QCborArray::fromStringList(group.extensions));
      groups.append(g);
    }
    args.insert(QStringLiteral("acceptedTypeGroups"), groups);
  }
  if (!options.initialDirectory.isEmpty()) args.insert(QStringLiteral("initialDirectory"), options.initialDirectory);
  if (!options.suggestedName.isEmpty()) args.insert(QStringLiteral("suggestedName"), options.suggestedName);
  if (!options.confirmButtonText.isEmpty()) args.insert(QStringLiteral("confirmButtonText"), options.confirmButtonText);
  return args;
}

// Serves the dialogs that answer one path. A null reply means the user cancelled and becomes
// nullopt.
QCoro::Task<std::optional<QString>> askPath(engine::MethodChannel channel, QString method, QCborMap args) {
  const QCborValue reply = co_await channel.invokeMethod(method, args);
  co_return platform_detail::optionalText(reply, channel.name(), method);
}

}  // namespace

QCoro::Task<std::optional<QString>> FileSelector::openFile(FileDialogOptions options) const {
  // The options are converted before the task is returned, so the coroutine holds only the
  // finished map.
  return askPath(channel_, QStringLiteral("openFile"), toArgs(options));
}

QCoro::Task<QStringList> FileSelector::openFiles(FileDialogOptions options) const {
  const engine::MethodChannel channel = channel_;
  const QString method = QStringLiteral("openFiles");
  const QCborValue reply = co_await channel.invokeMethod(method, toArgs(options));
  // Cancelling is an empty list here, so a null reply counts as a bad one, unlike in askPath().
  if (!reply.isArray()) platform_detail::badReply(channel.name(), method, "a list of paths");
  QStringList paths;
  for (const QCborValue& item : reply.toArray()) paths.append(platform_detail::text(item, channel.name(), method));
  co_return paths;
}

QCoro::Task<std::optional<QString>> FileSelector::getSavePath(FileDialogOptions options) const {
  return askPath(channel_, QStringLiteral("getSavePath"), toArgs(options));
}

QCoro::Task<std::optional<QString>> FileSelector::getDirectoryPath(FileDialogOptions options) const {
  return askPath(channel_, QStringLiteral("getDirectoryPath"), toArgs(options));
}

FileDialogOptions jsonFileDialogOptions(QString title, QString suggestedName) {
  FileDialogOptions options;
  options.title = std::move(title);
  options.suggestedName = std::move(suggestedName);
  options.acceptedTypeGroups = {FileTypeGroup{QStringLiteral("JSON"), {QStringLiteral("json")}}};
  return options;
}

// `bytes` is taken by value because the text must survive in the coroutine frame for as long as
// the dialog stays open.
QCoro::Task<bool> saveThroughDialog(FileDialogOptions options, std::string bytes, engine::BinaryMessenger* messenger) {
  const FileSelector selector(messenger ? messenger : Platform::messenger());
  auto choosing = selector.getSavePath(std::move(options));
  const std::optional<QString> path = co_await std::move(choosing);
  if (!path) co_return false;
  // Reached only with a chosen path. An exception from the write passes to whoever awaits the
  // task, so false always means cancelled.
  writeFileBytes(*path, bytes);
  co_return true;
}
