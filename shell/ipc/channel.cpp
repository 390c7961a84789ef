/*
 * Turns a request on the command scheme into an Invocation, and the later Answer into the HTTP
 * response. handle() checks origin and method, then the calling window and host, then the
 * capability, and reads the body once all of them pass. The call then goes to dispatch(), and its
 * Responder brings the result back to the main thread. Status 403 marks a call refused by these
 * checks, 400 unreadable arguments or a failed command.
 */
#include "ipc/channel.h"

#include <webkit2/webkit2.h>

#include <memory>

#include "app/app.h"
#include "app/main_thread.h"
#include "ipc/capability.h"
#include "ipc/dispatcher.h"
#include "json/bounded_json.h"
#include "scheme/scheme_response.h"
#include "window/navigation.h"

namespace tessalock::shell {
namespace {

constexpr int kRefused = 403;
constexpr int kFailed = 400;

// The allow-origin header goes on refusals as well, so the page can read their text instead of
// just seeing a failed fetch.
void finish(WebKitURISchemeRequest* request, int status, const char* content_type,
            std::string body) {
  finish_scheme_request(request, status,
                        {{"Content-Type", content_type},
                         {"Access-Control-Allow-Origin", kPageOrigin},
                         {"Cache-Control", "no-store"}},
                        std::move(body));
}

void refuse(WebKitURISchemeRequest* request, std::string why) {
  finish(request, kRefused, "text/plain; charset=utf-8", std::move(why));
}

std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  char buffer[65536];
  for (;;) {
    gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    body.append(buffer, static_cast<std::size_t>(n));
  }
  // The getter hands its caller a reference to the stream, so it is released here.
  g_object_unref(stream);
  return body;
}

std::vector<std::pair<std::string, std::string>> request_headers(WebKitURISchemeRequest* request) {
  std::vector<std::pair<std::string, std::string>> out;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers == nullptr) return out;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name;
  const char* value;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    // Lowered because header() compares names exactly, against names such as "origin".
    g_autofree char* lower = g_ascii_strdown(name, -1);
    out.emplace_back(lower, value);
  }
  return out;
}

std::optional<std::string> header(const std::vector<std::pair<std::string, std::string>>& headers,
                                  std::string_view name) {
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return std::nullopt;
}

void handle(WebKitURISchemeRequest* request, gpointer data) {
  auto& app = *static_cast<App*>(data);
  auto headers = request_headers(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (auto refusal = refuse_request(header(headers, "origin"), method != nullptr ? method : "")) {
    refuse(request, *refusal);
    return;
  }
  Window* window = app.window_for_view(webkit_uri_scheme_request_get_web_view(request));
  g_autoptr(GUri) uri =
      g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  if (window == nullptr || uri == nullptr || g_strcmp0(g_uri_get_host(uri), "localhost") != 0) {
    refuse(request, "refused: unknown caller");
    return;
  }
  // g_uri_parse has decoded the path, so "/core:event%7Cemit" arrives as "/core:event|emit" and
  // the key becomes "core:event|emit".
  std::string key = g_uri_get_path(uri);
  if (key.starts_with("/")) key.erase(0, 1);
  if (auto refusal = check_capability(app.context(), key, window->label())) {
    refuse(request, *refusal);
    return;
  }

  std::string body = read_body(request);
  Invocation invocation;
  invocation.key = key;
  invocation.window = window->label();
  // capability() cannot be null here: check_capability has just refused keys without one.
  invocation.scope = app.context().capability(key)->scope;
  if (header(headers, "content-type").value_or("").starts_with("application/json")) {
    auto json = parse_bounded_json(body);
    if (json.is_discarded()) {
      finish(request, kFailed, "text/plain; charset=utf-8", "the arguments are not JSON");
      return;
    }
    invocation.arguments = std::move(json);
  } else {
    invocation.arguments = RawBody{std::move(body), std::move(headers)};
  }

  // The answer may come after handle() returns, so the request is kept alive until then. The
  // Responder delivers once, even when it is dropped unanswered, which pairs this reference with
  // the unref below.
  g_object_ref(request);
  invocation.responder = std::make_shared<Responder>([request](Answer answer) {
    // A command may answer from another thread, while the request has to be finished on the main
    // one.
    run_on_main([request, answer = std::move(answer)]() mutable {
      const char* type = !answer.ok   ? "text/plain; charset=utf-8"
                         : answer.raw ? "application/octet-stream"
                                      : "application/json";
      finish(request, answer.ok ? 200 : kFailed, type, std::move(answer.body));
      g_object_unref(request);
    });
  });
  dispatch(app, std::move(invocation));
}

}  // namespace

// CORS-enabled lets pages of another scheme fetch from this one; secure keeps those calls from
// being blocked as mixed content. The App is stored as a bare pointer, so it must outlive the
// handler's use.
void register_command_channel(WebKitWebContext* web_context, App& app) {
  webkit_web_context_register_uri_scheme(web_context, kCommandScheme, handle, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kCommandScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, kCommandScheme);
}

}  // namespace tessalock::shell
