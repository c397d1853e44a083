/*
 * Sends one ICMP echo to an IPv4 address through a Linux ICMP socket and turns the outcome into a
 * numeric status from the table in EchoStatusText. SendEcho tries an unprivileged datagram socket
 * first and falls back to a raw socket only when that one could not be opened. SendEchoVia parses
 * the address, opens the socket, builds an Echo with the process id and a fresh sequence number,
 * and hands it to Exchange. Exchange sends the request and polls until the deadline, passing each
 * received message to Judge. Judge decides whether the message answers this echo, reports an error
 * about it, or belongs to something else. ProbeAnswers wraps the exchange for start-up and reduces
 * it to a yes when the status is 0.
 */
#include "map/ReachabilityProbe.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#ifndef VIREO_PROBE_ADDRESS
#error "VIREO_PROBE_ADDRESS must name the probe's target"
#endif

namespace vireo {

namespace {

// The reply buffer holds a 28-byte header and 250 data bytes; like the
// Windows call, it also needs room for 8 more bytes of an error reply.
constexpr std::size_t kMaxPayload = 250 - 8;

// Internet checksum: sums big-endian 16-bit words, pads an odd last byte with a zero low byte,
// folds the carries into the low 16 bits and returns the one's complement. For example, the words
// 0x0800 and 0x0001 sum to 0x0801, so the result is 0xf7fe.
std::uint16_t Checksum(const unsigned char* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2 != 0)
        sum += static_cast<std::uint32_t>(data[size - 1] << 8);
    // Folding can carry again, so it repeats until nothing is left above bit 15; for example,
    // 0x1fffe becomes 0xfffe + 1 = 0xffff.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xffff);
}

// The nearest status for an ICMP error reply.
std::int32_t StatusOfIcmpError(int type, int code) {
    switch (type) {
    case ICMP_DEST_UNREACH:
        switch (code) {
        case ICMP_NET_UNREACH:
        case ICMP_NET_UNKNOWN:
        case ICMP_NET_ANO:
        case ICMP_NET_UNR_TOS:
            return 11002;
        case ICMP_PROT_UNREACH:
            return 11004;
        case ICMP_PORT_UNREACH:
            return 11005;
        case ICMP_FRAG_NEEDED:
            return 11009;
        case ICMP_SR_FAILED:
            return 11012;
        default:
            return 11003; // host unknown, isolated, prohibited, filtered ...
        }
    case ICMP_TIME_EXCEEDED:
        // Only a fragment-reassembly timeout gives 11014 ("ip ttl expired reassem"); a TTL that
        // ran out in transit, and any other code, gives 11013.
        return code == ICMP_EXC_FRAGTIME ? 11014 : 11013;
    case ICMP_PARAMETERPROB:
        return 11015;
    case ICMP_SOURCE_QUENCH:
        return 11016;
    case ICMP_REDIRECT:
        return 11012;
    default:
        return kEchoGeneralFailure;
    }
}

// The nearest status for a failing socket call.
std::int32_t StatusOfErrno(int error) {
    switch (error) {
    case ENETUNREACH:
    case ENETDOWN:
        return 11002;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return 11003;
    case ECONNREFUSED:
        return 11005;
    case EMSGSIZE:
        return 11009;
    case ENOBUFS:
    case ENOMEM:
        return 11006;
    case EINVAL:
        return 11011;
    case EADDRNOTAVAIL:
        return 11018;
    case ETIMEDOUT:
        return kEchoTimedOut;
    default:
        return kEchoGeneralFailure; // EACCES, EPERM (a firewall), ...
    }
}

// Owns one descriptor and closes it on destruction, unless it is negative. Copying is deleted, so
// the descriptor is closed exactly once.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// A process-wide counter, so back-to-back or concurrent probes use different sequence numbers. The
// first call returns 1, and after 65535 the value wraps to 0.
std::uint16_t NextSequence() {
    static std::atomic<std::uint16_t> sequence{0};
    return static_cast<std::uint16_t>(sequence.fetch_add(1) + 1);
}

// Everything Judge needs to recognise the answer to one request; target is in network byte order,
// as inet_addr returns it.
struct Echo {
    std::uint16_t id = 0;
    std::uint16_t sequence = 0;
    std::string payload;
    in_addr_t target = 0;
};

// Builds the 8-byte echo header plus the payload, with id and sequence in network byte order.
// Bytes 2–3 stay zero while the checksum is computed over the whole packet, and only then receive
// it.
std::vector<unsigned char> EchoRequest(const Echo& echo) {
    std::vector<unsigned char> packet(8 + echo.payload.size());
    packet[0] = ICMP_ECHO;
    packet[1] = 0;
    packet[4] = static_cast<unsigned char>(echo.id >> 8);
    packet[5] = static_cast<unsigned char>(echo.id & 0xff);
    packet[6] = static_cast<unsigned char>(echo.sequence >> 8);
    packet[7] = static_cast<unsigned char>(echo.sequence & 0xff);
    std::memcpy(packet.data() + 8, echo.payload.data(), echo.payload.size());
    const std::uint16_t sum = Checksum(packet.data(), packet.size());
    packet[2] = static_cast<unsigned char>(sum >> 8);
    packet[3] = static_cast<unsigned char>(sum & 0xff);
    return packet;
}

std::uint16_t Read16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// What one received ICMP message (from its type on) says about our echo.
enum class Verdict { Unrelated, Answered, Error };

// icmp/size: the ICMP message. checkId: raw sockets see every echo on the
// machine; datagram sockets get only their own (the kernel sets the id).
Verdict Judge(const Echo& echo, bool checkId, in_addr_t from, const unsigned char* icmp,
              std::size_t size, std::int32_t& status) {
    // Anything shorter than an ICMP header cannot be matched.
    if (size < 8)
        return Verdict::Unrelated;
    const int type = icmp[0];
    if (type == ICMP_ECHOREPLY) {
        // A reply counts only if it comes from the target and carries the same sequence and
        // exactly the same payload bytes.
        if (from != echo.target || (checkId && Read16(icmp + 4) != echo.id) ||
            Read16(icmp + 6) != echo.sequence || size - 8 != echo.payload.size() ||
            std::memcmp(icmp + 8, echo.payload.data(), echo.payload.size()) != 0)
            return Verdict::Unrelated;
        status = kEchoSuccess;
        return Verdict::Answered;
    }
    // Only these error types have a status; any other ICMP message, such as an echo request seen
    // on a raw socket, is skipped.
    if (type != ICMP_DEST_UNREACH && type != ICMP_TIME_EXCEEDED && type != ICMP_PARAMETERPROB &&
        type != ICMP_SOURCE_QUENCH && type != ICMP_REDIRECT)
        return Verdict::Unrelated;
    // An error quotes the IP header and the first 8 bytes of our request.
    const unsigned char* inner = icmp + 8;
    const std::size_t innerSize = size - 8;
    if (innerSize < 20)
        return Verdict::Unrelated;
    // IHL gives the quoted header's length in 4-byte words, so 5 means the minimal 20 bytes. The
    // quote must also hold the 8-byte echo header behind it before request is read.
    const std::size_t ihl = static_cast<std::size_t>(inner[0] & 0x0f) * 4;
    if (ihl < 20 || innerSize < ihl + 8 || inner[9] != IPPROTO_ICMP)
        return Verdict::Unrelated;
    in_addr_t innerTarget;
    // Bytes 16–19 of the quoted IP header are its destination, compared in network byte order with
    // the target.
    std::memcpy(&innerTarget, inner + 16, 4);
    const unsigned char* request = inner + ihl;
    if (innerTarget != echo.target || request[0] != ICMP_ECHO ||
        (checkId && Read16(request + 4) != echo.id) || Read16(request + 6) != echo.sequence)
        return Verdict::Unrelated;
    // icmp[1] is the error's code, which picks the status within a type.
    status = StatusOfIcmpError(type, icmp[1]);
    return Verdict::Error;
}

// Copies the data after the 8-byte ICMP header, cut to the 250 bytes Data holds. For an error
// reply this is the quoted IP header and request; a message of 8 bytes or fewer keeps nothing.
void FillReply(EchoReply& reply, in_addr_t from, const unsigned char* icmp, std::size_t size) {
    reply.Address = from;
    const std::size_t data = size > 8 ? size - 8 : 0;
    const std::size_t kept = data < reply.Data.size() ? data : reply.Data.size();
    std::memcpy(reply.Data.data(), icmp + 8, kept);
    reply.DataSize = static_cast<std::uint16_t>(kept);
}

// A queued error of a datagram ICMP socket (IP_RECVERR): an ICMP error reply
// or a local failure.
std::int32_t ReadQueuedError(int fd) {
    // Only the IP_RECVERR control message decides the status; the data part is read but not
    // inspected.
    unsigned char data[576];
    unsigned char control[512];
    iovec iov{data, sizeof data};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // Poll has already reported POLLERR, so the read must not wait; a failed read becomes the
    // general failure.
    if (::recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
        return kEchoGeneralFailure;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR)
            continue;
        sock_extended_err err;
        std::memcpy(&err, CMSG_DATA(c), sizeof err);
        // An error that arrived as an ICMP message maps through its type and code; a locally
        // raised one maps through its errno.
        if (err.ee_origin == SO_EE_ORIGIN_ICMP)
            return StatusOfIcmpError(err.ee_type, err.ee_code);
        return StatusOfErrno(static_cast<int>(err.ee_errno));
    }
    return kEchoGeneralFailure;
}

