// The application context: everything fixed at build time about this
// application (product, package, windows, embedded web files). Generated code
// fills it; nothing in it changes at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessalock::context {

struct Size {
  int width = 0;
  int height = 0;
};

struct Position {
  int x = 0;
  int y = 0;
};

struct WindowDef {
  std::string label;
  std::string page;  // path among the embedded files, without the leading "/"
  std::string title;
  Size size;
  std::optional<Size> min_size;
  std::optional<Size> max_size;
  std::optional<Position> position;  // none: the window system places it
  bool centred = false;
  bool resizable = true;
  bool decorations = true;
  bool visible = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool focused = true;
  bool focusable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool drag_drop = true;
  bool shadow = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool created_at_start = true;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool hidden_title = false;
  bool accepts_first_click = false;
  bool link_previews = true;
  bool general_autofill = true;
  bool private_browsing = false;
  bool https_scheme = false;
  bool zoom_hotkeys = false;
  bool browser_extensions = false;
};

struct Version {
  int major = 0;
  int minor = 0;
  int patch = 0;
};

struct ProductInfo {
  std::string name;
  std::string version;
  std::string identifier;
};

struct PackageInfo {
  std::string name;
  Version version;
  std::string description;
  std::string package_name;
};

struct BundleInfo {
  std::vector<std::string> icons;
  std::string minimum_system_version;
};

// One embedded web file, Brotli-compressed.
struct EmbeddedFile {
  std::string_view path;  // begins with "/"
  const std::uint8_t* data;
  std::size_t size;
};

// Which windows may make a command call, and for scoped commands the URLs
// the call may reach.
struct Capability {
  std::string key;                   // "store_get", "core:window|hide", "plugin:http|fetch"
  std::vector<std::string> windows;  // labels allowed to call it
  std::vector<std::string> scope;    // allowed URL patterns; empty: no URL scope
  std::vector<std::string> grants;   // the permission sets that allow it, by name
};

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

struct SecurityPolicy {
  std::vector<Directive> directives;  // in the order they are written
  // "sha256-..." of the scripts the shell injects into every page.
  std::vector<std::string> global_script_hashes;
  // Per HTML page ("/index.html"): the hashes of its own inline scripts.
  std::vector<std::pair<std::string, std::vector<std::string>>> page_script_hashes;
};

struct Context {
  ProductInfo product;
  PackageInfo package;
  BundleInfo bundle;
  // The default window icon: 32 x 32 RGBA pixels, 4,096 bytes.
  std::vector<std::uint8_t> window_icon_rgba;
  std::vector<WindowDef> windows;        // "main" first
  std::vector<Capability> capabilities;  // sorted by key
  SecurityPolicy security;
  std::vector<std::string> injected_scripts;  // run at the start of every page

  const WindowDef* window(std::string_view label) const;
  // Binary search in the sorted capability table; nullptr when absent.
  const Capability* capability(std::string_view key) const;
  // The policy for one page: the directives, with the global and the page's
  // own script hashes added to script-src.
  std::string content_security_policy(std::string_view page) const;
};

// Built by generated straight-line code.
Context build_context();

// Exact-path lookup in the embedded-file table; nullptr when absent.
const EmbeddedFile* find_embedded(std::string_view path);
// All embedded files, in path order.
const std::vector<EmbeddedFile>& embedded_files();
// Decompressed bytes of an entry; nullopt when the stream is damaged.
std::optional<std::string> decompress(const EmbeddedFile& file);
// Content type served for a path, by its extension.
std::string_view content_type_for(std::string_view path);

}  // namespace tessalock::context
