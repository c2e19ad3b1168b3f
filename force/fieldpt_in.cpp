// Field points that lie on a body's hull or inside a body.  On the hull
// (within a thousandth of the nearest panel's size) the panel sums give
// half the body's value on the panel itself, and the fluid's or the
// interior solution just beside it; inside a body they give its interior
// solution, not a value of the fluid.  A point below the free surface is
// inside a body when the body's wetted panels, closed by their mirror image
// in the free surface z = 0, by their symmetry images and, where they stand
// on the sea bed, by the bed, wind once around it (geometry/closedhull.cpp).
// Higher-order patches are taken as flat pieces over their spline panels,
// fine enough that they depart from the patch by less than the on-hull
// tolerance (geometry/hullpieces.cpp); a point near them is on the hull by
// its distance to the patch itself, and takes half the body's values at the
// patch's point nearest to it (force/fieldpt_hi.cpp).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "common/fmtwrite.hpp"
#include "common/messages.hpp"
#include "common/threads.hpp"
#include "force/fieldpt.hpp"
#include "geometry/closedhull.hpp"
#include "geometry/hullpieces.hpp"
#include "geometry/hogeom.hpp"
#include "geometry/model.hpp"
#include "geometry/modelin.hpp"
#include "geometry/modelmore.hpp"
#include "geometry/patchwhere.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "main/runparams.hpp"
#include "main/symmetry.hpp"
#include "p2f/forcedata.hpp"

namespace zorva {

namespace {

using closedhull::Piece;


// The point of the patch of piece Q (body IB) nearest to X (global frame,
// nondimensional): Newton's method on the squared distance, from the middle
// of the piece's parameters, kept within the patch.  Its distance and
// parameters; false when the patch cannot be evaluated there.
bool nearest_on_patch(int ib, const Piece& q, const float* x, float& dist, float& u, float& v) {
    constexpr int MAXIT = 12;
    float uu = 0.5f * (q.uv[0] + q.uv[1]), vv = 0.5f * (q.uv[2] + q.uv[3]);
    dist = FLT_MAX;
    for (int it = 0; it < MAXIT; ++it) {
        float X[3], n[3], xu[3], xv[3], aj = 0.0f;
        int e = 0;
        BODYGEOM(uu, vv, ib, q.id, X, n, xu, xv, aj, 1, 1, e);
        if (e != 0) return dist < FLT_MAX;
        BODY2GLBV(xu, ib);
        BODY2GLBV(xv, ib);
        double r[3], a = 0.0, b = 0.0, c = 0.0, gu = 0.0, gv = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double tu = static_cast<double>(xu[k]), tv = static_cast<double>(xv[k]);
            r[k] = static_cast<double>(X[k]) - static_cast<double>(x[k]);
            a += tu * tu;
            b += tu * tv;
            c += tv * tv;
            gu += r[k] * tu;
            gv += r[k] * tv;
        }
        const float d = static_cast<float>(std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]));
        if (d < dist) dist = d, u = uu, v = vv;
        const double det = a * c - b * b;
        if (!(det > 1.0e-12 * a * c)) break;  // the tangents have collapsed (a pole)
        const float un = std::clamp(uu - static_cast<float>((c * gu - b * gv) / det), -1.0f, 1.0f);
        const float vn = std::clamp(vv - static_cast<float>((a * gv - b * gu) / det), -1.0f, 1.0f);
        if (std::fabs(un - uu) <= 1.0e-7f && std::fabs(vn - vv) <= 1.0e-7f) break;
        uu = un, vv = vn;
    }
    return true;
}

// The images of the geometry in the planes of symmetry, the first the
// geometry itself.
std::vector<closedhull::Image> run_images() {
    std::vector<closedhull::Image> images;
    for (int n = 1; n <= sym::NIMAGE; ++n) {
        const int a = sym::IMAGEID[static_cast<std::size_t>(n)];
        images.push_back({static_cast<float>(sym::ISGNX(a)), static_cast<float>(sym::ISGNY(a))});
    }
    return images;
}

// The nearest point of a higher-order body's patch, for the distances of a hull.
closedhull::Exact on_patch(int ib) {
    return [ib](const Piece& p, const float* x, float& d, float& u, float& v) {
        return nearest_on_patch(ib, p, x, d, u, v);
    };
}

