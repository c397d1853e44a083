#pragma once
// The recording table: what the list knows about each of its rows, kept in
// seven columns of 3001 entries (0 to 3000), plus one mark the list does not
// show (see ListAfterUnlisted). Entry i describes row i + 1 of
// the list view. A pass writes entries 0 to n-1; the entries above keep what
// an earlier pass left and are never read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vireo {

inline constexpr int LastListEntry = 3000;
inline constexpr int ListEntryCount = LastListEntry + 1;

// One column of the table. Every access checks its index: a row number from
// the list view can never reach memory outside the table.
template <class T> class ListColumn {
public:
    // Throws std::out_of_range outside 0 to 3000; callers check with
    // RecordingTable::IsEntry first.
    T& operator[](long long i) { return values_.at(Index(i)); }
    const T& operator[](long long i) const { return values_.at(Index(i)); }

private:
    static std::size_t Index(long long i) {
        if (i < 0 || i > LastListEntry)
            throw std::out_of_range("recording table entry outside 0..3000");
        return static_cast<std::size_t>(i);
    }

    std::array<T, ListEntryCount> values_{};
};

// The seven texts and values of one row.
struct RecordingRow {
    std::string Type;  // "R" read-only, " " writable (folder change), "O" writable (start-up)
    std::string Date;  // "12/11"
    std::string Start; // "09:30"
    std::string End;   // "09:33"
    std::string Total; // "03:05"
    std::int16_t Seconds = 0;
    std::string File; // "12110930.ASF", as the file list gives it
    // A file named like a recording that could not be listed (it did not
    // open) came between the row before and this one.
    bool AfterUnlisted = false;
};

class RecordingTable {
public:
    static constexpr bool IsEntry(long long i) { return i >= 0 && i <= LastListEntry; }

    // Writes entry i; false (and nothing written) when i is not an entry.
    bool Store(long long i, const RecordingRow& row);
    // Entry i; throws std::out_of_range when i is not an entry.
    RecordingRow Row(long long i) const;

    ListColumn<std::string> ListType;
    ListColumn<std::string> ListDate;
    ListColumn<std::string> ListStart;
    ListColumn<std::string> ListEnd;
    ListColumn<std::string> ListTotal;
    ListColumn<std::int16_t> ListSeconds;
    ListColumn<std::string> ListFile;
    // Not shown: a recording the list could not open sat just before this
    // row in the file list, so the rows on either side of it are not one
    // drive however well their times meet.
    ListColumn<bool> ListAfterUnlisted;
};

} // namespace vireo
