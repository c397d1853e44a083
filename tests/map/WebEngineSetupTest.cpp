#include "map/WebEngineSetup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace vireo {
namespace {

// QTWEBENGINE_DISABLE_SANDBOX as a normal user's program sees it after
// PrepareWebEngine, given its value before (nothing: not set). Runs in a
// child process, as uid 65534 when the test runs as root.
std::optional<std::string> SandboxSwitchAfterSetup(const std::optional<std::string>& before) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        if (before)
            ::setenv("QTWEBENGINE_DISABLE_SANDBOX", before->c_str(), 1);
        else
            ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        PrepareWebEngine(false);
        const char* after = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
        const std::string report = after ? std::string("set:") + after : "unset";
        const bool ok =
            ::write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        ::_exit(ok ? 0 : 3);
    }
    ::close(fds[1]);
    std::string report;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        report.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    if (report == "unset")
        return std::nullopt;
    return report.substr(4);
}

// Qt switches the engine's sandbox off when QTWEBENGINE_DISABLE_SANDBOX
// merely exists, so "=0" (meant as "keep it") left a normal user's map
// renderer without its sandbox. Only a value that asks for it switches the
// sandbox off.
TEST(WebEngineSetup, ANormalUserKeepsTheSandboxUnlessAskedDeliberately) {
    struct Case {
        std::optional<std::string> before;
        std::optional<std::string> after;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"0", std::nullopt},
        {"false", std::nullopt},
        {"Off", std::nullopt},
        {"1", "1"},
        {"yes", "yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before ? "\"" + *c.before + "\"" : "not set");
        EXPECT_EQ(SandboxSwitchAfterSetup(c.before), c.after);
    }
}

} // namespace
} // namespace vireo
