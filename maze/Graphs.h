#pragma once
// The small graph vocabulary of the maze. Graphs::Vertex<> is a point;
// Graphs::Vertex<T> adds the item it stands for (the maze uses
// Vertex<Room*>). Edges refer to vertices by address: two edges are equal
// when they join the same vertex objects, whatever their positions.
#include <cstdint>

#include "common/Types.h"

namespace doz::Graphs {

template <class T = void>
class Vertex;

template <>
class Vertex<void> {
 public:
  Vertex() = default;
  explicit Vertex(Vec3 position) : Position(position) {}

  // Same point: squared distance below 1e-10 (as a float).
  bool Equals(const Vertex& other) const;
  // Combines the bit patterns of x, y and z; equal positions share it.
  int32_t GetHashCode() const;

  Vec3 Position{0, 0, 0};
};

template <class T>
class Vertex : public Vertex<void> {
 public:
  Vertex(Vec3 position, T item) : Vertex<void>(position), Item(item) {}
  T Item;
};

class Edge {
 public:
  Edge() = default;
  Edge(Vertex<>* u, Vertex<>* v) : U(u), V(v) {}

  // True when each end of this edge is one of the other's ends (by identity).
  bool operator==(const Edge& right) const { return (U == right.U || U == right.V) && (V == right.U || V == right.V); }
  bool Equals(const Edge& other) const { return *this == other; }
  int32_t GetHashCode() const { return U->GetHashCode() ^ V->GetHashCode(); }

  Vertex<>* U = nullptr;
  Vertex<>* V = nullptr;
};

// The hash of a float is its 32-bit pattern, with -0 hashed like 0.
int32_t FloatHash(float value);

}  // namespace doz::Graphs
