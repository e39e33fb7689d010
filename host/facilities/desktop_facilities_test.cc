// The facilities by name, as the page calls them: fakes only at the platform
// seams (window, dialogs, opener, secret store), real files, a real HTTP
// server on loopback, and a real main loop on the test's thread.
#include "host/facilities/desktop_facilities.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "host/facilities/file_access.h"
#include "host/facilities/os_names.h"
#include "host/testing/files.h"
#include "host/testing/main_loop.h"
#include "tests/server/scripted_ai_server.h"

namespace vellumbird {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::on_worker;

// Stands in for the real window: four of the state-changing controls and start_drag() write their
// name to calls, and the three flags change as the real state would, so a facility's answer about
// the maximized state can be compared with what was asked before. show() changes its flag without
// leaving a name.
class FakeWindow final : public MainWindow {
 public:
  void open() override {}
  void deliver(const std::string&) override {}
  bool is_visible() const override { return visible; }
  bool is_minimized() const override { return minimized; }
  void show() override { visible = true; }
  void hide() override { note("hide"), visible = false; }
  void restore() override {}
  void focus() override {}
  void minimize() override { note("minimize"), minimized = true; }
  void maximize() override { note("maximize"), maximized = true; }
  void unmaximize() override { note("unmaximize"), maximized = false; }
  bool is_maximized() const override {
    // The flag is only ever raised, so one call from a wrong thread stays visible to the check at
    // the end of a test, whatever right calls follow it.
    off_main = off_main || std::this_thread::get_id() != main_thread;
    return maximized;
  }
  void start_drag() override { note("start_drag"); }

  std::vector<std::string> calls;
  bool visible = true, minimized = false, maximized = false;
  // Mutable because is_maximized() is const and still has to report the thread it was called on.
  mutable bool off_main = false;
  // Taken when the fixture is built, on the thread that also runs the test body and its main loop.
  std::thread::id main_thread = std::this_thread::get_id();

 private:
  void note(std::string call) {
    off_main = off_main || std::this_thread::get_id() != main_thread;
    calls.push_back(std::move(call));
  }
};

// Dialogs that hold each request until the test answers it.
class FakeDialogs final : public FileDialogs {
 public:
  // One request as it reached the toolkit side, with the callback that answers it. Nothing here
  // calls done, so the facility's worker stays waiting until the test does.
  struct Shown {
    DialogKind kind;
    FileDialogRequest request;
    DialogDone done;
  };
  // Grows by one for each dialog shown, and growth may move the elements: a reference into it
  // holds only until the next dialog is shown.
  std::vector<Shown> shown;
  bool off_main = false;

 protected:
  void show_impl(DialogKind kind, const FileDialogRequest& request, DialogDone done) override {
    off_main = off_main || !on_main_thread();
    shown.push_back({kind, request, std::move(done)});
  }
};

class FakeOpener final : public Opener {
 public:
  std::vector<std::string> opened;

 protected:
  // Keeps the address exactly as the facility passes it on, so a test sees the form after checking
  // and not the one the page sent.
  std::expected<void, std::string> open_impl(const std::string& address) override {
    opened.push_back(address);
    return {};
  }
};

class MemoryStore final : public SecretStore {
 public:
  std::expected<std::optional<std::string>, std::string> read_key() override { return key; }
  // No value means no key is stored; an empty string is a stored key that happens to be empty. The
  // API key test depends on the two staying apart.
  std::optional<std::string> key;

 protected:
  std::expected<void, std::string> store_key_impl(const std::string& k) override {
    key = k;
    return {};
  }
  std::expected<void, std::string> remove_key_impl() override {
    key.reset();
    return {};
  }
};

// The order of the members matters. services_ holds references to the fakes and needs the server's
// address, so it comes after them; facilities_ is made from services_ and comes last. Destruction
// runs the other way round, so nothing outlives what it refers to.
class DesktopFacilitiesTest : public ::testing::Test {
 protected:
  void TearDown() override { services_.close(); }

  // Calls a facility from a worker, as the command service does.
  Answer call(const std::string& name, const json& args = json::object()) {
    auto it = facilities_.find(name);
    EXPECT_NE(it, facilities_.end()) << name;
    // EXPECT_NE records the failure but does not leave the function, so this return is what keeps
    // a misspelled name from dereferencing end().
    if (it == facilities_.end()) return std::unexpected(std::string("no facility ") + name);
    return on_worker([&] { return it->second(args, EventEmitter{}); });
  }