// Sends one request and waits for its answer until kEchoTimeoutMs after the send began. The
// deadline is fixed before sending, so signal retries and unrelated packets never extend it.
std::int32_t Exchange(EchoSocketKind kind, int fd, const Echo& echo, EchoReply& reply) {
    const auto request = EchoRequest(echo);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = echo.target;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(kEchoTimeoutMs);
    ssize_t sent;
    // A send interrupted by a signal is retried; any other failure maps through StatusOfErrno, for
    // example ENETUNREACH to 11002.
    do {
        sent = ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to),
                        sizeof to);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return StatusOfErrno(errno);

    const bool raw = kind == EchoSocketKind::Raw;
    unsigned char buffer[65536];
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return kEchoTimedOut;
        // Rounded up so poll does not wake just before the deadline and spin; 0.3 ms left means a
        // 1 ms wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return kEchoGeneralFailure;
        if (ready == 0)
            continue; // the loop's deadline check ends it
        // On a datagram socket with IP_RECVERR, an ICMP error about the request is queued as a
        // socket error rather than delivered as data.
        if (p.revents & POLLERR)
            return ReadQueuedError(fd);
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        // Non-blocking, so if the readiness is gone by the time of the read, EAGAIN returns to the
        // loop instead of blocking past the deadline.
        const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return StatusOfErrno(errno);
        }
        const unsigned char* icmp = buffer;
        std::size_t size = static_cast<std::size_t>(n);
        if (raw) { // raw sockets deliver the IP header too
            if (size < 20)
                continue;
            // Strips the received IP header by its IHL; a length below 20 or beyond the packet
            // skips the packet.
            const std::size_t ihl = static_cast<std::size_t>(buffer[0] & 0x0f) * 4;
            if (ihl < 20 || size < ihl)
                continue;
            icmp += ihl;
            size -= ihl;
        }
        // Judge sets status only for Answered or Error, and Unrelated loops, so this initial value
        // is never returned.
        std::int32_t status = kEchoGeneralFailure;
        const Verdict verdict = Judge(echo, raw, from.sin_addr.s_addr, icmp, size, status);
        if (verdict == Verdict::Unrelated)
            continue;
        // Measured from before the send, in whole milliseconds, and filled for error replies as
        // well as answers.
        reply.RoundTripTime =
            static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
        FillReply(reply, from.sin_addr.s_addr, icmp, size);
        return status;
    }
}

