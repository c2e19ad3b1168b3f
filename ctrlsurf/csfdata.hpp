// Control surfaces: the point set of all bodies' control surfaces (read
// once per FORCE run) with the potential and velocity filled at its points
// each period, and the description of the surface being read.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/farray.hpp"
#include "common/types.hpp"

namespace zorva::csf {

// Point set.  Lengths nondimensional; points and normals in the body frame
// (XCSFG global).  The points of body ib follow those of bodies 1..ib-1;
// within a body the free-surface block, the submerged block and the
// waterline block, kind k of body ib being the points offset+1..offset+count.
extern int NCSFPT;
extern Arr2<float> XCSF, VNCSF, XCSFG;   // (3, NCSFPT)
extern Arr1<float> WCSF;                 // (NCSFPT) area or length element
extern Arr1<int> ITANKCSF;               // (NCSFPT) tank of the point, 0 outside
extern Arr1<int> NCSFPTB, NCSFF, NCSFS, NCSFW, ICSFF, ICSFS, ICSFW;  // (NBODY)

// Values of a period: heading ih and image (or component) f in column
// ih + (f - 1) * NBETAF.
extern Arr2<cplx> PHICSF, PHICSFC;       // (NCSFPT, NBETAF * NSYMF | NSYMC)
extern Arr3<cplx> VELCSF, VELCSFC;       // (3, NCSFPT, NBETAF * NSYMF | NSYMC)

// Per body, as read from its file.
extern Arr2<int> ISCSF;                  // (2, NBODY) surface given as its half (quarter)
extern Arr1<int> ICDEF;                  // (NBODY) kind of the surface's patches
extern Arr1<float> PSZCSF;               // (NBODY) panel size, nondimensional

// The surface being read.
extern std::string FILECSF;              // its file
extern int ISXBODY, ISYBODY, ICSFAUTO;
extern float XGCSF[4], WGCSF[4];         // [1..3] Gauss rule on [-1, 1]
extern Arr3<float> XVCSF;                // (4, 3, NPATCSF) flat patches, dimensional
extern Arr1<int> NUC, NVC;               // (NPATCSF) sub-panels in u and v
// B-spline patches.
extern Arr1<int> NUCG, NVCG, KUCG, KVCG, NBUCG, NBVCG;
extern Arr2<float> UKNOTC, VKNOTC, UPARC, VPARC, XCOEFC;
extern int MKNOTC, NCOEFC, MAXKUC, MAXKVC;
extern Arr3<float> XVERC;                // (4, 3, n) low-order panels of the surface
// Surface bounded by the body waterline: outer wall (cylinder of radius
// RCSFCYL or prism over the polygon XYCSF) down to DCSFCYL, and the free
// surface between the waterline and the wall in NCSFFSP patches first.
extern float RCSFCYL, DCSFCYL;           // nondimensional
extern int ICSFCYL, NBNDCSF, NVERTCSF, NWALLCSF, NCSFFSP, NEXTPTS, NBNDMAX;
extern Arr2<float> XYCSF;                // (2, NVERTCSF) polygon, nondimensional
extern Arr1<int> NPTBND;                 // (NWLLOOP + 1) point counts of the lists
// Free-surface patch i: inner side on waterline segment IWLFSP from
// parameter TFSP1 to TFSP2; outer side an arc (IBFSP = 0, angles in
// XFSP1(1), XFSP2(1)) or a straight side from XFSP1 to XFSP2.
extern Arr1<int> IWLFSP, IBFSP;
extern Arr1<float> TFSP1, TFSP2;
extern Arr2<float> XFSP1, XFSP2;
extern Arr2<float> XBND;                 // (2, NBNDMAX) the boundary list in hand
// The plot file is open (from the first surface to the end of the run's reading).
extern bool PLTOPEN;

// Points of one kind of one surface, as collected (body frame).  A point
// of a bottom on the sea bed keeps the part of the bed that it stands for
// (its cell: x y of four corners), so that the part under a body can be
// left out.
struct Points {
    std::vector<float> x, vn, w;  // x, vn: three values per point
    std::vector<int> bed;         // the points on the bed, by their place in the list
    std::vector<float> cell;      // eight values per point of BED
    int n() const { return static_cast<int>(w.size()); }
    void add(const float* X, const float* N, float W) {
        x.insert(x.end(), X, X + 3);
        vn.insert(vn.end(), N, N + 3);
        w.push_back(W);
    }
    void add(const float* X, const float* N, float W, const float* CELL) {
        bed.push_back(n());
        cell.insert(cell.end(), CELL, CELL + 8);
        add(X, N, W);
    }
};

// The area on which one body stands on the sea bed (global frame,
// nondimensional, with the run's images): the sides of the line round it,
// anticlockwise seen from above, their box, a point of it (the middle of
// its sides) and its area; the signs of x and y of each image; no sides
// for a body clear of the bed.
struct Foot {
    using P2 = std::array<double, 2>;
    std::vector<std::array<P2, 2>> side;
    std::vector<P2> image;
    P2 lo{}, hi{}, o{};
    double area = 0.0;
};

// Outline of one body's control surface for the checks of its shape and of
// its hold on the bodies: four-sided faces (each low-order panel, or two by
// two faces over each sub-panel of a patch), vertices in the order of the
// file's rule (their normal out of the fluid between the body and the
// surface), nondimensional, body frame, the mirror images the file asks for
// included.
struct Outline {
    std::vector<std::string> files;  // the files read, in order
    std::vector<int> patches;        // per file: 1 patches, 0 panels
    std::vector<float> v;            // 12 values per face: x y z of its 4 vertices
    std::vector<int> file, item, copy;  // per face: file (from 0), panel or patch, image (0 the file's own)
    double nsub = 0.0;               // panels or sub-panels, images included
    int nf() const { return static_cast<int>(item.size()); }
};

// The shape checks of the surfaces, per body (from 1) the stamp of the
// files read for it: PASSED those that passed in the last reading, CHECKED
// those that passed in an earlier reading of the run, whose checks a
// reading of the same files leaves out.  A run of both stages reads the
// surfaces before its first period is solved and again in its FORCE
// set-up.
extern std::vector<std::string> PASSED, CHECKED;
// The stamp of the files of a surface: its body's file FILE and the files
// FILES that it names (FILE itself for a surface in one file), with their
// .csp files; each name with the size and a hash of its text (or as
// missing).  Uses the channel of the .csf files, closed on return.
std::string CSFSTAMP(const std::string& FILE, const std::vector<std::string>& FILES);
// Whether CHECKED holds STAMP for body IB, with ONBED, whether the checks
// found the surface standing on the sea bed without a bottom, and CUT, the
// warning of a free-surface part cutting into a waterline (empty: none);
// CSFPASSED puts STAMP, ONBED and CUT in PASSED.
bool CSFCHECKED(int IB, const std::string& STAMP, bool& ONBED, std::string& CUT);
void CSFPASSED(int IB, const std::string& STAMP, bool ONBED, const std::string& CUT);

// Everything above released and cleared, the record of the checks too.
void reset();

}  // namespace zorva::csf
