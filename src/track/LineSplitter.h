#pragma once
// Cuts a stream of bytes into lines. A line ends at CR LF, at a lone CR or at
// a lone LF: logs copied through tools that rewrite line ends keep every
// record. Bytes are taken as they are (single-byte code page, NUL included);
// nothing is decoded. The bytes may arrive in pieces of any size.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace vireo {

class LineSplitter {
public:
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
                carry_.append(bytes.substr(i));
                return true;
            }
            bool more;
            if (carry_.empty()) {
                more = deliver(bytes.substr(i, j - i));
            } else {
                carry_.append(bytes.substr(i, j - i));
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
    }

    // The last line when the bytes do not end with a line end; then starts
    // over for the next stream.
    template <class OnLine> void Finish(OnLine&& onLine) {
        if (!carry_.empty())
            onLine(std::string_view(carry_));
        carry_.clear();
        afterCr_ = false;
    }

private:
    std::string carry_; // start of a line that the next piece continues
    bool afterCr_ = false;
};

} // namespace vireo