// Returns the descriptor or -1. A datagram socket can fail where the system refuses unprivileged
// ICMP, which SendEcho then answers with a raw attempt.
int OpenEchoSocket(EchoSocketKind kind) {
    if (kind == EchoSocketKind::Datagram) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            // Error replies (unreachable, time exceeded) arrive on the error queue.
            const int on = 1;
            ::setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on);
        }
        return fd;
    }
    return ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
}

// Keeps reply.Status equal to the returned status on every exit path of SendEchoVia.
std::int32_t Finish(EchoReply& reply, std::int32_t status) {
    reply.Status = status;
    return status;
}

} // namespace

std::string ProbeTarget() {
    return VIREO_PROBE_ADDRESS;
}

bool StartSockets() {
    return true;
}

void StopSockets(const ProbeMessageSink& onMessage) {
    // Nothing was started, so nothing can fail here; onMessage is kept for
    // the cleanup warning of platforms that have a socket library to stop.
    static_cast<void>(onMessage);
}

std::int32_t SendEchoVia(EchoSocketKind kind, const std::string& address,
                         const std::string& payload, EchoReply& reply, bool* socketOpened) {
    // Reset first, so an early failure leaves no data from an earlier call in reply.
    reply = EchoReply{};
    if (socketOpened)
        *socketOpened = false;
    // inet_addr, not inet_pton: the same forms are accepted ("127.1" too) and
    // the same value (255.255.255.255) counts as no address.
    const in_addr_t target = ::inet_addr(address.c_str());
    if (target == INADDR_NONE)
        return Finish(reply, kEchoBadAddress);
    if (payload.size() > kMaxPayload)
        return Finish(reply, kEchoBufTooSmall);
    // From here on, the descriptor is closed on every return.
    const Socket socket(OpenEchoSocket(kind));
    if (socket.fd() < 0)
        return Finish(reply, kEchoGeneralFailure);
    if (socketOpened)
        *socketOpened = true;
    Echo echo;
    // Only the low 16 bits of the process id fit the id field; Judge compares it only on raw
    // sockets.
    echo.id = static_cast<std::uint16_t>(::getpid() & 0xffff);
    echo.sequence = NextSequence();
    echo.payload = payload;
    echo.target = target;
    return Finish(reply, Exchange(kind, socket.fd(), echo, reply));
}

