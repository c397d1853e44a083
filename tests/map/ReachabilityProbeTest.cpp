#include "map/ReachabilityProbe.h"
#include "support/TestPreconditions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vireo {
namespace {

// True inside a network namespace that has nothing but loopback (the test
// script runs everything in one). Only there may a test aim at an address
// outside 127.0.0.0/8: with no route, no packet can leave.
bool OnlyLoopback() {
    struct if_nameindex* names = ::if_nameindex();
    if (!names)
        return false;
    bool onlyLo = true;
    for (struct if_nameindex* n = names; n->if_index != 0; ++n)
        onlyLo = onlyLo && std::string(n->if_name) == "lo";
    ::if_freenameindex(names);
    return onlyLo;
}

constexpr int kSkipped = 77;

// Runs fn in a child process inside a network namespace of its own with only
// loopback up, where the test may change how loopback answers. kSkipped when
// no namespace can be made here.
int InOwnNetworkNamespace(const std::function<int()>& fn) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNET) != 0)
            ::_exit(kSkipped);
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        ifreq ifr{};
        std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "lo");
        if (fd < 0 || ::ioctl(fd, SIOCGIFFLAGS, &ifr) != 0)
            ::_exit(kSkipped);
        ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
        if (::ioctl(fd, SIOCSIFFLAGS, &ifr) != 0)
            ::_exit(kSkipped);
        ::close(fd);
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

bool SetNetSysctl(const char* name, const char* value) {
    std::ofstream out(std::string("/proc/sys/net/ipv4/") + name);
    out << value;
    out.flush();
    return static_cast<bool>(out);
}

TEST(ReachabilityProbe, StatusTextsReadAsTheTableSays) {
    const std::pair<std::int32_t, const char*> table[] = {
        {0, "0   [ ip success ]"},
        {500, "500   [ ping timeout ]"},
        {11001, "11001   [ ip buf too_small ]"},
        {11002, "11002   [ ip dest net unreachable ]"},
        {11003, "11003   [ ip dest host unreachable ]"},
        {11004, "11004   [ ip dest prot unreachable ]"},
        {11005, "11005   [ ip dest port unreachable ]"},
        {11006, "11006   [ ip no resources ]"},
        {11007, "11007   [ ip bad option ]"},
        {11008, "11008   [ ip hw_error ]"},
        {11009, "11009   [ ip packet too_big ]"},
        {11010, "11010   [ ip req timed out ]"},
        {11011, "11011   [ ip bad req ]"},
        {11012, "11012   [ ip bad route ]"},
        {11013, "11013   [ ip ttl expired transit ]"},
        {11014, "11014   [ ip ttl expired reassem ]"},
        {11015, "11015   [ ip param_problem ]"},
        {11016, "11016   [ ip source quench ]"},
        {11017, "11017   [ ip option too_big ]"},
        {11018, "11018   [ ip bad destination ]"},
        {11019, "11019   [ ip addr deleted ]"},
        {11020, "11020   [ ip spec mtu change ]"},
        {11021, "11021   [ ip mtu_change ]"},
        {11022, "11022   [ ip unload ]"},
        {11023, "11023   [ ip addr added ]"},
        {11050, "11050   [ ip general failure ]"},
        {11255, "11255   [ ip pending ]"},
        {-1, "-1   [ inet_addr: bad IP format ]"},
        {11024, "11024   [ unknown  msg returned ]"},
        {-2, "-2   [ unknown  msg returned ]"},
    };
    for (const auto& [status, text] : table)
        EXPECT_EQ(EchoStatusText(status), text);
}

TEST(ReachabilityProbe, BadAddressTextIsRefusedWithoutSending) {
    for (const char* address : {"", "map.example", "1.2.3.4.5", "255.255.255.255", "300.1.1.1"}) {
        EchoReply reply;
        EXPECT_EQ(SendEcho(address, "1234567890", reply), -1) << address;
        EXPECT_EQ(reply.Status, -1);
    }
}

