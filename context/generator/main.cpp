// context_generator CONFIG SECURITY WEB_DIST OUTPUT_FOLDER SERVICE_ORIGIN RANGE_ORIGIN
//
// Turns the application configuration and the web build output into the
// generated source of the application context.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "config_reader.h"
#include "security_reader.h"
#include "source_writer.h"
#include "web_files.h"
#include "window_icon.h"

namespace {

using namespace tessalock::context;
using namespace tessalock::context::generator;

// Each window's page must be among the embedded files, or the window would
// open on nothing.
void check_pages(const Context& context, const std::vector<WebFile>& files) {
  for (const WindowDef& window : context.windows) {
    const std::string path = "/" + window.page;
    if (!std::ranges::binary_search(files, path, {}, &WebFile::path)) {
      throw std::runtime_error("the page " + window.page + " of the window \"" + window.label +
                               "\" is not in the web build output");
    }
  }
}

void generate(const std::filesystem::path& config_file, const std::filesystem::path& security_file,
              const std::filesystem::path& web_dist, const std::filesystem::path& output,
              const std::string& service_origin, const std::string& range_origin) {
  Config config = read_config(config_file);
  read_security(security_file, web_dist, config.context);
  add_service_origin(service_origin, config.context);
  add_range_origin(range_origin, config.context);
  config.context.window_icon_rgba = read_window_icon(config.window_icon);
  const std::vector<WebFile> files = read_web_files(web_dist);
  check_pages(config.context, files);
  write_sources(config.context, files, output);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: context_generator CONFIG SECURITY WEB_DIST OUTPUT_FOLDER SERVICE_ORIGIN "
                 "RANGE_ORIGIN\n";
    return 2;
  }
  try {
    generate(argv[1], argv[2], argv[3], argv[4], argv[5], argv[6]);
  } catch (const std::exception& error) {
    std::cerr << "context_generator: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
