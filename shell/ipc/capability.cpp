/*
 * Decides whether a call may go on, from the caller's origin, the window's label or the patterns
 * of a scope. The three checks do not depend on each other and keep no state: two return a refusal
 * text, the third a plain yes or no. A URL or pattern that cannot be parsed counts as no match.
 */
#include "ipc/capability.h"

#include <glib.h>

#include <algorithm>

#include "window/navigation.h"

namespace tessalock::shell {
namespace {

struct Pattern {
  std::string scheme;
  std::string host;  // "*" for any
};

std::optional<Pattern> parse_pattern(std::string_view text) {
  auto separator = text.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  Pattern pattern{std::string(text.substr(0, separator)), std::string(text.substr(separator + 3))};
  if (pattern.host != "*") {
    // "host:*": any port on that host.
    if (!pattern.host.ends_with(":*")) return std::nullopt;
    pattern.host.resize(pattern.host.size() - 2);
  }
  return pattern;
}

}  // namespace

std::optional<std::string> refuse_request(const std::optional<std::string>& origin,
                                          std::string_view method) {
  // A page of another origin could reach the channel with a simple request
  // that no preflight stops: only the app's own pages may call.
  if (origin != std::string(kPageOrigin))
    return "refused: the call does not come from this app's pages";
  if (method != "POST") return "refused: commands are called with POST";
  return std::nullopt;
}

std::optional<std::string> check_capability(const context::Context& context, std::string_view key,
                                            std::string_view window) {
  const context::Capability* capability = context.capability(key);
  if (capability != nullptr &&
      std::ranges::find(capability->windows, window) != capability->windows.end())
    return std::nullopt;
  std::string refusal =
      "not allowed: the window \"" + std::string(window) + "\" may not call " + std::string(key);
  if (capability == nullptr || capability->grants.empty()) return refusal + ": no grant allows it";
  refusal += ": the grant ";
  // With the grants a and b the text ends in: the grant "a" or "b" would allow it.
  for (std::size_t i = 0; i < capability->grants.size(); ++i)
    refusal += (i == 0 ? "\"" : " or \"") + capability->grants[i] + "\"";
  return refusal + " would allow it";
}

bool url_in_scope(std::string_view url, const std::vector<std::string>& scope) {
  g_autoptr(GUri) parsed = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  if (scheme == nullptr || host == nullptr || host[0] == '\0') return false;
  if (g_uri_get_userinfo(parsed) != nullptr) return false;
  // The URL's side is lowered, but patterns are compared as written, so they must be in lower case
  // to match.
  g_autofree char* lower_scheme = g_ascii_strdown(scheme, -1);
  g_autofree char* lower_host = g_ascii_strdown(host, -1);
  for (const std::string& text : scope) {
    auto pattern = parse_pattern(text);
    if (!pattern || pattern->scheme != lower_scheme) continue;
    if (pattern->host == "*" || pattern->host == lower_host) return true;
  }
  return false;
}

}  // namespace tessalock::shell
