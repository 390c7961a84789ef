#pragma once

#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace tessalock::shell {

// The scheme that serves the embedded pages, and the origin they run under.
inline constexpr const char* kPageScheme = "tessalock";
inline constexpr const char* kPageOrigin = "tessalock://localhost";
// The label of the application's main window.
inline constexpr const char* kMainWindow = "main";

// True for an address on the embedded pages' origin.
bool is_own_page(const char* uri);

// The address to hand to the default browser for a new-window request, or
// nothing when the request stays refused: only the main window's own page may
// open, and only http and https addresses go out. One of the static pages
// beside the App ("/privacy.html") opens at the service's web address, so the
// main window keeps the App.
std::optional<std::string> browser_address(bool main_window, const char* page_uri,
                                           const char* target_uri, std::string_view service_origin);

// Keeps a web view on the embedded pages: navigations elsewhere and downloads
// started by navigation are refused. New windows are refused too, except that
// on the main window a web address opens in the default browser.
void guard_navigation(WebKitWebView* view, bool main_window);

}  // namespace tessalock::shell
