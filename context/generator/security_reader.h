// Reads the security settings (security.json): the content-security policy,
// the scripts the shell injects, URL scopes and the permission sets, which it
// resolves into one capability table.
#pragma once

#include <filesystem>
#include <vector>

#include "context.h"
#include "web_files.h"

namespace tessalock::context::generator {

// Fills the context's capabilities, security policy and injected scripts.
// The HTML pages of the web build are read for their inline scripts.
// Throws std::runtime_error.
void read_security(const std::filesystem::path& file, const std::filesystem::path& web_dist,
                   Context& context);

// Makes the vault service's origin known to the pages, through a script the
// shell injects. The origin must be HTTPS, or plain HTTP to the loopback
// interface, with nothing after the port. Throws std::runtime_error.
void add_service_origin(const std::string& origin, Context& context);

// The same for the password breach range service that the health check asks.
void add_range_origin(const std::string& origin, Context& context);

// "sha256-" followed by the base64 of the text's SHA-256 digest.
std::string script_hash(std::string_view text);

}  // namespace tessalock::context::generator