  // Starts a dialog facility on a worker; the test answers the dialog, then
  // collects the facility's answer.
  std::future<Answer> start(const std::string& name, const json& args) {
    // name and args are captured by value because the caller's temporaries, such as
    // json::object(), may be gone before the thread reads them. The async policy is needed too: a
    // deferred call would not start until get(), and the wait in finish() would never see it
    // ready.
    return std::async(std::launch::async, [this, name, args] { return facilities_.at(name)(args, EventEmitter{}); });
  }
  Answer finish(std::future<Answer>& pending) {
    // Polls with a zero timeout instead of blocking in get() straight away: the facility needs
    // work done on this thread's main loop before it can answer, so the loop has to keep turning.
    testing::spin_until([&] { return pending.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
    return pending.get();
  }
  // count is the total of dialogs shown since the test began, not the number of new ones: 2 waits
  // until two have been shown and returns the one at index 1. The reference is good until the next
  // dialog is shown.
  FakeDialogs::Shown& await_dialog(std::size_t count = 1) {
    EXPECT_TRUE(testing::spin_until([&] { return dialogs_.shown.size() >= count; }));
    return dialogs_.shown.at(count - 1);
  }
  // Picks `path` in a dialog of `name`.
  Answer choose(const std::string& name, const std::string& path, const json& args = json::object()) {
    auto pending = start(name, args);
    // The size can be read after start() because dialogs are shown from the main loop, which runs
    // on this thread and turns only while it spins. With one dialog shown before, this waits for a
    // total of 2 and takes the new one.
    FakeDialogs::Shown& shown = await_dialog(dialogs_.shown.size() + 1);
    shown.done(std::optional<std::string>(path));
    return finish(pending);
  }

  std::string file(const std::string& name, std::string_view contents) const {
    // The stream is a temporary, closed at the end of this statement, so the contents are on disk
    // before the path is returned. Binary mode and the view's own length let zero bytes through.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << contents;
    return dir_ + "/" + name;
  }

  const testing::TempFolder folder_{"vellumbird-desktop"};
  // Reads folder_, so it must be declared after it.
  const std::string dir_ = folder_.path();
  FakeWindow window_;
  // Read by the window callback at every call, so a test can take the window away and give it back
  // halfway through.
  bool window_open_ = true;
  FakeDialogs dialogs_;
  FakeOpener opener_;
  MemoryStore secrets_;
  std::vector<std::pair<int, bool>> exits_;  // code, on the main thread
  // The two paths share the release base given to services_ below. One answers 200 and the other
  // 404, which lets the HTTP test tell a refused address from a page that does not exist.
  test_server::ScriptedAiServer server_{test_server::Scenario{{
      {"/Vellumbird/Desktop/version.json", {test_server::Reply::body(200, R"({"version":"1.0.3"})")}},
      {"/Vellumbird/Desktop/nothing", {test_server::Reply::body(404, "")}},
  }}};
  DesktopServices services_{
      DesktopPlatform{
          .window = [this]() -> MainWindow* { return window_open_ ? &window_ : nullptr; },
          .dialogs = dialogs_,
          .opener = opener_,
          .secrets = secrets_,
          .exit = [this](int code) { exits_.emplace_back(code, on_main_thread()); },
      },
      DesktopSettings{.version = "1.0.2", .release_base = server_.url() + "/Vellumbird/Desktop/", .http_limits = {}}};
  Facilities facilities_ = make_desktop_facilities(services_);
};

TEST_F(DesktopFacilitiesTest, OffersEveryFacilityByItsName) {
  std::vector<std::string> names;
  for (const auto& [name, facility] : facilities_) names.push_back(name);
  // Compares the whole list, in the alphabetical order in which the container yields its names, so
  // adding, renaming or dropping a facility fails here until the list is changed with it.
  EXPECT_EQ(names, (std::vector<std::string>{"app_version", "dialog_open_file", "dialog_save_file", "exit", "http_get",
                                             "open_url", "os_info", "read_api_key", "read_file_bytes", "release_base",
                                             "window_hide", "window_is_maximized", "window_maximize", "window_minimize",
                                             "window_start_drag", "window_unmaximize", "write_api_key",
                                             "write_file_bytes", "write_text_file"}));
}

TEST_F(DesktopFacilitiesTest, WindowControlsRunOnTheMainThread) {
  EXPECT_EQ(*call("window_is_maximized"), json(false));
  EXPECT_EQ(*call("window_maximize"), json(nullptr));
  EXPECT_EQ(*call("window_is_maximized"), json(true));
  EXPECT_EQ(*call("window_unmaximize"), json(nullptr));
  EXPECT_EQ(*call("window_is_maximized"), json(false));
  EXPECT_TRUE(call("window_minimize"));
  EXPECT_TRUE(call("window_start_drag"));
  EXPECT_TRUE(call("window_hide"));
  // The three window_is_maximized calls are absent because the fake does not write them down; the
  // thread they ran on is still covered by off_main below.
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"maximize", "unmaximize", "minimize", "start_drag", "hide"}));
  EXPECT_FALSE(window_.visible);
  EXPECT_FALSE(window_.off_main);
}

