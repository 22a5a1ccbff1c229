// Every text the game shows comes from the localization table: the screens'
// code names keys, never the words themselves. This reads the screens' and
// the match's sources: a literal with letters where a shown text goes fails
// (with its file and line), and so does a key there that the table lacks in
// any of the eight languages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bots/BotIntent.h"
#include "engine/input/Input.h"
#include "progression/PlayerData.h"
#include "services/LocalizationManager.h"
#include "session/ItemData.h"
#include "tests/support/TestClient.h"

namespace doz::test {
namespace {

namespace fs = std::filesystem;

struct Call {
  std::string file;
  int line = 0;
  std::string function;
  std::vector<std::string> args;  // top-level arguments as written
};

// The calls of `function` in a source text, with their top-level arguments
// (strings, nested calls and lambdas kept whole).
std::vector<Call> FindCalls(const std::string& src, const std::string& file, const std::string& function) {
  std::vector<Call> out;
  for (size_t at = src.find(function + "("); at != std::string::npos; at = src.find(function + "(", at + 1)) {
    // A whole name only: not "MyAddText(" or "x.AddTextThing(".
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(src[at - 1])) || src[at - 1] == '_')) continue;
    Call call{
        file, 1 + static_cast<int>(std::count(src.begin(), src.begin() + static_cast<long>(at), '\n')), function, {}};
    size_t i = at + function.size() + 1;
    int depth = 0;
    std::string arg;
    for (; i < src.size(); ++i) {
      char c = src[i];
      if (c == '"') {
        size_t end = i + 1;
        while (end < src.size() && src[end] != '"') end += src[end] == '\\' ? 2 : 1;
        arg += src.substr(i, end - i + 1);
        i = end;
        continue;
      }
      if (c == '(' || c == '{' || c == '[') ++depth;
      if (c == ')' || c == '}' || c == ']') {
        if (depth == 0) break;
        --depth;
      }
      if (c == ',' && depth == 0) {
        call.args.push_back(arg);
        arg.clear();
        continue;
      }
      arg += c;
    }
    call.args.push_back(arg);
    for (auto& a : call.args) {
      a.erase(0, a.find_first_not_of(" \n\t"));
      a.erase(a.find_last_not_of(" \n\t") + 1);
    }
    out.push_back(std::move(call));
  }
  return out;
}

// The literal an argument is, when it is one string literal.
bool Literal(const std::string& arg, std::string* text) {
  if (arg.size() < 2 || arg.front() != '"' || arg.back() != '"') return false;
  if (arg.find('"', 1) != arg.size() - 1) return false;
  *text = arg.substr(1, arg.size() - 2);
  return true;
}

bool HasLetters(const std::string& s) {
  for (unsigned char c : s)
    if (std::isalpha(c) || c >= 0x80) return true;
  return false;
}

std::vector<std::pair<std::string, std::string>> Sources() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const char* dir :
       {"ui", "session", "match", "content", "dovedozoz", "maze", "player", "enemies", "platform/desktop"})
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(DOZ_SOURCE_DIR) / dir)) {
      if (entry.path().extension() != ".cpp") continue;
      std::ifstream in(entry.path());
      std::stringstream s;
      s << in.rdbuf();
      out.emplace_back(fs::relative(entry.path(), DOZ_SOURCE_DIR).string(), s.str());
    }
  return out;
}

// Where a shown text goes, and which argument it is: a key of the table, or
// a text set by code (which may hold numbers and signs, never words).
struct Sink {
  const char* function;
  size_t arg;
  bool key;
};
constexpr Sink kSinks[] = {
    {"AddText", 3, false},         {"SetText", 0, false},    {"ShowInteractText", 0, false}, {"ShowHint", 0, false},
    {"AddLocalizedText", 3, true}, {"AddButton", 3, true},   {"SetLocalizedKey", 1, true},   {"GetText", 0, true},
    {"SetItemName", 0, true},      {"ShowMessage", 0, true},
};

