#include "shell/FileList.h"

#include <QDir>

namespace vireo {

FileList::FileList(QWidget* parent) : QListWidget(parent) {}

void FileList::SetPath(const QString& folder) {
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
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
    QDir dir(path_);
    // Without QDir::CaseSensitive the name filter ignores case.
    dir.setNameFilters(QStringList{pattern_});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    addItems(dir.entryList());
}

QString FileList::List(int i) const {
    const QListWidgetItem* entry = (i >= 0 && i < count()) ? item(i) : nullptr;
    return entry ? entry->text() : QString();
}

} // namespace vireo
