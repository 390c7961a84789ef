/*
 * Stateless rules for the headers of page requests, applied by the HTTP client on each hop.
 * page_may_set filters what is sent, page_may_read what the page sees of the answer, and
 * headers_for_redirect trims the list before the next hop. Names are lowered before each lookup,
 * because the tables are compared exactly and so must hold lower-case entries only.
 */
#include "http/header_rules.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <optional>

namespace tessalock::shell {
namespace {

constexpr std::array kForbiddenNames = {
    "accept-charset",
    "accept-encoding",
    "access-control-request-headers",
    "access-control-request-method",
    "access-control-request-private-network",
    "connection",
    "content-length",
    "cookie",
    "cookie2",
    "date",
    "dnt",
    "expect",
    "host",
    "keep-alive",
    "origin",
    "referer",
    "set-cookie",
    "te",
    "trailer",
    "transfer-encoding",
    "upgrade",
    "via",
};

// These are refused by value, not by name: a page may send one unless it names a method from the
// table below.
constexpr std::array kMethodOverrides = {"x-http-method", "x-http-method-override",
                                         "x-method-override"};
constexpr std::array kForbiddenMethods = {"connect", "trace", "track"};

// Headers that describe a request body; gone with the body.
constexpr std::array kBodyHeaders = {"content-encoding", "content-language", "content-location",
                                     "content-type"};

// Cross-origin redirects drop what a browser would not send on.
constexpr std::array kCredentialHeaders = {"authorization", "proxy-authorization"};

// Changes ASCII letters only, whatever the locale, so a name compares the same on every system.
std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](char c) { return g_ascii_tolower(c); });
  return out;
}

template <std::size_t N>
bool listed(const std::array<const char*, N>& names, std::string_view name) {
  return std::ranges::any_of(names, [&](const char* listed) { return name == listed; });
}

// A comma-separated value naming a forbidden method, in any element.
bool names_forbidden_method(std::string_view value) {
  std::string text = lower(value);
  std::string_view rest = text;
  // For "GET, Trace" the first item "get" is not listed; the rest, " trace", is trimmed and
  // matches, so the answer is true. An empty item matches nothing, and the last item is the one
  // with no comma after it.
  while (true) {
    auto comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (listed(kForbiddenMethods, item)) return true;
    if (comma == std::string_view::npos) return false;
    rest.remove_prefix(comma + 1);
  }
}

struct Origin {
  std::string scheme;
  std::string host;
  int port;
  bool operator==(const Origin&) const = default;
};

// Empty when the address does not parse or has no host.
std::optional<Origin> origin_of(std::string_view url) {
  g_autoptr(GUri) parsed = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr || g_uri_get_host(parsed) == nullptr) return std::nullopt;
  Origin origin{lower(g_uri_get_scheme(parsed)), lower(g_uri_get_host(parsed)),
                g_uri_get_port(parsed)};
  // An https address without a port equals one with 443 written out. Every other scheme falls back
  // to 80.
  if (origin.port == -1) origin.port = origin.scheme == "https" ? 443 : 80;
  return origin;
}

}  // namespace

bool page_may_set(std::string_view name, std::string_view value) {
  std::string key = lower(name);
  if (listed(kForbiddenNames, key)) return false;
  if (key.starts_with("proxy-") || key.starts_with("sec-")) return false;
  if (listed(kMethodOverrides, key) && names_forbidden_method(value)) return false;
  return true;
}

bool page_may_read(std::string_view name) {
  std::string key = lower(name);
  return key != "set-cookie" && key != "set-cookie2";
}

bool same_origin(std::string_view from, std::string_view to) {
  auto a = origin_of(from);
  auto b = origin_of(to);
  // Both must be present: two empty optionals would compare equal, and two unparsable addresses
  // would pass as one origin.
  return a && b && *a == *b;
}

void headers_for_redirect(HeaderList& headers, std::string_view from, std::string_view to,
                          bool became_get) {
  // An address that does not parse counts as another origin, so credentials are dropped in doubt.
  const bool cross_origin = !same_origin(from, to);
  // The two rules work independently. Going from https to http on one host removes
  // "authorization", since scheme and default port differ, but keeps "content-type" unless the
  // request also became a GET.
  std::erase_if(headers, [&](const auto& header) {
    std::string key = lower(header.first);
    return (became_get && listed(kBodyHeaders, key)) ||
           (cross_origin && listed(kCredentialHeaders, key));
  });
}

}  // namespace tessalock::shell
