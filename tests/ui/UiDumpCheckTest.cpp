// Every panel of both scenes dumps readably and completely: every widget has
// a name of its own among its siblings (so a path finds it), every text shown
// from the table has a row in all eight languages, no text set by code is an
// English table text written in by hand, and after a switch to another
// language no English text of the table is left anywhere.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/GamePanels.h"
#include "content/MenuPanels.h"
#include "engine/Scene.h"
#include "engine/ui/Widgets.h"
#include "progression/PlayerDataLanguage.h"
#include "services/LocalizationManager.h"
#include "services/TextLocalization.h"
#include "tests/support/TestClient.h"
#include "ui/LocalizedText.h"
#include "ui/Panel.h"

namespace doz::test {
namespace {

constexpr int kRussian = 30;

// English texts of the table that another language writes differently.
std::set<std::string> EnglishOnlyTexts() {
  std::set<std::string> out;
  for (const TextItem& item : LocalizationManager::Data().LocalizationItems)
    if (!item.EnText.empty() && item.EnText != item.RuText) out.insert(item.EnText);
  return out;
}

void Walk(GameObject& go, const std::function<void(GameObject&)>& visit) {
  visit(go);
  for (Transform* c : go.transform().children()) Walk(c->gameObject(), visit);
}

std::string PathOf(GameObject& go) {
  std::string path = go.name();
  for (Transform* p = go.transform().parent(); p; p = p->parent()) path = p->gameObject().name() + "/" + path;
  return path;
}

void CheckPanels(App& app, const std::string& scene) {
  App::CurrentScope scope(app);
  std::vector<Panel*> panels = app.FindObjectsOfType<Panel>(true);
  ASSERT_GT(panels.size(), 10u) << scene;
  const std::set<std::string> english = EnglishOnlyTexts();

  for (Panel* panel : panels) {
    GameObject& root = panel->gameObject();
    SCOPED_TRACE(scene + ": " + PathOf(root));
    Walk(root, [&](GameObject& go) {
      EXPECT_FALSE(go.name().empty()) << PathOf(go);
      EXPECT_NE(go.name(), "GameObject") << PathOf(go);
      std::set<std::string> siblings;
      for (Transform* c : go.transform().children())
        EXPECT_TRUE(siblings.insert(c->gameObject().name()).second)
            << "two children named " << c->gameObject().name() << " under " << PathOf(go);
      auto* text = go.GetComponent<Text>();
      if (!text) return;
      if (auto* loc = go.GetComponent<TextLocalization>()) {
        // A message line waiting for its first message has no key yet.
        if (loc->ItemName().empty()) return;
        const TextItem* item = LocalizationManager::Data().GetLocalizationItem(loc->ItemName());
        ASSERT_NE(item, nullptr) << "no table row " << loc->ItemName() << " for " << PathOf(go);
        for (const std::string* column :
             {&item->EnText, &item->RuText, &item->FrenchText, &item->GermanText, &item->SpanishText, &item->ArabText,
              &item->PortugueseText, &item->IndonesiaText})
          EXPECT_FALSE(column->empty()) << loc->ItemName();
      } else {
        EXPECT_FALSE(english.count(text->PlainText()))
            << PathOf(go) << " shows the table's \"" << text->PlainText() << "\" without its key";
      }
    });
    // The dump of the shown panel lists every shown widget by name.
    bool wasActive = root.activeSelf();
    root.SetActive(true);
    std::string dump = UiDump::Dump(root);
    Walk(root, [&](GameObject& go) {
      if (!go.activeInHierarchy()) return;
      EXPECT_NE(dump.find(go.name()), std::string::npos) << PathOf(go);
    });
    root.SetActive(wasActive);
  }

  // Another language: every table text follows at once, shown or not.
  UiLanguage::Switch(app, kRussian);
  for (Text* text : app.FindObjectsOfType<Text>(true)) {
    GameObject& go = text->gameObject();
    if (auto* loc = go.GetComponent<TextLocalization>(); loc && !loc->ItemName().empty()) {
      EXPECT_EQ(text->PlainText(), LocalizationManager::GetText(loc->ItemName(), loc->IsUpperCase()))
          << scene << ": " << PathOf(go);
    }
    EXPECT_FALSE(english.count(text->PlainText())) << scene << ": " << PathOf(go) << " still English";
  }
}

TEST(UiDumpCheck, EveryMenuPanelIsNamedAndLocalized) {
  TestClient client({.name = "menu-dump", .seed = 2, .fixedFrameTime = 0.02f});
  App& app = client.app();
  app.Scenes().Register("Menu", [](App& a, Scene& s) { BuildMenuScene(a, s); });
  app.Scenes().Register("Maze", nullptr);
  app.Scenes().LoadScene("Menu");
  for (int i = 0; i < 5; ++i) app.Tick();
  CheckPanels(app, "Menu");
}

TEST(UiDumpCheck, EveryMatchPanelIsNamedAndLocalized) {
  TestClient client({.name = "match-dump", .seed = 2, .fixedFrameTime = 0.02f, .setUp = UsePlayerDataLanguage});
  App& app = client.app();
  app.Scenes().Register("Menu", nullptr);
  app.Scenes().Register("Maze", [](App& a, Scene&) { BuildGamePanels(a); });
  app.Scenes().LoadScene("Maze");
  for (int i = 0; i < 5; ++i) app.Tick();
  CheckPanels(app, "Maze");
}

}  // namespace
}  // namespace doz::test
