#include "source_writer.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessalock::context::generator {
namespace {

constexpr std::string_view blob_symbol = "tessalock_context_blob";

// A C++ string literal. Octal escapes, unlike hex ones, never swallow the
// character that follows.
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      out += '\\';
      out += static_cast<char>('0' + (byte >> 6));
      out += static_cast<char>('0' + ((byte >> 3) & 7));
      out += static_cast<char>('0' + (byte & 7));
    }
  }
  return out + '"';
}

// Defines the blob symbol over the binary file's bytes, one literal a line.
// The assembler reads the escapes that literal() emits as C does.
std::string incbin_statement(const std::filesystem::path& blob) {
  const std::string symbol(blob_symbol);
  const std::string lines[] = {
      ".pushsection .rodata." + symbol + ", \"a\"",
      ".balign 16",
      ".globl " + symbol,
      ".hidden " + symbol,
      ".type " + symbol + ", %object",
      symbol + ":",
      ".incbin " + literal(blob.string()),
      ".size " + symbol + ", . - " + symbol,
      ".popsection",
  };
  std::string out = "asm(";
  for (const std::string& line : lines) out += "\n    " + literal(line + "\n");
  return out + ");\n";
}

std::string boolean(bool value) { return value ? "true" : "false"; }

std::string size(const Size& s) {
  return "Size{" + std::to_string(s.width) + ", " + std::to_string(s.height) + "}";
}

std::string optional_size(const std::optional<Size>& s) { return s ? size(*s) : "std::nullopt"; }

std::string optional_position(const std::optional<Position>& p) {
  return p ? "Position{" + std::to_string(p->x) + ", " + std::to_string(p->y) + "}"
           : "std::nullopt";
}

void write_window(std::ostream& out, const WindowDef& w) {
  out << "  {\n"
      << "    WindowDef& w = c.windows.emplace_back();\n"
      << "    w.label = " << literal(w.label) << ";\n"
      << "    w.page = " << literal(w.page) << ";\n"
      << "    w.title = " << literal(w.title) << ";\n"
      << "    w.size = " << size(w.size) << ";\n"
      << "    w.min_size = " << optional_size(w.min_size) << ";\n"
      << "    w.max_size = " << optional_size(w.max_size) << ";\n"
      << "    w.position = " << optional_position(w.position) << ";\n";
  const std::pair<const char*, bool> switches[] = {
      {"centred", w.centred},
      {"resizable", w.resizable},
      {"decorations", w.decorations},
      {"visible", w.visible},
      {"always_on_top", w.always_on_top},
      {"skip_taskbar", w.skip_taskbar},
      {"focused", w.focused},
      {"focusable", w.focusable},
      {"maximizable", w.maximizable},
      {"minimizable", w.minimizable},
      {"closable", w.closable},
      {"drag_drop", w.drag_drop},
      {"shadow", w.shadow},
      {"fullscreen", w.fullscreen},
      {"maximized", w.maximized},
      {"transparent", w.transparent},
      {"created_at_start", w.created_at_start},
      {"always_on_bottom", w.always_on_bottom},
      {"visible_on_all_workspaces", w.visible_on_all_workspaces},
      {"content_protected", w.content_protected},
      {"hidden_title", w.hidden_title},
      {"accepts_first_click", w.accepts_first_click},
      {"link_previews", w.link_previews},
      {"general_autofill", w.general_autofill},
      {"private_browsing", w.private_browsing},
      {"https_scheme", w.https_scheme},
      {"zoom_hotkeys", w.zoom_hotkeys},
      {"browser_extensions", w.browser_extensions},
  };
  for (const auto& [name, value] : switches) {
    out << "    w." << name << " = " << boolean(value) << ";\n";
  }
  out << "  }\n";
}

std::string string_list(const std::vector<std::string>& texts) {
  std::string out = "{";
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i == 0 ? "" : ", ") + literal(texts[i]);
  return out + "}";
}

