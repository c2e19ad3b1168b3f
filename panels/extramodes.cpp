// Generalized (extra) modes of low-order bodies: the panel list of the
// .pre file for the outside extra-mode program, the reader of the .mod file
// it writes, and the mode velocities from the user routine NEWMODES, with
// the restoring terms of the generalized modes; the symmetry classes of the
// modes NEWMODES gives, for both methods.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/channels.hpp"
#include "common/fmtwrite.hpp"
#include "common/freeread.hpp"
#include "common/messages.hpp"
#include "geometry/model.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "panels/geom.hpp"
#include "panels/geomdata.hpp"
#include "panels/paneldata.hpp"
#include "platform/zorva_userlib.h"

namespace zorva {

using namespace pnl;
namespace fr = fread;

namespace {
constexpr int IUMOD = 14;   // hand-over files
constexpr int IUEXT = 15;   // free channel handed to NEWMODES
}  // namespace

int MODSYM(int A, int B, int SX, int SY) {
    if (A < 1 || A > 6 || B < 1 || B > 6) return 0;
    // Parity of each class about x = 0 and about y = 0 (0 symmetric).
    static constexpr int PX[7] = {0, 1, 0, 0, 0, 1, 1};
    static constexpr int PY[7] = {0, 0, 1, 0, 1, 0, 1};
    const bool sx = SX == 1, sy = SY == 1;
    if (sx && PX[A] != PX[B]) return 0;
    if (sy && PY[A] != PY[B]) return 0;
    return (sx ? 2 : 1) * (sy ? 2 : 1);
}

void WRPNLLST(int NB, int IPAN1, int IPAN2) {
    const std::string& name = fnames::GDFNAME(NB);
    std::string line;
    if (chan::open(IUMOD, name, chan::Status::Old) != 0 || fread::read_line(IUMOD, line) != 0 ||
        fread::read_line(IUMOD, line) != 0) {
        ERRMSG("Error opening PRE file for body N=", NB);
        return;
    }
    const int m0 = model::IBMOD(NB);
    auto e = [](float v) { return fmt::ES(v, 13, 5); };
    for (int i = IPAN1; i <= IPAN2; ++i) {
        chan::write_line(IUMOD, e(PCENT(1, i)) + e(PCENT(2, i)) + e(PCENT(3, i)) + e(PPROP(1, i)) +
                                    e(VNMODE(m0 + 1, i)) + e(VNMODE(m0 + 2, i)));
        chan::write_line(IUMOD, e(VNMODE(m0 + 3, i)) + e(VNMODE(m0 + 4, i)) + e(VNMODE(m0 + 5, i)) +
                                    e(VNMODE(m0 + 6, i)) + fmt::I(model::IDIPWM(i), 5));
    }
    chan::flush(IUMOD);
}

void RDMOD(int NB, int IPAN1, int IPAN2, std::array<int, 2> ISXY, int& IERR) {
    const int m0 = model::IBMOD(NB), nm = cfg::NEWMDS(NB);
    const int g1 = m0 + 7, gN = m0 + 6 + nm;
    auto fail = [&](const char* text, int value) {
        ERRMSG(text, value);
        chan::close(IUMOD);
        IERR = 1;
    };
    IERR = 0;
    if (chan::open(IUMOD, fnames::GDFNAME(NB), chan::Status::Old) != 0)
        return fail("Error opening MOD file for body N=", NB);
    std::string text;
    if (fr::read_text(IUMOD, text, 72) != 0 || fr::read_text(IUMOD, text, 72) != 0)
        return fail("Error reading MOD file, header lines of body N=", NB);
    int isx = 0, isy = 0, npan = 0, nmf = 0;
    if (fr::read_group(IUMOD, {fr::I(isx), fr::I(isy), fr::I(npan)}) != 0)
        return fail("Error reading MOD file, ISX,ISY,NEQN line", 0);
    if (fr::read_group(IUMOD, {fr::I(nmf)}) != 0 || nmf != nm) return fail("Error reading MOD file, NEWMDS line ", 0);
    std::vector<int> isym(static_cast<std::size_t>(nm));
    if (fr::read_group(IUMOD, {fr::I(isym.data(), nm)}) != 0) return fail("Error reading MOD file, ISYM line ", 0);
    // A class indexes the symmetry-factor table: 0 (mode not used) to 6.
    for (int k = 0; k < nm; ++k)
        if (isym[static_cast<std::size_t>(k)] < 0 || isym[static_cast<std::size_t>(k)] > 6)
            return fail("Error in MOD file, ISYM line: symmetry class not in 0..6, value =",
                        isym[static_cast<std::size_t>(k)]);
    for (int k = 0; k < nm; ++k) model::IMODE(g1 + k) = isym[static_cast<std::size_t>(k)];
    for (int i = IPAN1; i <= IPAN2; ++i)
        if (fr::read_group(IUMOD, {fr::R(&VNMODE(g1, i), nm)}) != 0)
            return fail("Error reading MOD file, modes VEL of panel N=", i);
    if (isx != ISXY[0] || isy != ISXY[1] || npan != model::NPANB(NB)) {
        ERRMSG("Inconsistent integers in MOD and GDF files ", 0);
        auto three = [](int a, int b, int c) {
            return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
        };
        ERRMSG("Error in MOD file " + chan::name(IUMOD) + ", body N=" + std::to_string(NB) + ": ISX ISY NPAN = " +
                   three(isx, isy, npan) + ", but the run's geometry of the body has " +
                   three(ISXY[0], ISXY[1], model::NPANB(NB)),
               0);
        return fail("A .mod file gives the run's ISX and ISY, as its .pre file does: -1 for a wall in that plane "
                    "(given by IWALLX0 or IWALLY0 in the configuration or by a negative ISX or ISY in a geometry "
                    "file), 1 for a plane of symmetry in use, 0 for neither",
                    0);
    }
    std::vector<float> row(static_cast<std::size_t>(6 + nm));
    for (int r = m0 + 1; r <= gN; ++r) {
        if (fr::read_group(IUMOD, {fr::R(row.data(), 6 + nm)}) != 0)
            return fail("Error reading MOD file, matrix C, line =", r);
        if (r <= m0 + 6) {
            for (int k = 0; k < nm; ++k) CHYD(r, g1 + k) = row[static_cast<std::size_t>(6 + k)];
        } else {
            for (int k = 0; k < 6 + nm; ++k) CHYD(r, m0 + 1 + k) = row[static_cast<std::size_t>(k)];
        }
    }
    chan::close(IUMOD);
}

bool GENMDSYM(int NB, const std::vector<ModePoint>& PTS, const float* XO, int NPOS, int& IERR) {
    IERR = 0;
    const bool sx = model::ISX == 1, sy = model::ISY == 1;
    const int m0 = model::IBMOD(NB), nm = cfg::NEWMDS(NB), nmodt = model::NMODT;
    if (!(sx || sy) || nm <= 0) return false;
    std::vector<float> vnm(static_cast<std::size_t>(nmodt)), wm(static_cast<std::size_t>(nmodt));
    std::string name = fnames::GDFNAME(NB).substr(0, fnames::GDFNAME(NB).find('.'));
    name.resize(16, ' ');
    const int ib = NB, igen = cfg::IGENMDS(NB), mode = 2, iuext = IUEXT, iuerr = IUERR, iulog = IULOG;
    const float ulen = model::ULEN(1);
    // Normal velocities of the generalized modes at point P with normal N
    // (the frame of the planes), into V; the rigid entries as the callers
    // set them.
    auto eval = [&](const float* P, const float* N, int ipos, std::vector<double>& V) {
        float X[3], VN[3] = {N[0], N[1], N[2]}, r[3];
        for (int c = 0; c < 3; ++c) X[c] = P[c] - XO[c], r[c] = X[c] / ulen;
        std::fill(vnm.begin(), vnm.end(), 0.0f);
        std::fill(wm.begin(), wm.end(), 0.0f);
        vnm[m0] = N[0], vnm[m0 + 1] = N[1], vnm[m0 + 2] = N[2];
        vnm[m0 + 3] = r[1] * N[2] - r[2] * N[1];
        vnm[m0 + 4] = r[2] * N[0] - r[0] * N[2];
        vnm[m0 + 5] = r[0] * N[1] - r[1] * N[0];
        wm[m0 + 2] = 1.0f, wm[m0 + 3] = r[1], wm[m0 + 4] = -r[0];
        NEWMODES(X, VN, &model::IBMOD(1), &ib, &ipos, &cfg::NEWMDS(1), &igen, &model::IMODE(1), vnm.data(), wm.data(),
                 &mode, &iuext, name.data(), 16, &iuerr, &iulog, &IERR);
        for (int k = 0; k < nm; ++k) V[static_cast<std::size_t>(k)] = vnm[static_cast<std::size_t>(m0 + 6 + k)];
        return IERR == 0;
    };
    // Per mode: the largest normal velocity, per plane (0 x = 0, 1 y = 0)
    // the largest departure from an even and from an odd velocity, and the
    // largest change at one point from one panel number to another.
    const auto n = static_cast<std::size_t>(nm);
    std::vector<double> big(n, 0.0), byipos(n, 0.0), v0(n), v1(n), v2(n);
    std::vector<std::array<double, 4>> dev(n, {0.0, 0.0, 0.0, 0.0});
    for (const ModePoint& p : PTS) {
        if (!eval(p.X, p.VN, p.IPOS, v0)) return true;
        for (int plane = 0; plane < 2; ++plane) {
            if (!(plane == 0 ? sx : sy)) continue;
            float P[3] = {p.X[0], p.X[1], p.X[2]}, N[3] = {p.VN[0], p.VN[1], p.VN[2]};
            // The image about the plane through the frame's origin, with the
            // panel number of the point's own panel (that of the image patch
            // in higher order), then with another panel of the body: a mode
            // whose values there depend on the panel number has no parity
            // that these probes can see.
            P[plane] = -P[plane];
            N[plane] = -N[plane];
            if (!eval(P, N, p.IPOS, v1)) return true;
            if (NPOS > 1) {
                if (!eval(P, N, p.IPOS % NPOS + 1, v2)) return true;
            } else {
                v2 = v1;
            }
            for (std::size_t k = 0; k < n; ++k) {
                big[k] = std::max({big[k], std::fabs(v0[k]), std::fabs(v1[k]), std::fabs(v2[k])});
                byipos[k] = std::max(byipos[k], std::fabs(v2[k] - v1[k]));
                dev[k][2 * plane] = std::max(dev[k][2 * plane], std::fabs(v1[k] - v0[k]));
                dev[k][2 * plane + 1] = std::max(dev[k][2 * plane + 1], std::fabs(v1[k] + v0[k]));
            }
        }
    }
    // A refused mode: the reason, then what the user can do instead.
    auto refuse = [&](std::size_t k, const std::string& why) {
        const int g = static_cast<int>(k) + 1;
        ERRMSG("Error: generalized mode " + std::to_string(g) + " (mode " + std::to_string(m0 + 6 + g) +
                   ") of body N=" + std::to_string(NB) + " from NEWMODES " + why,
               0);
        ERRMSG(cfg::ILOWHI == 0 ? "Run the whole body without planes of symmetry, or give the mode's class "
                                  "in the ISYM record of a .mod file (IGENMDS=0)"
                                : "Run the whole body without planes of symmetry",
               0);
        IERR = 1;
        return false;
    };
    static const char* const PLANE[2] = {"x = 0 (ISX=1)", "y = 0 (ISY=1)"};
    // Class of each parity (odd in x, odd in y): heave (even, even), sway
    // (even, odd), surge (odd, even), yaw (odd, odd).  A plane not in use
    // leaves the parity of surge, the class the mode has without a test.
    static constexpr int CLASS[2][2] = {{3, 2}, {1, 6}};
    for (std::size_t k = 0; k < n; ++k) {
        const double tol = 1.0E-4 * big[k];
        if (byipos[k] > tol) {
            const std::string pos = cfg::ILOWHI == 0 ? "panel" : "patch";
            const std::string planes = sx && sy ? std::string("planes ") + PLANE[0] + " and " + PLANE[1]
                                                : std::string("plane ") + PLANE[sx ? 0 : 1];
            return refuse(k, "depends on the " + pos + " number: at the mirror image of a point it gives different "
                             "normal velocities for different " + pos + " numbers (IPOS), so its parity about the " +
                             planes + " cannot be found");
        }
        int odd[2] = {1, 0};
        for (int plane = 0; plane < 2; ++plane) {
            if (!(plane == 0 ? sx : sy)) continue;
            const bool even = dev[k][2 * plane] <= tol, isodd = dev[k][2 * plane + 1] <= tol;
            if (even && isodd) continue;
            if (!even && !isodd)
                return refuse(k, std::string("fits no symmetry class: its normal velocity is neither even nor odd "
                                             "about the plane ") + PLANE[plane]);
            odd[plane] = isodd ? 1 : 0;
        }
        model::IMODE(m0 + 7 + static_cast<int>(k)) = CLASS[odd[0]][odd[1]];
    }
    return false;
}

void NEWMDVEL(int NB, int IPAN1, int IPAN2, int& IERR) {
    using model::IMODE;
    const int m0 = model::IBMOD(NB), nm = cfg::NEWMDS(NB);
    const int g1 = m0 + 7, gN = m0 + 6 + nm;
    const int sx = std::max(model::ISX, 0), sy = std::max(model::ISY, 0);
    float X[3] = {0.0f, 0.0f, 0.0f}, VN[3] = {0.0f, 0.0f, 0.0f};
    WMPT(m0 + 1) = 0.0f;
    WMPT(m0 + 2) = 0.0f;
    WMPT(m0 + 3) = 1.0f;
    WMPT(m0 + 6) = 0.0f;
    const std::string& gdf = fnames::GDFNAME(NB);
    std::string name = gdf.substr(0, gdf.find('.'));
    name.resize(16, ' ');
    const int ib = NB, igen = cfg::IGENMDS(NB);
    const int iuerr = IUERR, iulog = IULOG, iuext = IUEXT;
    int mode = -1, ipos = 1;
    IERR = 0;
    NEWMODES(X, VN, &model::IBMOD(1), &ib, &ipos, &cfg::NEWMDS(1), &igen, &IMODE(1), &VNMODE(1, IPAN1), &WMPT(1),
             &mode, &iuext, name.data(), 16, &iuerr, &iulog, &IERR);
    if (IERR != 0) return;
    const float ulen = model::ULEN(1);
    // With a plane of symmetry each mode is solved in the class of its
    // parity, found at the panel centroids (global frame) and their images.
    if (model::ISX == 1 || model::ISY == 1) {
        std::vector<ModePoint> pts;
        pts.reserve(static_cast<std::size_t>(std::max(IPAN2 - IPAN1 + 1, 0)));
        for (int i = IPAN1; i <= IPAN2; ++i)
            pts.push_back({{PCENT(1, i) * ulen, PCENT(2, i) * ulen, PCENT(3, i) * ulen},
                           {VNMODE(m0 + 1, i), VNMODE(m0 + 2, i), VNMODE(m0 + 3, i)},
                           i - IPAN1 + 1});
        const float xo[3] = {cfg::XBODY(1, NB) * ulen, cfg::XBODY(2, NB) * ulen, cfg::XBODY(3, NB) * ulen};
        GENMDSYM(NB, pts, xo, IPAN2 - IPAN1 + 1, IERR);
        if (IERR != 0) return;
    }
    mode = 2;
    for (int i = IPAN1; i <= IPAN2; ++i) {
        ipos = i - IPAN1 + 1;
        float xr[3];
        for (int c = 0; c < 3; ++c) {
            xr[c] = PCENT(c + 1, i) - cfg::XBODY(c + 1, NB);
            X[c] = xr[c] * ulen;
            VN[c] = VNMODE(m0 + 1 + c, i);
        }
        // Vertical displacements of roll and pitch, in the units of the
        // restoring matrix.
        WMPT(m0 + 4) = xr[1];
        WMPT(m0 + 5) = -xr[0];
        for (int g = g1; g <= gN; ++g) WMPT(g) = 0.0f;
        NEWMODES(X, VN, &model::IBMOD(1), &ib, &ipos, &cfg::NEWMDS(1), &igen, &IMODE(1), &VNMODE(1, i), &WMPT(1),
                 &mode, &iuext, name.data(), 16, &iuerr, &iulog, &IERR);
        // Every call is checked: a failed point must not add to the sums.
        if (IERR != 0) return;
        if (model::IDIPWM(i) != 0) continue;
        const float A = PPROP(1, i);
        for (int j = g1; j <= gN; ++j) {
            if (IMODE(j) == 0) continue;
            for (int k = m0 + 1; k <= gN; ++k)
                if (IMODE(k) != 0) CHYD(j, k) += static_cast<float>(MODSYM(IMODE(j), IMODE(k), sx, sy)) * A * VNMODE(k, i) * WMPT(j);
        }
        for (int j = m0 + 1; j <= m0 + 6; ++j) {
            if (IMODE(j) == 0) continue;
            for (int k = g1; k <= gN; ++k)
                CHYD(j, k) += static_cast<float>(MODSYM(IMODE(j), IMODE(k), sx, sy)) * VNMODE(k, i) * A * WMPT(j);
        }
    }
}

}  // namespace zorva
