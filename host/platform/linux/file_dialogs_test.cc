// The GTK file dialogs for real on an X display (scripts/with-display.sh
// provides a virtual one): GtkFileChooserNative falls back to GTK's own
// dialog here, which the test finds among the toplevels and answers as a
// user would.
#include "host/platform/file_dialogs.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/testing/files.h"
#include "host/testing/main_loop.h"

namespace vellumbird {
namespace {

namespace fs = std::filesystem;
using testing::run_pending;
using testing::spin_until;

// GtkFileChooserNative does not hand out its fallback dialog, so it is looked up here. Hidden
// dialogs do not count, and the result is null when none is visible, which the tests use to wait
// for both opening and closing.
GtkFileChooserDialog* shown_dialog() {
  GList* toplevels = gtk_window_list_toplevels();
  GtkFileChooserDialog* found = nullptr;
  for (GList* item = toplevels; item; item = item->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
      found = GTK_FILE_CHOOSER_DIALOG(item->data);
  g_list_free(toplevels);
  return found;
}

std::vector<std::string> filter_names(GtkFileChooser* chooser) {
  std::vector<std::string> names;
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  for (GSList* item = filters; item; item = item->next)
    names.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(item->data)));
  // Only the list belongs to the caller; the filters stay with the chooser, and their names have
  // been copied.
  g_slist_free(filters);
  return names;
}

class FileDialogsTest : public ::testing::Test {
 protected:
  // The environment is set before GTK starts, so that GTK sees it. With the portal off, the dialog
  // is a widget of this process that shown_dialog can find. gtk_init_check reports a missing
  // display instead of ending the process, and SetUp then skips.
  static void SetUpTestSuite() {
    ::setenv("GTK_USE_PORTAL", "0", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    displayed_ = gtk_init_check(nullptr, nullptr);
  }
  void SetUp() override {
    if (!displayed_) GTEST_SKIP() << "no display";
    // The dialogs take a visible toplevel that is not a dialog as their parent, so this window
    // must be shown before a request is made.
    main_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(main_);
    dialogs_ = create_file_dialogs();
  }
  // This also runs after a skipped SetUp, when main_ is still null. The dialogs go first: their
  // destructor answers what is still open through record(), which needs answer_ alive, and their
  // parent window should still exist.
  void TearDown() override {
    dialogs_.reset();
    if (main_) gtk_widget_destroy(main_);
    run_pending();
  }

  static inline bool displayed_ = false;
  const testing::TempFolder folder_{"vellumbird-dialogs"};
  // Initialised from folder_, so it must stay declared after it.
  const std::string dir_ = folder_.path();
  GtkWidget* main_ = nullptr;
  std::unique_ptr<FileDialogs> dialogs_;
  // Three layers: the outer optional says whether the callback ran, DialogAnswer holds either a
  // result or an error text, and the result is a path, or nullopt for a cancelled dialog.
  std::optional<DialogAnswer> answer_;
  DialogDone record() {
    return [this](DialogAnswer a) { answer_ = std::move(a); };
  }
};

TEST_F(FileDialogsTest, OpenDialogShowsTheRequestAndAnswersTheChosenPath) {
  const std::string path = dir_ + "/report.PDF";
  std::ofstream(path) << "%PDF-";
  dialogs_->open_file({.title = "导入文档",
                       .default_name = {},
                       .filters = {{"Documents", {"pdf", "docx", "txt", "md"}}},
                       .accept_label = {},
                       .cancel_label = {}},
                      record());
  ASSERT_TRUE(spin_until([] { return shown_dialog() != nullptr; }));
  GtkFileChooserDialog* dialog = shown_dialog();
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "导入文档");
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(main_));
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_OPEN);
  EXPECT_EQ(filter_names(GTK_FILE_CHOOSER(dialog)), std::vector<std::string>{"Documents"});
  // The filter lets the upper-case extension through.
  GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog));
  // `contains` tells GTK which fields are filled in; a pattern filter needs only the display name.
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = "report.PDF";
  EXPECT_TRUE(gtk_file_filter_filter(filter, &info));
  info.display_name = "notes.odt";
  EXPECT_FALSE(gtk_file_filter_filter(filter, &info));

  ASSERT_TRUE(gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(dialog), path.c_str()));
  // The chooser loads the folder asynchronously, so the selection may not be readable at once.
  // Accepting too early could give no file name, which on_response turns into an error.
  spin_until([&] {
    gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    const bool ready = chosen && path == chosen;
    g_free(chosen);
    return ready;
  });
  // The native dialog passes this response on as its own "response" signal, which on_response
  // handles.
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(spin_until([&] { return answer_.has_value(); }));
  ASSERT_TRUE(*answer_) << answer_->error();
  EXPECT_EQ(**answer_, path);
  EXPECT_TRUE(spin_until([] { return shown_dialog() == nullptr; }));
}

