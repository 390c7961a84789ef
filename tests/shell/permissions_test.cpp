#include <gtest/gtest.h>

#include "window/permissions.h"

namespace tessalock::shell {
namespace {

struct Case {
  // Becomes the test's suffix, so it must be unique and hold just letters, digits and underscores.
  const char* name;
  PermissionKind kind;
  const char* window;
  const char* uri;
  bool allowed;
};

class PermissionTest : public testing::TestWithParam<Case> {};

TEST_P(PermissionTest, GrantsCaptureToOurOwnMainPageOnly) {
  const Case& c = GetParam();
  EXPECT_EQ(allows_permission(c.kind, c.window, c.uri), c.allowed);
}

// The lookalike host begins with the whole granted origin, so a plain prefix comparison would
// wrongly let it through.
INSTANTIATE_TEST_SUITE_P(
    Requests, PermissionTest,
    testing::Values(
        Case{"own_page", PermissionKind::kUserMedia, "main", "tessalock://localhost/index.html",
             true},
        Case{"own_origin", PermissionKind::kUserMedia, "main", "tessalock://localhost", true},
        Case{"other_window", PermissionKind::kUserMedia, "quick",
             "tessalock://localhost/quick.html", false},
        Case{"remote_page", PermissionKind::kUserMedia, "main", "https://example.com/", false},
        Case{"lookalike_host", PermissionKind::kUserMedia, "main",
             "tessalock://localhost.example.com/", false},
        Case{"no_page", PermissionKind::kUserMedia, "main", nullptr, false},
        Case{"screen", PermissionKind::kDisplayCapture, "main", "tessalock://localhost/", false},
        Case{"other_kind", PermissionKind::kOther, "main", "tessalock://localhost/", false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessalock::shell
