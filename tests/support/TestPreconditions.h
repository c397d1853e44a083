#pragma once
// A test whose precondition is missing skips on a developer's machine but
// fails in CI (CI=true), where every precondition is set up on purpose.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace vireo::test {

inline bool InCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

} // namespace vireo::test

// Use in the test body (it returns from the test).
#define VIREO_SKIP_OUTSIDE_CI(reason)                                                              \
    do {                                                                                           \
        if (::vireo::test::InCi())                                                                 \
            FAIL() << "precondition missing in CI: " << reason;                                    \
        GTEST_SKIP() << reason;                                                                    \
    } while (0)
