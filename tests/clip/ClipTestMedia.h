#pragma once
// A drive for the clip tests: recordings of a few seconds each, made by
// ffmpeg at test time, each a plain colour of its own with a 440 Hz tone,
// with side logs of one moving GPS record per second; and what the tests
// ask of the files written (ffprobe, ffmpeg, sha256sum: tools of their own,
// so no expectation comes from the code under test).

#include "support/TestMedia.h"
#include "track/SideLogText.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vireo::test {

// The output of a shell command and its exit status.
struct CommandOutput {
    std::string Text;
    int Status = -1;
};

inline CommandOutput RunCommand(const std::string& command) {
    CommandOutput out;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    std::array<char, 65536> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.Text.append(buffer.data(), got);
    const int status = ::pclose(pipe);
    out.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// One value of ffprobe ("format=duration", "stream=codec_name" of a stream).
inline std::string Probe(const std::string& file, const std::string& entries,
                         const std::string& streams = "") {
    std::string command = "ffprobe -v error ";
    if (!streams.empty())
        command += "-select_streams " + streams + " ";
    command +=
        "-show_entries " + entries + " -of default=noprint_wrappers=1:nokey=1 " + Quoted(file);
    std::string text = RunCommand(command).Text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

struct Rgb {
    int R = 0, G = 0, B = 0;
};

// A frame of a video as RGB: the first, or the last (`last`), decoded by
// ffmpeg. Empty when there is none.
struct Picture {
    int Width = 0;
    int Height = 0;
    std::string Bytes;
    Rgb At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * Width + x) * 3;
        return {static_cast<unsigned char>(Bytes[i]), static_cast<unsigned char>(Bytes[i + 1]),
                static_cast<unsigned char>(Bytes[i + 2])};
    }
};

inline Picture FrameOf(const std::string& file, bool last = false) {
    Picture picture;
    picture.Width = std::atoi(Probe(file, "stream=width", "v:0").c_str());
    picture.Height = std::atoi(Probe(file, "stream=height", "v:0").c_str());
    const std::size_t size = static_cast<std::size_t>(picture.Width) * picture.Height * 3;
    if (size == 0)
        return picture;
    const std::string command = std::string("ffmpeg -v error -nostdin ") +
                                (last ? "-sseof -0.6 " : "") + "-i " + Quoted(file) +
                                (last ? "" : " -frames:v 1") + " -f rawvideo -pix_fmt rgb24 -";
    const std::string bytes = RunCommand(command).Text;
    if (bytes.size() >= size)
        picture.Bytes = bytes.substr(bytes.size() - size); // the last frame decoded
    return picture;
}

// "red", "green", "blue" by the strong channel, "other" for anything else.
inline std::string ColourName(const Rgb& c) {
    if (c.R > 150 && c.G < 90 && c.B < 90)
        return "red";
    if (c.G > 90 && c.R < 90 && c.B < 90)
        return "green";
    if (c.B > 150 && c.R < 90 && c.G < 90)
        return "blue";
    return "other";
}

// Recordings 12110930.ASF, 12110931.ASF, ... of `seconds` each, red, green,
// blue, ..., with side logs: the drive's second s has MovingRmc(s).
class TestDriveFiles {
public:
    explicit TestDriveFiles(int count, int seconds = 4) : seconds_(seconds) {
        static const char* const kColours[] = {"red", "green", "blue", "yellow"};
        for (int k = 0; k < count; ++k) {
            char base[32];
            std::snprintf(base, sizeof base, "121109%02d", 30 + k);
            names_.push_back(std::string(base) + ".ASF");
            videos_.push_back(media_.Make(names_.back(), "wmv2", "wmav2", seconds,
                                          std::string("color=c=") + kColours[k % 4]));
            std::string log;
            for (int s = k * seconds; s <= (k + 1) * seconds; ++s)
                log += MovingRmc(s) + "\r\n";
            logs_.push_back(media_.Write(std::string(base) + ".txt", log));
        }
    }

    const TestMedia& Media() const { return media_; }
    const std::vector<std::string>& Names() const { return names_; }
    const std::vector<std::string>& Videos() const { return videos_; }
    const std::vector<std::string>& Logs() const { return logs_; }
    int Seconds() const { return seconds_; }
    bool Made() const {
        for (const std::string& video : videos_)
            if (video.empty())
                return false;
        return !videos_.empty();
    }

private:
    TestMedia media_;
    int seconds_;
    std::vector<std::string> names_;
    std::vector<std::string> videos_;
    std::vector<std::string> logs_;
};

} // namespace vireo::test
