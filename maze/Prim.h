#pragma once
// Minimum spanning tree over the triangulated room centres (Prim's
// algorithm, scanning the edge list in order so that ties go to the earlier
// edge).
#include <vector>

#include "maze/Graphs.h"

namespace doz {

class Prim {
 public:
  class Edge : public Graphs::Edge {
   public:
    Edge() = default;
    Edge(Graphs::Vertex<>* u, Graphs::Vertex<>* v);
    // Stricter than the base: the same two vertex objects, as a pair.
    bool operator==(const Edge& right) const {
      return (U == right.U && V == right.V) || (U == right.V && V == right.U);
    }
    bool Equals(const Edge& other) const { return *this == other; }

    float Distance = 0;
  };

  // The tree's edges in the order chosen. On a graph that is not connected
  // the tree spans only start's component.
  static std::vector<Edge> MinimumSpanningTree(const std::vector<Edge>& edges, Graphs::Vertex<>* start);
};

}  // namespace doz
