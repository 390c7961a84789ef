#include "clip/system_clipboard.h"

#include <gtk/gtk.h>

#include <cstring>

namespace tessalock::clip {
namespace {

constexpr const char* kTextKey = "tessalock-clip-text";

enum Offer : guint { kText, kHint };

const GtkTargetEntry kTargets[] = {
    {const_cast<gchar*>("UTF8_STRING"), 0, kText},
    {const_cast<gchar*>("text/plain;charset=utf-8"), 0, kText},
    {const_cast<gchar*>("text/plain"), 0, kText},
    {const_cast<gchar*>("STRING"), 0, kText},
    {const_cast<gchar*>("TEXT"), 0, kText},
    {const_cast<gchar*>(kPasswordManagerHint), 0, kHint},
};

// The text of a clipboard owner of ours; nullptr for any other owner.
const std::string* held_text(GObject* owner) {
  return owner == nullptr ? nullptr : static_cast<std::string*>(g_object_get_data(owner, kTextKey));
}

void serve(GtkClipboard*, GtkSelectionData* data, guint offer, gpointer owner) {
  if (offer == kHint) {
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                           reinterpret_cast<const guchar*>(kPasswordManagerHintValue),
                           static_cast<gint>(std::strlen(kPasswordManagerHintValue)));
    return;
  }
  const std::string* text = held_text(G_OBJECT(owner));
  gtk_selection_data_set_text(data, text->data(), static_cast<gint>(text->size()));
}

// Called when the clipboard passes to someone else or is cleared.
void release(GtkClipboard*, gpointer owner) { g_object_unref(owner); }

// Leaves the selection without an owner, also when another program holds it:
// take it, then give it up.
void clear(GtkClipboard* clipboard) {
  gtk_clipboard_set_text(clipboard, "", 0);
  gtk_clipboard_clear(clipboard);
}

struct PendingCheck {
  std::string text;
  std::function<bool()> still_current;
};

void on_text(GtkClipboard* clipboard, const gchar* current, gpointer data) {
  auto* check = static_cast<PendingCheck*>(data);
  if (current != nullptr && check->text == current && check->still_current()) clear(clipboard);
  delete check;
}

}  // namespace

GtkClipboard* open_system_clipboard() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return nullptr;
  return gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
}

Outcome<std::monostate> write_concealed(GtkClipboard* clipboard, const std::string& text) {
  GObject* owner = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  g_object_set_data_full(owner, kTextKey, new std::string(text),
                         [](gpointer text) { delete static_cast<std::string*>(text); });
  if (gtk_clipboard_set_with_owner(clipboard, kTargets, G_N_ELEMENTS(kTargets), serve, release,
                                   owner))
    return std::monostate{};
  g_object_unref(owner);
  return Failure{"gtk_clipboard_set_with_owner returned false"};
}

void clear_if_holding(GtkClipboard* clipboard, std::string text,
                      std::function<bool()> still_current) {
  if (!still_current()) return;
  if (const std::string* ours = held_text(gtk_clipboard_get_owner(clipboard))) {
    if (*ours == text) clear(clipboard);
    return;
  }
  // Someone else holds the clipboard: ask for its text without blocking the
  // main loop.
  gtk_clipboard_request_text(clipboard, on_text,
                             new PendingCheck{std::move(text), std::move(still_current)});
}

}  // namespace tessalock::clip
