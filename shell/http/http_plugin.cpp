#include "http/http_plugin.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "app/app.h"
#include "http/header_rules.h"
#include "ipc/capability.h"
#include "ipc/invocation.h"
#include "json/bounded_json.h"

namespace tessalock::shell {

constexpr int kMaxRedirects = 20;
// A large answer (a first synchronisation) crosses to the page in few calls.
constexpr gsize kChunk = 4 * 1024 * 1024;

namespace {

// Appends to `chunk`, up to a chunk, what the stream holds already, without waiting.
void take_arrived(GObject* stream, GCancellable* cancellable, std::string& chunk) {
  if (!G_IS_POLLABLE_INPUT_STREAM(stream)) return;
  auto* pollable = G_POLLABLE_INPUT_STREAM(stream);
  if (!g_pollable_input_stream_can_poll(pollable)) return;
  std::size_t size = chunk.size();
  // Grown once and cut back to what came: growing it for each read would fill it again each time.
  chunk.resize(kChunk);
  while (size < kChunk) {
    GError* error = nullptr;
    const gssize got = g_pollable_input_stream_read_nonblocking(pollable, chunk.data() + size,
                                                                kChunk - size, cancellable, &error);
    // Nothing more yet, the end, or a failure: the next read meets the last two again.
    if (error != nullptr) g_error_free(error);
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  chunk.resize(size);
}

}  // namespace

struct HttpRequest {
  std::uint64_t id = 0;
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  GBytes* body = nullptr;
  std::vector<std::string> scope;
  // The page asked for `credentials: "omit"`: the cookie jar neither adds to
  // the request nor keeps what the answer sets.
  bool omit_credentials = false;
  // The page named a jar of its own (`"jar": "<name>"`): its cookies live
  // there, in memory, apart from the shared jar.
  SoupCookieJar* own_jar = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  GInputStream* response_body = nullptr;
  // Called once the answer is out (or failed): from then on the request
  // waits for the page's reads, and only for a while.
  std::function<void(HttpRequest&)> answered;
  // Releases the request when the page's next read does not come in time.
  guint untaken_timer = 0;

  ~HttpRequest() {
    if (untaken_timer != 0) g_source_remove(untaken_timer);
    if (body != nullptr) g_bytes_unref(body);
    if (response_body != nullptr) g_object_unref(response_body);
    if (own_jar != nullptr) g_object_unref(own_jar);
    g_object_unref(cancellable);
  }
};

namespace {

// Statuses whose responses never carry a body.
bool without_body(unsigned status) {
  return status == 101 || status == 103 || status == 204 || status == 205 || status == 304;
}

std::optional<std::uint64_t> request_id(const Invocation& call) {
  const nlohmann::json* args = call.json();
  if (args == nullptr || !args->is_object() || !args->contains("rid")) return std::nullopt;
  const auto& rid = args->at("rid");
  if (!rid.is_number_unsigned()) return std::nullopt;
  return rid.get<std::uint64_t>();
}

struct Hop {
  SoupSession* session;
  std::shared_ptr<HttpRequest> request;
  std::shared_ptr<Responder> responder;
  SoupMessage* message;
  int redirects;
};

void start_hop(SoupSession* session, std::shared_ptr<HttpRequest> request,
               std::shared_ptr<Responder> responder, int redirects);

nlohmann::json response_headers(SoupMessage* message) {
  nlohmann::json headers = nlohmann::json::array();
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup_message_get_response_headers(message));
  const char* name;
  const char* value;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    if (page_may_read(name)) headers.push_back({name, value});
  }
  return headers;
}

// Follows one redirect by hand, so that every address is checked against
// the scope before anything is sent to it.
bool follow_redirect(Hop& hop, unsigned status) {
  const char* location =
      soup_message_headers_get_one(soup_message_get_response_headers(hop.message), "Location");
  if (location == nullptr) return false;
  auto& request = *hop.request;
  g_autofree char* next =
      g_uri_resolve_relative(request.url.c_str(), location, G_URI_FLAGS_NONE, nullptr);
  if (next == nullptr) {
    hop.responder->reject("the redirect address is not valid: " + std::string(location));
    return true;
  }
  if (!url_in_scope(next, request.scope)) {
    hop.responder->reject("url not allowed on the configured scope: " + std::string(next));
    return true;
  }
  if (hop.redirects >= kMaxRedirects) {
    hop.responder->reject("too many redirects");
    return true;
  }
  bool to_get = (status == 303 && request.method != "HEAD") ||
                ((status == 301 || status == 302) && request.method == "POST");
  if (to_get) {
    request.method = "GET";
    if (request.body != nullptr) g_bytes_unref(request.body);
    request.body = nullptr;
  }
  headers_for_redirect(request.headers, request.url, next, to_get);
  request.url = next;
  start_hop(hop.session, hop.request, hop.responder, hop.redirects + 1);
  return true;
}

// Keeps what an answer sets in the request's own jar, if it names one.
void keep_own_cookies(const HttpRequest& request, SoupMessage* message) {
  if (request.own_jar == nullptr) return;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup_message_get_response_headers(message));
  const char* name;
  const char* value;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    if (g_ascii_strcasecmp(name, "set-cookie") == 0)
      soup_cookie_jar_set_cookie(request.own_jar, soup_message_get_uri(message), value);
  }
}

