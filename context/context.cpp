/*
 * Answers questions about the built-in application data: which window or capability a name stands
 * for, which script policy a page gets, and what an embedded file contains. Lookups return
 * pointers into existing tables, with nullptr for no match. Capabilities and embedded files are
 * found by binary search, so their tables must stay sorted. A web file is served by finding its
 * entry by path, decompressing it and choosing a content type from the path's extension.
 */
#include "context.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include "generated.h"

namespace tessalock::context {

const WindowDef* Context::window(std::string_view label) const {
  // A linear search, as the windows keep their configured order and aren't sorted by label.
  const auto found = std::ranges::find(windows, label, &WindowDef::label);
  return found == windows.end() ? nullptr : &*found;
}

const Capability* Context::capability(std::string_view key) const {
  const auto found = std::ranges::lower_bound(capabilities, key, {}, &Capability::key);
  // lower_bound yields the first key not less than the one sought, which may be a different key,
  // hence the second comparison.
  return found != capabilities.end() && found->key == key ? &*found : nullptr;
}

// The page needs its leading "/", as in "/index.html", to match its hashes. A page without an
// entry gets the global hashes alone. Hashes are stored bare and quoted here, giving for example
// "script-src 'self' 'sha256-...'".
std::string Context::content_security_policy(std::string_view page) const {
  std::string policy;
  for (const Directive& directive : security.directives) {
    if (!policy.empty()) policy += "; ";
    policy += directive.name;
    for (const std::string& source : directive.sources) policy += " " + source;
    if (directive.name != "script-src") continue;
    for (const std::string& hash : security.global_script_hashes) policy += " '" + hash + "'";
    for (const auto& [path, hashes] : security.page_script_hashes) {
      if (path != page) continue;
      for (const std::string& hash : hashes) policy += " '" + hash + "'";
    }
  }
  return policy;
}

const std::vector<EmbeddedFile>& embedded_files() {
  // Copied once, on the first call, and kept until the program ends, so pointers into it stay
  // valid. The entries only refer to the generated bytes; the compressed data isn't duplicated.
  static const std::vector<EmbeddedFile> files(generated::embedded_table().begin(),
                                               generated::embedded_table().end());
  return files;
}

const EmbeddedFile* find_embedded(std::string_view path) {
  const auto& files = embedded_files();
  const auto found = std::ranges::lower_bound(files, path, {}, &EmbeddedFile::path);
  return found != files.end() && found->path == path ? &*found : nullptr;
}

std::optional<std::string> decompress(const EmbeddedFile& file) {
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  std::string out;
  const std::uint8_t* next_in = file.data;
  std::size_t available_in = file.size;
  for (;;) {
    // With no output buffer given, the decoder keeps its output inside and hands it over through
    // BrotliDecoderTakeOutput.
    std::size_t available_out = 0;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, nullptr, nullptr);
    while (BrotliDecoderHasMoreOutput(decoder.get())) {
      // A size of 0 asks for as much as is ready. The chunk belongs to the decoder and is valid
      // only until its next call, so it is appended at once.
      std::size_t size = 0;
      const std::uint8_t* chunk = BrotliDecoderTakeOutput(decoder.get(), &size);
      out.append(reinterpret_cast<const char*>(chunk), size);
    }
    switch (result) {
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the entry is not one stream.
        if (available_in != 0) return std::nullopt;
        return out;
      default:  // an error, or a stream cut short
        return std::nullopt;
    }
  }
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {"css", "text/css; charset=utf-8"},
      {"html", "text/html; charset=utf-8"},
      {"ico", "image/x-icon"},
      {"js", "text/javascript; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"png", "image/png"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain; charset=utf-8"},
      {"wasm", "application/wasm"},
      {"webmanifest", "application/manifest+json"},
      {"webp", "image/webp"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
  };
  static constexpr std::string_view fallback = "application/octet-stream";

  // Without a slash, find_last_of returns npos, and npos + 1 wraps to 0, which keeps the whole
  // path. Cutting the folders off first stops a dot in a folder name from counting: "/v1.2/readme"
  // has no extension.
  const std::string_view name = path.substr(path.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return fallback;
  std::string extension(name.substr(dot + 1));
  // The parameter is unsigned because tolower is undefined for negative values other than EOF.
  // "logo.PNG" is thus looked up as "png".
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [known, type] : types) {
    if (known == extension) return type;
  }
  return fallback;
}

}  // namespace tessalock::context
