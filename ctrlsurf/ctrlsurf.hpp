// Control surfaces: the reader of the bodies' control-surface files, the
// evaluation of their patches, the collection of quadrature points, and the
// potential and velocity at those points each period.  Every routine with a
// status ends with `int& IERR` (0 success, 1 failure after its messages).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/freeread.hpp"
#include "ctrlsurf/csfdata.hpp"

namespace zorva {

// Channels of the control-surface files.
inline constexpr int IUCSF = 43;   // .csf files and their derived files
inline constexpr int IUCSP = 44;   // .csp file; scratch of the user routine's data lines
inline constexpr int IUCSFP = 46;  // plot file "_csf.dat"

// Reads the control-surface files of all bodies and builds the point set.
void RDCSF(int& IERR);

// Holds the surface of body IB (read from FILE), as its outline O, to the
// bodies: every point of its body's hull below the free surface lies
// inside it and no point of another body does (the surface closed by the
// free surface above it and, where it stands on the sea bed, by the bed),
// and no hull point lies on it, within a hundredth of the size of its
// outline's face there (a hull point on the bed may lie on a part of the
// surface that lies on the bed); and its free-surface part reaches across
// no body's waterline into the body (in the global free surface, so for a
// body trimmed or heeled across its waterline there) farther than the
// waterline's chords and the rounding allow.  Otherwise IERR = 1 after one
// message naming the file, the body and the hull point farthest on the
// wrong side (or nearest to the surface) with its distance from it, or the
// point where the free-surface part reaches deepest across a waterline.
// A surface passed whose free-surface part's inner edge cuts into a
// waterline by more than the rounding of the points (as a ring of chords
// coarser than the hull's waterline does) gets in CUT, when given, the
// warning for it (empty: none).
void CSFHULL(int IB, const std::string& FILE, const csf::Outline& O, int& IERR, std::string* CUT = nullptr);
// Whether each of the points X (x y z a point; body frame of body IB,
// nondimensional, below the free surface) lies in the body or on its hull:
// a low-order hull closed by its mirror image in the free surface, its
// symmetry images and the bed; a higher-order hull by the side of its
// nearest quadrature point's tangent plane.  Every point is taken as in
// the body when its hull cannot be had.
std::vector<char> CSFINHULL(int IB, const std::vector<float>& X);

// Where a read of the .csf file open on IUCSF stands, for a message: "file
// NAME, line N" (NAME the file being read), with " (past its end)" when N
// lies after its last line.  STATUS: that of a read that failed (the line
// that stopped it), else 0 and TAKEN the group just read, VALUE the index
// (from 0) of the value whose line is named.
std::string CSFAT(int STATUS);
std::string CSFAT(const fread::Taken& TAKEN, long VALUE);

// Point, derivatives, unit normal and Jacobian of patch IP of the surface
// of body IB at (U, V); IDER = 0: the point only.
void CSFGEOM(float U, float V, int IB, int IP, float* X, float* VN, float* XU, float* XV, float& AJ, int IDER,
             int& IERR);
// Bilinear map of flat patch IP of csf::XVCSF (vertex 1 at (1,-1), 2 at
// (-1,-1), 3 at (-1,1), 4 at (1,1)).
void BILINPAN(float U, float V, int IP, float* X, float* XU, float* XV);

// Readers of the surface blocks.
void RDCSF0(int NPATCSF, float ZLIM, int& IERR);
void RDCSFBSP(int NPATCSF, int& IERR);
void RDCSFGX(int IB, int& IERR);
// Writes rgkinitcsf.txt from the .csf file (standing after its record 4)
// and has the geometry kernel load the surface of body IB; the file is left
// after the surface's kernel lines.
void INITRGKCSF(int IB, int& IERR);
void RDCSFL(int IB, float ZLIM, int& NPAN, csf::Points& S, csf::Points& F, csf::Points& W, int& IERR);
// Sub-panel counts of every patch (PSZCSF the nondimensional panel size;
// negative: from the .csp file CSPNAME).
void RDCSFSPL(int IB, float PSZCSF, int NPATCSF, const std::string& CSPNAME, int& IERR);
void PSIDLENC(int IP, int IB, float* SLENC, int& IERR);

// Surface bounded by the body waterline (NPATCSF <= 0 on the fourth line):
// its wall, bottom and free-surface patches; NPATCSF the patch total on
// return.  EXTFSH cuts the free surface between the waterline and the wall
// into patches (IFLAG 1: body frame).
void RDCSFA(int& NPATCSF, int IB, int& IERR);
void EXTFSH(int IFLAG, int IB, int& IERR);
// Free-surface patch J of the surface of body IB (IB = 0: J counted from the
// interior free-surface patch limit) at (U, V): u = -1 the outer side,
// u = 1 the waterline.  Body frame only (IGLOB >= 1 is refused).
void WLEDGE(float U, float V, int IB, int J, float* X, float* XU, float* XV, int MODE, int IGLOB, int& IERR);

// Plane geometry round the waterline (x, y, nondimensional, body frame).
// Ray from P at angle TH against segment A-B: ISTAT 0 hit (H set), 1 miss,
// 2 parallel, 3 P on the segment's line, 43 degenerate segment.
void SLINT(const float* P, float TH, const float* A, const float* B, float* H, int& ISTAT);
// Polar angle of P (IFLAG 0) or of the point where the ray from P at angle
// A meets the cylinder RCSFCYL; raised by a turn below APREV; APREV := ANG.
void WLANGLE(const float* P, float A, int IFLAG, float& ANG, float& APREV);
// Point and inward horizontal normal at parameter T of waterline segment J
// (IFLAG 1: body frame).
void WLPNT(int J, float T, int IFLAG, float* X, float* VN, int& IERR);
// Foot of P on waterline loop K: segment J, parameter T; ISTAT 0 inside,
// 1 at the start vertex of J, 2 at the far end of an open loop.
void PCLOSE(const float* P, int K, int IFLAG, int& J, float& T, int& ISTAT, int& IERR);
// Completes the open boundary list csf::XBND(:, 1..N) out to the wall.
void FSPART(int& N, int IB, int& IERR);

// Quadrature points of one patch; with G, every point's x y z also onto G
// in the order taken (sub-panels with u fastest, in each NG x NG points
// with u fastest).
void CSFFSCHK(int IB, int IP, int NG, float& DU, float& DV, float& DU2, float& DV2, int& IFS, csf::Points& S,
              csf::Points& F, int& IERR, std::vector<float>* G = nullptr);
void CSFWLCHK(int IB, int IP, int NG, float DU, float DV, float DU2, float DV2, csf::Points& W, int& IERR);

// Low-order panels of patch IP into csf::XVERC from panel NLOWC+1 on;
// the "_low.csf" file of surface ISURF of body IB.
void CSFLOWP(int IB, int IP, int& NLOWC, int& IERR);
void OPLOWCSF(int IB, int ISURF, int NLOWC, const std::string& HEADER, int& IERR);
// Plot file: the grid of patch IP (IP >= 1, N patches), or the N panels
// of csf::XVERC (IP = 0).
void CSFPLTP(int IB, int IP, int N, int& IERR);

// The outline of the surface just read from the file csf::FILECSF onto O:
// its NPAN low-order panels of csf::XVERC, or the sub-panels of its NPATCSF
// patches, each as two by two flat faces through the points of its
// corners, the middles of its sides and its middle, found from its 3 x 3
// quadrature points G as CSFFSCHK took them (no evaluation of the patch);
// with the mirror images that csf::ISCSF(:, IB) asks for.  The one outline
// serves the checks of the surface's shape and of its hold on the bodies.
void CSFOUTL(int IB, int NPAN, int NPATCSF, const std::vector<float>& G, csf::Outline& O);
// Checks the shape of the surface of body IB from its outline: low-order
// free-surface panels face up, every panel or patch faces the way of its
// neighbours, the surface is closed (every side of its faces is met by a
// neighbour's, but on the free surface and on the sea bed, which close it;
// with a free-surface part, its own open sides lie on the body's
// waterline), and it faces out of the fluid it encloses.  A failure names
// the file and the body (an opening, where it lies).  ONBED: the sea bed
// closes the surface where it leaves its bottom out, over more than the
// area BEDOPEN that its body stands on.
void CSFCHECK(int IB, const csf::Outline& O, double BEDOPEN, bool& ONBED, int& IERR);

// The footprints of the bodies on the sea bed, one per body (empty at
// infinite depth and for a body clear of the bed); IERR 1 after a message
// when a body's patches cannot be evaluated.
void CSFFEET(std::vector<csf::Foot>& FEET, int& IERR);
// Leaves the bed under the bodies out of the points S of the surface of
// body IB: a point of its bottom on the bed whose cell a footprint of FEET
// covers in part moves to the middle of the rest, its weight that rest's
// area (a rest whose middle lies under a body, or on the footprint's line,
// stands as the rests of its cell's quarters, each a point); one whose
// cell it covers whole is dropped.  The cells of S are released.
void CSFBEDCUT(int IB, const std::vector<csf::Foot>& FEET, csf::Points& S);
// The area of the footprint of body IB that the faces of its surface's
// outline O on the bed leave open (nondimensional): the bed there is no
// part of the fluid, and the surface needs no bottom there.
double CSFBEDOPEN(int IB, const std::vector<csf::Foot>& FEET, const csf::Outline& O);

// Potential and velocity of every heading at the control-surface points
// and their images, for the period of NU = omega^2/g and wavenumber WK.
void CSFPT(float NU, float WK, const int* NSYMRHS, int IPFL, int& IERR);
// The bodies' part, low-order panels (F the frequency factor).
void CSFPTLO(float F, const int* NSYMRHS, int ONE, int IPFL, int& IERR);
// The same from the B-spline potentials of the higher-order patches
// (values times 4 pi).
void CSFPTHI(float F, const int* NSYMRHS, int ONE, int IPFL, int& IERR);

}  // namespace zorva
