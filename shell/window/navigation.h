#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace tessalock::shell {

// The scheme that serves the embedded pages, and the origin they run under.
inline constexpr const char* kPageScheme = "tessalock";
inline constexpr const char* kPageOrigin = "tessalock://localhost";

// True for an address of the embedded pages, and for nothing else.
bool is_own_page(const char* uri);

// Keeps a web view on the embedded pages: navigations elsewhere, new windows
// and downloads started by navigation are refused.
void guard_navigation(WebKitWebView* view);

}  // namespace tessalock::shell
