#include "playback/MediaProbe.h"

#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {
namespace {

constexpr double kFrame = 1.0 / 25;
// ffmpeg's wmav2 encoder primes 2048 samples, and its ASF muxer counts them
// into the file's length; players show that length too.
constexpr double kWmaPriming = 2048.0 / 44100;

test::TestMedia& Media() {
    static test::TestMedia media;
    return media;
}

struct Recording {
    const char* name;
    const char* videoCodec;
    const char* audioCodec;
    double seconds;
};

class MediaProbeLength : public ::testing::TestWithParam<Recording> {};

TEST_P(MediaProbeLength, IsTheRecordedLengthWithinOneFrame) {
    const Recording& recording = GetParam();
    const std::string path =
        Media().Make(recording.name, recording.videoCodec, recording.audioCodec, recording.seconds);
    ASSERT_FALSE(path.empty()) << "ffmpeg could not make " << recording.name;
    const double allowed = kFrame + (*recording.audioCodec != '\0' ? kWmaPriming : 0.0);
    EXPECT_NEAR(MediaProbe::DurationSeconds(path), recording.seconds, allowed);
}

INSTANTIATE_TEST_SUITE_P(Codecs, MediaProbeLength,
                         ::testing::Values(Recording{"12110930.ASF", "wmv2", "wmav2", 3},
                                           Recording{"12110931.ASF", "msmpeg4v3", "wmav2", 3},
                                           Recording{"12110932.ASF", "mpeg4", "wmav2", 3},
                                           Recording{"12110933.ASF", "wmv2", "", 7.4}));

TEST(MediaProbe, UnreadableInputsHaveNoLengthAndReturnPromptly) {
    const std::string whole = Media().Make("whole.ASF", "wmv2", "wmav2", 3);
    ASSERT_FALSE(whole.empty());
    const std::string bytes = test::TestMedia::Read(whole);
    ASSERT_GT(bytes.size(), 4000u);

    const std::string folder = Media().PathOf("12110934.ASF");
    std::filesystem::create_directory(folder);
    const std::string fifo = Media().PathOf("12110935.ASF");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0); // opening it for reading would block forever

    const std::string inputs[] = {
        Media().Write("empty.ASF", ""),
        Media().Write("text.ASF",
                      "$GPRMC,093000.000,A,2503.5390,N,12138.7970,E,0.00,0.00,111212,,,A*6B\n"),
        Media().PathOf("missing.ASF"),
        folder,
        fifo,
        "http://127.0.0.1:9/12110936.ASF",
        "",
    };
    // Promptly: without waiting for the (here long) reading timeout, even on
    // a busy machine.
    constexpr int kTimeoutMs = 30000;
    for (const std::string& input : inputs) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(MediaProbe::DurationSeconds(input, kTimeoutMs), 0.0) << input;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << input;
    }
}

// Only an ASF container is read. Files named like recordings that hold
// something else, above all formats that name further files (which the
// probe would otherwise open and measure in their place), have no length.
TEST(MediaProbe, OnlyAnAsfContainerIsRead) {
    const std::string real = Media().Make("12110940.ASF", "wmv2", "wmav2", 3);
    ASSERT_FALSE(real.empty());
    ASSERT_GT(MediaProbe::DurationSeconds(real), 2.5);
    const std::string bytes = test::TestMedia::Read(real);

    // The same pictures in another container.
    const std::string avi = Media().PathOf("12110941.ASF");
    ASSERT_EQ(
        std::system(
            ("ffmpeg -nostdin -v error -y -i '" + real + "' -c copy -f avi '" + avi + "'").c_str()),
        0);
    std::string noise(64 * 1024, '\0');
    unsigned state = 12345;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }

    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"00000007.ASF", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n00000007.ASF\n"},
        {"12110942.ASF", "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\n12110940.ASF\n"
                         "#EXT-X-ENDLIST\n"},
        {"12110943.ASF", "#EXTM3U\n#EXTINF:3,x\n" + real + "\n"},
        {"12110944.ASF", "12110940.ASF\n"},
        {"12110945.ASF", "ffconcat version 1.0\nfile '" + real + "'\n"},
        {"12110946.ASF", "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\n"
                         "m=video 9 RTP/AVP 96\na=rtpmap:96 H264/90000\n"},
        {"12110947.ASF", "<html><body>not a video</body></html>\n"},
        {"12110949.ASF", noise},
        {"12110941.ASF", test::TestMedia::Read(avi)},
    };
    for (const Case& c : cases) {
        const std::string path = Media().Write(c.name, c.content);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(MediaProbe::DurationSeconds(path), 0.0) << c.name;
        // Bounded, with room for a busy machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
    }
    // An ASF cut inside its header is still read as ASF, promptly, and holds
    // no picture worth a second.
    const std::string cut = Media().Write("12110948.ASF", bytes.substr(0, 1000));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_LT(MediaProbe::DurationSeconds(cut), 0.5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A local file may name other addresses inside (an HLS playlist, say); the
// probe reads local files only and must not follow them.
TEST(MediaProbe, AddressesNamedInsideAFileAreNotFollowed) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/segment.ts";

    const std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n"
                                 "#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:4.0,\n" +
                                 url + "\n#EXT-X-ENDLIST\n";
    for (const std::string& input :
         {Media().Write("playlist.m3u8", playlist), Media().Write("12110937.ASF", playlist)}) {
        EXPECT_EQ(MediaProbe::DurationSeconds(input, 5000), 0.0) << input;
        // A connection, even one never accepted, would be waiting here now.
        pollfd waiting{listener, POLLIN, 0};
        EXPECT_EQ(::poll(&waiting, 1, 0), 0) << input << " made the probe connect to " << url;
    }
    ::close(listener);
}

// A recording cut short (power lost while writing) has the length of what is
// there; a cut inside the header may leave nothing to open.
TEST(MediaProbe, TruncatedRecordingHasTheLengthOfWhatIsThere) {
    const std::string whole = Media().Make("long.ASF", "wmv2", "wmav2", 6);
    ASSERT_FALSE(whole.empty());
    const std::string bytes = test::TestMedia::Read(whole);
    for (const std::size_t size : {std::size_t{1500}, std::size_t{3000}, bytes.size() / 2}) {
        const std::string cut =
            Media().Write("cut-" + std::to_string(size) + ".ASF", bytes.substr(0, size));
        const double seconds = MediaProbe::DurationSeconds(cut);
        EXPECT_TRUE(seconds == 0 || (seconds > 0 && seconds <= 6 + kFrame + kWmaPriming))
            << size << " bytes: " << seconds;
    }
    // Half the bytes hold about half the pictures.
    const double half = MediaProbe::DurationSeconds(
        Media().PathOf("cut-" + std::to_string(bytes.size() / 2) + ".ASF"));
    EXPECT_GT(half, 1.5);
    EXPECT_LT(half, 4.5);
}

} // namespace
} // namespace vireo
