// The production templates agree on layers and tags: every creature on its
// layer with its tag, every target list, trigger and mask naming what the
// other side carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "content/Content.h"
#include "content/DovedozozTemplate.h"
#include "content/HumanTemplate.h"
#include "content/WorldConventions.h"
#include "content/ZombieTemplate.h"
#include "dovedozoz/DovedozozAttackController.h"
#include "dovedozoz/DovedozozController.h"
#include "dovedozoz/DovedozozFreezeZone.h"
#include "enemies/HunterHeadController.h"
#include "enemies/HunterLookController.h"
#include "enemies/ZombieLookController.h"
#include "engine/App.h"
#include "engine/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "player/AttackTrigger.h"
#include "player/CameraController.h"
#include "player/DovedozozAimTarget.h"
#include "player/FootstepController.h"
#include "player/PickUpDetector.h"
#include "player/PlayerAttacker.h"
#include "player/Prey.h"
#include "session/Trigger.h"

namespace doz::test {
namespace {

// Member order matters: scope is built from app, so app has to be declared first, and both exist
// before the constructor body registers the templates. On destruction the scope ends before the
// app does.
struct Content {
  App app{AppConfig{.name = "content", .seed = 3}};
  App::CurrentScope scope{app};
  Content() { RegisterContent(app); }
  GameObject& Make(const char* name) {
    GameObject* go = app.Instantiate(name, Vec3(0), Quat(1, 0, 0, 0));
    EXPECT_NE(go, nullptr) << name;
    return *go;
  }
};

bool Has(const std::vector<std::string>& list, std::string_view tag) {
  return std::find(list.begin(), list.end(), tag) != list.end();
}

// The layers of every collider a creature carries, its lock-on spheres and fallen body included.
uint32_t ColliderLayers(GameObject& go) {
  // Masks are joined with OR, so several colliders on one layer count once and an object without
  // colliders gives 0.
  uint32_t m = 0;
  for (Collider* c : go.GetComponentsInChildren<Collider>(true)) m |= LayerMask::Of(c->gameObject().layer());
  return m;
}

// Tag and layer are checked together because the tag alone does not separate the creatures: three
// of the four carry "Enemy", and only the layer tells a zombie from the other two.
TEST(WorldConventions, EveryCreatureStandsOnItsLayerWithItsTag) {
  struct Case {
    const char* templateName;
    const char* tag;
    int layer;
  };
  Content c;
  for (const Case& k :
       {Case{HumanTemplateName, "Player", world::PlayerLayer}, Case{DovedozozTemplateName, "Enemy", world::HunterLayer},
        Case{HunterTemplateName, "Enemy", world::HunterLayer}, Case{ZombieTemplateName, "Enemy", world::EnemyLayer}}) {
    SCOPED_TRACE(k.templateName);
    GameObject& go = c.Make(k.templateName);
    EXPECT_EQ(go.tag(), k.tag);
    EXPECT_EQ(go.layer(), k.layer);
  }
  // Named once, whoever registers first.
  PhysicsLayers& layers = PhysicsLayers::Of(c.app);
  // The numbers are written out instead of taken from the world constants, so renumbering a layer
  // fails here even when templates and masks still agree with each other.
  for (auto [name, layer] :
       {std::pair{"Environment", 8}, std::pair{"Player", 9}, std::pair{"Hunter", 10}, std::pair{"Enemy", 11},
        std::pair{"Item", 12}, std::pair{"HunterGhost", 13}, std::pair{"Ragdoll", 14}, std::pair{"AimTarget", 15},
        std::pair{"Cage", 16}, std::pair{"Ignore Raycast", 2}})
    EXPECT_EQ(layers.NameToLayer(name), layer) << name;
  // Layer names and collision pairs belong to one app. This second app registers the zombie
  // templates alone, which must be enough to name the layers and switch off the ghost and player
  // pair, though a zombie stands on neither.
  App alone{AppConfig{.name = "alone", .seed = 1}};
  RegisterZombieTemplates(alone);
  EXPECT_EQ(PhysicsLayers::Of(alone).NameToLayer("Enemy"), world::EnemyLayer);
  EXPECT_FALSE(PhysicsLayers::Of(alone).Collides(world::HunterGhostLayer, world::PlayerLayer));
}

// Expected values are mostly read from live objects built in one app, so a tag or layer changed on
// one side only shows up as a mismatch with the other side.
TEST(WorldConventions, TargetListsTriggersAndAimNameWhatTheOtherSideCarries) {
  Content c;
  GameObject& human = c.Make(HumanTemplateName);
  GameObject& monster = c.Make(DovedozozTemplateName);
  GameObject& zombie = c.Make(ZombieTemplateName);

  // The human's weapons hurt zombies and the Dozivaduv, never another human.
  auto* attacker = human.GetComponent<PlayerAttacker>();
  ASSERT_NE(attacker, nullptr);
  // An empty weapon list would let the loop below pass without checking anything.
  ASSERT_FALSE(attacker->_weapons.empty());
  for (auto& w : attacker->_weapons) {
    AttackTrigger* t = w->attackTrigger.Get();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(Has(t->_targetTags, zombie.tag()));
    EXPECT_TRUE(Has(t->_targetTags, monster.tag()));
    EXPECT_FALSE(Has(t->_targetTags, human.tag()));
  }
  // Attack mode turns toward zombies and the solid Dozivaduv, not toward its ghost.
  EXPECT_TRUE(attacker->ZombieLayer() & LayerMask::Of(zombie.layer()));
  EXPECT_TRUE(attacker->ZombieLayer() & LayerMask::Of(monster.layer()));
  EXPECT_FALSE(attacker->ZombieLayer() & LayerMask::Of(world::HunterGhostLayer));

  // The zombie bites humans.
  auto* bite = zombie.GetComponentInChildren<AttackTrigger>(true);
  ASSERT_NE(bite, nullptr);
  EXPECT_TRUE(Has(bite->_targetTags, human.tag()));

  // The traps' tag enumeration names the humans and the creatures they fight.
  EXPECT_EQ(TagName(Tag::Player), human.tag());
  EXPECT_EQ(TagName(Tag::Enemy), zombie.tag());
  EXPECT_EQ(TagName(Tag::Enemy), monster.tag());

  // The Dozivaduv: freezes humans, locks on their aim spheres, opens doors with its "Hunter" trigger.
  auto* dc = monster.GetComponent<DovedozozController>();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->States()->Parts().aoeFreezeTrigger->colliderTag, human.tag());
  ASSERT_NE(dc->States()->Parts().doorTrigger.Get(), nullptr);
  EXPECT_EQ(dc->States()->Parts().doorTrigger->gameObject().tag(), "Hunter");
  EXPECT_EQ(dc->States()->Parts().hunterAreaTrigger->tag(), "HunterArea");
  // The controller's parts hold layers by name while objects hold them by number, so the number is
  // turned back into its name for the comparison. A rename on one side only fails here.
  EXPECT_EQ(dc->States()->Parts().ghostLayerName, PhysicsLayers::Of(c.app).Name(world::HunterGhostLayer));
  EXPECT_EQ(dc->States()->Parts().dovedozozDefaultLayerName, PhysicsLayers::Of(c.app).Name(monster.layer()));
  auto aims = human.GetComponentsInChildren<DovedozozAimTarget>(true);
  ASSERT_FALSE(aims.empty());
  uint32_t headMask = monster.GetComponent<HunterHeadController>()->HeadCollisionLayers();
  for (DovedozozAimTarget* aim : aims) {
    // The tag the attack looks for comes from tuning, so it is compared with what each sphere
    // really carries. The layer check after it is separate: a sphere with the right tag on a layer
    // outside the mask would still be missed by the ray.
    EXPECT_EQ(aim->gameObject().tag(), monster.GetComponent<DovedozozAttackController>()->Tuning().aimTargetTag);
    EXPECT_TRUE(headMask & LayerMask::Of(aim->gameObject().layer())) << "the aim ray sees the lock-on spheres";
  }
  // The head stops at walls, not at bodies.
  EXPECT_TRUE(headMask & LayerMask::Of(world::EnvironmentLayer));
  // The human and the zombie add only their root layer here. The human's full collider set would
  // include the lock-on spheres, which the loop above requires the same mask to hit.
  EXPECT_FALSE(headMask & (ColliderLayers(monster) | LayerMask::Of(human.layer()) | LayerMask::Of(zombie.layer())));

