// Pressure and fluid velocity at the field points of the force control
// file (options 6 and 7): the period's values and their report sections
// and numeric files.
#pragma once

#include <string>
#include <string_view>

#include "common/pointsums.hpp"
#include "common/types.hpp"

namespace zorva {

// Field-point values of a period into frc::PDIFF, PRADF, PTOTF (option 6)
// and VDIFF, VRADF, VTOTF (option 7): the incident wave, the bodies'
// contributions and the totals with the motions.  NSYMRHS lists the
// incident-wave parts of each symmetry component; IERR 1 after a message
// when the bodies' contributions cannot be formed.
void FIELDPT(float WNUMNU, float WNUMK, const int* NSYMRHS, int IPERFL, int& IERR);
// Warns of each field point (options 6 and 7) that lies on a body's hull
// or inside a body, where the panel sums give no value of the fluid; the
// points against the bodies on the run's threads, the warnings in the
// points' order.  Keeps, in IFPHULL and UVFPHULL, where a point on a
// higher-order hull lies on its patch.
void FPINSIDE();
// 1 after a message naming the force control file, the point and the patch
// when a field point (options 6 and 7) lies on a higher-order body's dipole
// patch (a thin plate), within the rounding of its points, where the
// plate's integrals have no value; else 0.
int FPONPLATE();
// The sums of the bodies' contributions at field point I while they are
// formed: the point's entries of frc::PRADF, PDIFF, VRADF and VDIFF (those
// allocated) taken on construction and put back by store().
class FieldSums {
public:
    explicit FieldSums(int I);
    void store() const;
    cplx& PRADF(int P) { return prad_(P); }
    cplx& PDIFF(int IB) { return pdif_(IB); }
    cplx& VRADF(int D, int P) { return vrad_(D, P); }
    cplx& VDIFF(int D, int IB) { return vdif_(D, IB); }

private:
    PointSums<2> prad_, pdif_;
    PointSums<3> vrad_, vdif_;
};
// The bodies' contributions, low-order panels: F the frequency factor.
void FLDPTLO(float F, const int* NSYMRHS, int ONE, int IPERFL, int& IERR);
// The same from the B-spline potentials of the higher-order patches
// (potential representation only); a point that FPINSIDE found on a hull
// takes half the body's values at the patch's point nearest to it.
void FLDPTHI(float F, const int* NSYMRHS, int ONE, int IPERFL, int& IERR);

// Report section and "optn.6" records of the field pressure.
void OUTFPRS(float PER, int IUOUT, int IUNUM, std::string_view NAME, int& IERR);
// Report section and "optn.7x/y/z" records of the field velocity; IUNUM
// and NAMES point at the three entries x, y, z.
void OUTFVEL(float PER, int IUOUT, const int* IUNUM, const std::string* NAMES, int& IERR);

}  // namespace zorva