TEST_F(DesktopFacilitiesTest, WindowControlsFailWithoutAWindowOrAfterClose) {
  window_open_ = false;
  for (const char* name : {"window_minimize", "window_is_maximized", "window_hide"}) {
    auto answer = call(name);
    ASSERT_FALSE(answer) << name;
    EXPECT_EQ(answer.error(), "the main window is not open");
  }
  // The window is put back first, so the next failure can come only from close(), and the
  // differing error text proves it.
  window_open_ = true;
  // TearDown() closes the services again after this, so close() has to bear being called twice.
  services_.close();
  auto closed = call("window_maximize");
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), "the application is closing");
  EXPECT_TRUE(window_.calls.empty());
}

TEST_F(DesktopFacilitiesTest, APickedFileCanBeReadAndNoOtherOne) {
  // The length is given because the contents hold a zero byte: 5 characters of "%PDF-", the zero
  // and 0xff make 7. Without it the string would end at the zero.
  const std::string picked = file("report.pdf", std::string("%PDF-\0\xff", 7));
  const std::string other = file("other.pdf", "secret");

  // Asked before the dialog, so that the later success for the same path can be put down to the
  // choice alone.
  auto refused_before = call("read_file_bytes", {{"path", picked}});
  ASSERT_FALSE(refused_before);
  EXPECT_EQ(refused_before.error(), "path was not chosen by the user: " + picked);

  const json args = json::parse(
      R"({"title": "导入", "filters": [{"name": "Documents", "extensions": ["pdf", "docx", "txt", "md"]}]})");
  auto chosen = choose("dialog_open_file", picked, args);
  ASSERT_TRUE(chosen) << chosen.error();
  EXPECT_EQ(*chosen, json(picked));
  const FakeDialogs::Shown& shown = dialogs_.shown.back();
  EXPECT_EQ(shown.kind, DialogKind::open);
  EXPECT_EQ(shown.request.title, "导入");
  EXPECT_EQ(shown.request.filters.at(0).extensions, (std::vector<std::string>{"pdf", "docx", "txt", "md"}));
  EXPECT_FALSE(dialogs_.off_main);

  auto bytes = call("read_file_bytes", {{"path", picked}});
  ASSERT_TRUE(bytes) << bytes.error();
  // Seven bytes make two full groups of three and one byte over, hence 12 characters ending in two
  // padding signs.
  EXPECT_EQ(*bytes, json("JVBERi0A/w=="));
  EXPECT_TRUE(call("read_file_bytes", {{"path", picked}}));  // reads are not used up

  // Three ways to ask for something that was not picked: a neighbour in the same folder, a system
  // file, and that neighbour again through a detour over "..". The error repeats the path as it
  // was asked for, not a resolved form.
  for (const std::string& path :
       {other, std::string("/etc/passwd"), dir_ + "/../" + fs::path(dir_).filename().string() + "/other.pdf"}) {
    auto refused = call("read_file_bytes", {{"path", path}});
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error(), "path was not chosen by the user: " + path);
  }
  // An open dialog's choice does not allow writing.
  auto write = call("write_text_file", {{"path", picked}, {"contents", "x"}});
  ASSERT_FALSE(write);
  EXPECT_EQ(write.error(), "path was not returned by the save dialog: " + picked);
}