TEST_F(FileDialogsTest, SaveDialogProposesTheNameAndCancelAnswersNothing) {
  dialogs_->save_file({.title = "导出",
                       .default_name = "Translated_report.md",
                       .filters = {{"Markdown", {"md"}}},
                       .accept_label = {},
                       .cancel_label = {}},
                      record());
  ASSERT_TRUE(spin_until([] { return shown_dialog() != nullptr; }));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(shown_dialog());
  EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
  gchar* name = gtk_file_chooser_get_current_name(chooser);
  EXPECT_STREQ(name, "Translated_report.md");
  g_free(name);
  EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
  gtk_dialog_response(GTK_DIALOG(shown_dialog()), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(spin_until([&] { return answer_.has_value(); }));
  // Cancelling is a success without a path, not an error: on_response starts from an empty
  // optional and replaces it only for ACCEPT.
  ASSERT_TRUE(*answer_);
  EXPECT_EQ(**answer_, std::nullopt);
}

TEST_F(FileDialogsTest, SaveDialogAnswersTheTypedPath) {
  dialogs_->save_file({.title = "导出", .default_name = "x.md", .filters = {}, .accept_label = {}, .cancel_label = {}},
                      record());
  ASSERT_TRUE(spin_until([] { return shown_dialog() != nullptr; }));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(shown_dialog());
  // The accepted path is this folder joined with the name set next, which replaces the proposed
  // "x.md".
  ASSERT_TRUE(gtk_file_chooser_set_current_folder(chooser, dir_.c_str()));
  gtk_file_chooser_set_current_name(chooser, "Translated_notes.md");
  spin_until([&] {
    gchar* chosen = gtk_file_chooser_get_filename(chooser);
    const bool ready = chosen && std::string(chosen) == dir_ + "/Translated_notes.md";
    g_free(chosen);
    return ready;
  });
  gtk_dialog_response(GTK_DIALOG(shown_dialog()), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(spin_until([&] { return answer_.has_value(); }));
  ASSERT_TRUE(*answer_) << answer_->error();
  EXPECT_EQ(**answer_, dir_ + "/Translated_notes.md");
}

// The proposed name contains a slash and could lead out of the chosen folder, so the request has
// to fail before GTK is involved.
TEST_F(FileDialogsTest, RefusedRequestsNeverShowADialog) {
  dialogs_->save_file(
      {.title = "x", .default_name = "../.bashrc", .filters = {}, .accept_label = {}, .cancel_label = {}}, record());
  // No loop has run since the call, so this also checks that a refusal is answered before
  // save_file returns.
  ASSERT_TRUE(answer_.has_value());
  ASSERT_FALSE(*answer_);
  EXPECT_EQ(answer_->error(), "file dialog refused: proposed file name has a slash: \"../.bashrc\"");
  // Gives a dialog opened by mistake the chance to appear before the check for none.
  run_pending();
  EXPECT_EQ(shown_dialog(), nullptr);
}

TEST_F(FileDialogsTest, DialogsStillOpenAreAnsweredWhenTheOwnerGoes) {
  dialogs_->open_file({.title = "x", .default_name = {}, .filters = {}, .accept_label = {}, .cancel_label = {}},
                      record());
  ASSERT_TRUE(spin_until([] { return shown_dialog() != nullptr; }));
  // The destructor disconnects the handler, destroys the dialog and calls the callback itself, so
  // the answer is there without running the loop.
  dialogs_.reset();
  ASSERT_TRUE(answer_.has_value());
  ASSERT_TRUE(*answer_);
  EXPECT_EQ(**answer_, std::nullopt);
  EXPECT_TRUE(spin_until([] { return shown_dialog() == nullptr; }));
}

}  // namespace
}  // namespace vellumbird
