/*
 * Checks the rules that decide what a window's page may ask of the application: which commands it
 * may call, which addresses the HTTP commands may reach, which events it may emit and which
 * requests the command channel admits. The capability tests read the context that build_context()
 * returns, so they hold the real table to fixed expectations, not a sample. That context is built
 * once and only read, so the tests can run in any order. The last test checks the content security
 * policy built from the same context.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "context.h"
#include "events/native_events.h"
#include "ipc/capability.h"

namespace tessalock::shell {
namespace {

// Built on first use and shared by all tests here; it is const, so no test can change what another
// sees.
const context::Context& app_context() {
  static const context::Context context = context::build_context();
  return context;
}

// Counts the capabilities that list this window label exactly; an unknown label gives 0.
std::size_t allowed_for(const std::string& label) {
  return std::ranges::count_if(app_context().capabilities, [&](const auto& capability) {
    return std::ranges::find(capability.windows, label) != capability.windows.end();
  });
}

// The numbers are exact, so adding or removing a capability means changing them here. All 134
// entries include main, and 93 include quick, which leaves 41 that quick may not call.
TEST(Capabilities, TableHasEveryKeyMainAllQuickTheSharedOnes) {
  EXPECT_EQ(app_context().capabilities.size(), 134u);
  EXPECT_EQ(allowed_for("main"), 134u);
  EXPECT_EQ(allowed_for("quick"), 93u);
  for (const auto& capability : app_context().capabilities) {
    EXPECT_FALSE(capability.key.starts_with("plugin:global-shortcut")) << capability.key;
    // Compares two booleans, so it holds both ways: every HTTP command has a scope, and no other
    // command has one.
    EXPECT_EQ(capability.key.starts_with("plugin:http|"), !capability.scope.empty())
        << capability.key;
  }
}

TEST(Events, PagesMayEmitAllButTheApplicationsOwnEvents) {
  for (const char* event : {"native-ask", "quick-open", "tray-lock"}) {
    SCOPED_TRACE(event);
    EXPECT_FALSE(page_may_emit(event));
  }
  // Names are compared exactly: a trailing space or a capital letter makes a different event,
  // which is not one of the application's own.
  for (const char* event : {"quick-ask", "quick-answer", "open-item", "native-ask ", "Tray-lock"}) {
    SCOPED_TRACE(event);
    EXPECT_TRUE(page_may_emit(event));
  }
}

TEST(Capabilities, WindowsMayCallWhatTheirPagesNeed) {
  struct Case {
    const char* key;
    const char* window;
    bool allowed;
  };
  const Case cases[] = {
      {"store_get", "main", true},
      {"store_get", "quick", false},
      {"clip_copy", "quick", false},
      {"core:window|show", "main", true},
      {"core:window|set_focus", "main", true},
      {"core:window|show", "quick", false},
      {"core:window|set_focus", "quick", false},
      {"core:window|hide", "quick", true},
      {"core:event|emit_to", "quick", true},
      {"plugin:http|fetch", "main", true},
      {"plugin:http|fetch", "quick", false},
      {"plugin:notification|notify", "quick", false},
      {"plugin:global-shortcut|register", "main", false},
      {"Store_get", "main", false},
      {"store_get ", "main", false},
      {"store_get", "other", false},
  };
  for (const auto& c : cases) {
    // check_capability answers nothing when the call is allowed and the refusal text otherwise,
    // hence the negation.
    EXPECT_EQ(!check_capability(app_context(), c.key, c.window).has_value(), c.allowed)
        << c.key << " from " << c.window;
  }
}

// The grant is found by the command alone, so even the unknown window "other" is told which one
// would allow it. A command missing from the table gets "no grant allows it".
TEST(Capabilities, RefusalsNameTheWindowTheCommandAndTheGrant) {
  const struct {
    const char *key, *window, *refusal;
  } cases[] = {
      {"store_get", "quick",
       R"(not allowed: the window "quick" may not call store_get: the grant "application commands" would allow it)"},
      {"core:window|show", "quick",
       R"(not allowed: the window "quick" may not call core:window|show: the grant "window show and focus" would allow it)"},
      {"plugin:http|fetch", "other",
       R"(not allowed: the window "other" may not call plugin:http|fetch: the grant "http client" would allow it)"},
      {"plugin:global-shortcut|register", "main",
       R"(not allowed: the window "main" may not call plugin:global-shortcut|register: no grant allows it)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_capability(app_context(), c.key, c.window), c.refusal);
}

TEST(Capabilities, HttpScopeAllowsHttpsAndLoopbackOnly) {
  const auto& scope = app_context().capability("plugin:http|fetch")->scope;
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://vault.example.org/api/me", true},
      {"HTTPS://Example.org/", true},
      {"http://127.0.0.1:8787/api/me", true},
      {"http://localhost:1/", true},
      {"http://localhost/", true},
      {"http://example.org/", false},
      {"http://127.0.0.1@evil.test/", false},
      {"http://localhost.evil.test/", false},
      {"http://127.0.0.1.evil.test/", false},
      {"http://evil.test/?http://127.0.0.1", false},
      {"http://[::1]:80/", false},
      {"ws://127.0.0.1/", false},
      {"file:///etc/passwd", false},
      {"not a url", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(url_in_scope(c.url, scope), c.allowed) << c.url;
}

// The result is true when the request is refused. The origin must match in full, so a missing one,
// "null" and a longer host with the same beginning are all turned away.
TEST(CommandChannel, AdmitsOnlyPostFromTheAppsOwnPages) {
  EXPECT_FALSE(refuse_request("tessalock://localhost", "POST"));
  EXPECT_TRUE(refuse_request("tessalock://localhost", "GET"));
  EXPECT_TRUE(refuse_request(std::nullopt, "POST"));
  EXPECT_TRUE(refuse_request("null", "POST"));
  EXPECT_TRUE(refuse_request("https://evil.test", "POST"));
  EXPECT_TRUE(refuse_request("tessalock://localhost.evil", "POST"));
}

TEST(SecurityPolicy, DirectivesInOrderWithInjectedScriptHashes) {
  const std::string policy = app_context().content_security_policy("/index.html");
  EXPECT_TRUE(
      policy.starts_with("default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-"))
      << policy;
  // The leading "; " ties the match to the start of a directive, and the closing one shows that
  // nothing follows in the list.
  EXPECT_NE(policy.find("; connect-src 'self' ipc: ipc://localhost wss: ws://localhost:* "
                        "ws://127.0.0.1:*;"),
            std::string::npos);
  EXPECT_TRUE(policy.ends_with("object-src 'none'; base-uri 'none'; frame-ancestors 'none'"));
  // There must be one hash for each injected script, since the policy has no 'unsafe-inline' to
  // let one without a hash run.
  EXPECT_EQ(app_context().security.global_script_hashes.size(),
            app_context().injected_scripts.size());
  for (const auto& [page, hashes] : app_context().security.page_script_hashes)
    EXPECT_TRUE(hashes.empty()) << page;
}

}  // namespace
}  // namespace tessalock::shell