TEST_F(DesktopFacilitiesTest, ACancelledOrFailedDialogGrantsNothing) {
  auto pending = start("dialog_open_file", json::object());
  // An empty optional is the user's cancel. It is a success whose answer is null, while the error
  // below comes back as a failure with its text unchanged.
  await_dialog().done(std::optional<std::string>());
  auto cancelled = finish(pending);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(*cancelled, json(nullptr));

  auto failing = start("dialog_save_file", json::object());
  // The cancelled dialog still counts in the total, so the second one is awaited as 2.
  await_dialog(2).done(std::unexpected(std::string("the chosen file is not a local file")));
  auto failed = finish(failing);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "the chosen file is not a local file");

  // The star is not a leading dot, so reading the filters leaves "*.md" as it is and the request
  // check refuses it.
  auto bad = call("dialog_open_file", {{"filters", {{{"name", "x"}, {"extensions", {"*.md"}}}}}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "file dialog refused: extension may hold only letters, digits and _ - + .: \"*.md\"");
  EXPECT_EQ(dialogs_.shown.size(), 2u);  // the refused request never reached the toolkit
}

TEST_F(DesktopFacilitiesTest, OneFileDialogAtATime) {
  auto first = start("dialog_open_file", json::object());
  // This reference is used again after the second call. That works because the refused request
  // adds nothing to the list and so cannot move its elements.
  FakeDialogs::Shown& shown = await_dialog();
  auto second = call("dialog_save_file", json::object());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "a file dialog is already open");
  shown.done(std::optional<std::string>());
  // The first call is collected before the third starts, so that it has fully ended and cannot be
  // the reason for a refusal.
  EXPECT_TRUE(finish(first));
  // Free again once answered.
  auto third = start("dialog_save_file", json::object());
  // The total is 2 and not 3 because the refused request was not shown.
  await_dialog(2).done(std::optional<std::string>());
  EXPECT_TRUE(finish(third));
}

TEST_F(DesktopFacilitiesTest, TheSavedPathIsWrittenOncePerDialogAnswer) {
  const std::string target = dir_ + "/Translated_report.md";
  auto chosen = choose(
      "dialog_save_file", target,
      json::parse(
          R"({"defaultName": "Translated_report.md", "filters": [{"name": "Markdown", "extensions": ["md"]}]})"));
  ASSERT_TRUE(chosen) << chosen.error();
  EXPECT_EQ(dialogs_.shown.back().request.default_name, "Translated_report.md");
  EXPECT_EQ(dialogs_.shown.back().kind, DialogKind::save);

  ASSERT_TRUE(call("write_text_file", {{"path", target}, {"contents", "# 标题\n\n译文"}}));
  EXPECT_EQ(testing::read_file(target), "# 标题\n\n译文");
  auto again = call("write_text_file", {{"path", target}, {"contents", "again"}});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "path was not returned by the save dialog: " + target);
  // The refused write must leave the earlier contents alone, so the file is read again and not
  // just the error compared.
  EXPECT_EQ(testing::read_file(target), "# 标题\n\n译文");
  // A save dialog's path is not readable either.
  EXPECT_FALSE(call("read_file_bytes", {{"path", target}}));
}

TEST_F(DesktopFacilitiesTest, BytesGoToTheSavedPathOncePerDialogAnswer) {
  const std::string target = dir_ + "/Bilingual_report.docx";
  ASSERT_TRUE(choose("dialog_save_file", target, json::object()));
  // Eleven characters cannot be whole base64 groups of four. The write after this one still
  // succeeds, which shows that data that fails to decode does not use up the path.
  auto bad = call("write_file_bytes", {{"path", target}, {"data", "not base64!"}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "cannot write " + target + ": base64 length is not a multiple of 4");
  ASSERT_TRUE(call("write_file_bytes", {{"path", target}, {"data", "UEsDBAAA/w=="}}));
  EXPECT_EQ(testing::read_file(target), std::string("PK\x03\x04\0\0\xff", 7));
  // "AA==" is valid base64 for one zero byte, so this refusal can come only from the path having
  // been used.
  auto again = call("write_file_bytes", {{"path", target}, {"data", "AA=="}});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "path was not returned by the save dialog: " + target);
}