TEST(TextSources, EveryShownTextIsAKeyOfTheTableInAllEightLanguages) {
  TestClient client({.name = "texts"});
  App::CurrentScope scope(client.app());
  const LocalizationData& table = LocalizationManager::Data();
  auto sources = Sources();
  ASSERT_GT(sources.size(), 50u);
  size_t keys = 0;
  for (const auto& [file, src] : sources)
    for (const Sink& sink : kSinks)
      for (const Call& call : FindCalls(src, file, sink.function)) {
        if (call.args.size() <= sink.arg) continue;
        std::string text;
        if (!Literal(call.args[sink.arg], &text) || text.empty()) continue;
        std::string where = call.file + ":" + std::to_string(call.line) + " " + call.function;
        if (!sink.key) {
          EXPECT_FALSE(HasLetters(text)) << where << " shows \"" << text << "\" written in the code";
          continue;
        }
        ++keys;
        const TextItem* item = table.GetLocalizationItem(text);
        if (!item) {
          ADD_FAILURE() << where << ": the table has no key \"" << text << "\"";
          continue;
        }
        for (const std::string* column :
             {&item->EnText, &item->RuText, &item->FrenchText, &item->GermanText, &item->SpanishText, &item->ArabText,
              &item->PortugueseText, &item->IndonesiaText})
          EXPECT_FALSE(column->empty()) << where << ": \"" << text << "\" is missing in a language";
      }
  EXPECT_GT(keys, 100u);
}

// What the bots call out reaches the player's display as a key of the table,
// worded with the bot's name in every language.
TEST(TextSources, TheBotsCalloutsAreKeysWithTheNameInEveryLanguage) {
  TestClient client({.name = "callouts"});
  App::CurrentScope scope(client.app());
  const LocalizationData& table = LocalizationManager::Data();
  for (const char* key : bots::Callouts) {
    SCOPED_TRACE(key);
    const TextItem* item = table.GetLocalizationItem(key);
    ASSERT_TRUE(item) << "the table has no key " << key;
    for (const std::string* column : {&item->EnText, &item->RuText, &item->FrenchText, &item->GermanText,
                                      &item->SpanishText, &item->ArabText, &item->PortugueseText, &item->IndonesiaText})
      EXPECT_NE(column->find("{0}"), std::string::npos) << "\"" << *column << "\" has no place for the name";
  }
}

// The interaction hint names the key the player presses for use: E by
// default, the key he moved it to on the controls panel after that.
TEST(TextSources, TheHintNamesTheUseKeyAsThePlayerHasIt) {
  TestClient client({.name = "hint"});
  App::CurrentScope scope(client.app());
  PlayerData::SetIsLanguageSelected(true);
  PlayerData::SetLanguage(10);
  InteractableObjectData door{"interactDoor", "interactOpen"};
  const std::string name = LocalizationManager::GetText("interactDoor");
  const std::string open = LocalizationManager::GetText("interactOpen");
  EXPECT_EQ(door.HintText(), name + " [E] " + open);
  Input::Of(client.app()).SetKeyLabel(KeyCode::E, "F");
  EXPECT_EQ(door.HintText(), name + " [F] " + open);
  Input::Of(client.app()).SetKeyLabel(KeyCode::E, "Left Shift");
  EXPECT_EQ(InteractableObjectData{"interactDoor"}.HintText(), name + " [Left Shift]");
  Input::Of(client.app()).SetKeyLabel(KeyCode::E, "");
  EXPECT_EQ(door.HintText(), name + " [E] " + open);
}

TEST(TextSources, TheCallFinderSplitsArgumentsAsWritten) {
  auto calls = FindCalls(
      "x; UiFactory::AddButton(root, \"A, b\", Layout::At({1, 0}, {2, 3}), \"key\", [this] { f(1, 2); });\n"
      "MyAddButton(1, 2, 3, \"no\");",
      "f.cpp", "AddButton");
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].args.size(), 5u);
  EXPECT_EQ(calls[0].args[1], "\"A, b\"");
  EXPECT_EQ(calls[0].args[3], "\"key\"");
  std::string text;
  EXPECT_TRUE(Literal(calls[0].args[3], &text));
  EXPECT_EQ(text, "key");
  EXPECT_FALSE(Literal("\"a\" + b", &text));
}

}  // namespace
}  // namespace doz::test
