// The match's content: the lift data and its faults, the lift and its parts
// as built, the pick-ups, and the traps in the production rooms' trap slots.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "content/Content.h"
#include "content/ItemTemplates.h"
#include "content/LiftTemplates.h"
#include "engine/App.h"
#include "engine/Resources.h"
#include "engine/net/ReplicatedView.h"
#include "engine/render/MeshRenderer.h"
#include "match/BoostItem.h"
#include "match/Lift.h"
#include "match/LiftControl.h"
#include "match/LiftSocket.h"
#include "match/PickableObject.h"
#include "match/PlayerCountTrigger.h"
#include "maze/FreezeTrigger.h"
#include "maze/HitTrigger.h"
#include "maze/RoomInteriorSet.h"
#include "maze/RoomObject.h"
#include "maze/SlowingTrigger.h"
#include "maze/SpikesHitCollider.h"
#include "maze/TrapFreezer.h"

namespace doz::test {
namespace {

TEST(MatchContent, LiftDataFaultsNameTheFileAndTheFault) {
  App app{AppConfig{.name = "lift", .seed = 1}};
  auto good = app.Resources().LoadJson("config/lift");
  ASSERT_TRUE(good);
  // The unchanged data must load first, so that each failure below comes from the one change its
  // case makes.
  ASSERT_TRUE(LiftData::FromJson(*good, "config/lift"));
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> spoil;
    const char* fault;
  };
  std::vector<Case> cases = {
      {"no parts", [](nlohmann::json& j) { j["parts"] = nlohmann::json::array(); }, "\"parts\" must list 1 to 6"},
      {"seven parts",
       [](nlohmann::json& j) {
         // Copies of the first part also repeat its name, so this case expects the count to be
         // checked before the names.
         for (int i = 0; i < 4; ++i) j["parts"].push_back(j["parts"][0]);
       },
       "\"parts\" must list 1 to 6"},
      {"a name twice", [](nlohmann::json& j) { j["parts"][1]["name"] = j["parts"][0]["name"]; }, "is taken"},
      {"a mesh", [](nlohmann::json& j) { j["parts"][0]["mesh"] = "Teapot"; }, "\"mesh\" must be"},
      {"a size",
       [](nlohmann::json& j) {
         // One entry that is not a number is enough to refuse the size, and the message must give
         // the index of the part.
         j["parts"][2]["size"] = {0.1, "x", 0.1};
       },
       "parts[2]: size"},
      {"no material", [](nlohmann::json& j) { j["parts"][0].erase("material"); }, "\"material\" must be"},
      {"a door wider than the cabin", [](nlohmann::json& j) { j["cabin"]["doorWidth"] = 9.0; }, "must fit"},
      {"a wall", [](nlohmann::json& j) { j["cabin"]["wall"] = -1; }, "cabin.wall"},
      {"the sockets", [](nlohmann::json& j) { j["sockets"] = 3; }, "\"sockets\" must be an object"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so faults do not add up.
    nlohmann::json j = *good;
    c.spoil(j);
    auto r = LiftData::FromJson(j, "config/lift");
    ASSERT_FALSE(r) << c.what;
    // The message has to name the file as well as the fault, so that whoever edits the data can
    // find the place.
    EXPECT_NE(r.Error().find("config/lift"), std::string::npos) << r.Error();
    EXPECT_NE(r.Error().find(c.fault), std::string::npos) << c.what << ": " << r.Error();
  }
}

// Part names tie the pieces together: a socket requires the name its part has in the data, and the
// pick-up made from that part's template carries the same name.
TEST(MatchContent, TheLiftHasItsCabinButtonAndOneSocketPerPartEachTakingOnlyItsOwnPart) {
  App app{AppConfig{.name = "lift", .seed = 1}};
  App::CurrentScope scope(app);
  // Registers the templates that the Instantiate calls further down look up by name.
  RegisterContent(app);
  auto data = LiftData::Load(app.Resources());
  ASSERT_TRUE(data);
  GameObject* root = nullptr;
  {
    App::BuildScope build(app);
    root = &BuildLift(app, *data);
  }
  Lift* lift = root->GetComponent<Lift>();
  ASSERT_NE(lift, nullptr);
  ASSERT_NE(lift->_counterTrigger.Get(), nullptr);
  ASSERT_NE(lift->_liftControl.Get(), nullptr);
  EXPECT_EQ(lift->_liftDoors.size(), 2u);
  EXPECT_FALSE(lift->_liftControl->IsActive) << "usable only once the lift opens";
  // Includes inactive children, so that a socket that is switched off is still counted.
  std::vector<LiftSocket*> sockets = root->GetComponentsInChildren<LiftSocket>(true);
  // Stops here on a mismatch, since the loop below uses one index for both lists.
  ASSERT_EQ(sockets.size(), data->parts.size());
  // Scene views in a fixed order: the lift, its button, then the sockets in part order.
  std::vector<ViewId> ids = {root->GetComponent<net::ReplicatedView>()->Id(),
                             lift->_liftControl->GetComponent<net::ReplicatedView>()->Id()};
  for (size_t i = 0; i < sockets.size(); ++i) {
    EXPECT_EQ(sockets[i]->requiredItemData.name, data->parts[i].name);
    EXPECT_EQ(sockets[i]->taskIndex, static_cast<int32_t>(i));
    ids.push_back(sockets[i]->GetComponent<net::ReplicatedView>()->Id());
  }
  // The ids must be consecutive: if the lift has n, its button has n + 1 and the first socket n +
  // 2. Building a new view between them, or in another order, would break this.
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[i - 1] + 1);
  for (size_t i = 0; i < data->parts.size(); ++i) {
    GameObject* part = app.Instantiate(LiftPartTemplateName(static_cast<int>(i)));
    ASSERT_NE(part, nullptr);
    auto* pickable = part->GetComponent<PickableObject>();
    ASSERT_NE(pickable, nullptr);
    EXPECT_EQ(pickable->itemData.name, data->parts[i].name);
    EXPECT_TRUE(part->CompareTag("Item"));
    // The item names a second template, for the object shown while it is carried; that one must be
    // registered too.
    EXPECT_TRUE(app.Templates().Has(pickable->itemData.carryingObjectTemplate));
    EXPECT_NE(part->GetComponentInChildren<MeshRenderer>(), nullptr);
  }
  // The key and the first aid kit are boost items, told apart by their tags.
  for (auto [name, tag] : {std::pair{RoomObject::KeyTemplateName, KeyTag},
                           std::pair{RoomObject::FirstAidKitTemplateName, FirstAidKitTag}}) {
    GameObject* item = app.Instantiate(name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_NE(item->GetComponent<BoostItem>(), nullptr) << name;
    EXPECT_TRUE(item->CompareTag(tag)) << name;
    EXPECT_NE(item->GetComponentInChildren<MeshRenderer>(true), nullptr) << name;
  }
}

TEST(MatchContent, EveryTrapSlotOfTheProductionRoomsHoldsOneTrapAndAllFourKindsAreThere) {
  App app{AppConfig{.name = "traps", .seed = 1}};
  App::CurrentScope scope(app);
  RegisterContent(app);
  std::set<std::string> kinds;
  int rooms = 0;
  // Goes over every registered template and keeps those that make a room, so a new production room
  // is checked without a change here.
  for (const std::string& name : app.Templates().Names()) {
    GameObject* go = app.Instantiate(name);
    RoomObject* room = go ? go->GetComponent<RoomObject>() : nullptr;
    if (!room) continue;
    ++rooms;
    for (int32_t s = 0; s < room->SetCount(); ++s)
      for (GameObject* slot : room->GetSet(s)->Traps()) {
        // Each test adds 0 or 1, so the sum is the number of trap kinds in the slot: 0 is an empty
        // slot and 2 or more a mixed one. The slowing trigger may sit on a child, while the other
        // three are looked for on the slot itself.
        int found = (slot->GetComponent<TrapFreezer>() != nullptr) +
                    (slot->GetComponentInChildren<SlowingTrigger>(true) != nullptr) +
                    (slot->GetComponent<SpikesHitCollider>() != nullptr) +
                    (slot->GetComponent<HitTrigger>() != nullptr);
        EXPECT_EQ(found, 1) << name << " set " << s << " " << slot->name();
        if (slot->GetComponent<TrapFreezer>()) {
          kinds.insert("vent");
          // The freezer works through a separate trigger object, so the reference to it must be
          // set.
          EXPECT_NE(slot->GetComponent<TrapFreezer>()->freezeTrigger.Get(), nullptr);
        }
        if (slot->GetComponentInChildren<SlowingTrigger>(true)) kinds.insert("slowing");
        if (slot->GetComponent<SpikesHitCollider>()) kinds.insert("spikes");
        if (slot->GetComponent<HitTrigger>()) kinds.insert("spinner");
        EXPECT_NE(slot->GetComponentInChildren<MeshRenderer>(true), nullptr) << name << " " << slot->name();
      }
  }
  // Without this lower bound the test would pass with no room found at all.
  EXPECT_GE(rooms, 7);
  // Counted over all the rooms together; a single room need not hold every kind.
  EXPECT_EQ(kinds.size(), 4u);
}

}  // namespace
}  // namespace doz::test
