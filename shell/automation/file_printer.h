// Printing to a PDF file through GTK's file printer, with no dialog: how the
// end-to-end tests read what the user would print. Automation builds only;
// elsewhere a print opens GTK's print dialog, WebKit's default.
#pragma once

#include <string>

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace tessalock::shell {

class App;

// The pages' print goes to `path` (absolute), written beside it first and
// moved into place once complete. WebKit drops window.print() in a view that
// a WebDriver session controls, as every view of an automation run is, so no
// "print" signal is raised: window.print is replaced by a script message
// that prints the main window's view.
void route_page_print_to_file(WebKitUserContentManager* user_content, App& app,
                              const std::string& path);

}  // namespace tessalock::shell
