/*
 * Replicates animator parameters as one stream: a count, then the values in the order they were
 * added, with no names or types sent. Both sides must therefore add the same parameters in the
 * same order.
 */
#include "engine/net/AnimatorStream.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"

namespace doz::net {

void AnimatorStream::AddBool(std::string name, std::function<bool()> get, std::function<void(bool)> set) {
  _params.push_back({std::move(name), true, std::move(get), std::move(set), {}, {}});
}

void AnimatorStream::AddFloat(std::string name, std::function<float()> get, std::function<void(float)> set) {
  _params.push_back({std::move(name), false, {}, {}, std::move(get), std::move(set)});
}

void AnimatorStream::Awake() {
  auto* view = GetComponent<ReplicatedView>();
  // A view is added when the object has none, since the stream needs one to carry it.
  if (!view) view = &gameObject().AddComponent<ReplicatedView>();
  view->AddStream(
      [this](rooms::ByteWriter& w) {
        w.U16(static_cast<uint16_t>(_params.size()));
        for (const Param& p : _params) {
          if (p.isBool)
            w.Bool(p.getBool && p.getBool());
          else
            w.F32(p.getFloat ? p.getFloat() : 0.0f);
        }
      },
      [this](rooms::ByteReader& r) {
        // Both sides build the same template, so the counts agree unless the bytes are bad.
        if (r.U16() != _params.size() || !r.Ok()) return false;
        for (const Param& p : _params) {
          if (p.isBool) {
            bool v = r.Bool();
            if (r.Ok() && p.setBool) p.setBool(v);
          } else {
            float v = r.F32();
            // The value is read even without a setter, to keep later ones aligned. Parameters set
            // before a failed read keep their new values.
            if (r.Ok() && std::isfinite(v) && p.setFloat) p.setFloat(v);
          }
        }
        return r.Ok();
      });
}

}  // namespace doz::net
