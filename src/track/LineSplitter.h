#pragma once
// Cuts a stream of bytes into lines. A line ends at CR LF, at a lone CR or at
// a lone LF: logs copied through tools that rewrite line ends keep every
// record. Bytes are taken as they are (single-byte code page, NUL included);
// nothing is decoded. The bytes may arrive in pieces of any size.
//
// A line longer than the bound is no record of any recorder (an NMEA
// sentence has at most 82 characters): it is counted and dropped, never
// delivered and never held, so whatever a file holds, the splitter keeps at
// most the bound in memory.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace vireo {

class LineSplitter {
public:
    // Lines longer than this many bytes (line end not counted) are dropped.
    static constexpr std::size_t kMaxLineBytes = 1024;

    // Calls onLine(std::string_view) for every line completed by `bytes`.
    // The view is valid only during the call. An onLine that returns bool
    // stops the feed by returning false; Feed then returns false too.
    template <class OnLine> bool Feed(std::string_view bytes, OnLine&& onLine) {
        const auto deliver = [&onLine](std::string_view line) {
            if constexpr (std::is_same_v<decltype(onLine(line)), bool>)
                return onLine(line);
            else
                return onLine(line), true;
        };
        std::size_t i = 0;
        const std::size_t n = bytes.size();
        if (afterCr_ && n > 0) {
            afterCr_ = false;
            if (bytes[0] == '\n')
                i = 1; // the LF of a CR LF split between two pieces
        }
        while (i < n) {
            std::size_t j = i;
            while (j < n && bytes[j] != '\r' && bytes[j] != '\n')
                ++j;
            if (j == n) {
                Hold(bytes.substr(i));
                return true;
            }
            bool more = true;
            const std::size_t part = j - i;
            if (overlong_ || carry_.size() + part > kMaxLineBytes) {
                ++dropped_;
                overlong_ = false;
                carry_.clear();
            } else if (carry_.empty()) {
                more = deliver(bytes.substr(i, part));
            } else {
                carry_.append(bytes.substr(i, part));
                more = deliver(std::string_view(carry_));
                carry_.clear();
            }
            if (bytes[j] == '\r') {
                if (j + 1 < n) {
                    if (bytes[j + 1] == '\n')
                        ++j;
                } else {
                    afterCr_ = true;
                }
            }
            i = j + 1;
            if (!more)
                return false;
        }
        return true;
    }

    void Reset() {
        carry_.clear();
        afterCr_ = false;
        overlong_ = false;
        dropped_ = 0;
    }

    // Lines dropped for their length since the last Reset.
    long long DroppedLines() const { return dropped_; }

    // The last line when the bytes do not end with a line end; then starts
    // over for the next stream.
    template <class OnLine> void Finish(OnLine&& onLine) {
        if (overlong_)
            ++dropped_;
        else if (!carry_.empty())
            onLine(std::string_view(carry_));
        carry_.clear();
        afterCr_ = false;
        overlong_ = false;
    }

private:
    // Keeps the start of a line that the next piece continues, unless the
    // line is already too long to be one.
    void Hold(std::string_view part) {
        if (overlong_)
            return;
        if (carry_.size() + part.size() > kMaxLineBytes) {
            overlong_ = true;
            carry_.clear();
            return;
        }
        carry_.append(part);
    }

    std::string carry_; // start of a line that the next piece continues
    bool afterCr_ = false;
    bool overlong_ = false; // the line being read is past the bound
    long long dropped_ = 0;
};

} // namespace vireo
