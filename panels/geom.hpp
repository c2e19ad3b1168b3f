// Panel geometry and hydrostatics of the POTEN stage: the geometry step
// GEOMSTAT, the low-order panel tables (GEOMN, PNLCHKS, PANEL, PNLTRI) and
// the generalized (extra) modes of low-order bodies (WRPNLLST, RDMOD,
// NEWMDVEL).  Every routine with a status ends with `int& IERR` (0 success,
// 1 failure after one message through ERRMSG).
#pragma once

#include <array>
#include <vector>

#include "common/farray.hpp"

namespace zorva {

// Allocates the hydrostatic arrays, fills the panel tables and raw surface
// sums (GEOMN for the low-order method) and finishes the volumes, centre of
// buoyancy, restoring matrix and tank coefficients of every body.
// IMODFL < 0: the run only writes the .pre files of the extra modes.
void GEOMSTAT(int NEQN, int IMODFL, int& IERR);

// Sums over each body's wetted surface for the checks of BODYCHK (table
// SURFSUM): SURFRESET zeroes them for NBODY bodies; SURFADD adds the
// surface element dS with its unit normal N (out of the fluid) at the point
// X, Z being the global height of the element's point farthest from the sea
// bed (the element lies flat on the bed when that point is on it);
// SURFWL adds the waterline side from A to B
// of a surface whose normal there is N, SURFBED likewise a side on the sea
// bed; BEDSIDE tells whether a side whose ends lie at the global heights ZA
// and ZB lies on the sea bed (both ends on it, model::ONBED: the bed closes
// the surface along it), BEDCLOSED
// whether the bed closes body NB (its surface meets the bed along a line
// that encloses an area).
void SURFRESET(int NBODY);
void SURFADD(int NB, double dS, const float* N, const float* X, float Z);
void SURFWL(int NB, const float* A, const float* B, const float* N);
void SURFBED(int NB, const float* A, const float* B, const float* N);
bool BEDSIDE(float ZA, float ZB);
bool BEDCLOSED(int NB);
// Whether body NB is a wavemaker body (IBODY_WAVEMAKER), which encloses no
// volume: its surface and volumes are not judged.
bool WAVEMAKERBODY(int NB);

// Whether a hull panel is a candidate lid over the interior free surface:
// its unit normal, out of the fluid as PANEL gives it, points straight
// down (vertical component NZ) and its centroid lies at the free surface
// (global height Z).
bool LIDCAND(float NZ, float Z);
// The same for panel G of the panels as read (XVER, body frame; ZB the
// body's height), before the panel tables are made.
bool LIDREAD(int G, float ZB);

// Refuses (IERR = 1) every body whose volumes are negative (its panels run
// the wrong way round; for a body that the sea bed closes, VOLX and VOLY,
// VOLZ leaving out the bed's share) and warns of every body whose wetted
// surface is open (below the waterline, or anywhere on a submerged body;
// planes of symmetry, walls and the sea bed close it).  Wavemaker bodies
// and bodies without a wetted surface of their own are passed over.
void BODYCHK(int& IERR);

// The same refusal judged on the low-order panels as read, before the
// interior free surface is added to them.
void BODYREV(int& IERR);

// Higher-order quadrature point sets and hydrostatic sums of all patches
// (XBODY the body positions, nondimensional).
void HYDSTC(const Arr2<float>& XBODY, int NBODY, int& IERR);

// Low-order panel tables of all bodies, their checks and hydrostatic sums.
void GEOMN(int NEQN, int IMODFL, int& IERR);

// Geometry of one flat panel.  X(k, c) = X[(c-1)*4 + k-1] is coordinate c
// of vertex k (column-major 4 x 3).  Out: XC(3) area centroid, AX(3,3)
// AX[(c-1)*3 + a-1] component c of axis a (axis 3 the unit normal), XI(4),
// ETA(4) local vertex coordinates about the centroid, PROP(13) area and
// scaled area moments, SIDE(4) side lengths, DIAM(2); with IQUAD = 1 also
// XG(4,3) and WG(4), the four quadrature points and weights.  I names the
// panel in messages.  A degenerate panel (no axes, area below 1.E-10) or
// one whose sides intersect gives IERR = 1; every output stays finite.
void PANEL(const float* X, float* XC, float* AX, float* XI, float* ETA, float* PROP, float* SIDE, float* XG,
           float* WG, int IDIAG, float* DIAM, int I, int IQUAD, int& IERR);

// Panel tables and hydrostatic sums of body NB (its NP panels from global
// panel IPAN0 on).  IPERR is set to 1 when a panel fails (never reset),
// or to 2 when the first failure is a centroid below the bottom (which ends
// the body's panels) or, on a hull panel, a vertex below the sea bed by
// more than the tolerance of a point on it (the body's deepest such vertex
// is named); that refusal names the geometry file, the body, the panel and
// the depth below the bed.  A hull vertex within that tolerance of the bed
// is put on it.
void PNLCHKS(int NB, int NP, int IPAN0, int& IPERR);

// Strips of lid panels running inward from each waterline segment of body
// NB (NP panels from global panel IPAN0, segments IW.. of IWLPAN/IWLSIDE),
// written to LIDSTRIP from entry IS on; NOUT entries written.
void PNLTRI(int NB, int NP, int IPAN0, int IW, int IS, int& NOUT);

// Symmetry factor of the product of two modes of symmetry classes A and B
// (1..6) with the symmetry planes SX, SY (0 or 1) in use: the number of
// images in which the product survives.  0 for a class outside 1..6.
int MODSYM(int A, int B, int SX, int SY);

// Extra modes of body NB, panels IPAN1..IPAN2:
// the panel lines of its .pre file (first run of the hand-over);
void WRPNLLST(int NB, int IPAN1, int IPAN2);
// its .mod file: symmetry classes, mode velocities, restoring rows;
void RDMOD(int NB, int IPAN1, int IPAN2, std::array<int, 2> ISXY, int& IERR);
// mode velocities and restoring terms from the user routine NEWMODES
// (IERR the value it returned; no message of its own).
void NEWMDVEL(int NB, int IPAN1, int IPAN2, int& IERR);

// A point at which NEWMODES is evaluated: dimensional, in the frame whose
// planes x = 0 and y = 0 are the planes of symmetry; unit normal out of
// the fluid; the panel or patch handed to NEWMODES.
struct ModePoint {
    float X[3];
    float VN[3];
    int IPOS;
};
// Symmetry classes of the generalized modes of body NB that NEWMODES gives,
// in a run with a plane of symmetry (ISX or ISY = 1): each mode's normal
// velocity at the points PTS and at their images in each plane in use is
// even or odd to 1.E-4 of its largest value there, and IMODE of the mode
// becomes the class of that parity (heave, sway, surge or yaw).  XO the
// body origin in the frame of PTS: NEWMODES takes the point from it.  At
// each image NEWMODES is called with the point's own IPOS and again with
// the next of the NPOS panel numbers the body has (1..NPOS, the first after
// the last): a mode whose values there differ by more than that tolerance
// depends on the panel number and is refused, as is a mode with neither
// parity about a plane (message naming the body, the mode and the planes,
// IERR = 1, false).  True when a NEWMODES call failed: IERR then holds the
// value it returned, and no message is written.
bool GENMDSYM(int NB, const std::vector<ModePoint>& PTS, const float* XO, int NPOS, int& IERR);

}  // namespace zorva
