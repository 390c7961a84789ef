// Printing to a PDF file through GTK's file printer, with no dialog: how the
// end-to-end tests read what the user would print. Automation builds only;
// elsewhere a print opens GTK's print dialog, WebKit's default.
#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace tessalock::shell {

class App;

// The page's prints in `view` go to `path` (absolute): written beside it
// first and moved into place once complete.
void print_view_to_file(WebKitWebView* view, const std::string& path);

// WebKit drops window.print() in a view that a WebDriver session controls,
// so no "print" signal is raised there: the pages' print is routed to the
// main window's view through a script message instead.
void route_page_print_to_file(WebKitUserContentManager* user_content, App& app,
                              const std::string& path);

}  // namespace tessalock::shell
