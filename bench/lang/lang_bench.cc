// Language identification benchmark, native side: the detector of
// host/documents/language_detection.cc beside raw CLD2, over labelled
// samples. Built by bench/lang/run.sh (once against CLD2's default tables,
// once with its full tables in front); see bench/lang/README.md.
//
//   lang_bench answers FILE...      one line per sample:
//                                   expected TAB locale TAB size TAB ours TAB raw-cld2
//   lang_bench throughput FILE      detections per second on the samples of
//                                   size 200 (best of 5 rounds): ours, then raw CLD2
//
// "raw CLD2" is what the plain call gives for the same detection sample:
// DetectLanguage (English when it does not know) through the language code
// table.
#include <algorithm>
#include <chrono>
#include <cstdio>  // before compact_lang_det.h, which uses FILE
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <cld2/public/compact_lang_det.h>

#include "host/documents/language_detection.h"

namespace {

struct Sample {
  std::string expected, locale, size, text;
};

std::vector<Sample> read_samples(const char* path) {
  std::vector<Sample> samples;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    Sample s;
    std::size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
    if (c == std::string::npos) continue;
    s.expected = line.substr(0, a);
    s.locale = line.substr(a + 1, b - a - 1);
    s.size = line.substr(b + 1, c - b - 1);
    s.text = line.substr(c + 1);
    samples.push_back(std::move(s));
  }
  return samples;
}

std::string raw_cld2(std::string_view text) {
  const std::string sample = vellumbird::detection_sample(text);
  if (sample.empty()) return "auto";
  bool reliable = false;
  const CLD2::Language language = CLD2::DetectLanguage(sample.data(), static_cast<int>(sample.size()), true, &reliable);
  return std::string(vellumbird::catalogue_code(CLD2::LanguageCode(language)));
}

// Detections per second over `texts`, for about `seconds`.
template <typename F>
double per_second(const std::vector<const std::string*>& texts, double seconds, F&& detect) {
  using clock = std::chrono::steady_clock;
  std::size_t done = 0, sink = 0;
  const auto start = clock::now();
  double elapsed = 0;
  do {
    for (const std::string* t : texts) sink += detect(*t).size();
    done += texts.size();
    elapsed = std::chrono::duration<double>(clock::now() - start).count();
  } while (elapsed < seconds);
  volatile std::size_t keep = sink;  // the answers are used: the work stays
  (void)keep;
  return static_cast<double>(done) / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "answers" && argc > 2) {
    for (int i = 2; i < argc; ++i)
      for (const Sample& s : read_samples(argv[i]))
        std::cout << s.expected << '\t' << s.locale << '\t' << s.size << '\t' << vellumbird::detect_language(s.text)
                  << '\t' << raw_cld2(s.text) << '\n';
    return 0;
  }
  if (mode == "throughput" && argc == 3) {
    const std::vector<Sample> samples = read_samples(argv[2]);
    std::vector<const std::string*> texts;
    for (const Sample& s : samples)
      if (s.size == "200") texts.push_back(&s.text);
    if (texts.empty()) return 1;
    vellumbird::detect_language("warm up the word table");
    // Rounds of both in turn, the best round of each counted: other work on
    // the machine only ever slows a round down.
    double ours = 0, raw = 0;
    for (int round = 0; round < 5; ++round) {
      ours =
          std::max(ours, per_second(texts, 0.5, [](const std::string& t) { return vellumbird::detect_language(t); }));
      raw = std::max(raw, per_second(texts, 0.5, [](const std::string& t) { return raw_cld2(t); }));
    }
    std::cout << ours << '\t' << raw << '\n';
    return 0;
  }
  std::cerr << "usage: lang_bench answers FILE... | lang_bench throughput FILE\n";
  return 2;
}
