#include "lib/service_origin.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <regex>

namespace tessalock {
namespace {

constexpr std::string_view kOption = "--service-origin=";
constexpr std::string_view kOriginScript =
    "Object.defineProperty(window, '__tessalockServiceOrigin',";

// The same "sha256-<base64>" form the generator writes into the policy.
std::string script_hash(const std::string& script) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(script.data()),
                    static_cast<gssize>(script.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* encoded = g_base64_encode(digest, length);
  std::string hash = std::string("sha256-") + encoded;
  g_free(encoded);
  return hash;
}

}  // namespace

std::optional<std::string> service_origin_option(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg(argv[i]);
    if (arg.starts_with(kOption)) return std::string(arg.substr(kOption.size()));
  }
  return std::nullopt;
}

bool is_loopback_origin(std::string_view origin) {
  static const std::regex loopback(R"(http://(127\.0\.0\.1|localhost):([1-9][0-9]{0,4}))");
  std::match_results<std::string_view::const_iterator> parts;
  return std::regex_match(origin.begin(), origin.end(), parts, loopback) &&
         std::stoul(parts[2].str()) <= 65535;
}

bool use_service_origin(context::Context& context, const std::string& origin) {
  auto& scripts = context.injected_scripts;
  auto& hashes = context.security.global_script_hashes;
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    if (!scripts[i].starts_with(kOriginScript)) continue;
    std::string script =
        std::string(kOriginScript) + " { value: " + nlohmann::json(origin).dump() + " });\n";
    // Each injected script has its hash at the same place.
    if (i < hashes.size()) hashes[i] = script_hash(script);
    scripts[i] = std::move(script);
    return true;
  }
  return false;
}

}  // namespace tessalock
