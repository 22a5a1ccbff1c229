#pragma once
// The first screen of the app: it connects to the room service and waits
// (at most _maxLoadingTime seconds) for the connection and the adverts
// before it gives way to the start panel.
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "ui/Panel.h"

namespace doz {

class Image;

class InitialPanel : public Panel {
 public:
  // Configured.
  float _maxLoadingTime = 10.0f;

  void Build();
  void Show() override;
  void Hide() override;
  void Start() override;
  void Update() override;

  float Progress() const;

 private:
  Routine ConnectLater();
  void GoOn();

  Ref<Image> _progressImage;
  float _timer = 0;
  bool _isCallback = false;
  bool _isAdsLoaded = false;
  Subscription _connected, _adsLoaded;
};

}  // namespace doz
