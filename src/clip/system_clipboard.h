// The desktop's clipboard through GTK (main thread only): a concealed write,
// and a clear that happens only when the clipboard still holds given text.
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "lib/outcome.h"

typedef struct _GtkClipboard GtkClipboard;

namespace tessalock::clip {

// The type that marks a pasteboard entry as concealed on macOS. X11 clipboard
// managers (Klipper and others that follow it) look for the hint below.
inline constexpr const char* kMacConcealedType = "org.nspasteboard.ConcealedType";
inline constexpr const char* kPasswordManagerHint = "x-kde-passwordManagerHint";
inline constexpr const char* kPasswordManagerHintValue = "secret";

// The CLIPBOARD selection of the default display; nullptr without a display.
GtkClipboard* open_system_clipboard();

// Takes the clipboard with `text`, offered as text and with the password
// manager hint. A failure when the display refused the ownership.
[[nodiscard]] Outcome<std::monostate> write_concealed(GtkClipboard* clipboard,
                                                      const std::string& text);

// Clears the clipboard when it holds exactly `text`, whoever put it there,
// and only while `still_current()` answers true (it is asked again when the
// text has to be fetched from another program). Nothing happens when the
// clipboard holds no text.
void clear_if_holding(GtkClipboard* clipboard, std::string text,
                      std::function<bool()> still_current);

}  // namespace tessalock::clip
