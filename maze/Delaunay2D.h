#pragma once
// Incremental Bowyer-Watson triangulation in the plane (x and y; z is
// ignored). It knows nothing of rooms: vertices in, triangles and unique
// edges out. Quadratic in the number of vertices, which is fine for the few
// dozen rooms of a maze.
#include <cstdint>
#include <span>
#include <vector>

#include "maze/Graphs.h"

namespace doz {

class Delaunay2D {
 public:
  using Vertex = Graphs::Vertex<>;

  class Edge {
   public:
    Edge() = default;
    Edge(Vertex* u, Vertex* v) : U(u), V(v) {}
    // Same ends by identity, in either order.
    bool operator==(const Edge& right) const {
      return (U == right.U || U == right.V) && (V == right.U || V == right.V);
    }
    int32_t GetHashCode() const { return U->GetHashCode() ^ V->GetHashCode(); }
    // Same ends by position, in either order.
    static bool AlmostEqual(const Edge& e, const Edge& f);

    Vertex* U = nullptr;
    Vertex* V = nullptr;
    bool IsBad = false;
  };

  class Triangle {
   public:
    Triangle() = default;
    Triangle(Vertex* a, Vertex* b, Vertex* c) : A(a), B(b), C(c) {}
    // Within 0.01 of a corner.
    bool ContainsVertex(Vec3 p) const;
    // Inside the circumscribed circle or on it.
    bool CircumCircleContains(Vec3 p) const;
    // Every corner of this triangle is a corner of the other (by identity).
    bool operator==(const Triangle& right) const;
    int32_t GetHashCode() const { return A->GetHashCode() ^ B->GetHashCode() ^ C->GetHashCode(); }

    Vertex* A = nullptr;
    Vertex* B = nullptr;
    Vertex* C = nullptr;
    bool IsBad = false;
  };

  Delaunay2D() = default;
  // Moving is safe: no result refers to the super-triangle's own vertices.
  Delaunay2D(Delaunay2D&&) = default;
  Delaunay2D& operator=(Delaunay2D&&) = default;

  static Delaunay2D Triangulate(std::span<Vertex* const> vertices);
  // Triangulates again into this object, reusing its storage. An empty input
  // gives an empty result.
  void Rebuild(std::span<Vertex* const> vertices);
  void Clear();

  static bool AlmostEqual(float x, float y);
  // x and y only.
  static bool AlmostEqual(const Vertex& a, const Vertex& b);

  std::vector<Vertex*> Vertices;
  std::vector<Edge> Edges;
  std::vector<Triangle> Triangles;

 private:
  Vertex _super[3];
  std::vector<Edge> _polygon;
};

}  // namespace doz
