/*
 * Reads two origin options from the command line, tests whether an origin is a loopback one, and
 * rewrites the injected script that defines the matching window global. Script and policy hash
 * change together in replace_origin_script. The use_ functions take the origin as given, so a
 * caller that wants loopback only must call is_loopback_origin first.
 */
#include "lib/service_origin.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <regex>

namespace tessalock {
namespace {

constexpr std::string_view kServiceOption = "--service-origin=";
constexpr std::string_view kRangeOption = "--range-origin=";
constexpr std::string_view kServiceGlobal = "__tessalockServiceOrigin";
constexpr std::string_view kRangeGlobal = "__tessalockRangeOrigin";

// The same "sha256-<base64>" form the generator writes into the policy.
std::string script_hash(const std::string& script) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(script.data()),
                    static_cast<gssize>(script.size()));
  guint8 digest[32];
  // Passes the buffer's size in and receives the digest's length.
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* encoded = g_base64_encode(digest, length);
  std::string hash = std::string("sha256-") + encoded;
  g_free(encoded);
  return hash;
}

std::optional<std::string> option_value(int argc, char** argv, std::string_view option) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg(argv[i]);
    // The first match wins, and an option with nothing after its "=" gives an empty string, not
    // nullopt.
    if (arg.starts_with(option)) return std::string(arg.substr(option.size()));
  }
  return std::nullopt;
}

// Replaces the value of the injected script that defines `global`, and its hash.
bool replace_origin_script(context::Context& context, std::string_view global,
                           const std::string& origin) {
  // Matched character for character, so an injected script written with other spacing or quotes is
  // not found.
  const std::string start = "Object.defineProperty(window, '" + std::string(global) + "',";
  auto& scripts = context.injected_scripts;
  auto& hashes = context.security.global_script_hashes;
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    if (!scripts[i].starts_with(start)) continue;
    std::string script = start + " { value: " + nlohmann::json(origin).dump() + " });\n";
    // Each injected script has its hash at the same place.
    if (i < hashes.size()) hashes[i] = script_hash(script);
    // Moved only after hashing, which still needs `script`.
    scripts[i] = std::move(script);
    return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> service_origin_option(int argc, char** argv) {
  return option_value(argc, argv, kServiceOption);
}

std::optional<std::string> range_origin_option(int argc, char** argv) {
  return option_value(argc, argv, kRangeOption);
}

bool is_loopback_origin(std::string_view origin) {
  // At most five digits, so stoul cannot overflow; 65536 fits the pattern and fails the
  // comparison. The whole text must match, so a trailing slash or a missing port is refused.
  static const std::regex loopback(R"(http://(127\.0\.0\.1|localhost):([1-9][0-9]{0,4}))");
  std::match_results<std::string_view::const_iterator> parts;
  return std::regex_match(origin.begin(), origin.end(), parts, loopback) &&
         std::stoul(parts[2].str()) <= 65535;
}

bool use_service_origin(context::Context& context, const std::string& origin) {
  return replace_origin_script(context, kServiceGlobal, origin);
}

bool use_range_origin(context::Context& context, const std::string& origin) {
  return replace_origin_script(context, kRangeGlobal, origin);
}

}  // namespace tessalock
