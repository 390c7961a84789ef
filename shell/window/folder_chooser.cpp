/*
 * Answers a web view's folder inputs with a folder picker. offer_folders attaches the picker to
 * the view's signal; on_run_file_chooser checks the accepted types, calls the picker and passes
 * its answer to WebKit. pick_folder_with_dialog is the picker made of a GTK dialog; it returns at
 * once and answers when the dialog closes.
 */
#include "window/folder_chooser.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <utility>

namespace tessalock::shell {
namespace {

void free_picker(gpointer data, GClosure*) { delete static_cast<FolderPicker*>(data); }

gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request,
                             gpointer data) {
  // FALSE leaves the request to WebKitGTK's own chooser; TRUE below claims it.
  if (!wants_folder(webkit_file_chooser_request_get_mime_types(request))) return FALSE;
  const auto& pick = *static_cast<FolderPicker*>(data);
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
  // The answer can come after this handler has returned, so the request is kept alive until then.
  // The callback releases that reference, so a picker has to call done exactly once: no call would
  // leak the request, a second would release it too often.
  g_object_ref(request);
  pick(parent, [request](std::optional<std::string> folder) {
    if (folder) {
      const char* files[] = {folder->c_str(), nullptr};
      webkit_file_chooser_request_select_files(request, files);
    } else {
      webkit_file_chooser_request_cancel(request);
    }
    g_object_unref(request);
  });
  return TRUE;
}

}  // namespace

bool wants_folder(const char* const* mime_types) {
  for (; mime_types != nullptr && *mime_types != nullptr; ++mime_types) {
    if (std::strcmp(*mime_types, kFolderType) == 0) return true;
  }
  return false;
}

void pick_folder_with_dialog(GtkWindow* parent,
                             std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      "Choose a folder", parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Choose", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // The signal connection owns this copy and deletes it when the connection goes away with the
  // dialog.
  auto* answer = new std::function<void(std::optional<std::string>)>(std::move(done));
  g_signal_connect_data(
      chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
        auto* answer = static_cast<std::function<void(std::optional<std::string>)>*>(data);
        std::optional<std::string> folder;
        // Cancelling, closing the dialog or accepting without a local path leaves folder empty,
        // which on_run_file_chooser treats as a cancel.
        if (response == GTK_RESPONSE_ACCEPT) {
          if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            folder = path;
            g_free(path);
          }
        }
        (*answer)(std::move(folder));
        g_object_unref(dialog);
      }),
      answer,
      [](gpointer data, GClosure*) {
        delete static_cast<std::function<void(std::optional<std::string>)>*>(data);
      },
      GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void offer_folders(WebKitWebView* view, FolderPicker pick) {
  g_signal_connect_data(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser),
                        new FolderPicker(std::move(pick)), free_picker, GConnectFlags(0));
}

}  // namespace tessalock::shell
