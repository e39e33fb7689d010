/*
 * Pins the text of extension_pattern: letters become two-case brackets, digits, dots and plus
 * signs stay, and a lone star is unchanged.
 */
#include "host/platform/file_dialog_request.h"

#include <gtest/gtest.h>

namespace vellumbird {
namespace {

TEST(DialogRequest, ExtensionPatternsMatchAnyLetterCase) {
  EXPECT_EQ(extension_pattern("md"), "*.[mM][dD]");
  EXPECT_EQ(extension_pattern("tar.gz"), "*.[tT][aA][rR].[gG][zZ]");
  EXPECT_EQ(extension_pattern("mp4"), "*.[mM][pP]4");
  EXPECT_EQ(extension_pattern("c++"), "*.[cC]++");
  EXPECT_EQ(extension_pattern("*"), "*");
}

}  // namespace
}  // namespace vellumbird
