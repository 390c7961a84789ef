// Folder inputs of the pages. WebKitGTK's own chooser offers files only, and
// its request does not say whether the input wants a folder; our pages mark
// their folder inputs with accept="inode/directory" (the folder type of
// shared-mime-info). Given a folder, WebKit lists its files itself, each with
// its path relative to the folder's parent.
#pragma once

#include <functional>
#include <optional>
#include <string>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace tessalock::shell {

inline constexpr const char* kFolderType = "inode/directory";

// True when the request's accepted types name a folder.
bool wants_folder(const char* const* mime_types);

// Asks the user for one folder; answers its path, or nothing when cancelled.
using FolderPicker =
    std::function<void(GtkWindow* parent, std::function<void(std::optional<std::string>)> done)>;

// GTK's folder chooser, modal over the parent.
void pick_folder_with_dialog(GtkWindow* parent,
                             std::function<void(std::optional<std::string>)> done);

// Answers the view's folder inputs with `pick`; other file inputs keep
// WebKitGTK's own chooser.
void offer_folders(WebKitWebView* view, FolderPicker pick = pick_folder_with_dialog);

}  // namespace tessalock::shell
