/*
 * Turns a folder of built web files into a path-sorted list of Brotli streams held in memory. The
 * folder is walked and each file's raw bytes are loaded, the list is sorted, then worker threads
 * replace the bytes in place with their compressed form. A failure at any stage throws, so a
 * partly compressed list is not returned.
 */
#include "web_files.h"

#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace tessalock::context::generator {
namespace {

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Strongest standard Brotli: quality 11 with the largest window that plain
// (not large-window) decoders accept.
bool compress(const std::string& input, std::string& output) {
  output.resize(BrotliEncoderMaxCompressedSize(input.size()));
  // In: the buffer's capacity; out: the stream's real length, to which the buffer is then cut. The
  // bound is 0 when the input is too large to have one.
  std::size_t size = output.size();
  const bool done =
      size != 0 &&
      BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                            input.size(), reinterpret_cast<const std::uint8_t*>(input.data()),
                            &size, reinterpret_cast<std::uint8_t*>(output.data()));
  output.resize(size);
  return done;
}

// Compresses every file; files are independent, so the work is shared among
// the processor's threads.
void compress_all(std::vector<WebFile>& files) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto work = [&] {
    // Each fetch-and-increment hands out an index once, so no two threads touch the same element
    // and the vector needs no lock.
    for (std::size_t i = next++; i < files.size(); i = next++) {
      std::string input = std::move(files[i].compressed);
      if (!compress(input, files[i].compressed)) failed = true;
    }
  };
  {
    // Leaving this block joins the workers, so `failed` is read only after all have finished.
    // hardware_concurrency() may return 0, hence the minimum of one.
    std::vector<std::jthread> workers;
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) workers.emplace_back(work);
  }
  if (failed) throw std::runtime_error("Brotli compression failed");
}

}  // namespace

std::vector<WebFile> read_web_files(const std::filesystem::path& folder) {
  if (!std::filesystem::is_directory(folder)) {
    throw std::runtime_error("no web build output at " + folder.string());
  }
  std::vector<WebFile> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // With folder "dist", the file "dist/js/a.js" gets the path "/js/a.js".
    if (!entry.is_regular_file()) continue;
    // Read into `compressed` first; compress_all() replaces it.
    files.push_back(
        {"/" + entry.path().lexically_relative(folder).generic_string(), read_file(entry.path())});
  }
  // Directory iteration has no specified order; sorting makes the result repeatable.
  std::ranges::sort(files, {}, &WebFile::path);
  compress_all(files);
  return files;
}

}  // namespace tessalock::context::generator
