// The events that only the application's own native code sends. Their
// listeners act on them as on the application's word (answer the browser
// extension, lock, open the quick search), so a page may not send them: pages
// emit every other name freely.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace tessalock::shell {

// A request of the browser extension, for the main window.
inline constexpr std::string_view kNativeAskEvent = "native-ask";
// The quick-search window was opened.
inline constexpr std::string_view kQuickOpenEvent = "quick-open";
// The tray's lock item was chosen.
inline constexpr std::string_view kTrayLockEvent = "tray-lock";

inline constexpr std::array kNativeOnlyEvents = {kNativeAskEvent, kQuickOpenEvent, kTrayLockEvent};

inline bool page_may_emit(std::string_view event) {
  return std::find(kNativeOnlyEvents.begin(), kNativeOnlyEvents.end(), event) ==
         kNativeOnlyEvents.end();
}

}  // namespace tessalock::shell
