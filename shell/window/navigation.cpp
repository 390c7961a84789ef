/*
 * Keeps web views on the embedded pages and sends chosen addresses to the default browser.
 * guard_navigation connects decide, with the main-window flag packed into the data pointer. decide
 * judges plain navigations by is_own_page alone; a new-window request is always ignored inside
 * WebKit, and browser_address says whether the address opens outside instead.
 */
#include "window/navigation.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <string_view>

#include "lib/documents/programs.h"

namespace tessalock::shell {
namespace {

#ifndef TESSALOCK_SERVICE_ORIGIN
#error "TESSALOCK_SERVICE_ORIGIN must name the service's web address"
#endif

// Hands the address to the desktop's opener as its only argument, never through a shell.
void open_in_browser(const std::string& address) {
  const auto child = documents::start_program("xdg-open", address, documents::Lookup::along_path);
  // A finished child stays a zombie until it is reaped.
  if (child.ok()) documents::reap_when_done(child.value());
}

gboolean decide(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                gpointer main_window) {
  // Response decisions, the remaining type, are left to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    if (is_own_page(target)) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  const auto address = browser_address(main_window != nullptr, webkit_web_view_get_uri(view),
                                       target, TESSALOCK_SERVICE_ORIGIN);
  webkit_policy_decision_ignore(decision);
  if (address) open_in_browser(*address);
  return TRUE;
}

// A page with a file of its own on our origin ("/privacy.html"): a path of
// plain segments ending in an HTML file name; query and fragment dropped.
std::optional<std::string> static_page_path(std::string_view target) {
  std::string_view own(kPageOrigin);
  if (!target.starts_with(own)) return std::nullopt;
  std::string_view path = target.substr(own.size());
  path = path.substr(0, path.find_first_of("?#"));
  if (!path.starts_with('/') || !path.ends_with(".html")) return std::nullopt;
  // Walks the segments: "/help/a.html" gives "help" and then "a.html", after which start is 13,
  // past the size of 12. "//a.html" gives an empty segment and is refused.
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    for (const char c : part) {
      // A percent sign is not in this set, so a path with an escaped dot or slash is refused.
      if (!g_ascii_isalnum(c) && c != '-' && c != '_' && c != '.') return std::nullopt;
    }
    start = end + 1;
  }
  if (path == "/index.html" || path == "/quick.html") return std::nullopt;
  return std::string(path);
}

}  // namespace

bool is_own_page(const char* uri) {
  if (uri == nullptr) return false;
  std::string_view text(uri);
  std::string_view own(kPageOrigin);
  // The character after the origin must be a slash, or a longer host such as "localhostx" would
  // pass as our own.
  return text.starts_with(own) && (text.size() == own.size() || text[own.size()] == '/');
}

std::optional<std::string> browser_address(bool main_window, const char* page_uri,
                                           const char* target_uri,
                                           std::string_view service_origin) {
  if (!main_window || !is_own_page(page_uri) || target_uri == nullptr) return std::nullopt;
  if (is_own_page(target_uri)) {
    const auto path = static_page_path(target_uri);
    if (!path) return std::nullopt;
    // The query is already gone here: "/privacy.html?x=1" opens as "/privacy.html" on the service.
    return std::string(service_origin) + *path;
  }
  // The page's engine hands over encoded addresses; spaces or control characters mean something
  // else.
  for (const char* at = target_uri; *at != '\0'; ++at) {
    // Where char is signed, a byte above 0x7f would be negative without the cast and be refused as
    // a control character.
    const auto byte = static_cast<unsigned char>(*at);
    if (byte <= 0x20 || byte == 0x7f) return std::nullopt;
  }
  // The ENCODED flag keeps percent escapes as written; decoding them could change the address that
  // g_uri_to_string rebuilds.
  GUri* parsed = g_uri_parse(target_uri, G_URI_FLAGS_ENCODED, nullptr);
  if (parsed == nullptr) return std::nullopt;
  // GLib returns the scheme in lower case, so "HTTPS" matches too.
  const std::string scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  const bool web = (scheme == "http" || scheme == "https") && host != nullptr && *host != '\0';
  // host points into parsed, so the checks and the text have to come before the unref.
  char* text = web ? g_uri_to_string(parsed) : nullptr;
  g_uri_unref(parsed);
  if (text == nullptr) return std::nullopt;
  std::string address(text);
  g_free(text);
  return address;
}

void guard_navigation(WebKitWebView* view, bool main_window) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide),
                   main_window ? GINT_TO_POINTER(1) : nullptr);
}

}  // namespace tessalock::shell
