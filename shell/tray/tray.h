// A tray icon with a menu, over AppIndicator. The indicator takes an icon
// file, so the pixels are written to a PNG in an owner-only folder; it has
// no tooltip, only a title.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace tessalock::shell {

struct TrayItem {
  std::string id;
  std::string text;
};

struct TrayOptions {
  std::string id;
  std::vector<std::uint8_t> icon_rgba;  // square, 4 bytes a pixel
  std::filesystem::path icon_folder;    // owner-only; the PNG is written here
  std::string title;
  std::vector<TrayItem> items;
  std::function<void(const std::string& item_id)> on_item;  // on the main loop
};

class Tray {
 public:
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // Main thread only. The tray, or why it could not be made.
  static std::variant<std::unique_ptr<Tray>, std::string> build(TrayOptions options);

 private:
  Tray() = default;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  std::function<void(const std::string&)> on_item_;
  std::vector<std::string> ids_;
};

}  // namespace tessalock::shell
