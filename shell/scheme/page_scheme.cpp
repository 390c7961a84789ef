#include "scheme/page_scheme.h"

#include <webkit2/webkit2.h>

#include <memory>

#include "context.h"
#include "window/navigation.h"

namespace tessalock::shell {
namespace {

void finish_with_status(WebKitURISchemeRequest* request, int status, const char* text) {
  GInputStream* body = g_memory_input_stream_new_from_data(text, -1, nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, -1);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", "text/plain; charset=utf-8");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(body);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& context = *static_cast<const context::Context*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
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
  auto* owned = new std::string(std::move(*bytes));
  GBytes* gbytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
  GInputStream* body = g_memory_input_stream_new_from_bytes(gbytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(body, static_cast<gint64>(g_bytes_get_size(gbytes)));
  g_bytes_unref(gbytes);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // With explicit headers the content type must be among them: the value of
  // webkit_uri_scheme_response_set_content_type would be dropped.
  soup_message_headers_append(headers, "Content-Type",
                              std::string(context::content_type_for(path)).c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  // Every response carries the policy: a worker takes the policy of its own
  // script's response, not its page's.
  soup_message_headers_append(headers, "Content-Security-Policy",
                              context.content_security_policy(path).c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(body);
}

}  // namespace

std::string embedded_path_for(std::string_view uri_path) {
  if (uri_path.empty() || uri_path == "/") return "/index.html";
  return std::string(uri_path);
}

void register_page_scheme(WebKitWebContext* web_context, const context::Context& context) {
  webkit_web_context_register_uri_scheme(web_context, kPageScheme, serve,
                                         const_cast<context::Context*>(&context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

}  // namespace tessalock::shell
