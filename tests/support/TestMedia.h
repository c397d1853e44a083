#pragma once
// Short test recordings, made with the ffmpeg command-line tool into a
// private temporary folder that is removed again at the end.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace vireo::test {

class TestMedia {
public:
    // The folder is made in `parent`, the temporary folder by default.
    explicit TestMedia(
        const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::string pattern = (parent / "vireo-media-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            folder_ = pattern;
    }
    ~TestMedia() {
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    TestMedia(const TestMedia&) = delete;
    TestMedia& operator=(const TestMedia&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    // A 640x480, 25 fps recording of `seconds` with the given codecs; an
    // empty audio codec makes a silent one. `picture` is a lavfi source
    // ("testsrc2", "color=c=red"). Returns the path, "" when ffmpeg failed.
    std::string Make(const std::string& name, const std::string& videoCodec,
                     const std::string& audioCodec, double seconds,
                     const std::string& picture = "testsrc2") const {
        const std::string path = PathOf(name);
        std::ostringstream command;
        const char* join = picture.find('=') == std::string::npos ? "=" : ":";
        command << "ffmpeg -nostdin -v error -y -f lavfi -i '" << picture << join
                << "size=640x480:rate=25:duration=" << seconds << "'";
        if (!audioCodec.empty())
            command << " -f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=" << seconds
                    << "' -c:a " << audioCodec;
        else
            command << " -an";
        command << " -c:v " << videoCodec << " -f asf '" << path << "'";
        return std::system(command.str().c_str()) == 0 ? path : std::string();
    }

    // A file holding exactly `bytes`.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

private:
    std::filesystem::path folder_;
};

} // namespace vireo::test
