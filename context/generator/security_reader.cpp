/*
 * Gathers what decides which scripts may run and which windows may call which commands. The
 * policy, injected scripts and permission sets come from a settings file, the hashes of inline
 * scripts from the built HTML pages. The two origins become small generated scripts that are
 * hashed and injected like the others. Each injected script is stored together with the hash of
 * exactly the same text, since a browser refuses a script whose hash differs by even one byte.
 * Results are added to the caller's Context; errors are thrown.
 */
#include "security_reader.h"

#include <glib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tessalock::context::generator {
namespace {

using nlohmann::json;

std::string read_text(const std::filesystem::path& file) {
  // Binary mode keeps the bytes as they are, which matters because the script hashes are computed
  // from this text.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> strings(const json& value, const std::string& where) {
  if (!value.is_array()) throw std::runtime_error(where + " must be a list");
  std::vector<std::string> out;
  for (const json& item : value) {
    if (!item.is_string()) throw std::runtime_error(where + " must hold only texts");
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::vector<Directive> read_policy(const json& value) {
  std::vector<Directive> directives;
  for (const json& entry : value) {
    // Directives are pairs in a list, such as ["script-src", ["'self'"]], so that they keep their
    // written order.
    if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string())
      throw std::runtime_error("a policy directive must be [name, [sources]]");
    directives.push_back({entry[0].get<std::string>(), strings(entry[1], "policy sources")});
  }
  return directives;
}

// Joins the permission sets into one table: a key's windows are the union of
// the windows of every set that grants it.
std::vector<Capability> resolve(const json& permissions,
                                const std::map<std::string, std::vector<std::string>>& scopes) {
  // A std::map iterates in key order, so the list made from it is already sorted, as the binary
  // search in Context::capability requires.
  std::map<std::string, Capability> table;
  for (const json& set : permissions) {
    const auto name = set.at("name").get<std::string>();
    const auto windows = strings(set.at("windows"), "permission windows");
    std::vector<std::string> scope;
    // The scope is optional and refers to a named list of URLs; a name not defined there stops the
    // build.
    if (set.contains("scope")) {
      const auto found = scopes.find(set.at("scope").get<std::string>());
      if (found == scopes.end()) throw std::runtime_error("unknown scope in permissions");
      scope = found->second;
    }
    for (const std::string& key : strings(set.at("keys"), "permission keys")) {
      Capability& capability = table[key];
      capability.key = key;
      // Adds each label once. If set A grants a key to "main" and set B grants it to "main" and
      // "quick", the key ends with windows main, quick and grants A, B.
      for (const std::string& label : windows) {
        if (std::ranges::find(capability.windows, label) == capability.windows.end())
          capability.windows.push_back(label);
      }
      if (!scope.empty()) capability.scope = scope;
      capability.grants.push_back(name);
    }
  }
  std::vector<Capability> out;
  for (auto& [key, capability] : table) out.push_back(std::move(capability));
  return out;
}

std::vector<std::string> inline_script_hashes(const std::string& html) {
  // Group 1 holds the tag's attributes, group 2 the script text. [\s\S] also matches line breaks,
  // which a dot doesn't, and the lazy *? stops at the first closing tag, so neighbouring scripts
  // aren't merged.
  static const std::regex script(R"(<script\b([^>]*)>([\s\S]*?)</script>)", std::regex::icase);
  static const std::regex source(R"(\bsrc\s*=)", std::regex::icase);
  std::vector<std::string> hashes;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), script);
       it != std::sregex_iterator(); ++it) {
    // A script with a src attribute has its code elsewhere, so there is no inline text to hash.
    if (std::regex_search((*it)[1].str(), source)) continue;
    hashes.push_back(script_hash((*it)[2].str()));
  }
  return hashes;
}

}  // namespace

// Returns the hash in the form a content security policy uses, without the single quotes, which
// content_security_policy adds. The 32-byte digest becomes 44 base64 characters, 51 with the
// prefix.
std::string script_hash(std::string_view text) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(text.data()),
                    static_cast<gssize>(text.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* encoded = g_base64_encode(digest, length);
  // GLib allocated the encoded text, so it is copied into the string before being freed.
  std::string hash = std::string("sha256-") + encoded;
  g_free(encoded);
  return hash;
}

