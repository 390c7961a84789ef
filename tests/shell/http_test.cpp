// The pages' HTTP client against two servers on loopback, which are two
// origins (same host, other port): what reaches the second after a redirect.
#include <arpa/inet.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "context.h"
#include "http/header_rules.h"
#include "http/http_plugin.h"
#include "ipc/invocation.h"

namespace tessalock::shell {
namespace {

using Headers = std::map<std::string, std::string>;

// Several chunks' worth of bytes in which every position differs from its neighbours.
const std::string& large_body() {
  // Built once, on first use, and kept until the process ends. The server hands these bytes out as
  // static memory, without a copy, so they must outlive every response that carries them.
  static const std::string body = [] {
    // The extra 123 bytes keep the length from being a multiple of any power-of-two chunk, so the
    // last chunk is a short one.
    std::string bytes(5 * 1024 * 1024 + 123, '\0');
    // Each step adds 7, or 8 where i / 251 goes up: byte 250 is 1750 % 256 = 214 and byte 251 is
    // 1758 % 256 = 222. The i / 251 term also breaks the period of 256: byte 0 is 0 but byte 256
    // is 1793 % 256 = 1, so chunks that change places are noticed.
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return bytes;
  }();
  return body;
}

// A loopback server that answers every path in `redirects` with that status
// and address, "/large" with `large_body()`, and records the headers of any
// other request.
class Server {
 public:
  // Failures are reported with ADD_FAILURE because a fatal assertion cannot be used in a
  // constructor; origin_ then stays empty.
  Server() {
    server_ = soup_server_new(nullptr, nullptr);
    // A null path makes this the handler for every path. It keeps a bare pointer to this object,
    // which is why the class cannot be copied.
    soup_server_add_handler(server_, nullptr, handle, this, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system pick a free port, so two servers in one test differ in port, and so
    // in origin, and test runs side by side do not collide.
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    // The caller owns both the list and the addresses in it, so both are freed after the port is
    // read. Listening on IPv4 only gives one address, the first.
    GSList* uris = soup_server_get_uris(server_);
    origin_ = "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~Server() { g_object_unref(server_); }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  const std::string& origin() const { return origin_; }
  void redirect(const std::string& path, unsigned status, std::string location) {
    redirects_[path] = {status, std::move(location)};
  }
  // Answers `path` with this Set-Cookie header, and records its headers too.
  void set_cookie(const std::string& path, std::string cookie) {
    cookies_[path] = std::move(cookie);
  }
  // The headers of the last request that was not redirected.
  std::optional<Headers> seen;

 private:
  // Runs on the main loop, in the test's own thread, so a request is answered only while the
  // fixture turns that loop. That is also why `seen` and the maps need no lock.
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                     gpointer data) {
    auto* self = static_cast<Server*>(data);
    // Redirects return before anything is recorded, so after a hop within one server `seen` still
    // describes the landing request and not the hop.
    if (auto found = self->redirects_.find(path); found != self->redirects_.end()) {
      soup_server_message_set_redirect(message, found->second.first, found->second.second.c_str());
      return;
    }
    if (std::string_view(path) == "/large") {
      const std::string& body = large_body();
      soup_server_message_set_status(message, 200, nullptr);
      // Static memory means libsoup neither copies nor frees the body, which large_body() keeps
      // alive.
      soup_server_message_set_response(message, "application/octet-stream", SOUP_MEMORY_STATIC,
                                       body.data(), body.size());
      return;
    }
    Headers headers;
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
    const char* name;
    const char* value;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      // Header names are case-insensitive, so they are stored in lower case and the tests look
      // them up that way. If a name comes twice, the later value replaces the earlier one.
      g_autofree char* key = g_ascii_strdown(name, -1);
      headers[key] = value;
    }
    self->seen = std::move(headers);
    if (auto cookie = self->cookies_.find(path); cookie != self->cookies_.end()) {
      soup_message_headers_append(soup_server_message_get_response_headers(message), "Set-Cookie",
                                  cookie->second.c_str());
    }
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_STATIC, "ok", 2);
  }

