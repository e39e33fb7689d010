/*
 * Runs the list reader on literal bodies, with no server involved: what it keeps, what it leaves
 * out and what makes the whole list fail. The last test covers `status_text`, which the listing
 * code uses for its failure text.
 */
#include "host/ai/model_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ai/status_reason.h"

namespace vellumbird::ai {
namespace {

using nlohmann::json;

TEST(ReadModelList, KeepsEveryEntryInOrderAsIdAndObject) {
  const auto models =
      read_model_list(R"({"object":"list","data":[{"id":"b","object":"model","owned_by":"x","created":1},)"
                      R"({"id":"a"},{"id":"b","object":null}]})");
  ASSERT_TRUE(models.has_value());
  // Comparing the text also shows that `created` is gone and that the repeated id "b" stays as two
  // entries.
  EXPECT_EQ(models->dump(),
            R"([{"id":"b","object":"model","owned_by":"x"},{"id":"a","object":null},{"id":"b","object":null}])");

  const auto empty = read_model_list(R"({"object":"list","data":[]})");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, json::array());
}

TEST(ReadModelList, KeepsTheOwnerAndTheContextWindowWhereTheServiceNamesThem) {
  // The last two entries hold unusable values. An owner of 7 is dropped while its 8192 stays. For
  // "w", the zero `context_window` falls through to `n_ctx_train`, and -1 is not unsigned, so no
  // `context_length` is written.
  const auto models = read_model_list(
      R"({"object":"list","data":[{"id":"qwen3:8b","object":"model","owned_by":"library"},)"
      R"({"id":"m","owned_by":"vllm","max_model_len":32768},{"id":"g","owned_by":"llamacpp","meta":{"n_ctx_train":40960}},)"
      R"({"id":"c","context_length":8192,"owned_by":7},{"id":"w","context_window":0,"meta":{"n_ctx_train":-1}}]})");
  ASSERT_TRUE(models.has_value());
  EXPECT_EQ(*models, json::parse(R"([{"id":"qwen3:8b","object":"model","owned_by":"library"},)"
                                 R"({"id":"m","object":null,"owned_by":"vllm","context_length":32768},)"
                                 R"({"id":"g","object":null,"owned_by":"llamacpp","context_length":40960},)"
                                 R"({"id":"c","object":null,"context_length":8192},{"id":"w","object":null}])"));
}

TEST(ReadModelList, RefusesAnythingThatIsNotAModelList) {
  // The \xFF body is an ordinary literal because a raw string would keep the backslash instead of
  // making the byte. The last body begins with a complete, valid list, so it is refused only if
  // parsing insists on using up the whole text.
  const std::vector<std::string> bodies = {
      "",
      "not json",
      R"({"data":[{"id":"a"}]})",  // no top-level object text
      R"({"object":"list"})",      // no data
      R"({"object":null,"data":[]})",
      R"({"object":"list","data":{}})",
      R"({"object":"list","data":[{"object":"model"}]})",  // an entry without id
      R"({"object":"list","data":[{"id":5}]})",
      R"({"object":"list","data":[{"id":"a","object":1}]})",
      R"({"object":"list","data":["a"]})",
      R"([{"id":"a"}])",
      "{\"object\":\"list\",\"data\":[{\"id\":\"\xFF\"}]}",  // not UTF-8
      R"({"object":"list","data":[]} trailing)",
  };
  for (const std::string& body : bodies) EXPECT_FALSE(read_model_list(body).has_value()) << body;
}

TEST(StatusText, GivesTheCodeAndItsStandardReasonPhrase) {
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(401), "401 Unauthorized");
  EXPECT_EQ(status_text(500), "500 Internal Server Error");
  EXPECT_EQ(status_text(503), "503 Service Unavailable");
  EXPECT_EQ(status_text(429), "429 Too Many Requests");
  EXPECT_EQ(status_text(302), "302 Found");
  // A code without a known phrase keeps its number, even inside the success range as with 299.
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
  EXPECT_EQ(status_text(299), "299 <unknown status code>");
}

}  // namespace
}  // namespace vellumbird::ai
