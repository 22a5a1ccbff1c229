#pragma once
// The column of score notices that fade out: slot 0 is the newest; a new
// notice pushes the others one slot down (the last one falls off). Each slot
// fades at its own speed, faster further down.
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "ui/Panel.h"

namespace doz {

class Text;

struct ScoreNotificationItem {
  Ref<doz::Text> Text;
  std::string Value;
  float Alpha = 0;
  bool IsActive = false;
  float FadeSpeed = 1;
};

class ScoreNotificationBlock : public Panel {
 public:
  // Configuration.
  float _baseFadeSpeed = 0.5f;
  float _fadeRatio = 1.5f;
  std::string _textPartLocalizationKey = "scorePoints";
  std::string _healthRestoredLocalizationKey = "healthRestored";

  // The text widgets of the slots, newest first.
  void SetSlots(std::vector<Ref<Text>> texts);
  void Start() override;
  void Update() override;

  void ShowNotification(int score);
  void ShowHealthRestoredNotification();

  const std::vector<ScoreNotificationItem>& Items() const { return _items; }

 private:
  void SetNewNotification(const std::string& text);
  void Apply(ScoreNotificationItem& item);
  std::vector<ScoreNotificationItem> _items;
};

}  // namespace doz