void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Hop> hop(static_cast<Hop*>(data));
  GError* error = nullptr;
  GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
  if (stream == nullptr) {
    hop->responder->reject(error->message);
    g_error_free(error);
    g_object_unref(hop->message);
    hop->request->answered(*hop->request);
    return;
  }
  keep_own_cookies(*hop->request, hop->message);
  unsigned status = soup_message_get_status(hop->message);
  if (SOUP_STATUS_IS_REDIRECTION(status) && status != 304 && follow_redirect(*hop, status)) {
    g_object_unref(stream);
    g_object_unref(hop->message);
    return;
  }
  auto& request = *hop->request;
  if (without_body(status)) {
    g_object_unref(stream);
  } else {
    request.response_body = stream;
  }
  const char* reason = soup_message_get_reason_phrase(hop->message);
  hop->responder->resolve({{"status", status},
                           {"statusText", reason != nullptr ? reason : ""},
                           {"url", request.url},
                           {"headers", response_headers(hop->message)},
                           {"rid", request.id}});
  g_object_unref(hop->message);
  request.answered(request);
}

void start_hop(SoupSession* session, std::shared_ptr<HttpRequest> request,
               std::shared_ptr<Responder> responder, int redirects) {
  SoupMessage* message = soup_message_new(request->method.c_str(), request->url.c_str());
  if (message == nullptr) {
    responder->reject("the request is not valid: " + request->method + " " + request->url);
    return;
  }
  soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
  if (request->omit_credentials) soup_message_disable_feature(message, SOUP_TYPE_COOKIE_JAR);
  SoupMessageHeaders* headers = soup_message_get_request_headers(message);
  for (const auto& [name, value] : request->headers) {
    if (page_may_set(name, value))
      soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  if (request->own_jar != nullptr) {
    g_autofree char* cookies =
        soup_cookie_jar_get_cookies(request->own_jar, soup_message_get_uri(message), TRUE);
    if (cookies != nullptr) soup_message_headers_replace(headers, "Cookie", cookies);
  }
  if (request->body != nullptr)
    soup_message_set_request_body_from_bytes(message, nullptr, request->body);
  auto* hop = new Hop{session, request, std::move(responder), message, redirects};
  soup_session_send_async(session, message, G_PRIORITY_DEFAULT, request->cancellable, on_sent, hop);
}

void create_private_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    ::fchmod(fd, 0600);
    ::close(fd);
  }
}

}  // namespace

HttpPlugin::HttpPlugin(std::chrono::milliseconds untaken_body) : untaken_body_(untaken_body) {}

HttpPlugin::~HttpPlugin() {
  requests_.clear();
  for (auto& [name, jar] : own_jars_) g_object_unref(jar);
  if (session_ != nullptr) g_object_unref(session_);
}

void HttpPlugin::on_ready(App& app) {
  std::filesystem::create_directories(app.data_dir());
  auto cookie_jar = app.data_dir() / "cookies.sqlite";
  create_private_file(cookie_jar);
  SoupCookieJar* jar = soup_cookie_jar_db_new(cookie_jar.c_str(), FALSE);
  soup_cookie_jar_set_accept_policy(jar, SOUP_COOKIE_JAR_ACCEPT_ALWAYS);
  const auto& product = app.context().product;
  std::string agent = product.name + "/" + product.version;
  session_ = soup_session_new_with_options("user-agent", agent.c_str(), nullptr);
  soup_session_add_feature(session_, SOUP_SESSION_FEATURE(jar));
  g_object_unref(jar);
}

bool HttpPlugin::invoke(App&, std::string_view command, Invocation& call) {
  if (command == "fetch") {
    open(call);
  } else if (command == "fetch_send") {
    send(call);
  } else if (command == "fetch_read_body") {
    read_body(call);
  } else if (command == "fetch_cancel") {
    cancel(call);
  } else if (command == "fetch_cancel_body") {
    cancel_body(call);
  } else if (command == "fetch_whole") {
    fetch_whole(call);
  } else {
    return false;
  }
  return true;
}

