/*
 * Judges, for each recording of a drive, whether its video looks whole and which seconds hold
 * g-sensor events. VideoLooksWhole compares an ASF file's declared sizes with its size on disk.
 * LookAtRecording pairs that with reading the recording's side log into a TrackStore and
 * collecting the event seconds. LookAtDrive runs this over a DriveTimeline with one reader and one
 * store shared across recordings; recordings not reached before cancellation keep default looks.
 */
#include "browser/DriveLook.h"

#include "browser/RecordingLoader.h"
#include "track/GSensorEvents.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

namespace vireo {

namespace {

// The ASF header object and, inside it, the file properties object, whose
// body begins with a file id (16 bytes) and the file's size (8 bytes).
constexpr std::array<unsigned char, 16> kHeaderGuid = {
    0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::array<unsigned char, 16> kFilePropertiesGuid = {
    0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr std::size_t kHeaderObjectBytes = 30; // guid, size, object count, two reserved bytes
constexpr std::size_t kObjectHeadBytes = 24;   // guid, size
constexpr std::uint64_t kMostHeaderBytes = 1 << 20;

// Little-endian: at[7] is the most significant byte.
std::uint64_t Little64(const unsigned char* at) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

} // namespace

bool VideoLooksWhole(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // A missing or empty file counts as not whole.
    if (error || size == 0)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    unsigned char head[kHeaderObjectBytes];
    // Only the bytes actually read are compared, so a 10-byte file matching the header's first 10
    // bytes counts as not whole.
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) {
        // Shorter than an ASF header: whole unless it begins as one.
        const auto got = static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0));
        return std::memcmp(head, kHeaderGuid.data(), std::min(got, kHeaderGuid.size())) != 0;
    }
    if (std::memcmp(head, kHeaderGuid.data(), kHeaderGuid.size()) != 0)
        return true; // not ASF: the player decides
    // The header object's size field follows its 16-byte guid.
    const std::uint64_t headerBytes = Little64(head + 16);
    if (headerBytes > size)
        return false; // cut off inside its own header
    // The objects of the header, one after the other.
    std::uint64_t at = kHeaderObjectBytes;
    // No more than 1 MiB of header objects is walked, however large the declared header.
    const std::uint64_t end = std::min(headerBytes, kMostHeaderBytes);
    // Each read takes an object's head plus 24 body bytes, enough for the file properties object's
    // file id and size.
    while (at + kObjectHeadBytes + 24 <= end) {
        unsigned char object[kObjectHeadBytes + 24];
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(object), sizeof object))
            return false;
        const std::uint64_t objectBytes = Little64(object + 16);
        if (std::memcmp(object, kFilePropertiesGuid.data(), kFilePropertiesGuid.size()) == 0) {
            const std::uint64_t declared = Little64(object + kObjectHeadBytes + 16);
            // A declared size of 0 is taken as whole; otherwise the file must be at least as long
            // as it declares.
            return declared == 0 || size >= declared;
        }
        // An object smaller than its own head would never advance the walk, so the walk stops
        // there and the file counts as whole.
        if (objectBytes < kObjectHeadBytes)
            break;
        at += objectBytes;
    }
    return true;
}

RecordingLook LookAtRecording(const std::string& folder, const std::string& listedFile, int seconds,
                              double thresholdG, LogReader& reader, TrackStore& store) {
    RecordingLook look;
    const RecordingPaths paths = FindRecordingPaths(folder, listedFile);
    look.Readable = VideoLooksWhole(paths.Video);
    if (paths.SideLog.empty())
        return look;
    // The clamp keeps the length within the int16_t that Read takes.
    const int length = std::clamp(seconds, 0, 3000);
    // The store is shared across recordings by LookAtDrive, so it is reset before each read.
    store.ResetForLoad();
    // An unreadable side log leaves Events empty while Readable keeps the video's verdict.
    if (!reader.Read(paths.SideLog, static_cast<std::int16_t>(length), store).Readable)
        return look;
    look.Events = GSensorEvents(store, length, thresholdG).Seconds();
    return look;
}

std::vector<RecordingLook> LookAtDrive(const std::string& folder, const DriveTimeline& drive,
                                       double thresholdG, const std::atomic<bool>& cancelled) {
    std::vector<RecordingLook> looks(static_cast<std::size_t>(drive.RecordingCount()));
    auto store = std::make_unique<TrackStore>();
    LogReader reader;
    // Cancellation is checked before each recording, never during one.
    for (int i = 0; i < drive.RecordingCount() && !cancelled.load(); ++i) {
        const DriveRecording& recording = drive.Recording(i);
        looks[static_cast<std::size_t>(i)] =
            LookAtRecording(folder, recording.Name, recording.Seconds, thresholdG, reader, *store);
    }
    return looks;
}

} // namespace vireo
