/*
 * Decodes an image with GdkPixbuf and flattens it to tightly packed RGBA bytes, after checking its
 * size and adding an alpha channel where there is none.
 */
#include "window_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace tessalock::context::generator {
namespace {

struct Unref {
  void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, Unref>;

}  // namespace

std::vector<std::uint8_t> read_window_icon(const std::filesystem::path& file) {
  GError* error = nullptr;
  Pixbuf pixbuf(gdk_pixbuf_new_from_file(file.c_str(), &error));
  if (!pixbuf) {
    const std::string reason = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error("cannot read the window icon " + file.string() + ": " + reason);
  }
  if (gdk_pixbuf_get_width(pixbuf.get()) != window_icon_side ||
      gdk_pixbuf_get_height(pixbuf.get()) != window_icon_side) {
    throw std::runtime_error("the window icon " + file.string() + " is not 32 x 32 pixels");
  }
  // Gives every picture four bytes a pixel, which the row copy below relies on. The new pixbuf is
  // made before reset() releases the old one.
  if (!gdk_pixbuf_get_has_alpha(pixbuf.get())) {
    pixbuf.reset(gdk_pixbuf_add_alpha(pixbuf.get(), FALSE, 0, 0, 0));
  }

  // A row holds 32 x 4 = 128 bytes of pixels, but the stride may be larger because of padding.
  // Rows are therefore found by stride and copied by row_size.
  constexpr std::size_t row_size = window_icon_side * 4;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  std::vector<std::uint8_t> rgba;
  rgba.reserve(row_size * window_icon_side);
  for (int y = 0; y < window_icon_side; ++y) {
    const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    rgba.insert(rgba.end(), row, row + row_size);
  }
  return rgba;
}

}  // namespace tessalock::context::generator