// A jar kept in memory for as long as the program runs, made on first use.
SoupCookieJar* HttpPlugin::own_jar(const std::string& name) {
  auto found = own_jars_.find(name);
  if (found != own_jars_.end()) return found->second;
  SoupCookieJar* jar = soup_cookie_jar_new();
  soup_cookie_jar_set_accept_policy(jar, SOUP_COOKIE_JAR_ACCEPT_ALWAYS);
  own_jars_[name] = jar;
  return jar;
}

namespace {

// Jar names: a lower-case letter, then up to 31 lower-case letters, digits or "-".
bool valid_jar_name(const std::string& name) {
  if (name.empty() || name.size() > 32 || !g_ascii_islower(name[0])) return false;
  for (char c : name)
    if (!g_ascii_islower(c) && !g_ascii_isdigit(c) && c != '-') return false;
  return true;
}

}  // namespace

// The request travels as the raw body; its method, address, headers,
// optional `"credentials": "omit"` and optional `"jar": "<name>"` as
// percent-encoded JSON in the header "x-tessalock-request".
std::shared_ptr<HttpRequest> HttpPlugin::parse_request(Invocation& call) {
  const RawBody* raw = call.raw();
  auto meta_text = raw != nullptr ? raw->header("x-tessalock-request") : std::nullopt;
  if (!meta_text) {
    call.responder->reject("bad_request");
    return nullptr;
  }
  g_autofree char* decoded = g_uri_unescape_string(meta_text->c_str(), nullptr);
  auto meta = parse_bounded_json(decoded != nullptr ? decoded : "");
  if (!meta.is_object() || !meta.value("method", nlohmann::json()).is_string() ||
      !meta.value("url", nlohmann::json()).is_string()) {
    call.responder->reject("bad_request");
    return nullptr;
  }
  auto request = std::make_shared<HttpRequest>();
  request->method = meta["method"].get<std::string>();
  request->url = meta["url"].get<std::string>();
  request->scope = call.scope;
  request->omit_credentials = meta.value("credentials", nlohmann::json()) == "omit";
  if (auto jar = meta.value("jar", nlohmann::json()); !jar.is_null()) {
    if (!jar.is_string() || !valid_jar_name(jar.get<std::string>())) {
      call.responder->reject("bad_request");
      return nullptr;
    }
    request->omit_credentials = true;
    request->own_jar = SOUP_COOKIE_JAR(g_object_ref(own_jar(jar.get<std::string>())));
  }
  if (!url_in_scope(request->url, request->scope)) {
    call.responder->reject("url not allowed on the configured scope: " + request->url);
    return nullptr;
  }
  for (const auto& header : meta.value("headers", nlohmann::json::array())) {
    if (!header.is_array() || header.size() != 2 || !header[0].is_string() ||
        !header[1].is_string())
      continue;
    g_autofree char* name = g_ascii_strdown(header[0].get<std::string>().c_str(), -1);
    request->headers.emplace_back(name, header[1].get<std::string>());
  }
  if (!raw->bytes.empty()) request->body = g_bytes_new(raw->bytes.data(), raw->bytes.size());
  return request;
}

void HttpPlugin::open(Invocation& call) {
  auto request = parse_request(call);
  if (!request) return;
  request->id = next_id_++;
  request->answered = [this](HttpRequest& answered) { await_read(answered); };
  requests_[request->id] = request;
  call.responder->resolve(request->id);
}

std::shared_ptr<HttpRequest> HttpPlugin::find(Invocation& call) {
  auto id = request_id(call);
  auto found = id ? requests_.find(*id) : requests_.end();
  if (found == requests_.end()) {
    call.responder->reject("unknown request");
    return nullptr;
  }
  return found->second;
}

void HttpPlugin::send(Invocation& call) {
  if (auto request = find(call)) start_hop(session_, request, call.responder, 0);
}

// Waits a while for the page's next read of the body; past that, the page has
// let the answer go and the request is released with its connection.
void HttpPlugin::await_read(HttpRequest& request) {
  if (request.untaken_timer != 0) g_source_remove(request.untaken_timer);
  struct Untaken {
    HttpPlugin* plugin;
    std::uint64_t id;
  };
  request.untaken_timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(untaken_body_.count()),
      [](gpointer data) -> gboolean {
        const auto* untaken = static_cast<Untaken*>(data);
        auto found = untaken->plugin->requests_.find(untaken->id);
        if (found != untaken->plugin->requests_.end()) {
          found->second->untaken_timer = 0;
          untaken->plugin->release(untaken->id);
        }
        return G_SOURCE_REMOVE;
      },
      new Untaken{this, request.id}, [](gpointer data) { delete static_cast<Untaken*>(data); });
}