// The hulls of the bodies; a body whose patches cannot be evaluated has
// none (it is not judged).
std::vector<closedhull::Hull> hulls() {
    const std::vector<closedhull::Image> images = run_images();
    const float hbed = model::HBOT > 0.0f ? model::HBOT : 0.0f;
    std::vector<closedhull::Hull> out;
    for (int ib = 1, p0 = 1; ib <= cfg::NBODY; ++ib) {
        std::vector<Piece> q;
        if (cfg::ILOWHI == 0) {
            q = closedhull::panel_pieces(p0, p0 + model::NPANB(ib) - 1);
            p0 += model::NPANB(ib);
        } else {
            for (int ip = model::IPSTART(ib); ip < model::IPSTART(ib) + model::NPATCHB(ib); ++ip) {
                if (ip > model::NPATCHLIM || (model::IFSPAT.allocated() && model::IFSPAT(ip) != 0) ||
                    !closedhull::hull_part(ip))
                    continue;
                if (!closedhull::patch_pieces(ib, ip, q)) {
                    q.clear();
                    break;
                }
            }
        }
        out.emplace_back(std::move(q), images, hbed, cfg::ILOWHI != 0 ? on_patch(ib) : closedhull::Exact{});
    }
    return out;
}

}  // namespace


int FPONPLATE() {
    using namespace frc;
    if (cfg::ILOWHI == 0 || (run::IOPTN[6] < 1 && run::IOPTN[7] < 1) || NFIELD < 1 || !model::IDIPWM.allocated())
        return 0;
    const std::vector<closedhull::Image> images = run_images();
    const float hbed = model::HBOT > 0.0f ? model::HBOT : 0.0f;
    const float L = model::ULEN.allocated() ? model::ULEN(1) : 1.0f;
    for (int ib = 1; ib <= cfg::NBODY; ++ib) {
        // The body's dipole patches (thin plates), as flat pieces.
        std::vector<Piece> q;
        bool whole = true;
        for (int ip = model::IPSTART(ib); ip < model::IPSTART(ib) + model::NPATCHB(ib); ++ip) {
            if (ip > model::NPATCHLIM || ip > model::IDIPWM.extent(1) || model::IDIPWM(ip) == 0 ||
                (model::IFSPAT.allocated() && model::IFSPAT(ip) != 0))
                continue;
            if (!closedhull::patch_pieces(ib, ip, q)) whole = false;
        }
        if (q.empty() || !whole) continue;
        const closedhull::Hull plates(std::move(q), images, hbed, on_patch(ib));
        for (int i = 1; i <= NFIELD; ++i) {
            if (IFPTANK.allocated() && i <= IFPTANK.extent(1) && IFPTANK(i) != 0) continue;
            const float x[3] = {XFIELD(1, i) * model::ULENI, XFIELD(2, i) * model::ULENI, XFIELD(3, i) * model::ULENI};
            const closedhull::Hull::Where w = plates.locate(x);
            // Within the rounding of the plate's points: there the integrals
            // over the plate cannot be taken (a point a millionth of its
            // panel's size away can).
            if (w.kind != 1 || w.dist > 1.0e-3f * w.tol) continue;
            ERRMSG(" Error: field point N=" + std::to_string(i) + " (" + fmt::num(XFIELD(1, i)) + ", " +
                       fmt::num(XFIELD(2, i)) + ", " + fmt::num(XFIELD(3, i)) + ") of force control file " +
                       fnames::FILEFRC + " lies on the dipole patch (thin plate) of " + PATCHWHERE(ib, w.id) + ", " +
                       fmt::num(w.dist * L, 6) +
                       " from it: the potential jumps across a thin plate and has no value on it; move the point off "
                       "the plate",
                   0);
            return 1;
        }
    }
    return 0;
}

