#pragma once
// The pick-ups the master leaves in every room: the key ("boost_Key") and the
// first-aid kit ("boost_FirstAidKit"), each a BoostItem the local character's
// pick-up detector takes by its tag ("Key", "FirstAidKit").
namespace doz {

class App;

inline constexpr const char* KeyTag = "Key";
inline constexpr const char* FirstAidKitTag = "FirstAidKit";

void RegisterItemTemplates(App& app);

}  // namespace doz
