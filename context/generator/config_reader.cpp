/*
 * Turns the JSON configuration into typed settings and stops at the first mistake with an error
 * that names its place. Each object is wrapped in a Fields, which hands out members by name and
 * type and remembers which were taken. The readers take what they know and then call finish, which
 * rejects whatever is left. A new setting therefore needs both a take here and an entry in the
 * configuration. The wrappers refer to the parsed document instead of copying it, so the document
 * must outlive them.
 */
#include "config_reader.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

namespace tessalock::context::generator {
namespace {

using nlohmann::json;

// The members of one JSON object, each to be taken exactly once.
class Fields {
 public:
  // Keeps a reference to value, so a temporary must not be passed. The second argument is the path
  // put in front of error messages.
  Fields(const json& value, std::string where) : value_(value), where_(std::move(where)) {
    if (!value_.is_object()) fail(where_, "must be an object");
  }

  // The result refers into the document and stays valid as long as that does. The key is recorded
  // so that finish can tell it from an unknown one.
  const json& take(const std::string& key) {
    const auto found = value_.find(key);
    if (found == value_.end()) fail(where_, "lacks \"" + key + "\"");
    taken_.insert(key);
    return *found;
  }

  // Builds the path of a member, so nested errors read like "windows[0].size.width must be an
  // integer".
  std::string where(const std::string& key) const { return where_ + "." + key; }

  std::string string(const std::string& key) {
    const json& value = take(key);
    if (!value.is_string()) fail(where(key), "must be a string");
    return value.get<std::string>();
  }

  int integer(const std::string& key) {
    const json& value = take(key);
    // Numbers written with a fraction, such as 800.0, are refused too, as the parser stores them
    // as floating point.
    if (!value.is_number_integer()) fail(where(key), "must be an integer");
    return value.get<int>();
  }

  bool boolean(const std::string& key) {
    const json& value = take(key);
    if (!value.is_boolean()) fail(where(key), "must be true or false");
    return value.get<bool>();
  }

  // Call once every member has been taken.
  void finish() const {
    // Without this call a misspelt or surplus key would go unnoticed, since take only looks for
    // the names it is given.
    for (const auto& [key, value] : value_.items()) {
      if (!taken_.contains(key)) fail(where_, "has an unknown setting \"" + key + "\"");
    }
  }

  [[noreturn]] static void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + " " + what);
  }

 private:
  const json& value_;
  std::string where_;
  std::set<std::string> taken_;
};

Size read_size(const json& value, const std::string& where) {
  Fields fields(value, where);
  // Braces evaluate from left to right, so when both members are missing, the width is the one
  // reported.
  Size size{fields.integer("width"), fields.integer("height")};
  fields.finish();
  if (size.width <= 0 || size.height <= 0) Fields::fail(where, "must be positive");
  return size;
}

// None is written as null. The key itself must still be there, because take fails on a missing
// one.
std::optional<Size> read_optional_size(Fields& parent, const std::string& key) {
  const json& value = parent.take(key);
  if (value.is_null()) return std::nullopt;
  return read_size(value, parent.where(key));
}

std::optional<Position> read_position(Fields& parent, const std::string& key) {
  const json& value = parent.take(key);
  if (value.is_null()) return std::nullopt;
  Fields fields(value, parent.where(key));
  // Unlike a size, a position may be zero or negative.
  Position position{fields.integer("x"), fields.integer("y")};
  fields.finish();
  return position;
}

ProductInfo read_product(const json& value) {
  Fields fields(value, "product");
  ProductInfo product;
  product.name = fields.string("name");
  product.version = fields.string("version");
  product.identifier = fields.string("identifier");
  // Taken although its value is dropped; otherwise finish would reject it as unknown.
  fields.string("web_files");  // the build passes the folder itself
  fields.finish();
  return product;
}

PackageInfo read_package(const json& value) {
  Fields fields(value, "package");
  PackageInfo package;
  package.name = fields.string("name");
  // A nested object has its own record of taken members, so it needs its own finish besides the
  // outer one.
  Fields version(fields.take("version"), "package.version");
  package.version = {version.integer("major"), version.integer("minor"), version.integer("patch")};
  version.finish();
  package.description = fields.string("description");
  package.package_name = fields.string("package_name");
  fields.finish();
  return package;
}

// Takes the caller's Fields rather than the JSON value, because read_config still has to take
// "window_icon" from the same object before finishing it.
BundleInfo read_bundle(Fields& fields) {
  BundleInfo bundle;
  const json& icons = fields.take("icons");
  if (!icons.is_array()) Fields::fail("bundle.icons", "must be a list");
  for (const json& icon : icons) {
    if (!icon.is_string()) Fields::fail("bundle.icons", "must hold file names");
    bundle.icons.push_back(icon.get<std::string>());
  }
  bundle.minimum_system_version = fields.string("minimum_system_version");
  return bundle;
}

