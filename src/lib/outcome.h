// What a command body answers: its result, or the error string that reaches
// the page as the call's rejection. Failures are values; nothing unwinds
// across the command boundary.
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

template <class T>
using Outcome = std::variant<T, Failure>;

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