void write_security(std::ostream& out, const Context& c) {
  out << "  c.capabilities = {\n";
  for (const Capability& capability : c.capabilities) {
    out << "    {" << literal(capability.key) << ", " << string_list(capability.windows) << ", "
        << string_list(capability.scope) << ", " << string_list(capability.grants) << "},\n";
  }
  out << "  };\n  c.security.directives = {\n";
  for (const Directive& directive : c.security.directives)
    out << "    {" << literal(directive.name) << ", " << string_list(directive.sources) << "},\n";
  out << "  };\n  c.security.global_script_hashes = "
      << string_list(c.security.global_script_hashes) << ";\n"
      << "  c.security.page_script_hashes = {\n";
  for (const auto& [page, hashes] : c.security.page_script_hashes)
    out << "    {" << literal(page) << ", " << string_list(hashes) << "},\n";
  out << "  };\n  c.injected_scripts = " << string_list(c.injected_scripts) << ";\n";
}

void write_build_context(std::ostream& out, const Context& context, std::size_t icon_offset) {
  const Context& c = context;
  out << "Context build_context() {\n"
      << "  Context c;\n"
      << "  c.product.name = " << literal(c.product.name) << ";\n"
      << "  c.product.version = " << literal(c.product.version) << ";\n"
      << "  c.product.identifier = " << literal(c.product.identifier) << ";\n"
      << "  c.package.name = " << literal(c.package.name) << ";\n"
      << "  c.package.version = Version{" << c.package.version.major << ", "
      << c.package.version.minor << ", " << c.package.version.patch << "};\n"
      << "  c.package.description = " << literal(c.package.description) << ";\n"
      << "  c.package.package_name = " << literal(c.package.package_name) << ";\n"
      << "  c.bundle.icons = {";
  for (std::size_t i = 0; i < c.bundle.icons.size(); ++i) {
    out << (i == 0 ? "" : ", ") << literal(c.bundle.icons[i]);
  }
  out << "};\n"
      << "  c.bundle.minimum_system_version = " << literal(c.bundle.minimum_system_version) << ";\n"
      << "  c.window_icon_rgba.assign(" << blob_symbol << " + " << icon_offset << ", "
      << blob_symbol << " + " << icon_offset + c.window_icon_rgba.size() << ");\n"
      << "  c.windows.reserve(" << c.windows.size() << ");\n";
  for (const WindowDef& w : c.windows) write_window(out, w);
  write_security(out, c);
  out << "  return c;\n"
      << "}\n";
}

void write_file(const std::filesystem::path& file, std::string_view content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

void write_sources(const Context& context, const std::vector<WebFile>& files,
                   const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);

  std::string blob;
  std::ostringstream table;
  for (const WebFile& file : files) {
    table << "    {" << literal(file.path) << ", " << blob_symbol << " + " << blob.size() << ", "
          << file.compressed.size() << "},\n";
    blob += file.compressed;
  }
  const std::size_t icon_offset = blob.size();
  blob.append(context.window_icon_rgba.begin(), context.window_icon_rgba.end());

  const std::filesystem::path blob_file = std::filesystem::absolute(folder / generated_blob_name);
  write_file(blob_file, blob);

  std::ostringstream out;
  out << "// Generated by context_generator from the application configuration and the\n"
      << "// web build output. Do not edit.\n"
      << "#include <cstdint>\n"
      << "#include <optional>\n"
      << "#include <span>\n\n"
      << "#include \"generated.h\"\n\n"
      << incbin_statement(blob_file) << "\n"
      << "extern \"C\" const std::uint8_t " << blob_symbol << "[" << blob.size() << "];\n\n"
      << "namespace tessalock::context {\n"
      << "namespace {\n\n"
      << "constinit const EmbeddedFile embedded_entries[] = {\n"
      << table.str() << "};\n\n"
      << "}  // namespace\n\n"
      << "std::span<const EmbeddedFile> generated::embedded_table() { return embedded_entries; "
         "}\n\n";
  write_build_context(out, context, icon_offset);
  out << "\n}  // namespace tessalock::context\n";
  write_file(folder / generated_source_name, out.str());
}

}  // namespace tessalock::context::generator
