// The pages' HTTP client over libsoup, with a persistent cookie jar in the
// application data folder. Pages open a request, send it, read its body in
// chunks and may cancel either; or have a short answer sent back whole, in
// one call. Every URL, redirects included, must lie in
// the call's scope. A body the page leaves untaken for a while is released,
// so that no page mistake keeps the connections to a host in use.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/plugin.h"

typedef struct _SoupSession SoupSession;
typedef struct _SoupCookieJar SoupCookieJar;

namespace tessalock::shell {

struct HttpRequest;

class HttpPlugin : public Plugin {
 public:
  // How long an answer's body may wait for the page's next read before it is
  // released.
  static constexpr std::chrono::milliseconds kUntakenBody{30000};

  // The largest body a request answered whole may have.
  static constexpr std::size_t kWholeBodyLimit = 4 * 1024 * 1024;

  explicit HttpPlugin(std::chrono::milliseconds untaken_body = kUntakenBody);
  ~HttpPlugin() override;

  std::string_view name() const override { return "http"; }
  void on_ready(App& app) override;
  bool invoke(App& app, std::string_view command, Invocation& call) override;

 private:
  std::shared_ptr<HttpRequest> parse_request(Invocation& call);
  void open(Invocation& call);
  void fetch_whole(Invocation& call);
  void send(Invocation& call);
  void read_body(Invocation& call);
  void cancel(Invocation& call);
  void cancel_body(Invocation& call);
  std::shared_ptr<HttpRequest> find(Invocation& call);
  void await_read(HttpRequest& request);
  void release(std::uint64_t id);
  SoupCookieJar* own_jar(const std::string& name);

  SoupSession* session_ = nullptr;
  std::map<std::uint64_t, std::shared_ptr<HttpRequest>> requests_;
  // Cookie jars that pages name for requests of their own, in memory only.
  std::map<std::string, SoupCookieJar*> own_jars_;
  std::uint64_t next_id_ = 1;
  std::chrono::milliseconds untaken_body_;
};

}  // namespace tessalock::shell
