/*
 * Packs a status, headers and an in-memory body into a WebKit response, finishes the request with
 * it and then drops its own references.
 */
#include "scheme/scheme_response.h"

#include <webkit2/webkit2.h>

namespace tessalock::shell {

void finish_scheme_request(WebKitURISchemeRequest* request, int status, const HeaderList& headers,
                           std::string body) {
  // The body moves to the heap because the stream may be read after this function returns; GBytes
  // borrows its data and deletes the string with the last reference.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  g_bytes_unref(bytes);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers)
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  // The response takes over soup_headers, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace tessalock::shell