// Loopback answers in any namespace; both kinds of socket are tried where
// this process may open them.
TEST(ReachabilityProbe, LoopbackAnswersWithThePayload) {
    bool anyOpened = false;
    for (auto kind : {EchoSocketKind::Datagram, EchoSocketKind::Raw}) {
        EchoReply reply;
        bool opened = false;
        const auto status = SendEchoVia(kind, "127.0.0.1", "1234567890", reply, &opened);
        if (!opened)
            continue;
        anyOpened = true;
        // Status 0: the answer came within the timeout.
        EXPECT_EQ(status, 0) << EchoStatusText(status);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.Data.data()), reply.DataSize),
                  "1234567890");
    }
    if (!anyOpened)
        VIREO_SKIP_OUTSIDE_CI("no ICMP socket allowed here (ping_group_range, no CAP_NET_RAW)");
}

TEST(ReachabilityProbe, ProbeAnswersForTheConfiguredLoopbackTarget) {
    if (ProbeTarget().rfind("127.", 0) != 0)
        VIREO_SKIP_OUTSIDE_CI("probe target is not on loopback");
    EchoReply reply;
    bool raw = false, dgram = false;
    SendEchoVia(EchoSocketKind::Raw, "127.0.0.1", "", reply, &raw);
    SendEchoVia(EchoSocketKind::Datagram, "127.0.0.1", "", reply, &dgram);
    std::string text;
    const bool up = ProbeAnswers(
        "ignored.example", "1234567890", [](ProbeMessage, const std::string&) {}, &text);
    // Without any ICMP socket the probe says "not reachable".
    EXPECT_EQ(up, raw || dgram);
    EXPECT_EQ(text, up ? "0   [ ip success ]" : "11050   [ ip general failure ]");
}

// Both kinds of socket, answered, unroutable and unanswered, in a namespace
// where the unprivileged kind is allowed and loopback can be told to stay
// silent. An unanswered echo waits for the 500 ms timeout: not much less,
// and not very much more even on a busy machine.
TEST(ReachabilityProbe, EitherSocketKindAnswersFailsOrTimesOutWithinTheBound) {
    const int result = InOwnNetworkNamespace([] {
        if (!SetNetSysctl("ping_group_range", "0 2147483647"))
            return kSkipped;
        for (auto kind : {EchoSocketKind::Datagram, EchoSocketKind::Raw}) {
            EchoReply reply;
            bool opened = false;
            if (SendEchoVia(kind, "127.0.0.1", "1234567890", reply, &opened) != 0)
                return opened ? 1 : kSkipped;
        }
        // Nothing but loopback here: no route, so no packet can leave.
        for (auto kind : {EchoSocketKind::Datagram, EchoSocketKind::Raw}) {
            EchoReply reply;
            if (SendEchoVia(kind, "192.0.2.1", "1234567890", reply, nullptr) != 11002)
                return 4;
        }
        if (!SetNetSysctl("icmp_echo_ignore_all", "1"))
            return kSkipped;
        for (auto kind : {EchoSocketKind::Datagram, EchoSocketKind::Raw}) {
            EchoReply reply;
            const auto start = std::chrono::steady_clock::now();
            const auto status = SendEchoVia(kind, "127.0.0.1", "1234567890", reply, nullptr);
            const auto took = std::chrono::steady_clock::now() - start;
            if (status != 11010)
                return 2;
            if (took < std::chrono::milliseconds(450) || took > std::chrono::seconds(5))
                return 3;
        }
        return 0;
    });
    if (result == kSkipped)
        VIREO_SKIP_OUTSIDE_CI("cannot make a network namespace with both socket kinds here");
    EXPECT_EQ(result, 0);
}

TEST(ReachabilityProbe, AddressWithoutRouteIsUnreachableAtOnce) {
    if (!OnlyLoopback())
        VIREO_SKIP_OUTSIDE_CI("only inside a private network namespace with nothing but loopback");
    bool anyOpened = false;
    for (auto kind : {EchoSocketKind::Datagram, EchoSocketKind::Raw}) {
        EchoReply reply;
        bool opened = false;
        const auto start = std::chrono::steady_clock::now();
        const auto status = SendEchoVia(kind, "192.0.2.1", "1234567890", reply, &opened);
        if (!opened)
            continue;
        anyOpened = true;
        EXPECT_EQ(status, 11002) << EchoStatusText(status);
        // At once: without waiting for the timeout of an unanswered echo.
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(kEchoTimeoutMs));
    }
    if (!anyOpened)
        VIREO_SKIP_OUTSIDE_CI("no ICMP socket allowed here (ping_group_range, no CAP_NET_RAW)");
}

} // namespace
} // namespace vireo
