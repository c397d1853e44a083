#pragma once
// The file list box that is never shown: the names of the current folder's
// files that match its pattern ("*.asf" in the main window), matched without
// regard to case as the recorder writes upper-case names, sorted by name.
// Setting another folder lists it again and announces the change.

#include <QListWidget>
#include <QString>

namespace vireo {

class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);

    QString Path() const { return path_; }
    // Emits PathChanged when the folder differs from the current one.
    void SetPath(const QString& folder);

    QString Pattern() const { return pattern_; }
    void SetPattern(const QString& pattern);

    // Reads the folder again.
    void Refresh();

    int ListCount() const { return count(); }
    // The file name (no folder) of entry i in the text form that gives its
    // bytes back (PathBytes), or "" when i is out of range. The entry itself
    // shows the name readably.
    QString List(int i) const;

signals:
    void PathChanged();

private:
    QString path_;
    QString pattern_ = QStringLiteral("*.*");
};

} // namespace vireo