  // Sight rays: walls and humans, never the seer's own kind.
  for (uint32_t sight : {zombie.GetComponent<ZombieLookController>()->_raycastMask,
                         monster.GetComponent<HunterLookController>()->_raycastMask}) {
    EXPECT_TRUE(sight & LayerMask::Of(world::EnvironmentLayer));
    EXPECT_TRUE(sight & LayerMask::Of(human.layer()));
    // Both seers are tested against both creatures' colliders, so neither sees the other kind
    // either. The ghost layer is added by hand because a freshly built monster stands on
    // HunterLayer and its colliders need not show it.
    EXPECT_FALSE(sight & (ColliderLayers(zombie) | ColliderLayers(monster) | LayerMask::Of(world::HunterGhostLayer)));
  }

  // Keys and kits: the detector asks for the tags the pick-ups carry.
  auto* detector = human.GetComponentInChildren<PickUpDetector>(true);
  ASSERT_NE(detector, nullptr);
  EXPECT_EQ(detector->_keyTag, world::KeyTag);
  EXPECT_EQ(detector->_firstAidKitTag, world::FirstAidKitTag);
}

TEST(WorldConventions, TheCameraAndTheFootstepsMeetTheLevelOnlyNeverACreature) {
  Content c;
  GameObject& human = c.Make(HumanTemplateName);
  GameObject& monster = c.Make(DovedozozTemplateName);
  GameObject& hunter = c.Make(HunterTemplateName);
  GameObject& zombie = c.Make(ZombieTemplateName);
  GameObject& rig = c.Make(CameraRigTemplateName);
  // Full collider sets are used here, the human's aim spheres included, since neither mask has a
  // reason to hit them.
  uint32_t creatures = ColliderLayers(human) | ColliderLayers(monster) | ColliderLayers(hunter) |
                       ColliderLayers(zombie) | LayerMask::Of(world::HunterGhostLayer);
  uint32_t camera = rig.GetComponent<CameraController>()->colliderLayer;
  uint32_t steps = human.GetComponent<FootstepController>()->_surfaceLayerMask;
  for (uint32_t mask : {camera, steps}) {
    EXPECT_EQ(mask & creatures, 0u);
    EXPECT_TRUE(mask & LayerMask::Of(world::EnvironmentLayer));
    EXPECT_FALSE(mask & LayerMask::Of(world::IgnoreRaycastLayer));
  }
  // A caged player's camera looks out through the bars, which still hold every body.
  EXPECT_FALSE(camera & LayerMask::Of(world::CageLayer));
  // The camera mask and the collision pairs are separate settings: leaving the cage layer out of
  // the mask opens the view but must not let bodies through, fallen ones included.
  for (int body : {world::PlayerLayer, world::HunterLayer, world::EnemyLayer, world::RagdollLayer})
    EXPECT_TRUE(PhysicsLayers::Of(c.app).Collides(world::CageLayer, body)) << body;
}

// A copy of the shipped assets with one tuning file's value replaced.
struct EditedAssets {
  // The object's address in the name keeps two live copies in one process apart. A later copy may
  // get the same address, so the destructor has to remove the folder first: a recursive copy
  // without an overwrite option fails on files that already exist.
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("doz-tags-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
  EditedAssets(const std::string& file, const std::string& from, const std::string& to) {
    std::filesystem::copy(Resources::DefaultRoot(), root, std::filesystem::copy_options::recursive);
    std::ifstream in(root / file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the first match is replaced. If the shipped text is spaced differently, find returns
    // npos; the expectation reports it and the guard skips replace, which would throw at that
    // position, so the file is written back unchanged.
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    // The temporary stream closes at the end of this statement, so the edit is on disk before an
    // app reads the folder.
    std::ofstream(root / file) << text;
  }
  ~EditedAssets() { std::filesystem::remove_all(root); }
};

TEST(WorldConventions, ATuningFileThatNamesATagNoObjectCarriesLeavesItsTemplateUnregistered) {
  struct Case {
    // from and to hold the JSON key together with its value, so the search cannot stop at the same
    // tag under another key.
    const char *file, *from, *to, *templateName, *message;
  };
  for (const Case& k :
       {Case{"config/player.json", R"("weaponTargetTags": ["Enemy"])", R"("weaponTargetTags": ["Zombie"])",
             HumanTemplateName, "weaponTargetTags names \"Zombie\""},
        Case{"config/enemies.json", R"("targetTags": ["Player"])", R"("targetTags": ["Human"])", ZombieTemplateName,
             "zombie.targetTags names \"Human\""},
        Case{"config/dovedozoz.json", R"("aimTargetTag": "AimTarget")", R"("aimTargetTag": "Head")",
             DovedozozTemplateName, "attack.aimTargetTag must be \"AimTarget\""}}) {
    SCOPED_TRACE(k.file);
    // Declared before the app so that it is destroyed after it: the folder stays in place for the
    // app's whole life.
    EditedAssets assets(k.file, k.from, k.to);
    App app{AppConfig{.name = "edited", .assetsDir = assets.root, .seed = 2}};
    // A bad tag does not stop registration with an exception. It leaves a log message naming the
    // setting, and the template stays unknown, so Instantiate returns null.
    RegisterContent(app);
    EXPECT_TRUE(app.Log().Contains(k.message));
    EXPECT_EQ(app.Instantiate(k.templateName), nullptr);
  }
  // The shipped files name only the world's tags.
  App app{AppConfig{.name = "shipped", .seed = 2}};
  RegisterContent(app);
  for (const char* name : {HumanTemplateName, ZombieTemplateName, DovedozozTemplateName})
    EXPECT_NE(app.Instantiate(name), nullptr) << name;
  // Creature names are not tags. Zombies and the Dozivaduv both carry "Enemy", which is why
  // "Zombie" in the first case above is refused.
  EXPECT_FALSE(world::IsWorldTag("Zombie"));
  EXPECT_FALSE(world::IsWorldTag("Dovedozoz"));
}

}  // namespace
}  // namespace doz::test