std::int32_t SendEcho(const std::string& address, const std::string& payload, EchoReply& reply) {
    bool opened = false;
    const std::int32_t status =
        SendEchoVia(EchoSocketKind::Datagram, address, payload, reply, &opened);
    // Once a datagram socket has opened, its outcome stands even on failure. A bad address or an
    // oversized payload would fail the same way on a raw socket, so only a datagram socket that
    // could not be opened leads to the raw attempt.
    if (opened || status == kEchoBadAddress || status == kEchoBufTooSmall)
        return status;
    // net.ipv4.ping_group_range refuses unprivileged echo sockets on many
    // systems; a raw socket works where we have CAP_NET_RAW.
    return SendEchoVia(EchoSocketKind::Raw, address, payload, reply, nullptr);
}

// Scans the whole table for the status; an unknown code keeps the fallback text, so 42 gives "42
// [ unknown  msg returned ]".
std::string EchoStatusText(std::int32_t status) {
    struct Entry {
        std::int32_t status;
        const char* text;
    };
    static constexpr Entry kTexts[] = {
        {0, "ip success"},
        {500, "ping timeout"},
        {11001, "ip buf too_small"},
        {11002, "ip dest net unreachable"},
        {11003, "ip dest host unreachable"},
        {11004, "ip dest prot unreachable"},
        {11005, "ip dest port unreachable"},
        {11006, "ip no resources"},
        {11007, "ip bad option"},
        {11008, "ip hw_error"},
        {11009, "ip packet too_big"},
        {11010, "ip req timed out"},
        {11011, "ip bad req"},
        {11012, "ip bad route"},
        {11013, "ip ttl expired transit"},
        {11014, "ip ttl expired reassem"},
        {11015, "ip param_problem"},
        {11016, "ip source quench"},
        {11017, "ip option too_big"},
        {11018, "ip bad destination"},
        {11019, "ip addr deleted"},
        {11020, "ip spec mtu change"},
        {11021, "ip mtu_change"},
        {11022, "ip unload"},
        {11023, "ip addr added"},
        {11050, "ip general failure"},
        {11255, "ip pending"},
        {-1, "inet_addr: bad IP format"},
    };
    const char* text = "unknown  msg returned";
    for (const Entry& e : kTexts)
        if (e.status == status)
            text = e.text;
    return std::to_string(status) + "   [ " + text + " ]";
}

bool ProbeAnswers(const std::string& hostName, const std::string& payload,
                  const ProbeMessageSink& onMessage, std::string* statusText) {
    static_cast<void>(hostName); // the target is fixed; the name is not looked up
    bool result = false;
    std::string text;
    // StopSockets runs only after a successful start, and onMessage is used only when the start
    // fails.
    if (StartSockets()) {
        EchoReply reply;
        const std::int32_t status = SendEcho(ProbeTarget(), payload, reply);
        text = EchoStatusText(status);
        StopSockets(onMessage);
    } else if (onMessage) {
        onMessage(ProbeMessage::SocketsNotResponding, kSocketsNotRespondingText);
    }
    // Decided by the text's first character: only status 0 starts with '0', while the others start
    // with '1', '5' or '-'. An empty text from a failed start gives false.
    if (!text.empty())
        result = text[0] == '0';
    if (statusText)
        *statusText = text;
    return result;
}

} // namespace vireo
