/*
 * Copies one row into or out of the table's parallel columns, all at the same index.
 */
#include "browser/RecordingTable.h"

namespace vireo {

bool RecordingTable::Store(long long i, const RecordingRow& row) {
    // Checking first means an index outside 0 to 3000 leaves every column untouched, instead of
    // throwing part-way with some columns already written.
    if (!IsEntry(i))
        return false;
    ListSeconds[i] = row.Seconds;
    ListFile[i] = row.File;
    ListEnd[i] = row.End;
    ListType[i] = row.Type;
    ListDate[i] = row.Date;
    ListStart[i] = row.Start;
    ListTotal[i] = row.Total;
    ListAfterUnlisted[i] = row.AfterUnlisted;
    return true;
}

RecordingRow RecordingTable::Row(long long i) const {
    RecordingRow row;
    row.Type = ListType[i];
    row.Date = ListDate[i];
    row.Start = ListStart[i];
    row.End = ListEnd[i];
    row.Total = ListTotal[i];
    row.Seconds = ListSeconds[i];
    row.File = ListFile[i];
    row.AfterUnlisted = ListAfterUnlisted[i];
    return row;
}

} // namespace vireo