TEST_F(DesktopFacilitiesTest, DroppedFilesAreAnnouncedAndReadable) {
  const std::string a = file("a.txt", "first");
  const std::string b = file("b.md", "second");
  // Not created yet at the time of the drop. The payload lists it all the same, in drop order, but
  // it gets no grant.
  const std::string gone = dir_ + "/gone.txt";
  const json payload = services_.files_dropped({a, b, gone});
  EXPECT_EQ(payload, json({{"paths", {a, b, gone}}}));
  EXPECT_EQ(*call("read_file_bytes", {{"path", a}}), json("Zmlyc3Q="));
  EXPECT_EQ(*call("read_file_bytes", {{"path", b}}), json("c2Vjb25k"));
  // The document reader's page scope is the same grants.
  EXPECT_EQ(read_chosen_document(services_.grants(), nullptr, b).value_or(DocumentText{"refused", {}}).text, "second");
  // The file now exists under the dropped path and is still refused: what may be read was settled
  // at the drop, not at the time of reading.
  file("gone.txt", "made after the drop");
  EXPECT_FALSE(call("read_file_bytes", {{"path", gone}}));
  const auto refused = read_chosen_document(services_.grants(), nullptr, gone);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "path was not chosen by the user: " + gone);
}

TEST_F(DesktopFacilitiesTest, ArgumentsAreCheckedWithTheBindingsTexts) {
  struct Row {
    const char* facility;
    json args;
    const char* failure;
  };
  // The rows cover a missing key, a wrong type and a number out of range. 1.5 fails by type, while
  // 4294967296 is an integer and fails by value; cut to 32 bits it would be 0 and pass for a
  // normal exit. /tmp/x was not chosen in a dialog, yet its rows expect the argument's error, so
  // arguments are checked before the path.
  const Row table[] = {
      {"read_file_bytes", json::object(),
       "invalid args `path` for command `read_file_bytes`: command read_file_bytes missing required key path"},
      {"read_file_bytes",
       {{"path", 7}},
       "invalid args `path` for command `read_file_bytes`: invalid type: integer `7`, expected a string"},
      {"write_text_file",
       {{"path", "/tmp/x"}},
       "invalid args `contents` for command `write_text_file`: command write_text_file missing required key contents"},
      {"write_text_file",
       {{"path", "/tmp/x"}, {"contents", {1}}},
       "invalid args `contents` for command `write_text_file`: invalid type: sequence, expected a string"},
      {"write_file_bytes",
       {{"path", "/tmp/x"}},
       "invalid args `data` for command `write_file_bytes`: command write_file_bytes missing required key data"},
      {"open_url",
       {{"url", nullptr}},
       "invalid args `url` for command `open_url`: invalid type: null, expected a string"},
      {"http_get", json::object(),
       "invalid args `url` for command `http_get`: command http_get missing required key url"},
      {"exit", json::object(), "invalid args `code` for command `exit`: command exit missing required key code"},
      {"exit",
       {{"code", "0"}},
       "invalid args `code` for command `exit`: invalid type: string \"0\", expected an integer from -2147483648 to "
       "2147483647"},
      {"exit",
       {{"code", 1.5}},
       "invalid args `code` for command `exit`: invalid type: floating point `1.5`, expected an integer from "
       "-2147483648 to 2147483647"},
      {"exit",
       {{"code", 4294967296}},
       "invalid args `code` for command `exit`: invalid value: integer `4294967296`, expected an integer from "
       "-2147483648 to 2147483647"},
      {"write_api_key", json::object(),
       "invalid args `apiKey` for command `write_api_key`: command write_api_key missing required key apiKey"},
      {"write_api_key",
       {{"apiKey", false}},
       "invalid args `apiKey` for command `write_api_key`: invalid type: boolean `false`, expected a string"},
  };
  for (const auto& row : table) {
    auto answer = call(row.facility, row.args);
    ASSERT_FALSE(answer) << row.facility << " " << row.args;
    EXPECT_EQ(answer.error(), row.failure);
  }
  // None of the bad codes may get as far as the exit callback.
  EXPECT_TRUE(exits_.empty());
}

TEST_F(DesktopFacilitiesTest, OpensOnlyCheckedAddresses) {
  // The address is normalized on its way: the opener is expected to get the scheme in lower case
  // and no port 443, the default for https, while the host keeps its capitals.
  EXPECT_EQ(*call("open_url", {{"url", "HTTPS://Example.com:443/download/v1.0.3.deb"}}), json(nullptr));
  for (const char* url :
       {"file:///etc/passwd", "javascript:alert(1)", "https://user@example.com/", "https://example.com/\n"}) {
    auto refused = call("open_url", {{"url", url}});
    EXPECT_FALSE(refused) << url;
  }
  // Comparing the whole list also shows that the four refused addresses did not reach the opener.
  EXPECT_EQ(opener_.opened, std::vector<std::string>{"https://Example.com/download/v1.0.3.deb"});
}