void HttpPlugin::release(std::uint64_t id) {
  auto found = requests_.find(id);
  if (found == requests_.end()) return;
  g_cancellable_cancel(found->second->cancellable);
  requests_.erase(found);
}

void HttpPlugin::read_body(Invocation& call) {
  auto request = find(call);
  if (!request) return;
  if (request->untaken_timer != 0) {
    g_source_remove(request->untaken_timer);
    request->untaken_timer = 0;
  }
  if (request->response_body == nullptr) {
    requests_.erase(request->id);
    call.responder->resolve_bytes("");
    return;
  }
  struct Read {
    HttpPlugin* plugin;
    std::shared_ptr<HttpRequest> request;
    std::shared_ptr<Responder> responder;
  };
  // Waits for the first bytes, then also takes what has arrived already, up to
  // a chunk: a large body crosses to the page in few calls, and a slow stream
  // still hands over each piece as it comes.
  g_input_stream_read_bytes_async(
      request->response_body, kChunk, G_PRIORITY_DEFAULT, request->cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Read> read(static_cast<Read*>(data));
        GError* error = nullptr;
        GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
        if (bytes == nullptr) {
          read->plugin->requests_.erase(read->request->id);
          read->responder->reject(error->message);
          g_error_free(error);
          return;
        }
        gsize size = 0;
        const char* data_ptr = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        std::string chunk(data_ptr != nullptr ? data_ptr : "", size);
        g_bytes_unref(bytes);
        if (size == 0) {
          read->plugin->requests_.erase(read->request->id);
        } else {
          take_arrived(source, read->request->cancellable, chunk);
          read->plugin->await_read(*read->request);
        }
        read->responder->resolve_bytes(std::move(chunk));
      },
      new Read{this, request, call.responder});
}

void HttpPlugin::cancel(Invocation& call) {
  if (auto request = find(call)) {
    release(request->id);
    call.responder->resolve(nullptr);
  }
}

void HttpPlugin::cancel_body(Invocation& call) { cancel(call); }

namespace {

// The body of a request answered whole, read to its end before the one answer.
struct WholeRead {
  std::shared_ptr<HttpRequest> request;
  std::shared_ptr<Responder> responder;
  nlohmann::json meta;
  std::string body;
};

// A whole answer as the page reads it: the status, headers and address as one
// line of JSON (which never holds a raw newline), then the body's bytes as they came.
std::string framed(const nlohmann::json& meta, const std::string& body) {
  std::string answer = meta.dump();
  answer.reserve(answer.size() + 1 + body.size());
  answer += '\n';
  answer += body;
  return answer;
}

void read_whole(std::unique_ptr<WholeRead> read) {
  GInputStream* stream = read->request->response_body;
  GCancellable* cancellable = read->request->cancellable;
  g_input_stream_read_bytes_async(
      stream, kChunk, G_PRIORITY_DEFAULT, cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<WholeRead> read(static_cast<WholeRead*>(data));
        GError* error = nullptr;
        GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
        if (bytes == nullptr) {
          read->responder->reject(error->message);
          g_error_free(error);
          return;
        }
        gsize size = 0;
        const char* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        if (size > 0) read->body.append(chunk, size);
        g_bytes_unref(bytes);
        if (read->body.size() > HttpPlugin::kWholeBodyLimit) {
          g_cancellable_cancel(read->request->cancellable);
          read->responder->reject("the answer is too large to take whole");
          return;
        }
        if (size > 0) {
          read_whole(std::move(read));
          return;
        }
        read->responder->resolve_bytes(framed(read->meta, read->body));
      },
      read.release());
}

}  // namespace

// The request as for "fetch", sent, and answered once with its status,
// headers and whole body (see `framed`): one call instead of one per step.
// Meant for short answers; a body over the limit fails the call.
void HttpPlugin::fetch_whole(Invocation& call) {
  auto request = parse_request(call);
  if (!request) return;
  request->answered = [](HttpRequest&) {};
  auto outer = call.responder;
  auto sent = std::make_shared<Responder>([request, outer](Answer answer) {
    if (!answer.ok) {
      outer->reject(answer.body);
      return;
    }
    auto meta = nlohmann::json::parse(answer.body);
    meta.erase("rid");
    if (request->response_body == nullptr) {
      outer->resolve_bytes(framed(meta, ""));
      return;
    }
    read_whole(std::unique_ptr<WholeRead>(new WholeRead{request, outer, std::move(meta), {}}));
  });
  start_hop(session_, request, sent, 0);
}

}  // namespace tessalock::shell
