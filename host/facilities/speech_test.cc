/*
 * Runs Speech against a small shell script in place of a real speech program, and checks what
 * reached that script through the files it leaves in a folder of the test's own. The script runs
 * as a separate process, so the tests poll for its files and for the end of an utterance instead
 * of expecting them at once. The last test needs no process and checks the language tag and voice
 * rules alone.
 */
#include "host/facilities/speech.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vellumbird {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A stand-in speech program: copies what it reads to a file, then "speaks"
// for a while. The command line it gets is recorded too.
class SpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep the folders apart when several tests run at the same
    // time.
    dir_ = std::filesystem::temp_directory_path() / ("vellumbird-speech-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // After `sh -c SCRIPT`, the next argument is `$0` (the output path) and the one after it `$1`
  // (the language). `cat` returns only at the end of its input and the language is written after
  // it, so once heard.lang has its line, heard is complete.
  SpeechCommand slow_reader(const std::string& seconds) {
    return [this, seconds](std::string_view lang) {
      return std::vector<std::string>{"sh", "-c", "cat > \"$0\"; echo \"$1\" > \"$0.lang\"; sleep " + seconds,
                                      (dir_ / "heard").string(), std::string(lang)};
    };
  }
  // A file that does not exist yet reads as an empty string, so a poll simply tries again.
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Polls up to 200 times, 10 ms apart, so about 2 s, then asks once more for the result; `p` must
  // bear being called again after it was true.
  template <class Pred>
  static bool eventually(Pred p) {
    for (int i = 0; i < 200 && !p(); ++i) std::this_thread::sleep_for(10ms);
    return p();
  }

  std::filesystem::path dir_;
};

TEST_F(SpeechTest, TextGoesToStandardInputAndStopEndsTheUtterance) {
  Speech speech(slow_reader("30"));
  EXPECT_FALSE(speech.is_speaking());
  // Quotes, `$(...)` and a line break would not survive a shell's parsing, so an exact match shows
  // that the text was passed as data.
  const std::string text = "'; rm -rf / #\n第二行 $(whoami)";
  ASSERT_TRUE(speech.speak(text, "zh-Hans"));
  EXPECT_TRUE(speech.is_speaking());
  ASSERT_TRUE(eventually([&] { return read("heard.lang") == "zh-Hans\n"; }));
  EXPECT_EQ(read("heard"), text);

  const auto before = std::chrono::steady_clock::now();
  speech.stop();
  // The limit lies far below the script's 30 s sleep, so a stop that waited for the sleep to end
  // would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);  // the sleeping child went with its group
  EXPECT_FALSE(speech.is_speaking());
}

TEST_F(SpeechTest, AnUtteranceThatEndsIsNoLongerSpeakingAndANewOneReplacesTheOld) {
  Speech speech(slow_reader("0"));
  ASSERT_TRUE(speech.speak("short", "en-US"));
  EXPECT_TRUE(eventually([&] { return !speech.is_speaking(); }));

  Speech longer(slow_reader("30"));
  ASSERT_TRUE(longer.speak("one", "en"));
  // Both utterances write the same files, so finding "ja" and "two" shows the later one's output.
  ASSERT_TRUE(longer.speak("two", "ja"));
  EXPECT_TRUE(longer.is_speaking());
  ASSERT_TRUE(eventually([&] { return read("heard.lang") == "ja\n"; }));
  EXPECT_EQ(read("heard"), "two");
}

TEST_F(SpeechTest, FacilitiesCheckTheirArguments) {
  Speech speech(slow_reader("30"));
  Facilities f = make_speech_facilities(speech);
  const EventEmitter none = [](std::string_view, json) {};
  EXPECT_EQ(f["speech_speak"](json{{"lang", "en"}}, none).error(),
            "invalid args `text` for command `speech_speak`: command speech_speak missing required key text");
  EXPECT_FALSE(f["speech_speak"](json{{"text", "x"}, {"lang", "en;rm"}}, none).has_value());
  // A refused call must not have started the program.
  EXPECT_FALSE(speech.is_speaking());
  ASSERT_TRUE(f["speech_speak"](json{{"text", "x"}, {"lang", "ko"}}, none).has_value());
  EXPECT_EQ(*f["speech_is_speaking"](json::object(), none), json(true));
  EXPECT_EQ(*f["speech_stop"](json::object(), none), json(nullptr));
  EXPECT_EQ(*f["speech_is_speaking"](json::object(), none), json(false));
}

TEST(SpeechRules, LanguageTagsAndVoices) {
  for (const char* ok : {"en", "en-US", "zh-Hans", "ar-EG", "sr-Latn-RS"}) EXPECT_TRUE(is_language_tag(ok)) << ok;
  for (const char* bad : {"", "-en", "en-", "en--US", "en US", "en;x", "../x", "toolongsubtag", "é"})
    EXPECT_FALSE(is_language_tag(bad)) << bad;
  // A region stays part of the voice name, while "zh-Hans" loses its script and becomes "cmn".
  EXPECT_EQ(espeak_voice("en-US"), "en-us");
  EXPECT_EQ(espeak_voice("zh-Hans"), "cmn");
  EXPECT_EQ(espeak_voice("ja"), "ja");
}

}  // namespace
}  // namespace vellumbird
