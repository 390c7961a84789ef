#pragma once

#include <string>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace tessalock::shell {

enum class PermissionKind {
  kUserMedia,       // camera or microphone
  kDisplayCapture,  // the screen or a window of it
  kOther,           // anything else a page may ask for
};

// Whether a page's permission request is granted: only camera and microphone,
// only for the main window, and only while it shows one of our own pages. The
// desktop has no prompt of its own; the page asks only after the user pressed
// its record or scan button.
bool allows_permission(PermissionKind kind, std::string_view window_label, const char* page_uri);

// Answers every permission request of the web view with the rule above. The
// label must outlive the view.
void answer_permissions(WebKitWebView* view, const std::string& window_label);

}  // namespace tessalock::shell
