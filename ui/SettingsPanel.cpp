/*
 * Builds the settings screen in code and keeps its controls in step with the stored settings.
 * Build creates the widgets and wires each one to a callback; Show then fills them from the audio
 * manager, the player data and the store. An edit goes straight to the service or store behind it,
 * with no apply step, while SelectLanguage, ShowQuality and ShowInvertLook only repaint. Build has
 * to run before Show, because Show skips widgets whose Ref is still empty.
 */
#include "ui/SettingsPanel.h"

#include "engine/App.h"
#include "engine/KeyValueStore.h"
#include "engine/render/RenderQuality.h"
#include "progression/PlayerData.h"
#include "services/AudioManager.h"
#include "services/LocalizationManager.h"
#include "ui/LocalizedText.h"
#include "ui/MenuPanel.h"
#include "ui/UiFactory.h"

namespace doz {

namespace {
// A code without a case reads as English. Each code in LanguageCodes has its case here, so a
// language added there needs one too, or its button would carry the English name.
const char* LanguageKey(int code) {
  switch (code) {
    case 1: return "language_Arabic";
    case 10: return "language_English";
    case 14: return "language_French";
    case 15: return "language_German";
    case 20: return "language_Indonesian";
    case 28: return "language_Portuguese";
    case 30: return "language_Russian";
    case 34: return "language_Spanish";
  }
  return "language_English";
}
}  // namespace

// The order here is the order of the buttons from left to right; SelectLanguage falls back to 10,
// so that code has to stay in the list.
const std::vector<int>& SettingsPanel::LanguageCodes() {
  static const std::vector<int> kCodes{10, 30, 14, 15, 34, 1, 28, 20};
  return kCodes;
}

void LanguageButton::SetSelected(bool selected) {
  // Every button keeps its name (a player looks for his own language); the
  // selected one is the white one in the frame.
  if (Text* t = _text.Get()) {
    t->gameObject().SetActive(true);
    t->SetColor(selected ? UiColors::Black : UiColors::White);
  }
  if (GameObject* f = _frame.Get()) f->SetActive(selected);
  if (Image* bg = _background.Get()) bg->SetColor(selected ? UiColors::White : UiColors::Black);
}

void SettingsPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::TopBand(30, 80), "settingsTitle", 52);

  // Makes a label and a slider on one row at height y. The slider starts with the range 0 to 1 at
  // value 1; Show puts the stored value in later.
  auto slider = [&](const char* name, const char* key, float y, std::function<void(float)> f) {
    UiFactory::AddLocalizedText(root, std::string(name) + "Label", Layout::Center(-450, y, 400, 60), key, 30);
    return &UiFactory::AddSlider(root, std::string(name) + "Slider", Layout::Center(150, y, 700, 40), 0, 1, 1,
                                 std::move(f));
  };
  // The slider callbacks run after Build has returned, so they hold the app by pointer and make it
  // current themselves: the static accessors they call take no app argument.
  App* a = &app();
  _voice = slider("Voice", "settingsVoiceVolume", 300, [a](float v) {
    App::CurrentScope scope(*a);
    if (AudioManager* audio = AudioManager::Instance()) audio->SetVoiceVolume(v);
  });
  _sound = slider("Sound", "settingsSoundVolume", 200, [a](float v) {
    App::CurrentScope scope(*a);
    if (AudioManager* audio = AudioManager::Instance()) audio->SetSoundVolume(v);
  });
  _sensitivity = slider("Sensitivity", "settingsSensitivity", 100, [a](float v) {
    App::CurrentScope scope(*a);
    PlayerData::SetLookSense(v);
  });
  // The helper gave the slider 0 to 1; sensitivity runs from 0.1 to 3.0, so dragging can never
  // bring it down to zero.
  if (Slider* s = _sensitivity.Get()) s->SetRange(0.1f, 3.0f);
  // Invert look: a switch beside the sensitivity, its mark shown when on.
  _invert = &UiFactory::AddButton(
      root, "InvertLookButton", Layout::Center(700, 100, 300, 70), "settingsInvertLook", [this] { OnInvertLook(); },
      UiColors::Frame, 26);
  _invertMark =
      &UiFactory::AddImage(_invert->gameObject(), "Mark", Layout::At({0, 0.5f}, {8, 0}, {16, 50}), UiColors::Good)
           .gameObject();

  UiFactory::AddLocalizedText(root, "LanguageLabel", Layout::Center(0, 0, 600, 60), "settingsLanguage", 34);
  _buttons.clear();
  const auto& codes = LanguageCodes();
  for (size_t i = 0; i < codes.size(); ++i) {
    int code = codes[i];
    // Buttons 170 wide at a step of 180 leave gaps of 10 and a centred row: the first sits at
    // -630, the eighth at -630 + 180 * 7 = 630. Another language would need a new start or step.
    float x = -630 + 180.0f * static_cast<float>(i);
    Button& btn = UiFactory::AddButton(
        root, "Language_" + std::to_string(code), Layout::Center(x, -120, 170, 120), "",
        [this, code] { OnLanguageClicked(code); }, UiColors::Black);
    auto& lb = btn.gameObject().AddComponent<LanguageButton>();
    lb._language = code;
    lb._background = btn.GetComponent<Image>();
    lb._frame = &UiFactory::AddImage(btn.gameObject(), "Frame", Layout::Stretch(-4), UiColors::Accent, "shape:frame")
                     .gameObject();
    // The frame is decoration lying over the button, so it is kept out of pointer hits.
    lb._frame->GetComponent<Image>()->SetRaycastTarget(false);
    // Each language's name is written in that language.
    lb._text = &UiFactory::AddLocalizedText(btn.gameObject(), "Label", Layout::Stretch(6), LanguageKey(code), 22,
                                            UiColors::Black);
    lb._panel = this;
    _buttons.push_back(&lb);
  }
  UiFactory::AddLocalizedText(root, "QualityLabel", Layout::Center(-450, -260, 400, 60), "settingsQuality", 30);
  _qualityButtons.clear();
  const char* qualityKeys[] = {"settingsQualityLow", "settingsQualityMedium", "settingsQualityHigh"};
  // The number is cast to RenderQuality and also indexes qualityKeys, so both must keep the same
  // order. The buttons sit at -50, 210 and 470.
  for (int level = 0; level < 3; ++level) {
    Button& btn =
        UiFactory::AddButton(root, std::string("Quality_") + RenderQualityName(static_cast<RenderQuality>(level)),
                             Layout::Center(-50 + 260.0f * static_cast<float>(level), -260, 240, 70),
                             qualityKeys[level], [this, level] { OnQualityClicked(level); });
    // Only the background is kept, and its place in the vector is the level; ShowQuality compares
    // the two.
    _qualityButtons.emplace_back(btn.GetComponent<Image>());
  }
  UiFactory::AddButton(root, "BackButton", Layout::At({0, 0}, {40, 40}, {260, 90}), "back", [this] { OnBack(); });
}

