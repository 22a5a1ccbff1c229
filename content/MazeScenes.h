#pragma once
// The two scenes. "Menu" (build index 0) makes the program-wide singletons,
// which survive scene loads and destroy a later duplicate of themselves:
// NetworkManager, AudioManager, AdsManager, AnalyticManager and
// AchievementManager. "Maze" makes the match: the maze generator with its
// replicated view, the maze root with the navigation surface, the roster
// (PlayerManager) and the zombie rules (ZombieManager).
namespace doz {

class App;

inline constexpr const char* MenuSceneName = "Menu";
inline constexpr const char* MazeSceneName = "Maze";

void RegisterScenes(App& app);

}  // namespace doz
