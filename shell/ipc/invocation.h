// One command call from a page: who made it, with what, and the one way to
// answer it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tessalock::shell {

struct RawBody {
  std::string bytes;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case

  std::optional<std::string> header(std::string_view name) const;
};

using Arguments = std::variant<nlohmann::json, RawBody>;

struct Answer {
  bool ok = true;
  bool raw = false;  // bytes instead of JSON
  std::string body;  // serialised JSON, raw bytes, or the error string
};

// Delivers a call's answer exactly once, from any thread. A call dropped
// without an answer is rejected.
class Responder {
 public:
  explicit Responder(std::function<void(Answer)> deliver) : deliver_(std::move(deliver)) {}
  ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  void resolve(const nlohmann::json& value);
  // JSON already serialised, delivered as it is (keeps its key order).
  void resolve_serialised(std::string json);
  void resolve_bytes(std::string bytes);
  void reject(std::string error);
  bool answered() const { return answered_.load(); }

 private:
  void finish(Answer answer);

  std::function<void(Answer)> deliver_;
  std::atomic<bool> answered_{false};
};

struct Invocation {
  std::string key;     // "store_get", "core:window|hide", "plugin:http|fetch"
  std::string window;  // label of the calling window, as the shell knows it
  Arguments arguments;
  std::vector<std::string> scope;  // URL patterns the call may reach, if scoped
  std::shared_ptr<Responder> responder;

  const nlohmann::json* json() const { return std::get_if<nlohmann::json>(&arguments); }
  const RawBody* raw() const { return std::get_if<RawBody>(&arguments); }
};

}  // namespace tessalock::shell
