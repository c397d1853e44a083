#include "shell/FolderList.h"

#include "browser/FolderEntries.h"
#include "shell/CardText.h"

#include <QApplication>
#include <QStyle>

namespace vireo {

namespace {
constexpr int PathRole = Qt::UserRole + 1;
}

FolderList::FolderList(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(10);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item, int) { SetPath(item->data(0, PathRole).toString()); });
    SetPath(PathText(CurrentFolder()));
}

bool FolderList::SetPath(const QString& folder) {
    // Paths are the file system's bytes in a text that gives them back
    // exactly (shell/CardText.h): a folder named in another code page stays
    // reachable.
    const std::string clean = CleanFolderPath(PathBytes(folder));
    if (!IsFolder(clean))
        return false;
    const QString text = PathText(clean);
    if (text == path_)
        return true;
    path_ = text;
    Rebuild();
    emit PathChanged(path_);
    return true;
}

void FolderList::Refresh() {
    if (!path_.isEmpty())
        Rebuild();
}

void FolderList::Rebuild() {
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const std::string current = PathBytes(path_);

    // The chain from the root down to the current folder; names are shown
    // readably, while each entry keeps its exact path.
    QTreeWidgetItem* parent = new QTreeWidgetItem(this);
    parent->setText(0, QStringLiteral("/"));
    parent->setIcon(0, open);
    parent->setData(0, PathRole, QStringLiteral("/"));
    std::string chain;
    for (std::size_t at = 1; at < current.size();) {
        std::size_t slash = current.find('/', at);
        if (slash == std::string::npos)
            slash = current.size();
        const std::string name = current.substr(at, slash - at);
        chain.append("/").append(name);
        auto* item = new QTreeWidgetItem(parent);
        item->setText(0, ReadableText(name));
        item->setIcon(0, open);
        item->setData(0, PathRole, PathText(chain));
        parent = item;
        at = slash + 1;
    }
    QTreeWidgetItem* here = parent;

    // Its subfolders, sorted as a person reads them; hidden folders stay out
    // of the way as they do in a file manager.
    for (const std::string& name : Subfolders(current)) {
        auto* item = new QTreeWidgetItem(here);
        item->setText(0, ReadableText(name));
        item->setIcon(0, closed);
        item->setData(0, PathRole, PathText(current == "/" ? "/" + name : current + "/" + name));
    }
    expandAll();
    setCurrentItem(here);
    scrollToItem(here);
}

} // namespace vireo
