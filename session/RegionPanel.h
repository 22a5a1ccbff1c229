#pragma once
// The region choice: one button per configured region code. Applying a new
// region stores it and reconnects; the current one changes nothing.
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Ref.h"
#include "ui/Panel.h"

namespace doz {

class Button;
class Image;
class Text;
class RegionPanel;

class RegionButton : public Component {
 public:
  std::string _regionCode;
  Ref<Text> _regionText;
  Ref<Image> _backImage;
  Ref<Button> _btn;
  Ref<RegionPanel> _rootPanel;

  void SetSelected(bool selected);
};

class RegionPanel : public Panel {
 public:
  explicit RegionPanel(std::vector<std::string> regions = {"eu", "us", "asia"}) : _regions(std::move(regions)) {}

  void Build();
  void Show() override;
  void Refresh() override;

  void Select(const std::string& code);
  void OnApplyClicked();
  void OnBackClicked() { Hide(); }
  const std::string& SelectedRegion() const { return _selectedRegion; }

  // The region stored by the last apply; empty when none was chosen.
  static std::string StoredRegion(App& app);

 private:
  void FinishReconnect();

  std::vector<std::string> _regions;
  std::vector<Ref<RegionButton>> _regionButtons;
  std::string _selectedRegion;
  Subscription _connected, _failed;
};

}  // namespace doz
