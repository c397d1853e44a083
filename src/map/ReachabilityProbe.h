#pragma once
// The start-up reachability probe: one ICMP echo to the map service's
// address (fixed when the program is built), answered within 500 ms or not at
// all. The status codes are the IP status values of the Windows ICMP
// library (plus -1 for a bad address text), so a status reads the same on
// every platform; underneath are Linux ICMP echo sockets.
//
// Messages for the user go through a callback so this stays free of Qt; the
// window shows them in message boxes captioned "Vireo".

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace vireo {

// The echo reply as the status codes know it. Only Status decides anything.
struct EchoReply {
    std::uint32_t Address = 0;       // replying address, network byte order
    std::int32_t Status = 0;         // 0 or one of the 11xxx codes
    std::uint32_t RoundTripTime = 0; // milliseconds
    std::uint16_t DataSize = 0;      // echoed bytes (at most 250 kept)
    std::array<unsigned char, 250> Data{};
};

// Status codes the probe produces itself (the others are in the text table).
inline constexpr std::int32_t kEchoSuccess = 0;
inline constexpr std::int32_t kEchoBadAddress = -1;        // "inet_addr: bad IP format"
inline constexpr std::int32_t kEchoBufTooSmall = 11001;    // payload does not fit the reply
inline constexpr std::int32_t kEchoTimedOut = 11010;       // no answer within the timeout
inline constexpr std::int32_t kEchoGeneralFailure = 11050; // no socket, send failed
inline constexpr int kEchoTimeoutMs = 500;

enum class ProbeMessage {
    SocketsNotResponding, // information box, OK only
    CleanupFailed,        // warning box, OK only
};
inline constexpr const char* kSocketsNotRespondingText =
    "Windows Sockets for 32 bit Windows environments is not successfully responding.";
inline constexpr const char* kCleanupFailedText = "Windows Sockets error occurred in Cleanup.";
using ProbeMessageSink = std::function<void(ProbeMessage kind, const std::string& text)>;

// The address the probe pings: dotted IPv4 text, fixed when the program is
// built (127.0.0.1 unless configured otherwise).
std::string ProbeTarget();

// True when the echo to ProbeTarget() came back with status 0. The host name
// is not used. statusText, when given, receives the status text ("" when
// the socket start-up failed).
bool ProbeAnswers(const std::string& hostName, const std::string& payload,
                  const ProbeMessageSink& onMessage, std::string* statusText = nullptr);

// Linux needs no socket library start-up: always true.
bool StartSockets();

// One echo with payload to address (dotted IPv4, inet_addr rules), waiting at
// most 500 ms. Returns the status, also stored in reply.Status.
std::int32_t SendEcho(const std::string& address, const std::string& payload, EchoReply& reply);

// "<status>   [ <text> ]", e.g. "0   [ ip success ]".
std::string EchoStatusText(std::int32_t status);

// Nothing to clean up on Linux; onMessage would hear of a failure.
void StopSockets(const ProbeMessageSink& onMessage);

// SendEcho through one kind of socket only, for the tests of both paths.
enum class EchoSocketKind {
    Datagram, // unprivileged ICMP socket, allowed by net.ipv4.ping_group_range
    Raw,      // needs CAP_NET_RAW
};
// As SendEcho; kEchoGeneralFailure with socketOpened false when that kind of
// socket cannot be opened.
std::int32_t SendEchoVia(EchoSocketKind kind, const std::string& address,
                         const std::string& payload, EchoReply& reply, bool* socketOpened);

} // namespace vireo
