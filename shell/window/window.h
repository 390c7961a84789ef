// One top-level window with its web view, created from a window definition.
// Requests may be sent from any thread; they run on the main loop.
#pragma once

#include <cstdint>
#include <string>

#include "context.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace tessalock::shell {

// How the window manager should be told that a request comes from the user:
// a startup-notification token, else an X server timestamp (0: none known).
struct Activation {
  std::string token;
  std::uint32_t timestamp = 0;
};

class Window {
 public:
  // With `related`, the view shares that view's web process instead of starting its own.
  Window(const context::WindowDef& def, WebKitWebContext* web_context,
         WebKitUserContentManager* user_content, bool automation, WebKitWebView* related = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& label() const { return label_; }

  // Window requests. Safe from any thread; failures are ignored.
  void show();
  void hide();
  void unminimize();
  void set_focus(const Activation& activation = {});

  // Main thread only.
  GtkWidget* widget() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }
  bool is_visible() const;
  void load(const std::string& uri);

 private:
  std::string label_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
};

}  // namespace tessalock::shell
