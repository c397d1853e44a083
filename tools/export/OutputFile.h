#pragma once
// The file vireo-export writes: made under a temporary name in the target's
// own folder and renamed onto the target only once it is complete, so a
// failed export leaves neither a partial file nor a half-replaced old one.

#include "base/FileBytes.h"

#include <fstream>
#include <memory>
#include <string>

namespace vireo {

class OutputFile {
public:
    explicit OutputFile(std::string path);
    ~OutputFile(); // removes the temporary file unless Commit succeeded
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file; empty on success, else why it cannot be
    // written (the folder is missing or not writable, ...).
    std::string Open();
    std::ostream& Stream() { return stream_; }
    // Flushes, syncs and renames onto the target; empty on success, else
    // why not (the temporary file is then removed).
    std::string Commit();

    const std::string& Path() const { return path_; }

private:
    void Discard();

    std::string path_;
    TemporaryFile file_;
    std::unique_ptr<char[]> buffer_;
    std::ofstream stream_;
};

} // namespace vireo
