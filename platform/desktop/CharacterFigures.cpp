/*
 * Turns characters found through their Animators into posed parts for the frame. Pose tells the
 * kind from the child objects, keeps a State per character between frames and hands both to
 * PoseOne. That derives the gait from how far the root moved, sets the feet in the world, and then
 * builds pelvis, chest, head, legs and arms in the root's frame. Template renderers that are
 * carried or replaced are entered in claimed. The State also remembers the worn materials, which
 * the ragdoll uses once the model is hidden.
 */
#include "platform/desktop/CharacterFigures.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <numbers>
#include <string_view>

#include "engine/App.h"
#include "engine/anim/Animator.h"
#include "platform/desktop/FrameBuilder.h"

namespace doz::desktop {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const glm::vec3 kUp(0, 1, 0), kRight(1, 0, 0), kForward(0, 0, 1);

// Eases in and out with zero slope at both ends: 0.25 gives 0.0625 * 2.5 = 0.156. Input outside
// 0..1 is clamped, so callers may pass raw ratios.
float Smooth01(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Wraps negative values upwards too: -0.25 gives 0.75.
float Fract(float x) { return x - std::floor(x); }

glm::mat4 Translate(glm::vec3 p) { return glm::translate(glm::mat4(1), p); }
glm::mat4 RotX(float a) { return glm::rotate(glm::mat4(1), a, kRight); }
glm::mat4 RotY(float a) { return glm::rotate(glm::mat4(1), a, kUp); }
glm::mat4 RotZ(float a) { return glm::rotate(glm::mat4(1), a, kForward); }

// The shortest turn from a to b, built as (1 + cosine, cross product) and normalised, which halves
// the angle without trigonometry. Neither vector may be zero, since both are normalised first.
glm::quat FromTo(glm::vec3 a, glm::vec3 b) {
  a = glm::normalize(a);
  b = glm::normalize(b);
  float c = glm::dot(a, b);
  // Opposite vectors have no usable cross product, so this takes half a turn about a side axis.
  // For kUp that is kRight; a vector close to the x axis uses kForward instead.
  if (c < -0.9999f) return glm::angleAxis(kPi, std::abs(a.x) < 0.9f ? kRight : kForward);
  glm::vec3 axis = glm::cross(a, b);
  float w = 1 + c;
  return glm::normalize(glm::quat(w, axis.x, axis.y, axis.z));
}

// A direction of a limb hanging from its joint, turned forward by `pitch`
// (0 down, pi/2 ahead, pi up) and out to the side by `splay` (+x for the right).
glm::vec3 LimbDir(float pitch, float splay) {
  glm::vec3 d(0, -std::cos(pitch), std::sin(pitch));
  d = glm::normalize(d * std::cos(splay) + kRight * std::sin(splay));
  return d;
}

const Transform* Child(const Transform& t, std::string_view name) {
  for (const Transform* c : t.children())
    if (c->gameObject().name() == name) return c;
  return nullptr;
}

// The generation is part of the key, so an object that reuses a freed index does not inherit the
// old character's feet and look.
uint64_t Key(const Transform& t) {
  ObjectId id = t.gameObject().InstanceId();
  return (static_cast<uint64_t>(id.index) << 32) | id.generation;
}

// Callers divide by the result, hence the floor of 0.01. A clip name without a binding counts as
// one second long.
float ClipLength(const Animator& anim, const std::string& name) {
  if (const AnimatorSetup* s = anim.setup())
    for (const auto& b : s->bindings)
      if (b.clip.name == name) return std::max(b.clip.length, 0.01f);
  return 1.0f;
}

bool StartsWith(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

// Visits the active mesh renderers of a subtree.
template <typename F>
void EachRenderer(const Transform& t, F&& f) {
  // An inactive object hides its whole subtree, while a disabled renderer is passed over alone and
  // its children are still visited.
  if (!t.gameObject().activeInHierarchy()) return;
  if (const MeshRenderer* r = t.gameObject().GetComponent<MeshRenderer>(); r && r->enabled()) f(*r);
  for (const Transform* c : t.children()) EachRenderer(*c, f);
}

}  // namespace

// Lengths of one rig, in metres of the character's own frame.
struct CharacterFigures::Rig {
  // These defaults are the size 1 figure; PoseOne compares a character's head or neck height with
  // them to find its scale.
  float hipY = 0.92f, hipHalf = 0.1f, thigh = 0.45f, shin = 0.43f, ankleY = 0.07f;
  float neckY = 1.52f, headY = 1.68f, shoulderY = 1.45f, shoulderHalf = 0.24f, upperArm = 0.29f, foreArm = 0.27f;
  float thighW = 0.17f, shinW = 0.13f, upperArmW = 0.11f, foreArmW = 0.095f, handW = 0.1f;
  glm::vec3 foot{0.12f, 0.08f, 0.26f};
  glm::vec3 pelvisBox{0.36f, 0.24f, 0.23f};
  glm::vec3 torsoBox{0.44f, 0.56f, 0.25f};

  // A new float length has to join this list, or it keeps its size 1 value on scaled characters.
  Rig Scaled(float k) const {
    Rig r = *this;
    for (float* v :
         {&r.hipY, &r.hipHalf, &r.thigh, &r.shin, &r.ankleY, &r.neckY, &r.headY, &r.shoulderY, &r.shoulderHalf,
          &r.upperArm, &r.foreArm, &r.thighW, &r.shinW, &r.upperArmW, &r.foreArmW, &r.handW})
      *v *= k;
    r.foot *= k;
    r.pelvisBox *= k;
    r.torsoBox *= k;
    return r;
  }
};

void CharacterFigures::Pose(const App& app, std::vector<FigurePart>& out,
                            std::unordered_set<const MeshRenderer*>& claimed) {
  ++_frame;
  const float dt = app.Time().deltaTime();
  for (Animator* anim : app.FindObjectsOfType<Animator>()) {
    const Transform& root = anim->transform();
    const Transform* model = Child(root, "Model");
    if (!model) continue;
    const Transform* body = Child(*model, "Body");
    // The child objects decide the kind: Model/Body/Torso is a human, Model/Body with a Spring
    // under the root a monster, and a Model with a Head but no Body a zombie. Other animated
    // objects are left alone and nothing of theirs is claimed.
    Kind kind;
    if (body && Child(*body, "Torso"))
      kind = Kind::Human;
    else if (body && Child(root, "Spring"))
      kind = Kind::Monster;
    else if (!body && Child(*model, "Head"))
      kind = Kind::Zombie;
    else
      continue;
    State& s = _states[Key(root)];
    s.seen = _frame;
    PoseOne(app, kind, *anim, root, *model, s, dt, out, claimed);
  }
  // Forget the characters that are gone.
  if (_frame % 120 == 0) std::erase_if(_states, [&](const auto& kv) { return kv.second.seen + 60 < _frame; });
}

// World positions as the last Pose left them, at the height of the root; a foot's lift is not
// included. Nothing is returned for a root that Pose has not handled or has already forgotten.
std::optional<CharacterFigures::Feet> CharacterFigures::FeetOf(const Transform& root) const {
  auto it = _states.find(Key(root));
  if (it == _states.end() || !it->second.init) return std::nullopt;
  const State& s = it->second;
  return Feet{s.feet[0].at, s.feet[1].at, s.feet[0].down, s.feet[1].down, Kind::Human};
}

void CharacterFigures::PoseOne(const App&, Kind kind, const Animator& anim, const Transform& root,
                               const Transform& model, State& s, float frameDt, std::vector<FigurePart>& out,
                               std::unordered_set<const MeshRenderer*>& claimed) {
  // The rig and its joints live in root space and the feet in world space; rootInv brings the feet
  // over for the leg solution, and rootW takes finished parts back out.
  const glm::mat4 rootW = WorldMatrix(root);
  const glm::mat4 rootInv = glm::inverse(rootW);
  const glm::vec3 pos = root.position();
  const glm::vec3 fwdW = glm::normalize(glm::vec3(rootW * glm::vec4(kForward, 0)));
  const glm::vec3 rightW = glm::normalize(glm::vec3(rootW * glm::vec4(kRight, 0)));
  // The clock and the stride follow the animator's speed, so at 0 they stand still. The velocity
  // below is measured with the unscaled frameDt, because the root moves in real time.
  const float playback = std::clamp(anim.speed(), 0.0f, 3.0f);
  const float dt = frameDt * playback;

  // --- the rig at this character's size ---
  Rig rig;
  float armScale = 1, legScale = 1;
  if (kind == Kind::Zombie) {
    // The head's height gives the scale: a head at 0.84 makes 0.84 / 1.68 = 0.5, a rig of half
    // size.
    if (const Transform* head = Child(model, "Head")) rig = rig.Scaled(head->localPosition().y / rig.headY);
  } else if (kind == Kind::Monster) {
    const Transform* neck = Child(root, "Neck");
    float neckY = neck ? neck->localPosition().y : 1.8f;
    rig = rig.Scaled(neckY / rig.neckY);
    armScale = 1.45f;
    legScale = 1.0f;
    rig.torsoBox.x *= 1.15f;
  }
  // Applied after the overall scaling, so a monster's arms get 1.45 times longer without getting
  // thicker.
  rig.upperArm *= armScale;
  rig.foreArm *= armScale;
  rig.thigh *= legScale;
  rig.shin *= legScale;

  // --- what the templates show: the worn look, read from the active pieces ---
  const std::string* skin = nullptr;
  const std::string* torsoMat = nullptr;
  const std::string* pelvisMat = nullptr;
  const std::string* legMat = nullptr;
  const std::string* shoeMat = nullptr;
  struct Attached {
    const MeshRenderer* r;
    int bone;  // 0 pelvis, 1 chest, 2 head, 3 right hand
  };
  std::vector<Attached> attached;
  bool modelShown = model.gameObject().activeInHierarchy();
  if (modelShown)
    EachRenderer(model, [&](const MeshRenderer& r) {
      // Leg and shoe pieces are claimed as well, though they only lend their material: the limbs
      // built below stand in for them.
      claimed.insert(&r);
      const std::string& name = r.gameObject().name();
      if (kind == Kind::Zombie && &r.transform() == &model) {
        skin = &r.material();
        return;  // the capsule body: the figure replaces it
      }
      if (kind == Kind::Monster && name == "Body") {
        skin = torsoMat = pelvisMat = legMat = shoeMat = &r.material();
        return;
      }
      // Where the piece sits on the standing figure says which bone carries it.
      glm::vec3 c = glm::vec3(rootInv * WorldMatrix(r.transform()) * glm::vec4(r.center(), 1));
      // Dividing by the character's scale lets one set of height limits serve each size. At headY
      // 0.84 a piece centred at 0.55 counts as 1.1 and goes to the chest.
      float y = c.y / (rig.headY / 1.68f);
      if (name == "Head" && !skin) skin = &r.material();
      if (y >= 1.5f) {
        attached.push_back({&r, 2});
      } else if (y >= 1.0f) {
        // The first piece found in a height band names its material; later ones are still attached
        // but do not change it.
        if (!torsoMat) torsoMat = &r.material();
        attached.push_back({&r, 1});
      } else if (y >= 0.65f) {
        if (!pelvisMat) pelvisMat = &r.material();
        attached.push_back({&r, 0});
      } else if (y >= 0.15f) {
        if (!legMat) legMat = &r.material();
      } else if (!shoeMat) {
        shoeMat = &r.material();
      }
    });
  // Parts hold pointers to material names, so these must outlive the call; locals would leave the
  // pointers dangling.
  static const std::string kSkin = "Skin", kZombieCloth = "Zombie_Cloth", kZombiePants = "Zombie_Pants";
  if (kind == Kind::Zombie) {
    torsoMat = &kZombieCloth;
    pelvisMat = legMat = &kZombiePants;
    shoeMat = skin;
  }
  // The order matters: torso and legs fall back to the skin, which must be set by then, and the
  // shoes to the legs. pelvisMat may stay null, which tells the drawing below that a human's
  // pelvis needs filling.
  if (!skin) skin = &kSkin;
  if (!torsoMat) torsoMat = skin;
  if (!legMat) legMat = skin;
  if (!shoeMat) shoeMat = legMat;
  // Copied only while the model shows, so the last worn look survives for the ragdoll after the
  // model is switched off.
  if (modelShown) {
    s.skin = *skin;
    s.torso = *torsoMat;
    s.pelvis = pelvisMat ? *pelvisMat : *legMat;
    s.legs = *legMat;
    s.shoes = *shoeMat;
  }

  // --- the ground speed this frame, and the stride it asks for ---
  glm::vec3 horizontal(0);
  float travelled = 0;  // this frame, along the ground
  bool teleported = false;
  // On first sight there is no earlier position to measure from, so the speed stays zero and the
  // feet start under the hips.
  if (!s.init) {
    s.init = true;
    s.lastPos = pos;
    for (int i = 0; i < 2; ++i) s.feet[i].at = pos + rightW * (i == 0 ? -rig.hipHalf : rig.hipHalf);
  } else if (frameDt > 0) {
    glm::vec3 d = pos - s.lastPos;
    // Only ground movement drives the stride; falling or riding upwards does not make the legs
    // run.
    d.y = 0;
    // More than 3 m in one frame is taken as a jump to another place. Speed and feet are then
    // reset, since a foot left behind would stretch the leg across the gap.
    if (glm::length(d) > 3.0f) {
      teleported = true;
    } else {
      horizontal = d / frameDt;
      travelled = glm::length(d);
    }
    s.lastPos = pos;
  }
  if (teleported) {
    s.velocity = glm::vec3(0);
    for (int i = 0; i < 2; ++i) s.feet[i] = Foot{pos + rightW * (i == 0 ? -rig.hipHalf : rig.hipHalf)};
  }
  // A light smoothing: remote copies move in steps between their updates.
  if (frameDt > 0) s.velocity += (horizontal - s.velocity) * std::min(1.0f, frameDt * 12.0f);
  const float speed = glm::length(s.velocity);
  // Near standstill the velocity has no usable direction and dividing by its length could fail, so
  // the facing direction stands in.
  const glm::vec3 moveDir = speed > 1e-3f ? s.velocity / speed : fwdW;
  const float k = rig.headY / 1.68f;
  const float legReach = (rig.thigh + rig.shin) / k;
  // Ground covered by one full cycle of both legs. For the standard rig (k 1, legReach 0.45 + 0.43
  // = 0.88) at 2 m/s it is 0.9 + 0.52 = 1.42 m.
  const float stride = std::clamp(0.9f + 0.26f * speed / k, 1.0f, 4.6f) * k * (legReach / 0.88f);
  // How far the body travels over a planted foot. The cap at 0.55 of the stride matters for short,
  // slow strides, where 0.78 m would be too large a share.
  const float stance = std::min(0.78f * k * legReach / 0.88f, 0.55f * stride);
  // The share of a cycle that a foot is down. At 2 m/s it is 0.78 / 1.42 = 0.55, so the feet
  // overlap on the ground; at 5 m/s it is 0.78 / 2.2 = 0.35, below one half, so at times both are
  // in the air.
  const float duty = std::clamp(stance / stride, 0.2f, 0.62f);
  const float liftHeight = std::clamp(0.08f + 0.025f * speed, 0.08f, 0.35f) * k;
  // For a figure of size 1 this is 0 up to 2.5 m/s, 0.5 at 5 and 1 from 7.5 on.
  const float runBlend = Smooth01((speed / k - 2.5f) / 5.0f);

  const std::string& clip = anim.CurrentClipName();
  const float clipT = anim.CurrentClipTime();
  float clipS = Fract(clipT / ClipLength(anim, clip));
  // These clips hold their end pose where others loop: 1.3 lengths in, they stay at 1 while a
  // looping clip is back at 0.3.
  if (clip == "KnockOut" || clip == "AttackAOE" || clip == "Strike" || clip == "Flinch")
    clipS = std::clamp(clipT / ClipLength(anim, clip), 0.0f, 1.0f);
  const bool knockedOut = kind == Kind::Monster && clip == "KnockOut";

  // --- the feet: set down in the world, lifted by the stride ---
  s.clock += dt;
  const bool moving = speed > 0.15f && !knockedOut;
  // The stride turns with the ground really covered, so a foot that is down
  // leaves the ground when the body has passed it by the stance length.
  // Setting off from standing, the body is over both feet: that is the middle
  // of one foot's time down, and the other lifts.
  if (moving && !s.moving) s.phase = duty * 0.5f;
  s.moving = moving;
  // Distance, not time, advances the phase: 0.71 m at a stride of 1.42 m is half a cycle at normal
  // playback.
  if (moving) s.phase = Fract(s.phase + travelled * playback / stride);
  for (int i = 0; i < 2; ++i) {
    Foot& f = s.feet[i];
    glm::vec3 hipGround = pos + rightW * (i == 0 ? -rig.hipHalf : rig.hipHalf);
    if (!moving) {
      // Standing: a foot in the air comes down under its hip.
      if (!f.down) {
        f.at += (hipGround - f.at) * std::min(1.0f, dt * 10.0f);
        f.lift = std::max(0.0f, f.lift - dt * 1.5f);
        if (f.lift <= 0 || glm::length(f.at - hipGround) < 0.02f) f.down = true, f.lift = 0;
      } else if (glm::length(f.at - hipGround) > 0.35f * k) {
        // Turned on the spot far enough: the foot steps back under the body.
        f.down = false;
        f.from = f.at;
        f.lift = 0.05f * k;
      }
      f.at.y = pos.y;
      continue;
    }
    // The feet run half a cycle apart. With duty 0.55 and phase 0.6, the left foot is in its swing
    // while the right, at 0.1, is on the ground.
    float p = Fract(s.phase + (i == 0 ? 0.0f : 0.5f));
    bool inStance = p < duty;
    // Half a stance ahead of the hip, so the body passes over the foot and leaves it half a stance
    // behind.
    glm::vec3 landing = hipGround + moveDir * (stance * 0.5f);
    if (inStance) {
      // The place is set once, on landing. For the rest of the stance the foot keeps its world
      // position on the ground while the body moves on, which stops it from sliding.
      if (!f.down) {
        f.down = true;
        f.at = landing;
        f.lift = 0;
      }
    } else {
      if (f.down) {
        f.down = false;
        f.from = f.at;
      }
      float sw = (p - duty) / (1 - duty);
      // Seconds until this foot lands. Halfway through the swing at 2 m/s, with duty 0.55 and
      // stride 1.42, that is 0.5 * 0.45 * 1.42 / 2 = 0.16.
      float remaining = (1 - sw) * (1 - duty) * stride / std::max(speed, 0.01f);
      // The landing point moves along with the body, so the foot aims at where it will be by then;
      // in the same example 0.32 m further on.
      glm::vec3 target = landing + s.velocity * remaining;
      f.at = glm::mix(f.from, target, Smooth01(sw));
      // The sine is zero at both ends of the swing, so the foot leaves and meets the ground
      // without a jump.
      f.lift = liftHeight * std::sin(kPi * sw);
    }
    f.at.y = pos.y;
  }

  // --- the body: pelvis height and sway, lean, twist ---
  const float cyc = 2 * kPi * s.phase;
  float hipDrop = (0.05f * runBlend + 0.015f) * k;
  // The doubled angle gives one dip per step, two per cycle. The pelvis is lowest at phase 0 and
  // 0.5, where a foot lands.
  float bob = moving ? (0.012f + 0.03f * runBlend) * k * 0.5f * (1 + std::cos(2 * cyc)) : 0;
  float breathe = 0.006f * k * std::sin(s.clock * 2.2f);
  float lean = moving ? 0.06f + 0.3f * runBlend : 0.02f;
  float twist = moving ? (0.1f + 0.1f * runBlend) * std::sin(cyc) : 0;
  // The chest inherits the pelvis twist through chestNow, so -1.4 leaves it turned by 0.4 of the
  // twist the other way.
  float chestTwist = -twist * 1.4f;
  float headNod = 0;
  float sway = moving ? 0.04f * std::sin(cyc) : 0;
  if (kind == Kind::Zombie) {
    lean += 0.15f;
    headNod = 0.25f + 0.1f * std::sin(s.clock * 1.3f);
    sway += 0.06f * std::sin(s.clock * 0.9f);
  } else if (kind == Kind::Monster) {
    lean += 0.25f + (clip == "Rage" ? 0.2f : 0.0f);
    headNod = -0.2f;
  }
  float pelvisY = rig.hipY - hipDrop - bob + breathe;
  // Clips that move the whole body.
  if (clip == "Flinch") lean -= 0.5f * std::sin(kPi * clipS);
  if (clip == "Strike") lean += 0.35f * std::sin(kPi * clipS);
  if (clip == "Damaged") sway += 0.12f * std::sin(s.clock * 6);
  if (knockedOut) {
    // The figure is fully down after two thirds of the clip and stays there, since clipS is held
    // at 1 for this clip.
    float down = Smooth01(clipS * 1.5f);
    pelvisY = glm::mix(pelvisY, rig.hipY * 0.45f, down);
    lean += 0.9f * down;
  }
  if (kind == Kind::Monster && clip == "CastAOE") lean -= 0.25f;
  // Swinging a weapon turns the shoulders into the blow.
  bool swinging = StartsWith(clip, "Swing");
  if (swinging) chestTwist += 0.5f * std::sin(2 * kPi * clipS - 0.6f);

  const glm::mat4 pelvisRest = Translate({0, rig.hipY, 0});
  const glm::mat4 pelvisNow = Translate({0, pelvisY, 0}) * RotY(twist) * RotZ(sway * 0.5f);
  // Built on the pelvis, with its origin at hip height. Points on the chest are therefore given
  // relative to hipY, as the shoulders are below.
  const glm::mat4 chestNow = pelvisNow * RotX(lean) * RotY(chestTwist) * RotZ(sway * 0.3f);
  const float neckUp = rig.neckY - rig.hipY;
  // The head turns about the neck, so the neck is moved to the origin and back around the turn.
  // Taking back 0.6 of the lean keeps a running figure looking ahead.
  const glm::mat4 headNow =
      chestNow * Translate({0, neckUp, 0}) * RotX(headNod - lean * 0.6f) * Translate({0, -neckUp, 0});
  const glm::mat4 inRest = glm::inverse(pelvisRest);
  // Read from right to left: world to root space, then relative to the resting hip, then moved by
  // the bone, then back to the world. With a bone at rest the product changes nothing. The order
  // of entries matches Attached::bone.
  const glm::mat4 toWorld[3] = {rootW * pelvisNow * inRest * rootInv, rootW * chestNow * inRest * rootInv,
                                rootW * headNow * inRest * rootInv};

  auto part = [&](PrimitiveMesh mesh, const glm::mat4& localFrame, glm::vec3 size, const std::string* mat) {
    out.push_back({mesh, rootW * localFrame, size, mat});
  };
  // A limb piece between two joints (root space).
  auto segment = [&](glm::vec3 a, glm::vec3 b, float width, const std::string* mat) {
    glm::vec3 d = b - a;
    float len = glm::length(d);
    // Joints that coincide give no direction to turn the capsule to.
    if (len < 1e-4f) return;
    glm::mat4 m = Translate((a + b) * 0.5f) * glm::mat4_cast(FromTo(kUp, d / len));
    // One width of extra length reaches half a width past each joint, so neighbouring pieces
    // overlap at the bend: a 0.45 thigh of width 0.17 is 0.62 long.
    part(PrimitiveMesh::Capsule, m, {width, len + width, width}, mat);
  };

  if (modelShown) {
    // The pieces the templates made, carried by their bones.
    for (const Attached& a : attached) {
      glm::mat4 w = toWorld[a.bone] * WorldMatrix(a.r->transform()) * Translate(a.r->center());
      out.push_back({a.r->mesh(), w, a.r->size(), &a.r->material()});
    }
    // Zombie and Dozivaduv bodies have no pieces of their own: a torso and a pelvis.
    if (kind != Kind::Human) {
      glm::mat4 torso = chestNow * Translate({0, (rig.neckY - rig.hipY) * 0.55f, 0});
      // The box's own height cancels out: the torso spans 0.95 of the way from hip to neck, 0.6 *
      // 0.95 = 0.57 on the standard rig.
      part(kind == Kind::Monster ? PrimitiveMesh::Capsule : PrimitiveMesh::Box, torso,
           rig.torsoBox * glm::vec3(1, (rig.neckY - rig.hipY) / rig.torsoBox.y * 0.95f, 1), torsoMat);
      part(PrimitiveMesh::Box, pelvisNow, rig.pelvisBox, pelvisMat ? pelvisMat : legMat);
      if (kind == Kind::Monster) {
        // The neck's stump, up to where the spring begins.
        glm::vec3 top = glm::vec3(chestNow * glm::vec4(0, neckUp, 0, 1));
        if (const Transform* neck = Child(root, "Neck"))
          segment(top, neck->localPosition(), rig.upperArmW * 1.3f, skin);
      }
    } else if (!pelvisMat) {
      // Trousers hide the bare pelvis: the trousers' cloth fills it.
      part(PrimitiveMesh::Box, pelvisNow, rig.pelvisBox, legMat);
    }

    // --- legs by IK to the feet ---
    for (int i = 0; i < 2; ++i) {
      float side = i == 0 ? -1.0f : 1.0f;
      glm::vec3 hip = glm::vec3(pelvisNow * glm::vec4(side * rig.hipHalf, -0.04f * k, 0, 1));
      const Foot& f = s.feet[i];
      // The foot's world position comes into root space first; ankle height and lift are then
      // added along the root's up axis.
      glm::vec3 ankle = glm::vec3(rootInv * glm::vec4(f.at, 1)) + glm::vec3(0, rig.ankleY + f.lift, 0);
      glm::vec3 d = ankle - hip;
      float reach = rig.thigh + rig.shin;
      // The upper limit keeps the leg just short of straight, and the lower one keeps the division
      // for cosA away from zero. A foot out of reach has its ankle pulled in along the same
      // direction.
      float dist = std::clamp(glm::length(d), 0.05f, reach * 0.999f);
      glm::vec3 dir = glm::length(d) > 1e-4f ? d / glm::length(d) : -kUp;
      ankle = hip + dir * dist;
      // The law of cosines gives the angle at the hip. With thigh 0.45, shin 0.43 and dist 0.8 the
      // cosine is 0.913, so the knee lies 0.41 along the leg line and 0.18 out from it.
      float cosA = (rig.thigh * rig.thigh + dist * dist - rig.shin * rig.shin) / (2 * rig.thigh * dist);
      float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
      // The part of forward at right angles to the leg line, so the knee bends ahead. A leg
      // pointing straight forward leaves nothing of it, and the next line then falls back to
      // kForward.
      glm::vec3 pole = kForward - dir * glm::dot(kForward, dir);
      pole = glm::length(pole) > 1e-4f ? glm::normalize(pole) : kForward;
      glm::vec3 knee = hip + dir * (rig.thigh * cosA) + pole * (rig.thigh * sinA);
      segment(hip, knee, rig.thighW, legMat);
      segment(knee, ankle, rig.shinW, legMat);
      // The foot flat on the ground, toes ahead; in the air it tips with the swing.
      float toe = f.down ? 0.0f : -0.4f * std::sin(std::min(f.lift / std::max(liftHeight, 1e-3f), 1.0f) * kPi * 0.5f);
      glm::mat4 foot = Translate(ankle + glm::vec3(0, -rig.ankleY * 0.55f, rig.foot.z * 0.3f)) * RotX(toe);
      part(PrimitiveMesh::Box, foot, rig.foot, shoeMat);
    }

    // --- arms ---
    const float armSwing = moving ? (0.3f + 0.55f * runBlend) : 0.04f * std::sin(s.clock * 1.7f);
    const float elbow = 0.15f + 1.2f * runBlend;
    for (int i = 0; i < 2; ++i) {
      float side = i == 0 ? -1.0f : 1.0f;
      // Opposite to the leg of the same side.
      float pitch = armSwing * std::sin(cyc + (i == 0 ? kPi : 0.0f)) * (moving ? 1.0f : 0.0f);
      float splay = side * 0.08f, bend = elbow;
      if (kind == Kind::Zombie) {
        // Replaces the walking swing: 1.35 is a little below straight ahead (pi/2 is 1.57), and
        // adding i puts the two arms out of step.
        pitch = 1.35f + 0.08f * std::sin(s.clock * 2 + static_cast<float>(i));
        splay = side * 0.05f;
        bend = 0.15f;
        if (clip == "Strike") pitch += 0.6f * std::sin(kPi * clipS), bend = 0.05f;
        if (clip == "AttackIdle") pitch = 1.65f + 0.15f * std::sin(s.clock * 4 + static_cast<float>(i) * 2);
      } else if (kind == Kind::Monster) {
        pitch = 0.25f + 0.5f * pitch;
        splay = side * 0.18f;
        bend = 0.35f + 0.5f * runBlend;
        if (clip == "CastAOE") {
          pitch = 2.5f + 0.08f * std::sin(s.clock * 30 + static_cast<float>(i));
          splay = side * 0.55f;
          bend = 0.3f;
        } else if (clip == "AttackAOE") {
          // Doubling clipS brings the arms down and outwards within the first half of the clip;
          // Smooth01 clamps the rest, so they stay there.
          pitch = glm::mix(2.5f, 0.5f, Smooth01(clipS * 2));
          splay = side * glm::mix(0.55f, 1.2f, Smooth01(clipS * 2));
          bend = 0.1f;
        } else if (knockedOut) {
          pitch = 0.9f;
          bend = 0.2f;
        }
      } else {
        // The commas put all three assignments under the if, here and in the similar lines of this
        // loop.
        if (clip == "Carry") pitch = 1.15f, splay = -side * 0.12f, bend = 0.35f;
        bool right = i == 1;
        if (right && StartsWith(clip, "Ready")) pitch = 0.8f, bend = 0.9f;
        // Each part starts at the pitch and bend where the one before ended, and the last returns
        // to the 0.8 and 0.9 of the Ready pose, so a looping swing has no jump. At clipS 0.375 the
        // blow is half done: pitch 1.8, bend 0.325.
        if (right && swinging) {
          // Wind up over the shoulder, come down hard ahead, recover.
          if (clipS < 0.3f) {
            float t = Smooth01(clipS / 0.3f);
            pitch = glm::mix(0.8f, 2.9f, t), bend = glm::mix(0.9f, 0.6f, t);
          } else if (clipS < 0.45f) {
            float t = Smooth01((clipS - 0.3f) / 0.15f);
            pitch = glm::mix(2.9f, 0.7f, t), bend = glm::mix(0.6f, 0.05f, t);
          } else {
            float t = Smooth01((clipS - 0.45f) / 0.55f);
            pitch = glm::mix(0.7f, 0.8f, t), bend = glm::mix(0.05f, 0.9f, t);
          }
        }
      }
      glm::vec3 shoulder = glm::vec3(chestNow * glm::vec4(side * rig.shoulderHalf, rig.shoulderY - rig.hipY, 0, 1));
      glm::mat3 chestRot = glm::mat3(chestNow);
      glm::vec3 upperDir = glm::normalize(chestRot * LimbDir(pitch, splay));
      glm::vec3 elbowAt = shoulder + upperDir * rig.upperArm;
      // The bend is added to the upper arm's pitch, so the forearm folds forward; halving the
      // splay turns it back towards the body.
      glm::vec3 foreDir = glm::normalize(chestRot * LimbDir(pitch + bend, splay * 0.5f));
      glm::vec3 wrist = elbowAt + foreDir * rig.foreArm;
      segment(shoulder, elbowAt, rig.upperArmW, torsoMat);
      segment(elbowAt, wrist, rig.foreArmW, skin);
      glm::vec3 hand = wrist + foreDir * rig.handW * 0.5f;
      part(PrimitiveMesh::Sphere, Translate(hand), glm::vec3(rig.handW), skin);
      if (i == 1 && kind == Kind::Human) {
        // The weapon in the hand follows the hand.
        if (const Transform* holder = Child(root, "HandHolder"); holder && holder->gameObject().activeInHierarchy()) {
          // An arm at rest hangs down, so the turn from straight down to the forearm's direction
          // is the turn the weapon has to follow.
          glm::mat4 handNow = Translate(hand) * glm::mat4_cast(FromTo(-kUp, foreDir));
          glm::mat4 handRest = Translate(holder->localPosition());
          // Brings a piece to root space, takes it relative to the holder's resting place, puts it
          // on the posed hand and returns it to the world, keeping its offset from the holder.
          glm::mat4 carry = rootW * handNow * glm::inverse(handRest) * rootInv;
          EachRenderer(*holder, [&](const MeshRenderer& r) {
            claimed.insert(&r);
            out.push_back(
                {r.mesh(), carry * WorldMatrix(r.transform()) * Translate(r.center()), r.size(), &r.material()});
          });
        }
      }
    }
    if (kind == Kind::Human)
      if (const Transform* back = Child(root, "BackHolder"); back && back->gameObject().activeInHierarchy())
        EachRenderer(*back, [&](const MeshRenderer& r) {
          // Pieces on the back ride on the chest bone, so they lean and twist with it.
          claimed.insert(&r);
          out.push_back(
              {r.mesh(), toWorld[1] * WorldMatrix(r.transform()) * Translate(r.center()), r.size(), &r.material()});
        });
  }

  // --- the ragdoll wears the look the character had ---
  if (const Transform* ragdoll = Child(root, "Ragdoll"); ragdoll && !s.skin.empty())
    EachRenderer(*ragdoll, [&](const MeshRenderer& r) {
      // The renderer sits on a child of the bone, so the parent's name tells which body part it
      // is. Names not listed below get the skin.
      const Transform* bone = r.transform().parent();
      if (!bone) return;
      const std::string& b = bone->gameObject().name();
      const std::string* mat = b == "Spine"                 ? &s.torso
                               : b == "Pelvis"              ? &s.pelvis
                               : b == "LegL" || b == "LegR" ? &s.legs
                               : b == "ArmL" || b == "ArmR" ? &s.torso
                                                            : &s.skin;
      claimed.insert(&r);
      // The ragdoll's transforms are already posed, so no bone matrix is applied. The material
      // pointer leads into this character's State, which is not dropped in a frame where it was
      // seen.
      out.push_back({r.mesh(), WorldMatrix(r.transform()) * Translate(r.center()), r.size(), mat});
    });
}

}  // namespace doz::desktop
