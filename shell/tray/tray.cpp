/*
 * Builds a tray indicator whose menu reports the chosen item's id. Tray::build first writes the
 * icon's pixels to a PNG, then fills the menu and attaches it to an indicator that shows that
 * file. Without pixels, a written file or an indicator it returns a text instead of a Tray.
 */
#include "tray/tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <cmath>
#include <memory>
#include <variant>

namespace tessalock::shell {
namespace {

std::optional<std::string> write_icon(const std::vector<std::uint8_t>& rgba,
                                      const std::filesystem::path& file) {
  // Derives the side from the byte count: 4096 bytes are 1024 pixels, so 32 by 32. Rounding also
  // gives 32 for 4100 bytes, but 32 * 32 * 4 is not 4100, so that icon is refused.
  const int side = static_cast<int>(std::lround(std::sqrt(rgba.size() / 4.0)));
  if (side <= 0 || static_cast<std::size_t>(side) * side * 4 != rgba.size()) return "an app icon";
  // The pixbuf borrows the pixels without copying them; it is released on return, while rgba still
  // exists.
  g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         side, side, side * 4, nullptr, nullptr);
  g_autoptr(GError) error = nullptr;
  if (!gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr))
    return std::string("cannot write the tray icon: ") + error->message;
  return std::nullopt;
}

}  // namespace

Tray::~Tray() {
  if (indicator_ != nullptr) g_object_unref(indicator_);
  if (menu_ != nullptr) g_object_unref(menu_);
}

std::variant<std::unique_ptr<Tray>, std::string> Tray::build(TrayOptions options) {
  if (options.icon_rgba.empty()) return std::string("an app icon");
  std::error_code ignored;
  std::filesystem::create_directories(options.icon_folder, ignored);
  auto icon = options.icon_folder / ("tray-" + options.id + ".png");
  if (auto error = write_icon(options.icon_rgba, icon)) return *error;

  std::unique_ptr<Tray> tray(new Tray());
  tray->on_item_ = std::move(options.on_item);
  tray->menu_ = gtk_menu_new();
  // A new menu's reference is floating; sinking it makes the Tray an owner, which the unref in the
  // destructor balances.
  g_object_ref_sink(tray->menu_);
  for (const auto& item : options.items) {
    tray->ids_.push_back(item.id);
    GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
    // The widget name carries the item's id to the activate handler, which reads it back.
    gtk_widget_set_name(entry, item.id.c_str());
    g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem* entry, gpointer data) {
                       auto* tray = static_cast<Tray*>(data);
                       if (tray->on_item_) tray->on_item_(gtk_widget_get_name(GTK_WIDGET(entry)));
                     }),
                     tray.get());
    gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_), entry);
    gtk_widget_show(entry);
  }

  tray->indicator_ = app_indicator_new(("tessalock-" + options.id).c_str(), icon.c_str(),
                                       APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (tray->indicator_ == nullptr) return std::string("cannot create the tray icon");
  app_indicator_set_title(tray->indicator_, options.title.c_str());
  app_indicator_set_menu(tray->indicator_, GTK_MENU(tray->menu_));
  // A new indicator starts passive, which hides it.
  app_indicator_set_status(tray->indicator_, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

}  // namespace tessalock::shell
