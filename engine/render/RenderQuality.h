#pragma once
// The picture quality the player chose in the settings (low, medium, high),
// kept in the profile. The settings screen writes it; the renderer reads it
// every frame, so a change shows at once.
#include "engine/KeyValueStore.h"

namespace doz {

enum class RenderQuality { Low = 0, Medium = 1, High = 2 };

// The profile key: an int 0..2; medium when unset or out of range.
inline constexpr const char* RenderQualityKey = "RenderQuality";

inline const char* RenderQualityName(RenderQuality q) {
  switch (q) {
    case RenderQuality::Low: return "low";
    case RenderQuality::Medium: return "medium";
    case RenderQuality::High: return "high";
  }
  return "medium";
}

inline RenderQuality StoredRenderQuality(const KeyValueStore& store) {
  int v = store.GetInt(RenderQualityKey, static_cast<int>(RenderQuality::Medium));
  return v >= 0 && v <= 2 ? static_cast<RenderQuality>(v) : RenderQuality::Medium;
}

inline void StoreRenderQuality(KeyValueStore& store, RenderQuality q) {
  store.SetInt(RenderQualityKey, static_cast<int>(q));
  (void)store.Save();
}

}  // namespace doz
