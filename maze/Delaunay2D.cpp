/*
 * Builds the triangulation by inserting vertices one at a time into a large enclosing triangle.
 * Each insertion removes the triangles whose circumcircle holds the new vertex and fills the hole
 * with triangles fanning out from it. Triangles touching the enclosing corners are dropped at the
 * end, and the unique edges are collected from what remains. Results hold pointers to the caller's
 * vertices, which must outlive them and stay in place.
 */
#include "maze/Delaunay2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace doz {

namespace {
float SqrMagnitude(Vec3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float Distance(Vec3 a, Vec3 b) { return std::sqrt(SqrMagnitude(a - b)); }
}  // namespace

bool Delaunay2D::AlmostEqual(float x, float y) {
  // The smallest positive float (a subnormal): in practice exact equality.
  const float epsilon = std::numeric_limits<float>::denorm_min();
  // Equal values pass, zeros included, since the test is then 0 <= 0 or better; a NaN never
  // passes.
  return std::fabs(x - y) <= std::fabs(x + y) * epsilon * 2;
}

bool Delaunay2D::AlmostEqual(const Vertex& a, const Vertex& b) {
  return AlmostEqual(a.Position.x, b.Position.x) && AlmostEqual(a.Position.y, b.Position.y);
}

bool Delaunay2D::Edge::AlmostEqual(const Edge& e, const Edge& f) {
  return (Delaunay2D::AlmostEqual(*e.U, *f.U) && Delaunay2D::AlmostEqual(*e.V, *f.V)) ||
         (Delaunay2D::AlmostEqual(*e.U, *f.V) && Delaunay2D::AlmostEqual(*e.V, *f.U));
}

bool Delaunay2D::Triangle::ContainsVertex(Vec3 p) const {
  return Distance(p, A->Position) < 0.01f || Distance(p, B->Position) < 0.01f || Distance(p, C->Position) < 0.01f;
}

// Corners (0,0), (2,0) and (0,2) give circumX = -8 / -4 = 2 and circumY = 8 / 4 = 2. Halved, the
// centre is (1,1), with a squared radius of 2.
bool Delaunay2D::Triangle::CircumCircleContains(Vec3 p) const {
  Vec3 a = A->Position, b = B->Position, c = C->Position;
  float ab = SqrMagnitude(a);
  float cd = SqrMagnitude(b);
  float ef = SqrMagnitude(c);
  // A collinear triangle divides by zero; the comparison below then decides
  // as IEEE arithmetic gives, which is what the maze has always done.
  float circumX = (ab * (c.y - b.y) + cd * (a.y - c.y) + ef * (b.y - a.y)) /
                  (a.x * (c.y - b.y) + b.x * (a.y - c.y) + c.x * (b.y - a.y));
  float circumY = (ab * (c.x - b.x) + cd * (a.x - c.x) + ef * (b.x - a.x)) /
                  (a.y * (c.x - b.x) + b.y * (a.x - c.x) + c.y * (b.x - a.x));
  Vec3 circum(circumX / 2, circumY / 2, 0);
  // Both this and dist are squared lengths, so they compare without a square root.
  float circumRadius = SqrMagnitude(a - circum);
  float dist = SqrMagnitude(p - circum);
  return dist <= circumRadius;
}

bool Delaunay2D::Triangle::operator==(const Triangle& right) const {
  auto in = [&](const Vertex* v) { return v == right.A || v == right.B || v == right.C; };
  return in(A) && in(B) && in(C);
}

Delaunay2D Delaunay2D::Triangulate(std::span<Vertex* const> vertices) {
  Delaunay2D result;
  result.Rebuild(vertices);
  return result;
}

void Delaunay2D::Clear() {
  Vertices.clear();
  Edges.clear();
  Triangles.clear();
}

void Delaunay2D::Rebuild(std::span<Vertex* const> vertices) {
  Clear();
  Vertices.assign(vertices.begin(), vertices.end());
  if (Vertices.empty()) return;

  float minX = Vertices[0]->Position.x, minY = Vertices[0]->Position.y;
  float maxX = minX, maxY = minY;
  for (const Vertex* v : Vertices) {
    minX = std::min(minX, v->Position.x);
    maxX = std::max(maxX, v->Position.x);
    minY = std::min(minY, v->Position.y);
    maxY = std::max(maxY, v->Position.y);
  }
  float dx = maxX - minX, dy = maxY - minY;
  // For points spanning 0 to 10 on both axes this is 20, and the enclosing corners become (-1,-1),
  // (-1,30) and (30,-1).
  float deltaMax = std::max(dx, dy) * 2;

  _super[0] = Vertex(Vec3(minX - 1, minY - 1, 0));
  _super[1] = Vertex(Vec3(minX - 1, maxY + deltaMax, 0));
  _super[2] = Vertex(Vec3(maxX + deltaMax, minY - 1, 0));
  Triangles.emplace_back(&_super[0], &_super[1], &_super[2]);

  for (Vertex* vertex : Vertices) {
    _polygon.clear();
    for (Triangle& t : Triangles) {
      if (t.CircumCircleContains(vertex->Position)) {
        // Only marked here, as erasing would disturb the loop. The copied edges point to vertices,
        // not to the triangle, so they survive its removal.
        t.IsBad = true;
        _polygon.emplace_back(t.A, t.B);
        _polygon.emplace_back(t.B, t.C);
        _polygon.emplace_back(t.C, t.A);
      }
    }
    std::erase_if(Triangles, [](const Triangle& t) { return t.IsBad; });

    // An edge shared by two removed triangles disappears on both sides.
    for (size_t i = 0; i < _polygon.size(); ++i)
      for (size_t j = i + 1; j < _polygon.size(); ++j)
        if (Edge::AlmostEqual(_polygon[i], _polygon[j])) {
          _polygon[i].IsBad = true;
          _polygon[j].IsBad = true;
        }
    std::erase_if(_polygon, [](const Edge& e) { return e.IsBad; });

    // The edges left are the outline of the hole; joining each to the new vertex closes it again.
    for (const Edge& edge : _polygon) Triangles.emplace_back(edge.U, edge.V, vertex);
  }

  // Each enclosing corner lies 1 below the smallest x or y, so the 0.01 tolerance does not catch
  // input vertices. One or two vertices leave no triangles, and so no edges.
  std::erase_if(Triangles, [this](const Triangle& t) {
    return t.ContainsVertex(_super[0].Position) || t.ContainsVertex(_super[1].Position) ||
           t.ContainsVertex(_super[2].Position);
  });

  // Unique edges in order of first appearance. A linear look-up beats a hash
  // set at the few dozen edges a maze has.
  for (const Triangle& t : Triangles) {
    // Two triangles sharing a side offer six edges and add five, as an edge equals its reverse.
    for (Edge e : {Edge(t.A, t.B), Edge(t.B, t.C), Edge(t.C, t.A)}) {
      if (std::find(Edges.begin(), Edges.end(), e) == Edges.end()) Edges.push_back(e);
    }
  }
}

}  // namespace doz
