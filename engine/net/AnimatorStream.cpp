/*
 * Carries animator parameters over the object's state stream. The Add calls append to _params, and
 * Awake hangs one writer and one reader on the object's ReplicatedView. Both walk _params in
 * order, so the order of registration is the wire layout and must match on both sides. The lambdas
 * look at _params on each run, so a parameter added after Awake still travels.
 */
#include "engine/net/AnimatorStream.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"

namespace doz::net {

void AnimatorStream::AddBool(std::string name, std::function<bool()> get, std::function<void(bool)> set) {
  Param p{std::move(name), Kind::Bool};
  p.getBool = std::move(get);
  p.setBool = std::move(set);
  _params.push_back(std::move(p));
}

void AnimatorStream::AddFloat(std::string name, std::function<float()> get, std::function<void(float)> set) {
  Param p{std::move(name), Kind::Float};
  p.getFloat = std::move(get);
  p.setFloat = std::move(set);
  _params.push_back(std::move(p));
}

void AnimatorStream::AddTrigger(std::string name, std::function<uint32_t()> count, std::function<void()> fire) {
  Param p{std::move(name), Kind::Trigger};
  p.count = std::move(count);
  p.fire = std::move(fire);
  _params.push_back(std::move(p));
}

// Bools and triggers are left alone; lastCount stays too, so a trigger fired in the meantime still
// shows as a change at the next read.
void AnimatorStream::Rest() {
  for (Param& p : _params)
    if (p.kind == Kind::Float && p.setFloat) p.setFloat(0.0f);
}

void AnimatorStream::Awake() {
  auto* view = GetComponent<ReplicatedView>();
  if (!view) view = &gameObject().AddComponent<ReplicatedView>();
  view->AddStream(
      [this](rooms::ByteWriter& w) {
        w.U16(static_cast<uint16_t>(_params.size()));
        for (const Param& p : _params) {
          switch (p.kind) {
            // A missing getter still writes a default: the reader takes values by position, and a
            // gap would shift the rest.
            case Kind::Bool: w.Bool(p.getBool && p.getBool()); break;
            case Kind::Float: w.F32(p.getFloat ? p.getFloat() : 0.0f); break;
            case Kind::Trigger: w.U8(static_cast<uint8_t>(p.count ? p.count() & 0xFF : 0)); break;
          }
        }
      },
      [this](rooms::ByteReader& r) {
        // Both sides build the same template, so the counts agree unless the bytes are bad.
        if (r.U16() != _params.size() || !r.Ok()) return false;
        for (Param& p : _params) {
          switch (p.kind) {
            case Kind::Bool: {
              bool v = r.Bool();
              if (r.Ok() && p.setBool) p.setBool(v);
              break;
            }
            case Kind::Float: {
              float v = r.F32();
              // The value is consumed either way; a NaN or infinity is just not passed on.
              if (r.Ok() && std::isfinite(v) && p.setFloat) p.setFloat(v);
              break;
            }
            case Kind::Trigger: {
              int v = r.U8();
              if (!r.Ok()) break;
              // Unequal rather than greater, because the byte wraps: counts 255 and then 256
              // arrive as 255 and 0, which fires once.
              if (p.lastCount >= 0 && v != p.lastCount && p.fire) p.fire();
              p.lastCount = v;
              break;
            }
          }
        }
        return r.Ok();
      });
}

}  // namespace doz::net
