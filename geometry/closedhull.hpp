// Where a point lies against a body: in the fluid, on its hull or
// inside it.  The body's hull is a set of flat quadrilateral pieces (its
// low-order panels, or the flat pieces that stand for its higher-order
// patches), each with the tolerance within which a point counts as lying on
// it.  The hull is closed by its mirror image in the free surface z = 0, by
// its images in the planes of symmetry and, where its edges stand on the sea
// bed, by the bed.  Lengths nondimensional, global frame.
#pragma once

#include <array>
#include <functional>
#include <vector>

namespace zorva::closedhull {

using Vec = std::array<float, 3>;

// A flat piece of a hull: vertices in order round it (a triangle repeats
// one), all pieces of a hull turning the same way; TOL its on-hull
// tolerance; ID the panel or patch of the body that it belongs to; WHY
// what sets the tolerance (see Tolerance).  A piece that stands for part of
// a patch has UV, the patch parameters it spans (u from, u to, v from, v
// to; u from < u to), and DEP, the most the patch departs from it.
enum class Tolerance { Size, Rounding, Curvature };
struct Piece {
    std::array<Vec, 4> v;
    float tol = 0.0f;
    int id = 0;
    Tolerance why = Tolerance::Size;
    float dep = 0.0f;
    std::array<float, 4> uv{};
};

// The distance from X (the frame of the pieces) to the surface that the
// piece Q stands for, with the surface's parameters U, V of the point
// nearest to X; false when the surface cannot be evaluated there.
using Exact = std::function<bool(const Piece& q, const float* x, float& dist, float& u, float& v)>;

// A symmetry image of the geometry: the signs of x and y.
struct Image {
    float sx = 1.0f, sy = 1.0f;
};

// The hull of one body, made once, ready for any number of points: its
// pieces (vertices within rounding of each other made one) in a tree of
// boxes, and the edges by which the bed closes it.
class Hull {
public:
    // PIECES of the hull, its symmetry IMAGES (the first the identity),
    // HBED the depth of the sea bed (0 or less: infinite depth); EXACT,
    // when given, the distance to the patch that a piece with parameters
    // stands for: a point is then on the hull by its distance to the patch,
    // not to the pieces.
    Hull(std::vector<Piece> pieces, std::vector<Image> images, float hbed, Exact exact = {});

    // Where X lies.
    struct Where {
        int kind = 0;         // 0 in the fluid, 1 on the hull, 2 inside the body
        int id = 0;           // on the hull: the piece's ID
        float dist = 0.0f;    // on the hull: the distance to that piece (its surface)
        float tol = 0.0f;     // and its tolerance
        Tolerance why = Tolerance::Size;
        int image = 0;        // on the hull: the image (0 the first) that holds the point
        float u = 0.0f, v = 0.0f;  // and, on a patch, the parameters of its nearest point
    };
    Where locate(const float* x) const;

    // The solid angle of the closed hull seen from X: about 4 pi inside, 0
    // outside.
    float winding(const float* x) const;

    bool empty() const { return nodes_.empty(); }

private:
    struct Node {
        Vec lo{}, hi{};        // box of its pieces
        Vec c{};               // the mean of their vertices
        Vec nrm{};             // their mean normal (0 when they have none)
        float smin = 0.0f, smax = 0.0f;  // the slab along it that holds them
        float maxtol = 0.0f;   // the largest tolerance and departure of its pieces
        int first = 0, count = 0;
        int left = -1, right = -1;
        int e0 = 0, ne = 0;    // its boundary edges in links_
        int v0 = 0, nv = 0;    // the vertices of those edges in ends_
    };
    struct Edge {
        Vec a, b;
    };
    static bool apart(const Node& n, const float* y);
    float wind_surface(const float* y, std::vector<float>& work) const;
    float cap(const float* y) const;

    std::vector<Piece> pieces_;
    std::vector<Node> nodes_;
    std::vector<std::array<int, 2>> links_;  // boundary edges by their vertices' places in the node's list
    std::vector<Vec> verts_;               // the pieces' vertices, those within rounding of each other made one
    std::vector<int> ends_;                // the vertices of each node's boundary edges, as numbers in verts_
    std::vector<Edge> bed_;                // edges standing on the bed, not shared
    std::vector<Image> images_;
    Exact exact_;
    Vec lo_{}, hi_{};                      // box of the closed surface
    Vec bedc_{};                           // centre of the bed's fans
    float hbed_ = 0.0f;
};

// The distance from X to the piece Q.
float distance(const Piece& q, const float* x);

// The tolerance of a piece whose panel has the size SIZE: the thousandth
// part of it (WHY Size), and at least the rounding of coordinates as large
// as SCALE (WHY Rounding).
float hull_tolerance(float size, float scale, Tolerance& why);

}  // namespace zorva::closedhull
