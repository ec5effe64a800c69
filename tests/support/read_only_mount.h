// A directory made read-only for real, for whichever user runs the tests:
// permission bits do not stop root, a read-only mount stops everyone. The
// mount is made in a child process's own mount namespace (a user namespace
// gives the right to mount without privilege), so nothing outside the
// child ever sees it and nothing is left mounted if a test dies.
#pragma once

#include <functional>
#include <string>

namespace kpr::testing {

// fn's result when the system allows no such mount (no user namespaces):
// the caller skips.
constexpr int kNoReadOnlyMount = 125;

// Runs fn in a child process that sees dir bind-mounted read-only; returns
// fn's result (0 to 124), or kNoReadOnlyMount. fn runs in the child: it
// reports through its result and files outside dir, not through gtest.
int RunWithReadOnlyMount(const std::string& dir, const std::function<int()>& fn);

}  // namespace kpr::testing
