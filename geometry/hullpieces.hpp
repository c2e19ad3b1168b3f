// The model's hulls as the flat pieces of geometry/closedhull.hpp: a
// body's low-order panels, or flat pieces that follow its higher-order
// patches, and the line along which it stands on the sea bed.  Vertices in
// the global frame, nondimensional.
#pragma once

#include <array>
#include <vector>

#include "geometry/closedhull.hpp"

namespace zorva {

namespace closedhull {

// Whether panel (patch) P bounds its body's hull: those of its tanks and
// the dipole panels (thin plates) bound no part of it.
bool hull_part(int p);
// Low order: the hull panels P0..P1 themselves, lids left out, numbered
// within the body, each with the tolerance of its size.
std::vector<Piece> panel_pieces(int p0, int p1);
// Higher order: patch IP of body IB as flat pieces, appended to OUT, that
// depart from the patch by less than its on-hull tolerance (or have their
// tolerance raised to twice the departure).  False when the patch cannot
// be evaluated.
bool patch_pieces(int ib, int ip, std::vector<Piece>& out);
// Low order: the corners of panel P (global number) as the solve takes
// them, flat, in the global frame.
std::array<Vec, 4> flat_corners(int p);

}  // namespace closedhull

// A low-order body's hull as quadrilaterals, vertices in the global frame,
// nondimensional, all turned the same way: the hull panels of body IB
// without their symmetry images, lids, tank walls and dipole panels, flat
// as the solve takes them, but those with a side in the free surface, which
// are as the geometry file gives them (placed by the body's position, trim
// and heel): their corners on the waterline where the file puts them.
// False (Q empty) for higher-order bodies, whose hull is their patches.
using HullQuad = std::array<std::array<float, 3>, 4>;
bool HULLQUADS(int IB, std::vector<HullQuad>& Q);
// Low-order panel P (global number) as HULLQUADS takes it: flat as the
// solve takes it, but with its side K (from 1; 0 none) in the free surface
// as the geometry file gives it (placed by the body's position, trim and
// heel), that side's two corners where the file puts them on the
// waterline.  A panel whose corners the flattening moved by less than the
// rounding, or too steep to tell, is the flat one.
HullQuad WLQUAD(int P, int K);
// The line along which the hull of body IB stands on the sea bed, as
// sides A to B (global frame, nondimensional, without symmetry images):
// the sides on the bed of its hull panels, or of the flat pieces of its
// hull patches, that do not lie flat on the bed themselves, all turned the
// same way round the area on which the body stands.  E empty at infinite
// depth or for a body clear of the bed; false when its patches cannot be
// evaluated.
using BedSide = std::array<std::array<float, 3>, 2>;
bool HULLBED(int IB, std::vector<BedSide>& E);

}  // namespace zorva
