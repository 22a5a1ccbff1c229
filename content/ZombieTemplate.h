#pragma once
// The zombie ("Zombie"): a replicated room object built from
// "config/enemies", with the maze's spawn points given to the zombies as
// their posts.
namespace doz {

class App;

// Registers the template and hands the zombies the maze's spawn points. A
// tuning file that does not read is logged, naming the file and the fault,
// and the template stays unregistered.
void RegisterZombieTemplates(App& app);

inline constexpr const char* ZombieTemplateName = "Zombie";

}  // namespace doz