  SoupServer* server_ = nullptr;
  std::string origin_;
  // Path to status and Location; setting a path again replaces its entry, which lets one test
  // reuse "/hop" for all its cases.
  std::map<std::string, std::pair<unsigned, std::string>> redirects_;
  std::map<std::string, std::string> cookies_;
};

// A loopback server that writes one canned answer per path, as a gateway or
// captive portal would, then closes the connection; a path marked `held`
// keeps it open instead, until the client lets it go. Counts the connections
// the client closed while they were held.
class CannedServer {
 public:
  // `bytes` is the whole answer as it goes over the wire, status line and headers included, so a
  // test can promise more body than it sends.
  struct Canned {
    std::string bytes;
    bool held = false;
  };

  explicit CannedServer(std::map<std::string, Canned> answers) : answers_(std::move(answers)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zero-initialised, so the port is 0 and bind picks a free one; getsockname then writes the
    // chosen port back into this same struct.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback listener";
      return;
    }
    origin_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    // Started last, once the socket listens and every member has been constructed, since the
    // thread uses members declared after it.
    acceptor_ = std::thread([this] { accept_all(); });
  }
  ~CannedServer() {
    // Set before any socket is shut down: serve() looks at it when a held read ends, so
    // connections ended here are not counted as released by the client.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    {
      // Shutting the sockets down wakes threads blocked in read; without this a held connection
      // would keep its thread, and the join below, waiting.
      std::lock_guard lock(mutex_);
      for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    // The acceptor goes first because it alone adds to connections_; once it has ended, the vector
    // can be walked without the lock.
    acceptor_.join();
    for (auto& connection : connections_) connection.join();
    ::close(listener_);
  }
  CannedServer(const CannedServer&) = delete;
  CannedServer& operator=(const CannedServer&) = delete;

  const std::string& origin() const { return origin_; }
  int released() const { return released_.load(); }

