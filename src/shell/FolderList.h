#pragma once
// The folder picker, shaped like the classic folder list box: the chain of
// folders from the root down to the current folder, each shown open, then the
// current folder's subfolders. Activating an entry (double click or Enter)
// makes it the current folder and announces the change.

#include <QString>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace vireo {

class FolderList : public QTreeWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);

    QString Path() const { return path_; }
    // Shows the given folder; emits PathChanged when it differs from the
    // current one. A folder that does not exist is refused (false).
    bool SetPath(const QString& folder);
    // Lists the current folder's subfolders again (the path stays; no
    // PathChanged). Nothing moves when they are the same; otherwise the list
    // keeps its scroll position, so what is under the pointer stays put.
    void Refresh();

signals:
    void PathChanged(const QString& path);

private:
    void Rebuild(bool scrollToCurrent);

    QString path_;
    std::vector<std::string> shown_; // the subfolders listed now
};

} // namespace vireo
