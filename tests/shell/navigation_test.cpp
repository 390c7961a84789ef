/*
 * Checks which address, if any, the browser is given when a page asks to go somewhere. Each case
 * goes through one parameterised test that calls browser_address() with the window, the current
 * page and the target, and compares the result with the expected address or with none. Web
 * addresses pass through, the application's own static pages are moved to the public site, and
 * everything else opens nothing.
 */
#include "window/navigation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessalock::shell {
namespace {

struct Case {
  const char* name;
  bool main_window;
  // Either pointer may be null, for a window without a page or a request without a target; both
  // must open nothing.
  const char* page;
  const char* target;
  // Empty means that nothing is opened.
  std::optional<std::string> opened;
};

class BrowserAddress : public testing::TestWithParam<Case> {};

TEST_P(BrowserAddress, OpensOnlyWebAddressesFromTheMainWindowsOwnPage) {
  const Case& c = GetParam();
  EXPECT_EQ(browser_address(c.main_window, c.page, c.target, "https://vault.example"), c.opened);
}

constexpr const char* kVault = "tessalock://localhost/vault";

// The results come back normalised: the scheme in lower case, and the fragment "#how" of a static
// page dropped. Paths with "..", "%2e%2e" or an empty segment are refused rather than resolved.
// The names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Requests, BrowserAddress,
    testing::Values(
        Case{"https", true, kVault, "https://shop.example/login?a=1",
             "https://shop.example/login?a=1"},
        Case{"http", true, kVault, "http://shop.example/", "http://shop.example/"},
        Case{"upper_case_scheme", true, kVault, "HTTPS://shop.example/", "https://shop.example/"},
        Case{"other_window", false, kVault, "https://shop.example/", std::nullopt},
        Case{"foreign_page", true, "https://evil.example/", "https://shop.example/", std::nullopt},
        Case{"look_alike_origin", true, "tessalock://localhost.evil/", "https://shop.example/",
             std::nullopt},
        Case{"no_page", true, nullptr, "https://shop.example/", std::nullopt},
        Case{"mailto", true, kVault, "mailto:ann@example.com", std::nullopt},
        Case{"file", true, kVault, "file:///etc/passwd", std::nullopt},
        Case{"javascript", true, kVault, "javascript:alert(1)", std::nullopt},
        Case{"own_page", true, kVault, "tessalock://localhost/vault", std::nullopt},
        Case{"static_page", true, kVault, "tessalock://localhost/privacy.html",
             "https://vault.example/privacy.html"},
        Case{"static_page_fragment", true, kVault, "tessalock://localhost/delete-account.html#how",
             "https://vault.example/delete-account.html"},
        Case{"static_page_other_window", false, kVault, "tessalock://localhost/privacy.html",
             std::nullopt},
        Case{"main_page", true, kVault, "tessalock://localhost/index.html", std::nullopt},
        Case{"static_page_up", true, kVault, "tessalock://localhost/a/../privacy.html",
             std::nullopt},
        Case{"static_page_encoded", true, kVault, "tessalock://localhost/%2e%2e/x.html",
             std::nullopt},
        Case{"static_page_empty_segment", true, kVault, "tessalock://localhost//x.html",
             std::nullopt},
        Case{"no_host", true, kVault, "https:///path", std::nullopt},
        Case{"unparseable", true, kVault, "https://exa mple.com/", std::nullopt},
        Case{"no_target", true, kVault, nullptr, std::nullopt}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessalock::shell
