// The pages' HTTP client over libsoup, with a persistent cookie jar in the
// application data folder. Pages open a request, send it, read its body in
// chunks and may cancel either. Every URL, redirects included, must lie in
// the call's scope.
#pragma once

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
  HttpPlugin();
  ~HttpPlugin() override;

  std::string_view name() const override { return "http"; }
  void on_ready(App& app) override;
  bool invoke(App& app, std::string_view command, Invocation& call) override;

 private:
  void open(Invocation& call);
  void send(Invocation& call);
  void read_body(Invocation& call);
  void cancel(Invocation& call);
  void cancel_body(Invocation& call);
  std::shared_ptr<HttpRequest> find(Invocation& call);
  SoupCookieJar* own_jar(const std::string& name);

  SoupSession* session_ = nullptr;
  std::map<std::uint64_t, std::shared_ptr<HttpRequest>> requests_;
  // Cookie jars that pages name for requests of their own, in memory only.
  std::map<std::string, SoupCookieJar*> own_jars_;
  std::uint64_t next_id_ = 1;
};

}  // namespace tessalock::shell