// Members may stand in any order in the file, as they are found by name. A new window setting
// needs a line here before finish, or each configuration that contains it is refused.
WindowDef read_window(const json& value, const std::string& where) {
  Fields fields(value, where);
  WindowDef w;
  w.label = fields.string("label");
  w.page = fields.string("page");
  w.title = fields.string("title");
  w.size = read_size(fields.take("size"), fields.where("size"));
  w.min_size = read_optional_size(fields, "min_size");
  w.max_size = read_optional_size(fields, "max_size");
  w.position = read_position(fields, "position");
  w.centred = fields.boolean("centred");
  w.resizable = fields.boolean("resizable");
  w.decorations = fields.boolean("decorations");
  w.visible = fields.boolean("visible");
  w.always_on_top = fields.boolean("always_on_top");
  w.skip_taskbar = fields.boolean("skip_taskbar");
  w.focused = fields.boolean("focused");
  w.focusable = fields.boolean("focusable");
  w.maximizable = fields.boolean("maximizable");
  w.minimizable = fields.boolean("minimizable");
  w.closable = fields.boolean("closable");
  w.drag_drop = fields.boolean("drag_drop");
  w.shadow = fields.boolean("shadow");
  w.fullscreen = fields.boolean("fullscreen");
  w.maximized = fields.boolean("maximized");
  w.transparent = fields.boolean("transparent");
  w.created_at_start = fields.boolean("created_at_start");
  w.always_on_bottom = fields.boolean("always_on_bottom");
  w.visible_on_all_workspaces = fields.boolean("visible_on_all_workspaces");
  w.content_protected = fields.boolean("content_protected");
  w.hidden_title = fields.boolean("hidden_title");
  w.accepts_first_click = fields.boolean("accepts_first_click");
  w.link_previews = fields.boolean("link_previews");
  w.general_autofill = fields.boolean("general_autofill");
  w.private_browsing = fields.boolean("private_browsing");
  w.https_scheme = fields.boolean("https_scheme");
  w.zoom_hotkeys = fields.boolean("zoom_hotkeys");
  w.browser_extensions = fields.boolean("browser_extensions");
  fields.finish();
  // The generator puts a "/" in front when it looks the page up among the web files, so one
  // written here would become "//".
  if (w.page.empty() || w.page.starts_with('/')) {
    Fields::fail(fields.where("page"), "must be a path without a leading \"/\"");
  }
  return w;
}

std::vector<WindowDef> read_windows(const json& value) {
  if (!value.is_array() || value.empty()) Fields::fail("windows", "must be a non-empty list");
  std::vector<WindowDef> windows;
  std::set<std::string> labels;
  for (const json& window : value) {
    // The argument is evaluated before the push, so size() is the index of the window being read:
    // 0 for the first.
    windows.push_back(read_window(window, "windows[" + std::to_string(windows.size()) + "]"));
    // insert reports false for a label already present. Labels must be unique because
    // Context::window returns the first match, and a second window with the same label could never
    // be found.
    if (!labels.insert(windows.back().label).second) {
      Fields::fail("windows", "repeat the label \"" + windows.back().label + "\"");
    }
  }
  return windows;
}

}  // namespace

// Fills the product, package, bundle and windows and notes the icon's path. Security settings and
// the icon's pixels are left to later steps of the generator.
Config read_config(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  // Has to be a named variable: the Fields objects below hold references into it.
  const json root = json::parse(in);  // throws json::parse_error, a std::exception

  Fields fields(root, file.filename().string());
  Config config;
  config.context.product = read_product(fields.take("product"));
  config.context.package = read_package(fields.take("package"));

  Fields bundle(fields.take("bundle"), "bundle");
  config.context.bundle = read_bundle(bundle);
  // A relative icon path is resolved against the configuration file's folder, not the working
  // directory.
  config.window_icon = file.parent_path() / bundle.string("window_icon");
  bundle.finish();

  config.context.windows = read_windows(fields.take("windows"));
  fields.finish();

  // The version is given twice, as text and as three numbers, and both must agree: 1, 4 and 2
  // require exactly "1.4.2", so "1.4" or "v1.4.2" fails.
  const Version& v = config.context.package.version;
  if (config.context.product.version !=
      std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch)) {
    Fields::fail("product.version", "differs from package.version");
  }
  return config;
}

}  // namespace tessalock::context::generator
