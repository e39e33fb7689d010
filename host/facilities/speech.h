// Reading text aloud for the front end, through a speech program: speech-
// dispatcher's spd-say where its server runs, espeak-ng otherwise (WebKitGTK's
// own synthesis has English voices only and is silent without a sound
// server). One utterance at a time: a new one ends the one before.
//
// The text reaches the program on its standard input (a sealed in-memory
// file), never on its command line; the language must look like a language
// tag. Thread-safe. The destructor ends a running utterance.
#pragma once

#include <sys/types.h>

#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/commands/command_service.h"

namespace vellumbird {

// The command line that reads standard input aloud in `lang` (a checked tag).
using SpeechCommand = std::function<std::vector<std::string>(std::string_view lang)>;

class Speech {
 public:
  explicit Speech(SpeechCommand command);
  Speech(const Speech&) = delete;
  Speech& operator=(const Speech&) = delete;
  ~Speech();

  std::expected<void, std::string> speak(std::string_view text, std::string_view lang);
  void stop();
  bool is_speaking();

 private:
  void stop_locked();

  SpeechCommand command_;
  std::mutex mutex_;
  pid_t child_ = -1;
};

// True for tags such as "en-US", "zh-Hans", "ar-EG".
bool is_language_tag(std::string_view lang);

// The voice espeak-ng knows for `lang`: lower-cased, Chinese as "cmn".
std::string espeak_voice(std::string_view lang);

// spd-say when a speech-dispatcher server answers on its socket, espeak-ng otherwise.
SpeechCommand default_speech_command();

// The facilities of the front end's read-aloud toggle; `speech` must outlive
// every call made through them:
//   speech_speak {text, lang} -> null; speech_stop {} -> null;
//   speech_is_speaking {} -> bool
Facilities make_speech_facilities(Speech& speech);

}  // namespace vellumbird