  // Builds a complete answer whose Content-Length is the true size of the body: "busy" gives 4.
  // `held` keeps its default, so the connection is shut down after sending.
  static Canned answer(int status, const std::string& reason, const std::string& type,
                       const std::string& body) {
    return {"HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body};
  }

 private:
  void accept_all() {
    while (!stopping_) {
      // Blocks until a client connects. The destructor's shutdown of the listener makes it fail,
      // which ends the loop.
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      // open_ is also read by the destructor, from another thread, so it is changed only under the
      // lock.
      std::lock_guard lock(mutex_);
      open_.push_back(fd);
      // Each connection gets its own thread, so a held one does not stop others from being
      // answered.
      connections_.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    std::string request;
    char buffer[4096];
    // Reads up to the blank line that ends the headers; a request body is not waited for. A client
    // that closes early ends the loop too.
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    // The path lies between the first two spaces: in "GET /cut HTTP/1.1" start is 4 and the next
    // space is at 8, which gives "/cut". With an empty request npos + 1 wraps to 0, the path is
    // empty and the answer is the 404 below.
    const auto start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    auto found = answers_.find(path);
    const Canned canned =
        found != answers_.end() ? found->second : answer(404, "Not Found", "text/plain", "");
    ::send(fd, canned.bytes.data(), canned.bytes.size(), MSG_NOSIGNAL);
    if (canned.held) {
      // Whatever the client still sends is thrown away; the loop ends only when the connection is
      // closed or fails.
      while (::read(fd, buffer, sizeof buffer) > 0) {
      }
      if (!stopping_) ++released_;
    }
    ::shutdown(fd, SHUT_RDWR);
  }

  // Not changed after construction, so the connection threads read it without the lock.
  std::map<std::string, Canned> answers_;
  int listener_ = -1;
  std::string origin_;
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<int> open_;
  std::vector<std::thread> connections_;
  std::atomic<bool> stopping_{false};
  // Atomic because connection threads raise it while the test thread polls it through released().
  std::atomic<int> released_{0};
};

// One plugin in an application that is never started: the plugin needs only
// its context and data folder.
class HttpClient : public ::testing::Test {
 protected:
  // Bodies the page leaves untaken are released sooner than in the app, so
  // that the tests that leave some wait less.
  static constexpr std::chrono::milliseconds kUntakenBody{500};

  // The application gets an empty second argument and default hooks and options; the plugin gets
  // the shorter release time and is then told that the application is ready.
  HttpClient() : app_(context::build_context(), {}, Hooks{}, Options{}), plugin_(kUntakenBody) {
    plugin_.on_ready(app_);
  }

  static void SetUpTestSuite() {
    // Read once by GLib, before the plugin first asks for it.
    home_ = std::filesystem::temp_directory_path() / ("tessalock-http-" + std::to_string(getpid()));
    std::filesystem::create_directories(home_);
    g_setenv("XDG_DATA_HOME", home_.c_str(), TRUE);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(home_); }

  // Calls a command and runs the main loop until it is answered.
  Answer call(const char* command, Arguments arguments) {
    std::optional<Answer> answer;
    Invocation invocation;
    // The key carries the plugin prefix, as in "plugin:http|fetch_send", while invoke() below is
    // given the bare command.
    invocation.key = std::string("plugin:http|") + command;
    invocation.window = "main";
    invocation.arguments = std::move(arguments);
    // Every command gets the scope granted to fetch in the real table, so addresses outside it are
    // refused here as they would be for a page.
    invocation.scope = app_.context().capability("plugin:http|fetch")->scope;
    invocation.responder = std::make_shared<Responder>([&answer](Answer a) { answer = a; });
    EXPECT_TRUE(plugin_.invoke(app_, command, invocation));
    // Gives up the fixture's own reference, so during the wait the responder lives only through
    // whoever else holds it.
    invocation.responder.reset();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Iterates without blocking, so the deadline is checked even when no event comes. The loopback
    // Server answers on this same loop; a blocking wait here would keep it from ever answering.
    while (!answer && std::chrono::steady_clock::now() < deadline)
      g_main_context_iteration(nullptr, FALSE);
    if (!answer) return Answer{false, false, "no answer"};
    return *answer;
  }

  // Sends a request and answers its response, leaving the body untaken.
  nlohmann::json send(const std::string& url) {
    nlohmann::json meta = {{"method", "GET"}, {"url", url}, {"headers", nlohmann::json::array()}};
    // The description of the request travels as JSON in one header value, so it is
    // percent-encoded, non-ASCII characters included.
    g_autofree char* escaped = g_uri_escape_string(meta.dump().c_str(), nullptr, FALSE);
    Answer opened = call("fetch", RawBody{"", {{"x-tessalock-request", escaped}}});
    // A failure comes back as a JSON string holding the error text, and success as an object,
    // which is why the tests check is_object() before they read fields.
    if (!opened.ok) return opened.body;
    // fetch only opens the request and answers its id as JSON text; fetch_send takes that id and
    // answers the status and headers.
    Answer sent = call("fetch_send", nlohmann::json{{"rid", nlohmann::json::parse(opened.body)}});
    return sent.ok ? nlohmann::json::parse(sent.body) : nlohmann::json(sent.body);
  }

  // Runs the main loop until `done` holds, for at most ten seconds.
  static bool wait_until(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      g_main_context_iteration(nullptr, FALSE);
    // Asked once more after the loop, so a condition that came true in the last iteration still
    // counts.
    return done();
  }

  // Sends a request with the page's headers; answers the final response.
  nlohmann::json fetch(const std::string& method, const std::string& url, const Headers& headers,
                       bool omit_credentials = false, const nlohmann::json& jar = nullptr) {
    nlohmann::json meta = {{"method", method}, {"url", url}, {"headers", nlohmann::json::array()}};
    if (omit_credentials) meta["credentials"] = "omit";
    // A null jar leaves the key out altogether. An empty string is not null, so it is sent, which
    // JarNamesAreChecked relies on.
    if (!jar.is_null()) meta["jar"] = jar;
    // Each header is added as a two-element array, [name, value].
    for (const auto& [name, value] : headers) meta["headers"].push_back({name, value});
    g_autofree char* escaped = g_uri_escape_string(meta.dump().c_str(), nullptr, FALSE);
    // Only POST carries a body; PUT is sent with an empty one.
    Answer opened =
        call("fetch", RawBody{method == "POST" ? "body" : "", {{"x-tessalock-request", escaped}}});
    if (!opened.ok) return opened.body;
    Answer sent = call("fetch_send", nlohmann::json{{"rid", nlohmann::json::parse(opened.body)}});
    if (!sent.ok) return sent.body;
    auto response = nlohmann::json::parse(sent.body);
    // Always reads to the end, so requests made through here leave no untaken body behind, unlike
    // those made through send().
    response["body"] = read_body(response["rid"]);
    return response;
  }

  // Sends a request that is answered whole, body and all, in the one call.
  Answer whole(const std::string& url, const Headers& headers = {}) {
    nlohmann::json meta = {{"method", "GET"}, {"url", url}, {"headers", nlohmann::json::array()}};
    for (const auto& [name, value] : headers) meta["headers"].push_back({name, value});
    g_autofree char* escaped = g_uri_escape_string(meta.dump().c_str(), nullptr, FALSE);
    // No id comes back on success, so there is no second or third call as in fetch().
    return call("fetch_whole", RawBody{"", {{"x-tessalock-request", escaped}}});
  }

  // Reads the body to its end, which also frees the connection.
  std::string read_body(const nlohmann::json& rid) {
    std::string body;
    // The bound only stops a body that never ends from hanging the test.
    for (int chunk = 0; chunk < 100000; ++chunk) {
      Answer read = call("fetch_read_body", nlohmann::json{{"rid", rid}});
      // An empty chunk marks the end. A failed read also stops the loop, so what arrived until
      // then is returned and the caller has to compare it.
      if (!read.ok || read.body.empty()) break;
      body += read.body;
    }
    return body;
  }

  static inline std::filesystem::path home_;
  // Declared before plugin_, so it is destroyed after the plugin that was given it.
  App app_;
  HttpPlugin plugin_;
};

TEST_F(HttpClient, CredentialsNeverFollowARedirectToAnotherOrigin) {
  Server first, second;
  const Headers sent = {{"Authorization", "Bearer s3cret"},
                        {"X-Api-Key", "custom"},
                        {"Content-Type", "application/json"}};
  // Content-Type goes with the body: 307 and 308 repeat the request as it was, but 303, and 301
  // after a POST, turn it into a GET without a body, so the header must go. A 302 after a GET
  // changes nothing.
  const struct {
    unsigned status;
    std::string method;
    Server* target;
    bool keeps_authorization;
    bool keeps_content_type;
  } cases[] = {
      {302, "GET", &second, false, true}, {307, "POST", &second, false, true},
      {308, "PUT", &second, false, true}, {303, "POST", &second, false, false},
      {302, "GET", &first, true, true},   {307, "POST", &first, true, true},
      {301, "POST", &first, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.method + " to " +
                 (c.target == &first ? "the same origin" : "another origin"));
    // Cleared for each case, or the headers of an earlier landing could satisfy the checks below.
    first.seen.reset();
    second.seen.reset();
    first.redirect("/hop", c.status, c.target->origin() + "/landing");
    const auto answer = fetch(c.method, first.origin() + "/hop", sent);
    ASSERT_TRUE(answer.is_object()) << answer;
    EXPECT_EQ(answer["status"], 200);
    EXPECT_EQ(answer["body"], "ok");
    // The address reported is the one after the redirect, not the one asked for.
    EXPECT_EQ(answer["url"], c.target->origin() + "/landing");
    ASSERT_TRUE(c.target->seen.has_value());
    const Headers& got = *c.target->seen;
    EXPECT_EQ(got.contains("authorization"), c.keeps_authorization);
    EXPECT_EQ(got.contains("content-type"), c.keeps_content_type);
    // Counted first because at() would throw on a missing header and end the test instead of
    // failing this one check.
    EXPECT_EQ(got.count("x-api-key") == 1 ? got.at("x-api-key") : "", "custom");
  }
}

// fetch_whole follows redirects and passes headers on like fetch, but puts the response line and
// the body into one raw answer.
TEST_F(HttpClient, AShortAnswerComesBackWholeInOneCall) {
  Server first;
  Server second;
  first.redirect("/moved", 302, second.origin() + "/here");
  Answer answer = whole(first.origin() + "/moved", {{"Add-Padding", "true"}});
  ASSERT_TRUE(answer.ok) << answer.body;
  // One line of JSON, then the body as it came.
  ASSERT_TRUE(answer.raw);
  // Only the first newline separates the two parts, so newlines within a body do no harm.
  auto line = answer.body.find('\n');
  ASSERT_NE(line, std::string::npos);
  auto response = nlohmann::json::parse(answer.body.substr(0, line));
  EXPECT_EQ(response["status"], 200);
  EXPECT_EQ(response["url"], second.origin() + "/here");
  // With the body already included there is nothing left to read, so no id is handed out.
  EXPECT_FALSE(response.contains("rid"));
  EXPECT_FALSE(response.contains("body"));
  EXPECT_EQ(answer.body.substr(line + 1), "ok");
  ASSERT_TRUE(second.seen);
  EXPECT_EQ(second.seen->at("add-padding"), "true");

  // A body too large to take whole, or an address out of scope, fails the call.
  Answer large = whole(first.origin() + "/large");
  EXPECT_FALSE(large.ok);
  EXPECT_EQ(large.body, "the answer is too large to take whole");
  // Plain http is in scope for loopback only, so this address is refused.
  EXPECT_FALSE(whole("http://example.com/range/ABCDE").ok);
}

TEST_F(HttpClient, ALargeBodyArrivesWholeAndInOrder) {
  Server server;
  auto response = fetch("GET", server.origin() + "/large", {});
  ASSERT_EQ(response["status"], 200) << response.dump();
  const std::string body = response["body"];
  // The size comes first, so a body cut short shows up as two numbers.
  ASSERT_EQ(body.size(), large_body().size());
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both five-megabyte strings on a
  // mismatch.
  EXPECT_TRUE(body == large_body());
}

// Unread answers must not use up the connections allowed to one host, or every later request to
// that host would wait for ever.
TEST_F(HttpClient, ErrorAnswersLeftUnreadNeverStopLaterRequests) {
  const std::string page = "<html><body><h1>Something went wrong</h1></body></html>";
  // Promises 5000 bytes and sends only the start of some JSON. "/cut" then closes the connection
  // and "/stalled" keeps it open, so the body ends too early or not at all.
  const std::string cut =
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
      "Content-Length: 5000\r\n\r\n{\"items\":[{\"id\":";
  CannedServer server({
      {"/502", CannedServer::answer(502, "Bad Gateway", "text/html", page)},
      {"/404", CannedServer::answer(404, "Not Found", "text/html", page)},
      {"/503", CannedServer::answer(503, "Service Unavailable", "text/plain", "busy")},
      {"/401", CannedServer::answer(401, "Unauthorized", "text/html", page)},
      {"/cut", {cut}},
      {"/stalled", {cut, true}},
      {"/ok", CannedServer::answer(200, "OK", "text/plain", "ok")},
  });
  // The limit is read from a fresh session rather than written down, so the test follows the
  // default of the installed libsoup.
  guint per_host = 0;
  SoupSession* defaults = soup_session_new();
  g_object_get(defaults, "max-conns-per-host", &per_host, nullptr);
  g_object_unref(defaults);
  ASSERT_GT(per_host, 0u);

  // The broken bodies still count as 200, since the status is known once the headers are in.
  const struct {
    const char* path;
    unsigned status;
  } kinds[] = {{"/502", 502}, {"/404", 404}, {"/503", 503},
               {"/401", 401}, {"/cut", 200}, {"/stalled", 200}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.path);
    // More answers than the client keeps connections to one host, none read.
    for (guint i = 0; i <= per_host; ++i) {
      const auto sent = send(server.origin() + kind.path);
      ASSERT_TRUE(sent.is_object()) << sent;
      EXPECT_EQ(sent["status"], kind.status);
    }
    // Goes to the same host and port, so it has to share the connections with the answers left
    // unread above.
    const auto later = fetch("GET", server.origin() + "/ok", {});
    ASSERT_TRUE(later.is_object()) << later;
    EXPECT_EQ(later["body"], "ok");
  }
}

TEST_F(HttpClient, ABodyNeverTakenIsReleased) {
  // 100 bytes are promised, 11 sent and the connection stays open, so the body can never finish by
  // itself.
  CannedServer server(
      {{"/stalled", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst bytes", true}}});
  const auto sent = send(server.origin() + "/stalled");
  ASSERT_TRUE(sent.is_object()) << sent;
  // The page never reads: the connection goes back, and so does the request.
  EXPECT_TRUE(wait_until([&server] { return server.released() == 1; }));
  // The read must fail, not answer an empty chunk, which a page would take for a normal end of the
  // body.
  EXPECT_FALSE(call("fetch_read_body", nlohmann::json{{"rid", sent["rid"]}}).ok);
}

TEST_F(HttpClient, ForbiddenHeadersNeverLeaveThePage) {
  Server server;
  // X-HTTP-Method-Override is refused for its value, TRACE, and the others for their names. X-Kept
  // shows that the rest of the list still goes out.
  const Headers sent = {
      {"Cookie", "session=stolen"},
      {"Host", "elsewhere.test"},
      {"Origin", "https://evil"},
      {"Proxy-Authorization", "x"},
      {"Sec-Fetch-Site", "none"},
      {"Referer", "https://a/"},
      {"X-Kept", "yes"},
      {"X-HTTP-Method-Override", "TRACE"},
  };
  const auto answer = fetch("GET", server.origin() + "/", sent);
  ASSERT_TRUE(answer.is_object()) << answer;
  ASSERT_TRUE(server.seen.has_value());
  const Headers& got = *server.seen;
  EXPECT_EQ(got.at("x-kept"), "yes");
  EXPECT_EQ(got.at("host"), server.origin().substr(7));
  for (const char* name : {"cookie", "origin", "proxy-authorization", "sec-fetch-site", "referer",
                           "x-http-method-override"})
    EXPECT_FALSE(got.contains(name)) << name;
}

TEST_F(HttpClient, OmittedCredentialsNeitherSendNorKeepCookies) {
  Server server;
  // Ten minutes is long enough that neither cookie expires during the test, so a missing one was
  // never kept or not sent.
  server.set_cookie("/kept", "kept=1; Path=/; Max-Age=600");
  server.set_cookie("/dropped", "dropped=1; Path=/; Max-Age=600");
  // Reads the latest request the server recorded, so it has to be called right after the fetch it
  // is about. It answers an empty string when no Cookie header came.
  const auto cookie = [&server] {
    const Headers& got = server.seen.value();
    return got.contains("cookie") ? got.at("cookie") : std::string();
  };

  // A cookie from an ordinary answer goes with ordinary requests only.
  ASSERT_EQ(fetch("GET", server.origin() + "/kept", {})["status"], 200);
  ASSERT_EQ(fetch("GET", server.origin() + "/range/ABCDE", {}, true)["status"], 200);
  EXPECT_EQ(cookie(), "");
  // The ordinary request afterwards shows that omitting credentials held the cookie back without
  // deleting it.
  ASSERT_EQ(fetch("GET", server.origin() + "/", {})["status"], 200);
  EXPECT_EQ(cookie(), "kept=1");

  // An answer to a request without credentials sets nothing.
  ASSERT_EQ(fetch("GET", server.origin() + "/dropped", {}, true)["status"], 200);
  EXPECT_EQ(cookie(), "");
  ASSERT_EQ(fetch("GET", server.origin() + "/", {})["status"], 200);
  // An exact match, so a stored "dropped" cookie would show up as an addition to the header.
  EXPECT_EQ(cookie(), "kept=1");
}

// Each jar name has its own set of cookies, apart from the shared one used when no jar is named.
// Every step checks what was sent and then what a later request sends.
TEST_F(HttpClient, AJarOfItsOwnKeepsItsCookiesApart) {
  Server server;
  server.set_cookie("/shared", "shared=1; Path=/; Max-Age=600");
  server.set_cookie("/own", "own=2; Path=/; Max-Age=600; HttpOnly");
  // Max-Age=0 tells the client to delete the cookie of that name and path.
  server.set_cookie("/own-gone", "own=; Path=/; Max-Age=0");
  const auto cookie = [&server] {
    const Headers& got = server.seen.value();
    return got.contains("cookie") ? got.at("cookie") : std::string();
  };

  ASSERT_EQ(fetch("GET", server.origin() + "/shared", {})["status"], 200);
  auto own = fetch("GET", server.origin() + "/own", {}, false, "core");
  ASSERT_EQ(own["status"], 200);
  // The shared cookie stays out, and the page never reads what was set.
  EXPECT_EQ(cookie(), "");
  for (const auto& header : own["headers"]) EXPECT_NE(header[0], "set-cookie");

  ASSERT_EQ(fetch("GET", server.origin() + "/", {}, false, "core")["status"], 200);
  EXPECT_EQ(cookie(), "own=2");
  // The other direction: a cookie set in the "core" jar must not reach requests without a jar.
  ASSERT_EQ(fetch("GET", server.origin() + "/", {})["status"], 200);
  EXPECT_EQ(cookie(), "shared=1");
  // A jar not used before starts empty; it takes over neither the shared cookies nor those of
  // "core".
  ASSERT_EQ(fetch("GET", server.origin() + "/", {}, false, "other")["status"], 200);
  EXPECT_EQ(cookie(), "");
  // A page cannot put its own Cookie header beside the jar's.
  ASSERT_EQ(fetch("GET", server.origin() + "/", {{"cookie", "forged=1"}}, false, "core")["status"],
            200);
  EXPECT_EQ(cookie(), "own=2");

  ASSERT_EQ(fetch("GET", server.origin() + "/own-gone", {}, false, "core")["status"], 200);
  // The request to "/own-gone" itself still carried the cookie, so only this next one can show the
  // deletion.
  ASSERT_EQ(fetch("GET", server.origin() + "/", {}, false, "core")["status"], 200);
  EXPECT_EQ(cookie(), "");
}

// Refused are a capital letter, path characters, an empty name, a name of 33 characters and a
// value that is not a string.
TEST_F(HttpClient, JarNamesAreChecked) {
  Server server;
  for (const nlohmann::json& name :
       {nlohmann::json("Core"), nlohmann::json("../x"), nlohmann::json(""),
        nlohmann::json(std::string(33, 'a')), nlohmann::json(7)}) {
    auto answer = fetch("GET", server.origin() + "/", {}, false, name);
    // Passes on either form of failure, an error string or an object without a status; only a real
    // response fails it.
    EXPECT_FALSE(answer.is_object() && answer.contains("status")) << name.dump();
  }
}

// Names match in any letter case, and "Proxy-" and "Sec-" count as prefixes. The method override
// headers depend on their value: "get, Track" is refused for its second item and " connect "
// despite its spaces, but "connection" is allowed because a whole word must match.
TEST(HeaderRules, ForbiddenRequestHeaders) {
  const struct {
    const char* name;
    const char* value;
    bool allowed;
  } cases[] = {
      {"Authorization", "Bearer x", true},
      {"content-type", "text/plain", true},
      {"x-custom", "1", true},
      {"Accept-Encoding", "gzip", false},
      {"ACCESS-CONTROL-REQUEST-METHOD", "GET", false},
      {"Connection", "close", false},
      {"content-length", "1", false},
      {"Cookie2", "a", false},
      {"Date", "x", false},
      {"DNT", "1", false},
      {"Expect", "100-continue", false},
      {"Keep-Alive", "x", false},
      {"TE", "trailers", false},
      {"Trailer", "x", false},
      {"Upgrade", "h2c", false},
      {"Via", "x", false},
      {"Set-Cookie", "x", false},
      {"Proxy-Anything", "x", false},
      {"sec-ch-ua", "x", false},
      {"X-HTTP-Method", "GET", true},
      {"X-Method-Override", "get, Track", false},
      {"x-http-method-override", " connect ", false},
      {"x-http-method-override", "connection", true},
  };
  for (const auto& c : cases) EXPECT_EQ(page_may_set(c.name, c.value), c.allowed) << c.name;
}

// Letter case in scheme and host does not count, nor do path and query, and a missing port equals
// the scheme's default, 443 or 80. An address that cannot be parsed has no origin, so it does not
// even match itself.
TEST(HeaderRules, OriginsCompareSchemeHostAndPort) {
  EXPECT_TRUE(same_origin("https://a.example/x", "HTTPS://A.example:443/y"));
  EXPECT_TRUE(same_origin("http://127.0.0.1/", "http://127.0.0.1:80/z?q"));
  EXPECT_FALSE(same_origin("http://127.0.0.1:8000/", "http://127.0.0.1:8001/"));
  EXPECT_FALSE(same_origin("http://a.example/", "https://a.example/"));
  EXPECT_FALSE(same_origin("https://a.example/", "https://b.a.example/"));
  EXPECT_FALSE(same_origin("not a url", "not a url"));
}

}  // namespace
}  // namespace tessalock::shell
