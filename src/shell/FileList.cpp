#include "shell/FileList.h"

#include "browser/FolderEntries.h"
#include "shell/CardText.h"

namespace vireo {

FileList::FileList(QWidget* parent) : QListWidget(parent) {}

void FileList::SetPath(const QString& folder) {
    const QString clean = PathText(CleanFolderPath(PathBytes(folder)));
    if (clean == path_)
        return;
    path_ = clean;
    Refresh();
    emit PathChanged();
}

void FileList::SetPattern(const QString& pattern) {
    pattern_ = pattern;
    Refresh();
}

void FileList::Refresh() {
    clear();
    if (path_.isEmpty())
        return;
    // "*.asf" and the like: the names ending in the pattern's suffix,
    // whatever their case, listed from the file system's bytes. Each entry
    // shows its name readably and keeps its exact bytes for List().
    QString suffix = pattern_;
    if (suffix.startsWith(QLatin1Char('*')))
        suffix.remove(0, 1);
    if (suffix == QStringLiteral(".*"))
        suffix.clear();
    for (const std::string& name : FilesEndingWith(PathBytes(path_), PathBytes(suffix))) {
        auto* entry = new QListWidgetItem(ReadableText(name), this);
        entry->setData(Qt::UserRole, PathText(name));
    }
}

QString FileList::List(int i) const {
    const QListWidgetItem* entry = (i >= 0 && i < count()) ? item(i) : nullptr;
    return entry ? entry->data(Qt::UserRole).toString() : QString();
}

} // namespace vireo
