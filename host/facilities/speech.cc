/*
 * Speaks a text by starting a speech program with the text as its standard input, and keeps the
 * process id in child_ for as long as it may run. speak() ends the previous program before it
 * starts the next; stop() and the destructor end it too, and is_speaking() notices when it
 * finished by itself. mutex_ guards child_, and stop_locked() expects it to be held already,
 * because one thread cannot lock a std::mutex twice.
 */
#include "host/facilities/speech.h"

#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "host/commands/arg_reader.h"
#include "host/common/errno_text.h"

extern char** environ;

namespace vellumbird {
namespace {

// `text` in a sealed in-memory file, positioned at its start; -1 on failure.
int text_file(std::string_view text) {
  const int fd = memfd_create("vellumbird-speech", MFD_CLOEXEC);
  if (fd < 0) return -1;
  std::size_t done = 0;
  // write() may take only part of the bytes, so the loop goes on from done; an interrupted call is
  // repeated.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace

// Takes parts of 1 to 8 ASCII letters or digits joined by single hyphens, 35 characters at most:
// "en-US" passes, while "-en", "en--US" and "en-" fail on an empty part.
bool is_language_tag(std::string_view lang) {
  if (lang.empty() || lang.size() > 35) return false;
  std::size_t part = 0;
  for (char c : lang) {
    if (c == '-') {
      if (part == 0) return false;
      part = 0;
      continue;
    }
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum || ++part > 8) return false;
  }
  return part > 0;
}

std::string espeak_voice(std::string_view lang) {
  std::string voice;
  for (char c : lang) voice += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  // The hyphen in the prefix matters: "zh-Hans" gives "cmn", but "zha" is another language and
  // stays.
  if (voice == "zh" || voice.starts_with("zh-")) return "cmn";
  return voice;
}

SpeechCommand default_speech_command() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  const bool dispatcher =
      runtime && std::filesystem::exists(std::filesystem::path(runtime) / "speech-dispatcher/speechd.sock", ec);
  if (dispatcher)
    return [](std::string_view lang) {
      return std::vector<std::string>{"spd-say", "--wait", "--pipe-mode", "-l", std::string(lang)};
    };
  return [](std::string_view lang) { return std::vector<std::string>{"espeak-ng", "-v", espeak_voice(lang)}; };
}

Speech::Speech(SpeechCommand command) : command_(std::move(command)) {}

Speech::~Speech() { stop(); }

std::expected<void, std::string> Speech::speak(std::string_view text, std::string_view lang) {
  // Checked before stop_locked(), so a bad tag leaves the running utterance alone.
  if (!is_language_tag(lang)) return std::unexpected("not a language tag: " + std::string(lang.substr(0, 40)));
  std::lock_guard guard(mutex_);
  stop_locked();
  const int input = text_file(text);
  if (input < 0) return std::unexpected(errno_text("cannot hand the text to the speech program", errno));

  std::vector<std::string> args = command_(lang);
  std::vector<char*> argv;
  // The pointers lead into args, which must stay unchanged until the spawn returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // With the group left at its default of 0, the child leads a new group numbered like its pid, so
  // stop_locked() can signal -child_.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);  // stop() ends the whole group
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(input);
  // posix_spawnp returns the error number rather than setting errno.
  if (rc != 0) return std::unexpected(errno_text("cannot start " + args[0], rc));
  child_ = pid;
  return {};
}

void Speech::stop() {
  std::lock_guard guard(mutex_);
  stop_locked();
}

void Speech::stop_locked() {
  if (child_ <= 0) return;
  ::kill(-child_, SIGTERM);
  while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
}

bool Speech::is_speaking() {
  std::lock_guard guard(mutex_);
  if (child_ <= 0) return false;
  // WNOHANG makes this a poll: 0 means still running. Otherwise the child is reaped and child_
  // must be forgotten, since the system may give its pid to another process.
  const pid_t done = ::waitpid(child_, nullptr, WNOHANG);
  if (done == 0) return true;
  child_ = -1;  // it finished (or is gone)
  return false;
}

Facilities make_speech_facilities(Speech& speech) {
  Facilities f;
  f["speech_speak"] = [&speech](const nlohmann::json& json, const EventEmitter&) -> Answer {
    const binding::ArgReader args("speech_speak", json);
    auto text = args.text("text");
    if (!text) return std::unexpected(text.error());
    auto lang = args.text("lang");
    if (!lang) return std::unexpected(lang.error());
    if (auto spoken = speech.speak(*text, *lang); !spoken) return std::unexpected(spoken.error());
    return nullptr;
  };
  f["speech_stop"] = [&speech](const nlohmann::json&, const EventEmitter&) -> Answer {
    speech.stop();
    return nullptr;
  };
  f["speech_is_speaking"] = [&speech](const nlohmann::json&, const EventEmitter&) -> Answer {
    return speech.is_speaking();
  };
  return f;
}

}  // namespace vellumbird
