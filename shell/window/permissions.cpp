/*
 * Decides a web view's permission requests at once, without asking the user. on_permission_request
 * sorts the request with kind_of and lets allows_permission judge it by the window's label and the
 * address shown at that moment.
 */
#include "window/permissions.h"

#include <webkit2/webkit2.h>

#include "window/navigation.h"

namespace tessalock::shell {
namespace {

PermissionKind kind_of(WebKitPermissionRequest* request) {
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return PermissionKind::kOther;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  // Screen capture arrives as the same request type as camera and microphone, so it has to be told
  // apart here.
  if (webkit_user_media_permission_is_for_display_device(media))
    return PermissionKind::kDisplayCapture;
  return PermissionKind::kUserMedia;
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer label) {
  const auto* window_label = static_cast<const std::string*>(label);
  if (allows_permission(kind_of(request), *window_label, webkit_web_view_get_uri(view))) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

}  // namespace

bool allows_permission(PermissionKind kind, std::string_view window_label, const char* page_uri) {
  // is_own_page is false for null, so a view without an address is denied.
  return kind == PermissionKind::kUserMedia && window_label == kMainWindow && is_own_page(page_uri);
}

void answer_permissions(WebKitWebView* view, const std::string& window_label) {
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request),
                   const_cast<std::string*>(&window_label));
}

}  // namespace tessalock::shell
