/*
 * Turns a channel call into a file dialog and answers when the user closes it. The handler lets
 * four method names through, and openDialog sets up the dialog from the call's arguments, with the
 * method name choosing the mode. The call returns as soon as the dialog is open; the answer comes
 * later from the dialog's signals, which share a flag so that it is sent once. A cancelled dialog
 * is a success with null, or with an empty list for openFiles, not an error.
 */
#include "file_selector/file_selector_plugin.h"

#include "plugin_support.h"

#include <engine/channels.h>

#include <QCborArray>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QTreeView>

#include <algorithm>

namespace {

// Builds one filter line for each group: the label "Datos" with the extensions json and txt gives
// "Datos (*.json *.txt)". Without a label the patterns stand in for it. A group without extensions
// is left out, and when no group remains the caller sets no filter at all.
QStringList nameFilters(const QCborValue& groups) {
  QStringList filters;
  for (const QCborValue& group : groups.toArray()) {
    const QCborMap g = group.toMap();
    QStringList patterns;
    for (const QCborValue& ext : g.value(QStringLiteral("extensions")).toArray())
      patterns.append(QStringLiteral("*.") + ext.toString());
    if (patterns.isEmpty()) continue;
    QString label = g.value(QStringLiteral("label")).toString();
    if (label.isEmpty()) label = patterns.join(u' ');
    // Both texts go in with one arg call, so a "%2" inside a label is not taken for a placeholder.
    filters.append(QStringLiteral("%1 (%2)").arg(label, patterns.join(u' ')));
  }
  return filters;
}

// Without a folder from the caller a dialog would open in the program's
// working folder: the user's Documents, or the home folder without one.
QString defaultStartFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

// The dialog's file list in Spanish where the toolkit's translation has no
// word for it: the kind ("Carpeta", "Archivo json") and the dates ("17/12/26"),
// which it writes in the process's locale ("17 Dec 2026" without one).
class SpanishFileList : public QIdentityProxyModel {
public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    static constexpr int kTypeColumn = 2;
    static constexpr int kModifiedColumn = 3;
    // Null when the source is another kind of model; the texts then pass through unchanged.
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role == Qt::DisplayRole && files) {
      // The file model knows only its own indexes, so the proxy's index is mapped before asking
      // it.
      const QModelIndex source = mapToSource(index);
      if (index.column() == kModifiedColumn)
        return QLocale(QLocale::Spanish, QLocale::CostaRica)
            .toString(files->lastModified(source), QLocale::ShortFormat);
      if (index.column() == kTypeColumn) {
        if (files->isDir(source)) return QStringLiteral("Carpeta");
        // The suffix is what follows the last dot: "copia.tar.gz" shows as "Archivo gz".
        const QString suffix = files->fileInfo(source).suffix();
        return suffix.isEmpty() ? QStringLiteral("Archivo") : QStringLiteral("Archivo ") + suffix;
      }
    }
    return QIdentityProxyModel::data(index, role);
  }
};

// The detail list's size, kind and date columns as wide as their texts and
// headers ("Última modificación", "34.5 KiB"), the name taking the rest: the
// toolkit's default widths cut the Spanish words.
void fitDetailColumns(QFileDialog* dialog) {
  // Found by the object name Qt gives the detail view inside its own dialog. A dialog without that
  // widget keeps its widths.
  auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!list) return;
  QHeaderView* header = list->header();
  // Otherwise the last column, the date, would stretch in spite of the mode set for it below.
  header->setStretchLastSection(false);
  // Keeps the stretched name column from shrinking below its own heading in a narrow dialog; the
  // 24 pixels are added to the text's width.
  header->setMinimumSectionSize(header->fontMetrics().horizontalAdvance(QStringLiteral("Nombre")) + 24);
  for (int column = 0; column < header->count(); ++column)
    header->setSectionResizeMode(column, column == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}

// Expects one of the four known methods. With a parent, the dialog is 40 pixels smaller than the
// parent's window, within 480 to 900 by 360 to 560: over a window of 1000 by 500 it becomes 900 by
// 460.
void openDialog(QWidget* parent, const engine::MethodCall& call, const engine::MethodResult& result) {
  auto* dialog = new QFileDialog(parent ? parent->window() : nullptr);
  // The dialog is not deleted anywhere else; closing it frees it, with or without a parent.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setProxyModel(new SpanishFileList(dialog));
  // Copied because the signal handlers below run after this call, and the reference to it, have
  // ended.
  const QString method = call.method;
  const QString title = host::arg(call, "title").toString();
  if (!title.isEmpty()) dialog->setWindowTitle(title);
  const QString initial = host::arg(call, "initialDirectory").toString();
  dialog->setDirectory(initial.isEmpty() ? defaultStartFolder() : initial);
  const QString confirm = host::arg(call, "confirmButtonText").toString();
  if (!confirm.isEmpty()) dialog->setLabelText(QFileDialog::Accept, confirm);
  const QStringList filters = nameFilters(host::arg(call, "acceptedTypeGroups"));
  if (!filters.isEmpty()) dialog->setNameFilters(filters);

  if (method == QLatin1String("openFile")) {
    dialog->setFileMode(QFileDialog::ExistingFile);
  } else if (method == QLatin1String("openFiles")) {
    dialog->setFileMode(QFileDialog::ExistingFiles);
  } else if (method == QLatin1String("getSavePath")) {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    const QString suggested = host::arg(call, "suggestedName").toString();
    if (!suggested.isEmpty()) dialog->selectFile(suggested);
  } else {
    // What remains is getDirectoryPath, since the channel handler turns other names away.
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
  }

  // One answer per dialog: accepted with the chosen paths, else cancelled.
  auto answered = std::make_shared<bool>(false);
  // On acceptance this signal comes before finished, so the chosen paths are the answer and the
  // later handler finds the flag set.
  QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [result, method, answered](const QStringList& files) {
    if (*answered) return;
    *answered = true;
    if (method == QLatin1String("openFiles")) return result.success(QCborArray::fromStringList(files));
    result.success(files.isEmpty() ? QCborValue(QCborValue::Null) : QCborValue(files.first()));
  });
  // Covers each way of closing that chose nothing, so the caller is not left waiting.
  QObject::connect(dialog, &QDialog::finished, dialog, [result, method, answered](int) {
    if (*answered) return;
    *answered = true;
    result.success(method == QLatin1String("openFiles") ? QCborValue(QCborArray()) : QCborValue(QCborValue::Null));
  });
  fitDetailColumns(dialog);
  // Room for the name beside the other three columns.
  if (const QWidget* over = dialog->parentWidget())
    dialog->resize(std::max(480, std::min(900, over->width() - 40)), std::max(360, std::min(560, over->height() - 40)));
  dialog->open();
}

}  // namespace

void RegisterFileSelectorPlugin(engine::PluginRegistrar* registrar) {
  // The view may be destroyed before a call arrives; the pointer is then null and the dialog opens
  // without a parent.
  QPointer<QWidget> view = registrar->view();
  host::channelOf(registrar, engine::channels::kFileSelector)
      .setMethodCallHandler([view](const engine::MethodCall& call, const engine::MethodResult& result) {
        static const QStringList known{"openFile", "openFiles", "getSavePath", "getDirectoryPath"};
        // Needed because openDialog treats a name it does not know as a request for a folder.
        if (!known.contains(call.method)) return result.notImplemented();
        openDialog(view, call, result);
      });
}
