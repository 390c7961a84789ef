/*
 * Builds a top-level GTK window around one WebKit web view and carries out requests on it. The
 * constructor applies geometry and window-manager switches, creates the view with its navigation,
 * folder and permission handling attached, then realizes the window, so those handlers are in
 * place before load can be called. The request methods hand their GTK calls to run_on_main, while
 * is_visible and load touch the widgets directly and therefore belong on the main thread.
 */
#include "window/window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "app/main_thread.h"
#include "window/folder_chooser.h"
#include "window/navigation.h"
#include "window/permissions.h"

namespace tessalock::shell {
namespace {

// Gathers the limits into one GdkGeometry, where mask tells GTK which fields count. Fields without
// their flag are ignored, so the zeros left when a definition has no minimum or maximum do not act
// as limits.
void apply_geometry(GtkWindow* window, const context::WindowDef& def) {
  gtk_window_set_default_size(window, def.size.width, def.size.height);
  GdkGeometry hints{};
  int mask = 0;
  if (def.min_size) {
    hints.min_width = def.min_size->width;
    hints.min_height = def.min_size->height;
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (def.max_size) {
    hints.max_width = def.max_size->width;
    hints.max_height = def.max_size->height;
    mask |= GDK_HINT_MAX_SIZE;
  }
  // Comes after the optional limits because it overwrites them: with a size of 800x600 and a
  // minimum of 400x300, both minimum and maximum end up as 800x600.
  if (!def.resizable) {
    // A fixed window: its size is both the minimum and the maximum.
    hints.min_width = hints.max_width = def.size.width;
    hints.min_height = hints.max_height = def.size.height;
    mask |= GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  }
  if (mask != 0) gtk_window_set_geometry_hints(window, nullptr, &hints, GdkWindowHints(mask));
  gtk_window_set_resizable(window, def.resizable);
}

void apply_switches(GtkWindow* window, const context::WindowDef& def) {
  gtk_window_set_title(window, def.title.c_str());
  gtk_window_set_position(window, def.centred ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_decorated(window, def.decorations);
  gtk_window_set_keep_above(window, def.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, def.skip_taskbar);
  // The one taskbar switch also governs the pager, so a window left out of the first is left out
  // of both.
  gtk_window_set_skip_pager_hint(window, def.skip_taskbar);
  gtk_window_set_accept_focus(window, def.focusable);
  gtk_window_set_focus_on_map(window, def.focused);
  gtk_window_set_deletable(window, def.closable);
  // GTK remembers these two requests for a window that is not on screen yet and applies them when
  // it is mapped, so they can be made before the first show.
  if (def.maximized) gtk_window_maximize(window);
  if (def.fullscreen) gtk_window_fullscreen(window);
}

WebKitWebView* make_web_view(WebKitWebContext* web_context, WebKitUserContentManager* user_content,
                             WebKitWebView* related, bool automation, bool main_window) {
  // The views show only our own pages, and a player starts only because the user opened
  // it: media with sound may start without a fresh click, as media without sound may.
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  // These properties can only be given at construction, which is why the view comes from
  // g_object_new and not from a plain constructor followed by setters. A null related view leaves
  // the new view unrelated to any other.
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                   user_content, "website-policies", policies, "is-controlled-by-automation",
                   automation, "related-view", related, nullptr));
  // The view holds its own reference to the policies by now; this drops the one from their
  // creation.
  g_object_unref(policies);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Developer tools and console output on stdout are tied to automation, so an ordinary run has
  // neither.
  webkit_settings_set_enable_developer_extras(settings, automation);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, automation);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  guard_navigation(view, main_window);
  offer_folders(view);
  return view;
}

std::uint32_t server_time(GtkWidget* widget) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  // Without a GdkWindow, as before realization, or on a display other than X11, there is no server
  // to ask and the result falls through to GDK_CURRENT_TIME.
  if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window))
    return gdk_x11_get_server_time(gdk_window);
#endif
  (void)widget;
  return GDK_CURRENT_TIME;
}

}  // namespace

Window::Window(const context::WindowDef& def, WebKitWebContext* web_context,
               WebKitUserContentManager* user_content, bool automation, WebKitWebView* related)
    : label_(def.label) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // GTK owns top-level windows itself, so this takes a further reference. It keeps window_ a valid
  // object for the methods here even after GTK has destroyed the widget.
  g_object_ref_sink(window_);
  auto* gtk_window = GTK_WINDOW(window_);
  gtk_widget_set_name(window_, def.label.c_str());
  gtk_window_set_role(gtk_window, def.label.c_str());
  apply_geometry(gtk_window, def);
  apply_switches(gtk_window, def);
  // The label decides whether the view counts as the main window when its navigation is guarded.
  web_view_ =
      make_web_view(web_context, user_content, related, automation, def.label == kMainWindow);
  answer_permissions(web_view_, label_);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
  gtk_widget_show(GTK_WIDGET(web_view_));
  // A hidden window exists all the same, ready to be shown at once.
  gtk_widget_realize(window_);
  if (def.visible) gtk_widget_show(window_);
}

Window::~Window() {
  if (window_ != nullptr) {
    // Destroying takes the window down with the view inside it and makes GTK let go; the unref
    // then gives back the constructor's reference. In the other order, the destroy call could no
    // longer rely on a reference of ours.
    gtk_widget_destroy(window_);
    g_object_unref(window_);
  }
}

bool Window::is_visible() const { return gtk_widget_get_visible(window_); }

void Window::load(const std::string& uri) { webkit_web_view_load_uri(web_view_, uri.c_str()); }

void Window::show() {
  run_on_main([this] { gtk_widget_show(window_); });
}

void Window::hide() {
  run_on_main([this] { gtk_widget_hide(window_); });
}

void Window::unminimize() {
  run_on_main([this] { gtk_window_deiconify(GTK_WINDOW(window_)); });
}

void Window::set_focus(const Activation& activation) {
  // The activation is captured by value, so the work does not depend on the caller's object, which
  // may be the default temporary. A token takes precedence, and a timestamp given beside it is
  // then not used.
  run_on_main([this, activation] {
    auto* gtk_window = GTK_WINDOW(window_);
    if (!activation.token.empty()) {
      // Presents a mapped window with the time the token carries.
      gtk_window_set_startup_id(gtk_window, activation.token.c_str());
      gtk_window_present(gtk_window);
      return;
    }
    // Window managers may refuse focus to a request with an old or unknown time. A timestamp of
    // 5000 is passed on as it is, while 0 is replaced by the X server's present time where there
    // is one.
    std::uint32_t time = activation.timestamp != 0 ? activation.timestamp : server_time(window_);
    gtk_window_present_with_time(gtk_window, time);
  });
}

}  // namespace tessalock::shell
