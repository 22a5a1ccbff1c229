/*
 * Feeds literal script text to ParseInputScript and checks the steps or the error that come back.
 * A good script gives steps sorted by stretch and then by frame, each with its command and
 * arguments, and a bad one gives a message that starts with the line number. Nothing is played
 * back, so no window or running game is needed.
 */
#include <gtest/gtest.h>

#include "platform/desktop/DesktopClient.h"

namespace doz::desktop {
namespace {

TEST(InputScriptTest, StepsAreReadInFrameOrderWithTheirArguments) {
  auto steps = ParseInputScript(
      "# a comment line\n"
      "10 key-up Left Shift\n"
      "\n"
      "2 key-down Left Shift   # trailing comment\n"
      "4 click 100 200.5\n"
      "5 type hello world\n"
      "6 quit\n");
  ASSERT_TRUE(steps) << steps.Error();
  // Seven lines give five steps, as the comment line and the empty line leave none. The key name
  // stays one argument in spite of its space, while "click" splits its two numbers.
  ASSERT_EQ(steps->size(), 5u);
  EXPECT_EQ((*steps)[0].frame, 2);
  EXPECT_EQ((*steps)[0].args, std::vector<std::string>{"Left Shift"});
  EXPECT_EQ((*steps)[1].args, (std::vector<std::string>{"100", "200.5"}));
  EXPECT_EQ((*steps)[2].args, std::vector<std::string>{"hello world"});
  EXPECT_EQ((*steps)[3].command, "quit");
  EXPECT_EQ((*steps)[4].frame, 10);
}

// After a "when" line the frames count from the moment the widget showed:
// each stretch keeps its own frame order, and a "when" waits for all the
// lines before it.
TEST(InputScriptTest, AWhenLineStartsAStretchOfItsOwn) {
  auto steps = ParseInputScript(
      "20 key-down W\n"
      "5 when InteractText Door Open\n"
      "3 screenshot door.png\n"
      "0 key-down E\n"
      "30 key-up W\n");
  ASSERT_TRUE(steps) << steps.Error();
  ASSERT_EQ(steps->size(), 5u);
  std::vector<std::string> order;
  for (const ScriptStep& s : *steps) order.push_back(std::to_string(s.segment) + " " + s.command);
  // The "when" at frame 5 stays behind the key-down at frame 20, because it closes its stretch
  // whatever its own frame is. The lines after it sort among themselves as 0, 3, 30.
  EXPECT_EQ(order, (std::vector<std::string>{"0 key-down", "0 when", "1 key-down", "1 screenshot", "1 key-up"}));
  EXPECT_EQ((*steps)[1].args, (std::vector<std::string>{"InteractText", "Door", "Open"}));
  EXPECT_EQ((*steps)[0].frame, 20);
  EXPECT_EQ((*steps)[2].frame, 0);
}

TEST(InputScriptTest, FaultsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"1 key-down W\nx click 1 2\n", "line 2: starts without a frame number"},
      {"-3 quit\n", "line 1: negative frame"},
      {"3\n", "line 1: no command"},
      {"3 fly 1 2\n", "line 1: unknown command \"fly\""},
      {"3 click 1\n", "line 1: \"click\" takes 2 argument(s)"},
      {"3 click 1 two\n", "line 1: \"two\" is not a number"},
      {"3 look 1 2 3\n", "line 1: \"look\" takes 2 argument(s)"},
      {"3 type\n", "line 1: \"type\" needs an argument"},
      {"3 when\n", "line 1: \"when\" needs a widget's name"},
  };
  // The whole message is compared, so a change of wording in the parser has to be made here too.
  for (const auto& c : cases) {
    auto r = ParseInputScript(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.Error(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace doz::desktop