TEST_F(DesktopFacilitiesTest, FetchesOnlyUnderTheReleaseBase) {
  auto manifest = call("http_get", {{"url", server_.url() + "/Vellumbird/Desktop/version.json?t=1"}});
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(*manifest, json({{"status", 200}, {"body", R"({"version":"1.0.3"})"}}));
  // A 404 is an answer, not a failure: the page gets the status and an empty body and decides for
  // itself.
  auto missing = call("http_get", {{"url", server_.url() + "/Vellumbird/Desktop/nothing"}});
  EXPECT_EQ(*missing, json({{"status", 404}, {"body", ""}}));
  // Same server and same first folder, but not under the base's "Desktop/" folder, so a check of
  // the host alone would let it through.
  auto outside = call("http_get", {{"url", server_.url() + "/Vellumbird/secret"}});
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error(), "address outside the release server: \"" + server_.url() + "/Vellumbird/secret\"");
  // Two requests for three calls: the outside address was refused before anything was sent.
  EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(DesktopFacilitiesTest, ExitEndsThroughTheMainThread) {
  // The fake only records the code, so the process lives on and a second exit can be tried. The
  // true in each pair says that the callback ran on the main thread.
  EXPECT_EQ(*call("exit", {{"code", 3}}), json(nullptr));
  EXPECT_EQ(*call("exit", {{"code", 0}}), json(nullptr));
  EXPECT_EQ(exits_, (std::vector<std::pair<int, bool>>{{3, true}, {0, true}}));
}

TEST_F(DesktopFacilitiesTest, NamesTheVersionAndTheSystem) {
  EXPECT_EQ(*call("app_version"), json("1.0.2"));
  EXPECT_EQ(*call("release_base"), json(server_.url() + "/Vellumbird/Desktop/"));
  struct utsname names {};
  ASSERT_EQ(::uname(&names), 0);
  // The machine name comes from uname() at run time, so the test holds on different processors;
  // the system name is fixed and ties it to Linux.
  EXPECT_EQ(*call("os_info"), json({{"os", "linux"}, {"arch", arch_name(names.machine)}}));
}

TEST(OsNames, FollowTheCommonConvention) {
  // Several machine names fold into one: i686 and i386 give x86, and ppc64le loses its byte order.
  // A name that is not known, such as weird9, passes through unchanged.
  const std::pair<const char*, const char*> arches[] = {
      {"x86_64", "x86_64"},           {"i686", "x86"},          {"i386", "x86"},
      {"aarch64", "aarch64"},         {"arm64", "aarch64"},     {"armv7l", "arm"},
      {"riscv64", "riscv64"},         {"ppc64le", "powerpc64"}, {"s390x", "s390x"},
      {"loongarch64", "loongarch64"}, {"weird9", "weird9"},
  };
  for (const auto& [machine, name] : arches) EXPECT_EQ(arch_name(machine), name) << machine;
  EXPECT_EQ(os_name("Linux"), "linux");
  EXPECT_EQ(os_name("Darwin"), "macos");
  EXPECT_EQ(os_name("FreeBSD"), "freebsd");
}

TEST_F(DesktopFacilitiesTest, TheApiKeyGoesToTheSecretStore) {
  EXPECT_EQ(*call("read_api_key"), json(nullptr));
  EXPECT_EQ(*call("write_api_key", {{"apiKey", "sk-abc"}}), json(nullptr));
  EXPECT_EQ(secrets_.key, "sk-abc");
  EXPECT_EQ(*call("read_api_key"), json("sk-abc"));
  // An empty string is stored as a key and read back as one; null is what removes it.
  EXPECT_EQ(*call("write_api_key", {{"apiKey", ""}}), json(nullptr));
  EXPECT_EQ(secrets_.key, std::optional<std::string>(""));
  EXPECT_EQ(*call("read_api_key"), json(""));
  // Set directly in the store, so that the removal below has a key that is not empty to take away.
  secrets_.key = "sk-def";
  EXPECT_EQ(*call("write_api_key", {{"apiKey", nullptr}}), json(nullptr));
  EXPECT_EQ(*call("read_api_key"), json(nullptr));
}

}  // namespace
}  // namespace vellumbird
