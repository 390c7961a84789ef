// The one failure style of the native code: a function whose failure its
// caller handles answers an Outcome, the result or the Failure that says what
// went wrong (for a command body, the text the page receives as the call's
// rejection). Failures are values; nothing unwinds across a function that
// answers one. Exceptions are left to programming errors and to the standard
// library's own, caught where they arise.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

namespace tessalock {

struct Failure {
  std::string text;
};

// Raw bytes answered as a body of their own instead of JSON.
struct Bytes {
  std::string data;
};

// The result, or the failure. Ignoring one is a mistake the compiler reports.
template <class T>
class [[nodiscard]] Outcome : public std::variant<T, Failure> {
 public:
  using std::variant<T, Failure>::variant;

  bool ok() const { return std::holds_alternative<T>(*this); }
  T& value() { return std::get<T>(*this); }
  const T& value() const { return std::get<T>(*this); }
  const Failure& failure() const { return std::get<Failure>(*this); }
};

// An outcome that carries nothing but success.
using Done = Outcome<std::monostate>;

template <class T>
bool failed(const Outcome<T>& outcome) {
  return std::holds_alternative<Failure>(outcome);
}

// A file or system error as the web side sees it: the system's description
// followed by " (os error N)".
inline Failure os_failure(int error) {
  return {std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")"};
}

inline Failure os_failure() { return os_failure(errno); }

}  // namespace tessalock
