// A page's folder input gets a folder chooser, and the chosen folder's files
// reach the page with their relative paths. Runs on a real display (Xvfb).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "window/folder_chooser.h"

namespace tessalock::shell {
namespace {

namespace fs = std::filesystem;

// The first test checks the decision alone, with null-terminated lists of accepted types; the
// fixture's tests run it through a real web view. There, choose() installs a chooser that answers
// at once, loads a page with a folder input and clicks it by script. The page writes the outcome
// into its title, which the test reads while turning the main loop by hand.
TEST(FolderChooser, WantsAFolderOnlyWhenTheTypesNameOne) {
  const char* folder[] = {"text/plain", "inode/directory", nullptr};
  const char* files[] = {"text/plain", "application/pgp-keys", nullptr};
  const char* none[] = {nullptr};
  EXPECT_TRUE(wants_folder(folder));
  EXPECT_FALSE(wants_folder(files));
  EXPECT_FALSE(wants_folder(none));
  EXPECT_FALSE(wants_folder(nullptr));
}

// Starts without a title, so any non-empty title is an answer. Sorting the paths makes the result
// independent of the order in which the files are listed.
constexpr const char* kPage = R"(<!doctype html>
<input id=folder type=file webkitdirectory multiple accept="inode/directory">
<script>
  const input = document.getElementById('folder');
  input.addEventListener('change', () => {
    document.title = [...input.files].map((f) => f.webkitRelativePath).sort().join(',');
  });
  input.addEventListener('cancel', () => { document.title = 'cancelled'; });
</script>)";

// Waits on the main loop until the page's title is set, or gives up.
std::string wait_for_title(WebKitWebView* view) {
  // Each round sleeps 10 ms and then handles what is pending without blocking, so the wait gives
  // up after about 4 seconds plus the time spent on events.
  for (int round = 0; round < 400; ++round) {
    const char* title = webkit_web_view_get_title(view);
    if (title != nullptr && *title != '\0') return title;
    g_usleep(10000);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  return "(no answer)";
}

void wait_until_loaded(WebKitWebView* view) {
  // Ends after 1,000 rounds even if the page is still loading; the later title check then reports
  // the failure.
  for (int round = 0; round < 1000 && webkit_web_view_is_loading(view); ++round) {
    g_usleep(10000);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
}

class FolderChooserPage : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    store_ = fs::temp_directory_path() / ("tessalock-folder-" + std::to_string(getpid()));
    fs::create_directories(store_ / "work");
    // One file at the top and one in a subfolder, so that a flat listing would not pass.
    std::ofstream(store_ / "mail.gpg") << "m";
    std::ofstream(store_ / "work" / "wiki.gpg") << "w";
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
  }
  void TearDown() override {
    gtk_widget_destroy(window_);
    fs::remove_all(store_);
  }

  // Loads the page, clicks its folder input and answers the chooser with `folder`.
  std::string choose(std::optional<std::string> folder) {
    // Installed before the click that needs it. The answer is given inside the callback, so no
    // dialog has to be operated, and the parent window is kept for the test to check.
    offer_folders(view_, [this, folder](GtkWindow* parent, auto done) {
      asked_over_ = parent;
      done(folder);
    });
    webkit_web_view_load_html(view_, kPage, "file:///");
    wait_until_loaded(view_);
    webkit_web_view_evaluate_javascript(view_, "document.getElementById('folder').click()", -1,
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    return wait_for_title(view_);
  }

  fs::path store_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWindow* asked_over_ = nullptr;
};

TEST_F(FolderChooserPage, TheChosenFolderGivesItsFilesWithRelativePaths) {
  std::string name = store_.filename().string();
  // Relative paths begin with the chosen folder's own name, as in name/work/wiki.gpg, and not with
  // its full path.
  EXPECT_EQ(choose(store_.string()), name + "/mail.gpg," + name + "/work/wiki.gpg");
  EXPECT_EQ(asked_over_, GTK_WINDOW(window_));
}

TEST_F(FolderChooserPage, CancellingLeavesTheInputEmpty) {
  // An absent folder must reach the page as its cancel event; without any event the wait would end
  // in "(no answer)".
  EXPECT_EQ(choose(std::nullopt), "cancelled");
}

}  // namespace
}  // namespace tessalock::shell
