#include "maze/Prim.h"

#include <cmath>
#include <cstdint>

namespace doz {

Prim::Edge::Edge(Graphs::Vertex<>* u, Graphs::Vertex<>* v) : Graphs::Edge(u, v) {
  Vec3 d = u->Position - v->Position;
  Distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

std::vector<Prim::Edge> Prim::MinimumSpanningTree(const std::vector<Edge>& edges, Graphs::Vertex<>* start) {
  // The open and closed sets compare vertices by position. Map every edge end
  // to one slot per distinct position once, then test flags.
  std::vector<const Graphs::Vertex<>*> unique;
  std::vector<int32_t> endU(edges.size()), endV(edges.size());
  auto slotOf = [&unique](const Graphs::Vertex<>* v) {
    for (size_t i = 0; i < unique.size(); ++i)
      if (unique[i]->Equals(*v)) return static_cast<int32_t>(i);
    unique.push_back(v);
    return static_cast<int32_t>(unique.size() - 1);
  };
  for (size_t i = 0; i < edges.size(); ++i) {
    endU[i] = slotOf(edges[i].U);
    endV[i] = slotOf(edges[i].V);
  }
  size_t openCount = unique.size();
  std::vector<uint8_t> open(unique.size(), 1), closed(unique.size(), 0);
  int32_t startSlot = slotOf(start);  // a start that no edge touches is closed but never open
  open.resize(unique.size(), 0);
  closed.resize(unique.size(), 0);
  closed[static_cast<size_t>(startSlot)] = 1;

  std::vector<Edge> result;
  while (openCount > 0) {
    const Edge* chosen = nullptr;
    size_t chosenIndex = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
      bool closedU = closed[static_cast<size_t>(endU[i])], closedV = closed[static_cast<size_t>(endV[i])];
      if (closedU == closedV) continue;
      if (!chosen || edges[i].Distance < chosen->Distance) {
        chosen = &edges[i];
        chosenIndex = i;
      }
    }
    if (!chosen) break;
    result.push_back(*chosen);
    for (int32_t slot : {endU[chosenIndex], endV[chosenIndex]}) {
      auto s = static_cast<size_t>(slot);
      if (open[s]) {
        open[s] = 0;
        --openCount;
      }
      closed[s] = 1;
    }
  }
  return result;
}

}  // namespace doz
