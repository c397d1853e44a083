#include "shell/QuietStart.h"

#include <QLoggingCategory>
#include <QtGlobal>

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

// Outside a desktop session (a start from a console as root, a container)
// there is no runtime folder; the toolkit then warns and takes
// <temp>/runtime-<user>. The same folder, made here when it is missing or
// already ours and private, spares the warning; anything else is left to
// the toolkit, which says what is wrong with it.
void SetRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const uid_t uid = ::geteuid();
    std::string user;
    if (const passwd* entry = ::getpwuid(uid); entry != nullptr && entry->pw_name != nullptr)
        user = entry->pw_name;
    if (user.empty())
        user = std::to_string(uid);
    std::string temp = qEnvironmentVariable("TMPDIR").toStdString();
    if (temp.empty())
        temp = "/tmp";
    while (temp.size() > 1 && temp.back() == '/')
        temp.pop_back();
    const std::string folder = temp + "/runtime-" + user;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid ||
        (st.st_mode & 0777) != 0700)
        return;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

} // namespace

void QuietenStartReports() {
    SetRuntimeFolder();
    if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        return;
    // The browser engine's report of its set-up, and its note that the
    // sandbox is off (the program says that itself, in its own words).
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\n"
                                                    "default.info=false"));
}

} // namespace vireo
