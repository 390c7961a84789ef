/*
 * In builds that define TESSALOCK_AUTOMATION, turns a page's window.print into a PDF of the main
 * window, with no dialog. The injected script posts a message, on_message makes a print operation
 * for the main view, and start configures and launches it; on_finished then gives the file its
 * final name. Route lives as long as its signal connection and PrintJob as long as the
 * operation's, each deleted by the connection's destroy notifier.
 */
#include "automation/file_printer.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "app/app.h"

namespace tessalock::shell {

#ifdef TESSALOCK_AUTOMATION

namespace {

constexpr const char* kMessageName = "tessalockPrintToFile";

struct PrintJob {
  std::string partial;
  std::string path;
};

void configure(WebKitPrintOperation* operation, const std::string& partial) {
  GtkPrintSettings* settings = gtk_print_settings_new();
  // The file printer carries the toolkit's own (translated) name.
  gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gchar* uri = g_filename_to_uri(partial.c_str(), nullptr, nullptr);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);

  GtkPageSetup* page = gtk_page_setup_new();
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size_and_default_margins(page, a4);
  gtk_paper_size_free(a4);
  gtk_page_setup_set_orientation(page, GTK_PAGE_ORIENTATION_PORTRAIT);
  webkit_print_operation_set_page_setup(operation, page);
  g_object_unref(page);
}

// Only reports: WebKit raises "finished" after "failed" too, so the reference is dropped there and
// nothing may be released here.
void on_failed(WebKitPrintOperation*, GError* error, gpointer) {
  g_printerr("tessalock: printing to a file failed: %s\n", error->message);
}

void on_finished(WebKitPrintOperation* operation, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  // Only a complete file takes the final name: readers never see half of one.
  if (g_file_test(job->partial.c_str(), G_FILE_TEST_EXISTS) &&
      std::rename(job->partial.c_str(), job->path.c_str()) != 0)
    g_printerr("tessalock: cannot move the printed file to %s\n", job->path.c_str());
  g_object_unref(operation);  // taken when the job started
}

void start(WebKitPrintOperation* operation, const std::string& path) {
  // The partial file sits in the target's own directory, so the later rename stays within one file
  // system and replaces an earlier file in one step.
  auto* job = new PrintJob{path + ".part", path};
  configure(operation, job->partial);
  g_signal_connect(operation, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect_data(
      operation, "finished", G_CALLBACK(on_finished), job,
      [](gpointer data, GClosure*) { delete static_cast<PrintJob*>(data); }, GConnectFlags(0));
  // Printing goes on after this function returns, while on_message drops its own reference at
  // once.
  g_object_ref(operation);  // kept until it has finished
  webkit_print_operation_print(operation);
}

struct Route {
  App* app;
  std::string path;
};

void on_message(WebKitUserContentManager*, JSCValue*, gpointer data) {
  auto* route = static_cast<Route*>(data);
  Window* main = route->app->window("main");
  if (main == nullptr) return;
  WebKitPrintOperation* operation = webkit_print_operation_new(main->web_view());
  start(operation, route->path);
  g_object_unref(operation);
}

}  // namespace

void route_page_print_to_file(WebKitUserContentManager* user_content, App& app,
                              const std::string& path) {
  // The detail after "::" limits the handler to messages of this name. It is connected before the
  // name is registered, so no message can arrive unheard.
  std::string signal = std::string("script-message-received::") + kMessageName;
  g_signal_connect_data(
      user_content, signal.c_str(), G_CALLBACK(on_message), new Route{&app, path},
      [](gpointer data, GClosure*) { delete static_cast<Route*>(data); }, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler(user_content, kMessageName);
  // Injected at document start, so the page's own scripts already find the replacement; only the
  // top frame gets it.
  std::string source = std::string("(() => { const handler = window.webkit.messageHandlers.") +
                       kMessageName + "; window.print = () => handler.postMessage(null); })();";
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(user_content, script);
  webkit_user_script_unref(script);
}

#else

void route_page_print_to_file(WebKitUserContentManager*, App&, const std::string&) {}

#endif

}  // namespace tessalock::shell
