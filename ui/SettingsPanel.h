#pragma once
// The settings: voice and sound volumes, look sensitivity and inversion, the
// language among the eight and the picture quality (low, medium, high; kept
// in the profile, the renderer takes it at once). Picking a language redraws
// every text at once.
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
  // 0 low, 1 medium, 2 high.
  void OnQualityClicked(int level);
  int SelectedQuality() const { return _quality; }

 private:
  std::vector<Ref<LanguageButton>> _buttons;
  void ShowInvertLook();
  Ref<Slider> _voice, _sound, _sensitivity;
  Ref<Button> _invert;
  Ref<GameObject> _invertMark;
  int _selected = 10;
  std::vector<Ref<Image>> _qualityButtons;
  int _quality = 1;
  void ShowQuality(int level);
};

}  // namespace doz