void SettingsPanel::Show() {
  Panel::Show();
  App::CurrentScope scope(app());
  if (AudioManager* audio = AudioManager::Instance()) {
    // Set without notify, here and below, so that filling in a slider does not run its callback
    // and write the value back.
    if (Slider* s = _voice.Get()) s->SetValueWithoutNotify(audio->VoiceVolume());
    if (Slider* s = _sound.Get()) s->SetValueWithoutNotify(audio->SoundVolume());
  } else {
    // Without the mixer the stored values still show.
    if (Slider* s = _voice.Get()) s->SetValueWithoutNotify(app().Store().GetFloat("VoiceVolume", 1));
    if (Slider* s = _sound.Get()) s->SetValueWithoutNotify(app().Store().GetFloat("SoundVolume", 1));
  }
  if (Slider* s = _sensitivity.Get()) s->SetValueWithoutNotify(PlayerData::LookSense());
  ShowInvertLook();
  // Until the player has picked a language, the device's own is marked. This marks a button only;
  // nothing is switched or stored.
  SelectLanguage(PlayerData::IsLanguageSelected() ? PlayerData::Language() : app().Device().systemLanguage);
  ShowQuality(static_cast<int>(StoredRenderQuality(app().Store())));
}

// A level outside 0 to 2 is dropped before it can be cast and stored.
void SettingsPanel::OnQualityClicked(int level) {
  if (level < 0 || level > 2) return;
  StoreRenderQuality(app().Store(), static_cast<RenderQuality>(level));
  ShowQuality(level);
}

void SettingsPanel::ShowQuality(int level) {
  _quality = level;
  for (size_t i = 0; i < _qualityButtons.size(); ++i)
    if (Image* img = _qualityButtons[i].Get())
      img->SetColor(static_cast<int>(i) == level ? UiColors::Accent : UiColors::Button);
}

// Takes two passes: the first asks whether any button has this code, the second marks exactly that
// one. A code without a button, say 22, becomes 10, so English is marked and SelectedLanguage
// returns 10.
void SettingsPanel::SelectLanguage(int code) {
  bool found = false;
  for (auto& b : _buttons)
    if (LanguageButton* lb = b.Get(); lb && lb->_language == code) found = true;
  if (!found) code = 10;
  _selected = code;
  for (auto& b : _buttons)
    if (LanguageButton* lb = b.Get()) lb->SetSelected(lb->_language == code);
}

// The language changes here and not in SelectLanguage, because Show also calls that one and
// opening the panel must not switch anything.
void SettingsPanel::OnLanguageClicked(int code) {
  UiLanguage::Switch(app(), code);
  SelectLanguage(code);
}

// Flips the stored flag, then redraws the mark from the stored value, so the panel holds no copy
// that could drift.
void SettingsPanel::OnInvertLook() {
  App::CurrentScope scope(app());
  PlayerData::SetInvertLook(!PlayerData::InvertLook());
  ShowInvertLook();
}

void SettingsPanel::ShowInvertLook() {
  App::CurrentScope scope(app());
  if (GameObject* mark = _invertMark.Get()) mark->SetActive(PlayerData::InvertLook());
}

void SettingsPanel::OnBack() {
  Hide();
  // Opened from a match it returns to the game menu.
  Scene* scene = app().Scenes().ActiveScene();
  // Build index 0 takes the path to the menu's start panel, and so does having no active scene. In
  // any other scene gameMenuPanel is shown; if it was not set, the settings just close.
  if (scene && scene->buildIndex() != 0) {
    if (Panel* menu = gameMenuPanel.Get()) menu->Show();
    return;
  }
  if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->startPanel);
}

}  // namespace doz
