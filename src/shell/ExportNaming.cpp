#include "shell/ExportNaming.h"

namespace vireo {

namespace {

// "12110930.ASF" -> "12110930".
std::string BaseName(const std::string& file) {
    return file.substr(0, file.find('.'));
}

// Folders compared without a trailing slash ("/media/card/" is
// "/media/card").
std::string Trimmed(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

std::string ExportFileName(const std::string& first, const std::string& last,
                           const std::string& extension) {
    std::string name = BaseName(first);
    if (const std::string end = BaseName(last); !end.empty() && end != name)
        name += "-" + end;
    return name + "." + extension;
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A leading dot makes a hidden name, not an extension; a trailing one
    // is none either.
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0 && dot + 1 < name.size())
        return path;
    if (!name.empty() && name.back() == '.')
        return path + extension;
    return path + "." + extension;
}

std::string ExportStartFolder(const std::vector<std::string>& candidates,
                              const std::string& recordingsFolder,
                              const std::function<std::string(const std::string&)>& folderAt) {
    const std::string recordings = Trimmed(recordingsFolder);
    for (const std::string& candidate : candidates) {
        if (candidate.empty())
            continue;
        const std::string real = Trimmed(folderAt(candidate));
        if (!real.empty() && real != recordings)
            return real;
    }
    // Never a folder that is not there: the dialog would open in the
    // working folder, which is often the card.
    return "/";
}

} // namespace vireo
