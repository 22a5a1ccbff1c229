#pragma once
// Drives a client's screens the way a player does: finds a widget by its
// path or by the text it shows, clicks it through its canvas (so a panel
// lying over it takes the click instead), types into fields and reads
// texts back. Failures say what was looked for and dump the screens.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace doz::test {

class ScreenDriver {
 public:
  explicit ScreenDriver(App& app) : _app(app) {}
  App& app() const { return _app; }

  // "StartPanel/QuickJoinButton": each segment is the first object of that
  // name below the previous one (shown objects first), the first one below
  // any canvas. Null when there is none.
  GameObject* Find(std::string_view path) const {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
      size_t slash = path.find('/', start);
      if (slash == std::string_view::npos) slash = path.size();
      parts.emplace_back(path.substr(start, slash - start));
      start = slash + 1;
    }
    std::vector<GameObject*> roots;
    for (Canvas* c : _app.FindObjectsOfType<Canvas>(true)) roots.push_back(&c->gameObject());
    GameObject* at = nullptr;
    for (const std::string& part : parts) {
      GameObject* found = nullptr;
      for (bool activeOnly : {true, false}) {
        for (GameObject* r : at ? std::vector<GameObject*>{at} : roots)
          if ((found = Below(*r, part, activeOnly, at == nullptr))) break;
        if (found) break;
      }
      if (!found) return nullptr;
      at = found;
    }
    return at;
  }

  // The first shown object whose text (without markup) is `text`.
  GameObject* FindByText(std::string_view text) const {
    for (Text* t : _app.FindObjectsOfType<Text>())
      if (t->PlainText() == text) return &t->gameObject();
    return nullptr;
  }

  bool IsVisible(std::string_view path) const {
    GameObject* go = Find(path);
    return go && go->activeInHierarchy();
  }

  // Clicks the centre of the widget through its canvas; true when that
  // widget's own button took the click.
  bool Click(std::string_view path) { return ClickObject(Find(path), std::string(path)); }
  bool ClickText(std::string_view text) {
    GameObject* go = FindByText(text);
    // A label's button is its parent.
    while (go && !go->GetComponent<Button>())
      go = go->transform().parent() ? &go->transform().parent()->gameObject() : nullptr;
    return ClickObject(go, "text \"" + std::string(text) + "\"");
  }

  // The widget's text (or its label's), without markup.
  std::string Read(std::string_view path) const {
    GameObject* go = Find(path);
    if (!go) {
      ADD_FAILURE() << "no widget " << path << "\n" << Dump();
      return {};
    }
    if (auto* t = go->GetComponent<Text>()) return t->PlainText();
    if (auto* f = go->GetComponent<InputField>()) return f->text();
    if (auto* t = go->GetComponentInChildren<Text>()) return t->PlainText();
    ADD_FAILURE() << path << " shows no text";
    return {};
  }

  // Keys typed by the player into a field.
  void Type(std::string_view path, const std::string& chars) {
    InputField* f = Field(path);
    if (!f) return;
    App::CurrentScope scope(_app);
    f->Type(chars);
    f->EndEdit();
  }
  // A paste: the field's text replaced at once.
  void Paste(std::string_view path, const std::string& text) {
    InputField* f = Field(path);
    if (!f) return;
    App::CurrentScope scope(_app);
    f->SetText(text);
    f->EndEdit();
  }

  std::string Dump() const {
    std::string out;
    for (Canvas* c : _app.FindObjectsOfType<Canvas>()) out += UiDump::Dump(c->gameObject());
    return out;
  }

 private:
  static GameObject* Below(GameObject& go, const std::string& name, bool activeOnly, bool includeSelf) {
    if (activeOnly && !go.activeInHierarchy()) return nullptr;
    if (includeSelf && go.name() == name) return &go;
    for (Transform* c : go.transform().children())
      if (GameObject* f = Below(c->gameObject(), name, activeOnly, true)) return f;
    return nullptr;
  }

  InputField* Field(std::string_view path) {
    GameObject* go = Find(path);
    InputField* f = go && go->activeInHierarchy() ? go->GetComponent<InputField>() : nullptr;
    if (!f) ADD_FAILURE() << "no shown input field " << path << "\n" << Dump();
    return f;
  }

  bool ClickObject(GameObject* go, const std::string& what) {
    if (!go || !go->activeInHierarchy()) {
      ADD_FAILURE() << "nothing shown to click at " << what << "\n" << Dump();
      return false;
    }
    auto* button = go->GetComponent<Button>();
    auto* rect = go->GetComponent<RectTransform>();
    auto* canvas = go->GetComponentInParent<Canvas>();
    if (!button || !rect || !canvas) {
      ADD_FAILURE() << what << " is not a button on a canvas";
      return false;
    }
    bool hit = false;
    Subscription probe = button->onClick.Subscribe([&] { hit = true; });
    App::CurrentScope scope(_app);
    canvas->ClickAt(rect->rect().center());
    if (!hit) ADD_FAILURE() << "the click at " << what << " did not reach it\n" << Dump();
    return hit;
  }

  App& _app;
};

}  // namespace doz::test