namespace {

// HTTPS, or plain HTTP to the loopback interface, with nothing after the port.
void check_origin(const std::string& what, const std::string& origin) {
  g_autoptr(GUri) uri = g_uri_parse(origin.c_str(), G_URI_FLAGS_NONE, nullptr);
  const bool valid = uri != nullptr && g_uri_get_userinfo(uri) == nullptr &&
                     g_uri_get_host(uri) != nullptr &&
                     std::string_view(g_uri_get_path(uri)).empty() &&
                     g_uri_get_query(uri) == nullptr && g_uri_get_fragment(uri) == nullptr &&
                     (g_strcmp0(g_uri_get_scheme(uri), "https") == 0 ||
                      (g_strcmp0(g_uri_get_scheme(uri), "http") == 0 &&
                       (g_strcmp0(g_uri_get_host(uri), "127.0.0.1") == 0 ||
                        g_strcmp0(g_uri_get_host(uri), "localhost") == 0)));
  if (!valid) {
    throw std::runtime_error("the " + what +
                             " must be https://host[:port], or plain http to "
                             "127.0.0.1 or localhost: " +
                             origin);
  }
}

// dump() writes the origin as a quoted and escaped string literal. A property defined this way is
// read-only by default, so page scripts can't assign another origin to it. The hash is taken
// before the text is moved away.
void add_origin_script(const std::string& global, const std::string& origin, Context& context) {
  std::string script =
      "Object.defineProperty(window, '" + global + "', { value: " + json(origin).dump() + " });\n";
  context.security.global_script_hashes.push_back(script_hash(script));
  context.injected_scripts.push_back(std::move(script));
}

}  // namespace

// The check comes first, so a refused origin throws before the context is changed.
void add_service_origin(const std::string& origin, Context& context) {
  check_origin("service origin", origin);
  add_origin_script("__tessalockServiceOrigin", origin, context);
}

void add_range_origin(const std::string& origin, Context& context) {
  check_origin("breach range origin", origin);
  add_origin_script("__tessalockRangeOrigin", origin, context);
}

void read_security(const std::filesystem::path& file, const std::filesystem::path& web_dist,
                   Context& context) {
  // With exceptions switched off, a syntax error gives a discarded value. That isn't an object, so
  // the next line reports it too.
  const json settings = json::parse(read_text(file), nullptr, false);
  if (!settings.is_object()) throw std::runtime_error(file.string() + " is not a JSON object");
  // Missing keys and wrong types throw json exceptions, which are rethrown below with the file's
  // name in front.
  try {
    context.security.directives = read_policy(settings.at("content_security_policy"));
    for (const std::string& script : strings(settings.at("injected_scripts"), "scripts")) {
      // Script names are relative to the settings file's folder.
      std::string text = read_text(file.parent_path() / script);
      context.security.global_script_hashes.push_back(script_hash(text));
      context.injected_scripts.push_back(std::move(text));
    }
    // Read before the permissions, whose sets refer to these scopes by name.
    std::map<std::string, std::vector<std::string>> scopes;
    for (const auto& [name, urls] : settings.at("scopes").items())
      scopes[name] = strings(urls, "scope " + name);
    context.capabilities = resolve(settings.at("permissions"), scopes);
  } catch (const json::exception& error) {
    throw std::runtime_error(file.string() + ": " + error.what());
  }
  std::vector<std::filesystem::path> pages;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(web_dist)) {
    if (entry.is_regular_file() && entry.path().extension() == ".html") pages.push_back(entry);
  }
  // The directory iterator has no fixed order; sorting gives the same result for the same files on
  // every build.
  std::ranges::sort(pages);
  for (const auto& page : pages) {
    // Stored with a leading "/" and forward slashes, the form content_security_policy compares
    // with: help/index.html below web_dist becomes "/help/index.html". A page without inline
    // scripts gets an empty list.
    context.security.page_script_hashes.emplace_back(
        "/" + std::filesystem::relative(page, web_dist).generic_string(),
        inline_script_hashes(read_text(page)));
  }
}

}  // namespace tessalock::context::generator
