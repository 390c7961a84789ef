/*
 * Serves the pages from files embedded in the program. register_page_scheme hooks serve to the
 * scheme; serve maps the address to an embedded path, unpacks the file and hands it to
 * finish_scheme_request with its headers. Each way through serve finishes the request once, with
 * 200, 404 or 500.
 */
#include "scheme/page_scheme.h"

#include <webkit2/webkit2.h>

#include <memory>

#include "context.h"
#include "scheme/scheme_response.h"
#include "window/navigation.h"

namespace tessalock::shell {
namespace {

void finish_with_status(WebKitURISchemeRequest* request, int status, const char* text) {
  finish_scheme_request(request, status, {{"Content-Type", "text/plain; charset=utf-8"}}, text);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& context = *static_cast<const context::Context*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // With no flags GLib decodes percent escapes in the path, so "/a%20b.html" is looked up as "/a
  // b.html". A query is parsed apart and plays no part in the lookup.
  g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr || g_strcmp0(g_uri_get_host(parsed), "localhost") != 0) {
    finish_with_status(request, 404, "not found");
    return;
  }
  std::string path = embedded_path_for(g_uri_get_path(parsed));
  const context::EmbeddedFile* file = context::find_embedded(path);
  if (file == nullptr) {
    finish_with_status(request, 404, "not found");
    return;
  }
  auto bytes = context::decompress(*file);
  if (!bytes) {
    finish_with_status(request, 500, "damaged embedded file");
    return;
  }
  // Every response carries the policy: a worker takes the policy of its own
  // script's response, not its page's.
  finish_scheme_request(request, 200,
                        {{"Content-Type", std::string(context::content_type_for(path))},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Cache-Control", "no-store"},
                         {"Content-Security-Policy", context.content_security_policy(path)}},
                        std::move(*bytes));
}

}  // namespace

std::string embedded_path_for(std::string_view uri_path) {
  // An address that stops at the host has an empty path, which means the main page just as "/"
  // does.
  if (uri_path.empty() || uri_path == "/") return "/index.html";
  return std::string(uri_path);
}

void register_page_scheme(WebKitWebContext* web_context, const context::Context& context) {
  // Only the pointer is registered, with no destroy notify, so the context must outlive the
  // requests. serve casts it back to const.
  webkit_web_context_register_uri_scheme(web_context, kPageScheme, serve,
                                         const_cast<context::Context*>(&context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

}  // namespace tessalock::shell
