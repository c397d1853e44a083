#include "shell/FolderList.h"

#include "browser/FolderEntries.h"
#include "shell/CardText.h"

#include <QApplication>
#include <QCursor>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidgetItemIterator>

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
    // Pixel steps, so a list built again can be put back exactly.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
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
    Rebuild(true);
    emit PathChanged(path_);
    return true;
}

void FolderList::Refresh() {
    if (path_.isEmpty() || Subfolders(PathBytes(path_)) == shown_)
        return;
    // Something changed on disk: list it again with the entry under the
    // pointer (or at the top) where it was, so a click that follows opens
    // what the user saw there.
    QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    if (!viewport()->rect().contains(at))
        at = QPoint(1, 1);
    const QTreeWidgetItem* anchor = itemAt(at);
    const QString anchorPath = anchor ? anchor->data(0, PathRole).toString() : QString();
    const int anchorTop = anchor ? visualItemRect(anchor).top() : 0;
    const int across = horizontalScrollBar()->value();
    const int scrolled = verticalScrollBar()->value();
    Rebuild(false);
    horizontalScrollBar()->setValue(across);
    verticalScrollBar()->setValue(scrolled);
    if (anchorPath.isEmpty())
        return;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if ((*it)->data(0, PathRole).toString() == anchorPath) {
            const int moved = visualItemRect(*it).top() - anchorTop;
            verticalScrollBar()->setValue(verticalScrollBar()->value() + moved);
            break;
        }
    }
}

void FolderList::Rebuild(bool scrollToCurrent) {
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
    shown_ = Subfolders(current);
    for (const std::string& name : shown_) {
        auto* item = new QTreeWidgetItem(here);
        item->setText(0, ReadableText(name));
        item->setIcon(0, closed);
        item->setData(0, PathRole, PathText(current == "/" ? "/" + name : current + "/" + name));
    }
    expandAll();
    setCurrentItem(here);
    if (scrollToCurrent)
        scrollToItem(here);
}

} // namespace vireo
