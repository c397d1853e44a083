#include "shell/FolderList.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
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
    SetPath(QDir::currentPath());
}

bool FolderList::SetPath(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    if (clean == path_)
        return true;
    path_ = clean;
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

    // The chain from the root down to the current folder.
    QStringList chain;
    for (QDir d(path_);;) {
        chain.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp())
            break;
    }
    QTreeWidgetItem* parent = nullptr;
    for (const QString& folder : chain) {
        const QString name = QDir(folder).isRoot() ? folder : QFileInfo(folder).fileName();
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, name);
        item->setIcon(0, open);
        item->setData(0, PathRole, folder);
        parent = item;
    }
    QTreeWidgetItem* current = parent;

    // Its subfolders, sorted as a person reads them; hidden folders stay out
    // of the way as they do in a file manager.
    const QFileInfoList subfolders = QDir(path_).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QFileInfo& sub : subfolders) {
        auto* item = new QTreeWidgetItem(current);
        item->setText(0, sub.fileName());
        item->setIcon(0, closed);
        item->setData(0, PathRole, QDir::cleanPath(sub.absoluteFilePath()));
    }
    expandAll();
    setCurrentItem(current);
    scrollToItem(current);
}

} // namespace vireo
