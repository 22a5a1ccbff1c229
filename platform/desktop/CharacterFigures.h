#pragma once
// The characters drawn as jointed figures. The templates build every
// character from a few primitives (a body, a head, the worn items, the
// weapons in the hand); this reads those pieces and the Animator's state and
// draws, in their place, a figure on one rig: pelvis, spine, head, two legs
// (thigh, shin, foot) and two arms (upper arm, forearm, hand).
//   - Human: the worn items stay where they were made (hat and hair on the
//     head, shirt on the chest, shorts on the pelvis) and follow their bone;
//     trousers, shoes and sleeves colour the limbs; the weapon in the hand
//     follows the right hand. The ragdoll's bones wear the same colours.
//   - Zombie: the human rig at the zombie's height, arms forward, a shuffle.
//   - Dozivaduv: the rig with long limbs under its neck; its head and spring
//     are the game's own objects and are drawn as they are.
// Feet do not slide: a foot set down stays where it was set in the world
// until the stride lifts it, and each leg reaches its foot by two-bone IK.
// The stride follows the ground speed the figure really moved (so it fits
// the owner's and the replicated copies alike), the playback speed of the
// Animator scales it (0 freezes the pose), and the Animator's current clip
// gives the swing, carry, strike, flinch, charge and knock-out poses.
// It only looks at the scene; it changes nothing in it.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/render/MeshRenderer.h"

namespace doz {
class App;
class Animator;
class Transform;
}  // namespace doz

namespace doz::desktop {

struct FigurePart {
  PrimitiveMesh mesh = PrimitiveMesh::Box;
  glm::mat4 world{1};  // the part's frame at its centre, without the mesh's size
  glm::vec3 size{1};
  const std::string* material = nullptr;
};

class CharacterFigures {
 public:
  enum class Kind { Human, Zombie, Monster };

  // Poses every character for this frame: `out` gets the figures' parts,
  // `claimed` the renderers drawn by them (the frame skips those).
  void Pose(const App& app, std::vector<FigurePart>& out, std::unordered_set<const MeshRenderer*>& claimed);

  // What a test can look at: where a character's feet are (world) and
  // whether each is set down.
  struct Feet {
    glm::vec3 left{0}, right{0};
    bool leftDown = true, rightDown = true;
    Kind kind = Kind::Human;
  };
  std::optional<Feet> FeetOf(const Transform& root) const;

 private:
  struct Foot {
    glm::vec3 at{0};    // ground point under the ankle, world
    glm::vec3 from{0};  // where the swing began
    bool down = true;
    float lift = 0;  // height of the sole above the ground
  };
  struct State {
    bool init = false;
    glm::vec3 lastPos{0};
    glm::vec3 velocity{0};
    float phase = 0;
    float clock = 0;
    bool moving = false;
    uint32_t seen = 0;
    Foot feet[2];
    // The look of the last living frame, for the ragdoll.
    std::string skin, torso, pelvis, legs, shoes;
  };
  struct Rig;
  void PoseOne(const App& app, Kind kind, const Animator& anim, const Transform& root, const Transform& model, State& s,
               float dt, std::vector<FigurePart>& out, std::unordered_set<const MeshRenderer*>& claimed);

  std::unordered_map<uint64_t, State> _states;
  uint32_t _frame = 0;
};

}  // namespace doz::desktop