void FPINSIDE() {
    using namespace frc;
    if (run::IOPTN[6] < 1 && run::IOPTN[7] < 1) return;
    constexpr int NSAID = 20;  // points named one by one of each kind; the rest are counted
    const std::vector<closedhull::Hull> H = hulls();
    // Each point against each body, on the run's threads; the body and the
    // place per point.
    std::vector<closedhull::Hull::Where> where(static_cast<std::size_t>(std::max(NFIELD, 0)));
    std::vector<int> body(where.size(), 0);
    thr::parallel_for(NFIELD, [&](int k, int) {
        const int i = k + 1;
        if (IFPTANK.allocated() && i <= IFPTANK.extent(1) && IFPTANK(i) != 0) return;  // a tank's own fluid
        const float x[3] = {XFIELD(1, i) * model::ULENI, XFIELD(2, i) * model::ULENI, XFIELD(3, i) * model::ULENI};
        // On a hull first: a point on the hull of one body and inside another
        // is named on the hull.
        closedhull::Hull::Where in;
        int bin = 0;
        for (int ib = 1; ib <= cfg::NBODY; ++ib) {
            const closedhull::Hull::Where w = H[static_cast<std::size_t>(ib - 1)].locate(x);
            if (w.kind == 1) {
                where[static_cast<std::size_t>(k)] = w;
                body[static_cast<std::size_t>(k)] = ib;
                return;
            }
            if (w.kind == 2 && bin == 0) {
                in = w;
                bin = ib;
            }
        }
        where[static_cast<std::size_t>(k)] = in;
        body[static_cast<std::size_t>(k)] = bin;
    });
    // A point on a higher-order hull takes half the body's values at the
    // patch's point nearest to it: the patch, the image and the parameters.
    if (cfg::ILOWHI != 0 && IFPHULL.allocate(2, std::max(NFIELD, 1)) && UVFPHULL.allocate(2, std::max(NFIELD, 1))) {
        IFPHULL.fill(0);
        UVFPHULL.fill(0.0f);
        for (int i = 1; i <= NFIELD; ++i) {
            const closedhull::Hull::Where& w = where[static_cast<std::size_t>(i - 1)];
            if (w.kind != 1) continue;
            IFPHULL(1, i) = w.id;
            IFPHULL(2, i) = sym::IMAGEID[static_cast<std::size_t>(w.image + 1)];
            UVFPHULL(1, i) = w.u;
            UVFPHULL(2, i) = w.v;
        }
    }
    const float L = model::ULEN.allocated() ? model::ULEN(1) : 1.0f;
    int nin = 0, non = 0;
    for (int i = 1; i <= NFIELD; ++i) {
        const closedhull::Hull::Where& w = where[static_cast<std::size_t>(i - 1)];
        const int ib = body[static_cast<std::size_t>(i - 1)];
        if (w.kind == 0) continue;
        const std::string point = " Warning: field point N=" + std::to_string(i) + " (" + fmt::num(XFIELD(1, i)) + ", " +
                                  fmt::num(XFIELD(2, i)) + ", " + fmt::num(XFIELD(3, i)) + ") of force control file " +
                                  fnames::FILEFRC;
        const std::string gdf = ib <= fnames::GDFNAME.extent(1) ? " (" + fnames::GDFNAME(ib) + ")" : "";
        if (w.kind == 2 && ++nin <= NSAID)
            ERRMSG(point + " lies inside body " + std::to_string(ib) + gdf +
                       ": its pressure and velocity are the body's interior solution, not values of the fluid",
                   0);
        if (w.kind == 1 && ++non <= NSAID) {
            const std::string at = cfg::ILOWHI == 0 ? "body " + std::to_string(ib) + gdf + ": " + fmt::num(w.dist * L, 6) +
                                                          " from its panel " + std::to_string(w.id)
                                                    : PATCHWHERE(ib, w.id) + ": " + fmt::num(w.dist * L, 6) + " from it";
            const char* why = w.why == closedhull::Tolerance::Rounding ? "the rounding of the coordinates there"
                              : w.why == closedhull::Tolerance::Curvature
                                  ? "twice the departure of the flat pieces that stand for the curved patch there"
                              : cfg::ILOWHI == 0 ? "a thousandth of the panel's size"
                                                 : "a thousandth of the size of the spline panel there";
            ERRMSG(point + " lies on the hull of " + at + ", within " + fmt::num(w.tol * L, 6) + " (" + why +
                       "): its pressure and velocity are half the body's on the hull, and the fluid's or the interior "
                       "solution just beside it, not the hull's; body points (.bpi) give the hull's pressure",
                   0);
        }
    }
    if (non > NSAID)
        ERRMSG(" Warning: " + std::to_string(non - NSAID) + " more field points of force control file " +
                   fnames::FILEFRC + " lie on the hull of a body",
               0);
    if (nin > NSAID)
        ERRMSG(" Warning: " + std::to_string(nin - NSAID) + " more field points of force control file " +
                   fnames::FILEFRC + " lie inside a body",
               0);
}

}  // namespace zorva
