#pragma once
// The settings: voice and sound volumes, look sensitivity and inversion, and the language
// among the eight. Picking a language redraws every text at once.
#include <vector>

#include "engine/Ref.h"
#include "ui/Panel.h"

namespace doz {

class Button;
class Image;
class Slider;
class Text;
class SettingsPanel;

class LanguageButton : public Component {
 public:
  int _language = 10;
  Ref<Text> _text;
  Ref<Image> _background;
  Ref<GameObject> _frame;
  Ref<SettingsPanel> _panel;

  void SetSelected(bool selected);
};

class SettingsPanel : public Panel {
 public:
  // The eight languages, by the platform's codes.
  static const std::vector<int>& LanguageCodes();

  // In the match scene, where back returns.
  Ref<Panel> gameMenuPanel;

  void Build();
  void Show() override;
  void OnLanguageClicked(int code);
  void SelectLanguage(int code);
  void OnBack();
  // Flips the invert-look setting of the profile.
  void OnInvertLook();
  int SelectedLanguage() const { return _selected; }

 private:
  std::vector<Ref<LanguageButton>> _buttons;
  void ShowInvertLook();
  Ref<Slider> _voice, _sound, _sensitivity;
  Ref<Button> _invert;
  Ref<GameObject> _invertMark;
  int _selected = 10;
};

}  // namespace doz
