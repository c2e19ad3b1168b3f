// Low-order geometry files: every body's flat panels into the run's panel
// list XVER, with tanks, dipole and wavemaker classes, mirror images,
// waterline trimming, the projected interior free surface of IRR = 2 bodies
// and the waterline segments.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/channels.hpp"
#include "common/fnamext.hpp"
#include "common/fmtwrite.hpp"
#include "common/freeread.hpp"
#include "common/messages.hpp"
#include "geometry/model.hpp"
#include "geometry/modelin.hpp"
#include "geometry/rgklink.hpp"
#include "geometry/trimlow.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "panels/geom.hpp"

namespace zorva {

using namespace model;
namespace fr = fread;

namespace {

// Reads each body's low-order geometry file into the shared panel arrays. RDGDFL walks the bodies
// in order and keeps a running first column f in XVER and a running waterline-segment index iseg.
// For each body it reads the header and uses RDXVER for the panels; RDXVER scales the vertices and
// sets tank numbers, taking them from RDTKDP's configuration ranges or from the geometry model.
// Trailing dipole panels are classified by DIPWMCLS, then the body goes through lid, edge,
// trimming, mirroring, IRR = 2 free-surface and wavemaker steps before WLSEGS. RDGDFL deallocates
// XVER, ITANK, IDIPWM and the waterline arrays first, and the per-body readers regrow them. IUTKDP
// is the unit for the configuration's tank and dipole records, and it is closed only after the
// last body.
constexpr int IUTKDP = 21;  // the configuration's tank and dipole records

// Tanks of the bodies before IB: tank numbers run over the bodies in order.
int tanks_before(int IB) {
    // Sums NTANKB over bodies 1..IB-1, stopping at the array's extent. For example, NTANKB = {2,
    // 0, 3} and IB = 3 give 2, so body 3's first tank is global tank 3.
    int t = 0;
    for (int b = 1; b < IB && b <= cfg::NTANKB.extent(1); ++b) t += cfg::NTANKB(b);
    return t;
}

bool grow_panel_ints(int l) {
    // Grows ITANK first and IDIPWM only if that worked, and only where an array is missing or
    // shorter than l. Returns true when no growth failed.
    int ierr = 0;
    if (!ITANK.allocated() || ITANK.extent(1) < l) GROWTANK(l, 0, ierr);
    if (ierr == 0 && (!IDIPWM.allocated() || IDIPWM.extent(1) < l)) GROWDIPW(l, 0, ierr);
    return ierr == 0;
}

// Warns of the patches (the model's surfaces) of geometry-model body IB
// that its low-order file gives as a single panel each: the patch's four
// corners are the four vertices of one of its panels IF..IF+N-1 (as read,
// nondimensional).  The model's surfaces are meshed by their own
// subdivision, one panel each unless it is given.
void single_panel_patches(int IB, int IF, int N) {
    int np = 0;
    // np is the number of patches the model holds for body IB, and the loop below runs over
    // patches 1..np.
    RGKNPATCH(IB, np);
    std::string list;
    int count = 0;
    for (int p = 1; p <= np; ++p) {
        // The four parameter corners in order around the patch. Each evaluated point is scaled by
        // ULENI so it compares with XVER's nondimensional vertices.
        static constexpr float UV[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
        float c[4][3], xu[3], xv[3];
        int ierr = 0;
        for (int k = 0; k < 4 && ierr == 0; ++k) {
            RGKEVAL(UV[k][0], UV[k][1], IB, p, c[k], xu, xv, ierr);
            for (float& x : c[k]) x *= ULENI;
        }
        // A patch whose evaluation fails at any corner is skipped without a message.
        if (ierr != 0) continue;
        float size = 0.0f;
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                size = std::max(size, std::hypot(c[a][0] - c[b][0], c[a][1] - c[b][1], c[a][2] - c[b][2]));
        // The tolerance is relative to the patch's largest corner-to-corner distance. For example,
        // size 2.0 gives tol = 2.0E-4 + 1.0E-6 = 2.01E-4; the 1.0E-6 keeps tol above zero when all
        // four corners coincide.
        const float tol = 1.0E-4f * size + 1.0E-6f;
        // Every vertex at a corner and every corner at a vertex.
        auto near = [&](int panel, int k, const float* x) {
            return std::hypot(XVER(k, 1, panel) - x[0], XVER(k, 2, panel) - x[1], XVER(k, 3, panel) - x[2]) <= tol;
        };
        for (int i = IF; i < IF + N; ++i) {
            bool same = true;
            // The match is checked both ways, every vertex near some corner and every corner near
            // some vertex. A panel that repeats a vertex and so covers only three corners
            // therefore fails.
            for (int k = 1; k <= 4 && same; ++k) {
                bool v = false, w = false;
                for (int j = 0; j < 4; ++j) {
                    v = v || near(i, k, c[j]);
                    w = w || near(i, j + 1, c[k - 1]);
                }
                same = v && w;
            }
            if (same) {
                list += ' ' + std::to_string(p);
                ++count;
                // The first matching panel ends the search, so each patch is listed and counted
                // once.
                break;
            }
        }
    }
    // No warning is given when no patch matches a single panel.
    if (count == 0) return;
    ERRMSG("Warning: geometry-model body N=" + std::to_string(IB) + ", GDF file " + fnames::GDFNAME(IB) + ": " +
               std::to_string(count) + " of its " + std::to_string(np) +
               " surfaces are exported to the low-order method as a single panel each (patches" + list + ")",
           0);
    ERRMSG("Give their low-order subdivision in the model file (div=NUxNV of a surface, DIVMULT of the model) or "
           "the DivMult override in the GDF file (the second of the three integers after the surface list name)",
           0);
}

}  // namespace

bool COORDSOK(const float* X, int N, float SCALE) {
    for (int i = 0; i < N; ++i)
        if (!(std::fabs(X[i] * SCALE) <= MAXCOORD)) return false;
    return true;
}

// Reads N panels of 12 floats each (four vertices, x y z per vertex) into XVER columns IF..IF+N-1.
// With IB > 0 the values are scaled by ULENI, tanks are assigned and the waterline and tank-level
// checks run. With IB <= 0 the values are stored unscaled and only the read and the coordinate
// bound are checked.
void RDXVER(int IU, int IF, int N, float ZL, int IB, int& IERR, int ITKDP) {
    IERR = 0;
    const int l = IF + N - 1;
    // XVER is grown only when it is missing or too short, so columns of earlier bodies stay in
    // place.
    if (!XVER.allocated() || XVER.extent(3) < l) {
        GROWXVER(l, 0, IERR);
        if (IERR != 0) {
            ERRMSG("RAM is not sufficient to allocate XVER array from GDF file ", 0);
            return;
        }
    }
    if (IB > 0) {
        if (ITKDP == 1) {
            RDTKDP(IB, IF, N, IERR);
            if (IERR != 0) return;
        }
        if (!grow_panel_ints(l)) {
            IERR = 1;
            return;
        }
        // For a geometry-model body (IGDEF = 2), each panel's tank comes from the model. The
        // model's tank count must equal the configuration's NTANKB for the body, and local tank
        // itk maps to global t0 + itk. For example, t0 = 2 and itk = 1 give tank 3.
        if (ITKDP == 1 && cfg::NTANKS > 0 && IGDEF(IB) == 2) {
            int ntk = 0;
            RGKNTANK(IB, ntk);
            const int ncfg = IB <= cfg::NTANKB.extent(1) ? cfg::NTANKB(IB) : 0;
            if (ntk != ncfg) {
                ERRMSG("Error:NTANKS different in CFG and MS2 files, body ", IB);
                IERR = 1;
                return;
            }
            const int t0 = tanks_before(IB);
            for (int i = 1; i <= N; ++i) {
                int ityp = 0, itk = 0, ierr = 0;
                RGKPANTYPE(IB, i, ityp, itk, ierr);
                // itk = 0 means the panel is not in a tank. Any negative value, a value above the
                // body's count, or a global number beyond NTANKS is refused.
                if (ierr != 0 || itk < 0 || itk > ntk || t0 + itk > cfg::NTANKS) {
                    ERRMSG(" Error calling RGKPANTYPE, body ", IB);
                    IERR = 1;
                    return;
                }
                if (itk > 0) {
                    ITANK(IF + i - 1) = t0 + itk;
                    cfg::ITANKB(t0 + itk) = IB;
                }
            }
        }
    }
    for (int p = IF; p <= l; ++p) {
        float v[12] = {};
        if (fr::read_group(IU, {fr::R(v, 12)}) != 0) {
            ERRMSG("Error reading GDF file, vertices XVER of panel N=", p - IF + 1);
            IERR = 1;
            return;
        }
        // The bound is checked on the file values times ULENI even when IB <= 0 stores them
        // unscaled.
        if (!COORDSOK(v, 12, ULENI)) {
            ERRMSG("Error in GDF file: vertex coordinate beyond 1.E6 x ULEN for panel N=", p - IF + 1);
            IERR = 1;
            return;
        }
        const float s = IB > 0 ? ULENI : 1.0f;
        for (int k = 1; k <= 4; ++k)
            for (int c = 1; c <= 3; ++c) XVER(k, c, p) = v[3 * (k - 1) + c - 1] * s;
        if (IB <= 0) continue;
        const int t = ITANK(p);
        // Without waterline trimming, a vertex of a non-tank panel may not lie above ZL. ZL is the
        // free surface in the file's own z (see zl in RDGDFL), and the message reports the vertex
        // shifted by ZBODY and multiplied by ULEN.
        if (cfg::ITRIMWL == 0 && t == 0) {
            for (int k = 1; k <= 4; ++k)
                if (XVER(k, 3, p) > ZL) {
                    const float L = ULEN(1), zb = cfg::XBODY(3, IB);
                    ERRMSG("Error in GDF file: vertex above free surface for panel N=" + errmsg_value(p - IF + 1) +
                               ": file " + fnames::GDFNAME(IB) + ", body " + std::to_string(IB) + ", its vertex " +
                               std::to_string(k) + " at z = " + fmt::num((XVER(k, 3, p) + zb) * L, 6) +
                               " (the z of the geometry file, " + fmt::num(XVER(k, 3, p) * L, 6) + ", plus ZBODY, " +
                               fmt::num(zb * L + 0.0f, 6) + ")",
                           0);
                    IERR = 1;
                    return;
                }
        }
        // Unless IZTANKFS = 1, a tank's free-surface level is the highest vertex z of its panels.
        // The first panel of a run of the tank's panels overwrites the stored value, and later
        // panels can only raise it.
        if (t > 0 && cfg::IZTANKFS != 1 && t <= cfg::ZTANKFS.extent(1)) {
            float zmax = XVER(1, 3, p);
            for (int k = 2; k <= 4; ++k) zmax = std::max(zmax, XVER(k, 3, p));
            const bool first = p == IF || ITANK(p - 1) != t;
            if (first || zmax > cfg::ZTANKFS(t)) cfg::ZTANKFS(t) = zmax;
        }
    }
}

// Sets IDIPWM codes from a panel's largest |x| and |y|. A value under 1.0E-5 counts as lying in
// the plane x = 0 or y = 0; for example, vertices at x = 0 and 1.0E-6 give mx = 1.0E-6, so the
// panel is in x = 0. ISXY is taken by value and not changed.
void DIPWMCLS(int IF, int N, std::array<int, 2> ISXY, int MODE, int& IERR) {
    IERR = 0;
    const int l = IF + N - 1;
    if (!IDIPWM.allocated() || IDIPWM.extent(1) < l) {
        GROWDIPW(l, 0, IERR);
        if (IERR != 0) return;
    }
    for (int p = IF; p <= l; ++p) {
        float mx = 0.0f, my = 0.0f;
        for (int k = 1; k <= 4; ++k) {
            mx = std::max(mx, std::fabs(XVER(k, 1, p)));
            my = std::max(my, std::fabs(XVER(k, 2, p)));
        }
        if (MODE == 1 || MODE == 2) {
            // MODE 1 reclassifies only panels already marked nonzero, such as the configuration's
            // dipole ranges; MODE 2 marks every panel. Either mode gives 2 in a symmetric x = 0
            // plane, 3 in a symmetric y = 0 plane, and 1 otherwise.
            if (MODE == 1 && IDIPWM(p) == 0) continue;
            if (ISXY[0] == 1 && mx < 1.0E-5f)
                IDIPWM(p) = 2;
            else if (ISXY[1] == 1 && my < 1.0E-5f)
                IDIPWM(p) = 3;
            else
                IDIPWM(p) = 1;
        } else if (MODE == -1) {
            if (cfg::IWALLX0 == 1 && mx < 1.0E-5f) IDIPWM(p) = -2;
            // The y test comes after the x test, so a panel in both wall planes gets -3. A panel
            // left at -1 or above sets IERR = -1, but the loop still goes on over the remaining
            // panels.
            if (cfg::IWALLY0 == 1 && my < 1.0E-5f) IDIPWM(p) = -3;
            if (IDIPWM(p) >= -1) IERR = -1;
        }
    }
}

// Reads integer pairs (key, val). A key >= 1 marks the single panel val of body key as a dipole
// panel. A pair 0 1 introduces a six-integer range record: body key, first panel, key again, last
// panel, 0, -1. A negative key marks a tank range and a positive key a dipole range.
void RDTKDP(int IB, int IF, int N, int& IERR) {
    IERR = 0;
    const int l = IF + N - 1;
    if (!grow_panel_ints(l)) {
        ERRMSG(" Allocation error for arrays ITANK,IDIPWM", 0);
        IERR = 1;
        return;
    }
    // resize_keep grows NPAND and keeps the counts already stored for earlier bodies.
    if (!NPAND.allocated() || NPAND.extent(1) < IB) {
        if (!NPAND.resize_keep(IB)) {
            ERRMSG(" Allocation error for arrays ITANK,IDIPWM", 0);
            IERR = 1;
            return;
        }
    }
    // An unopened unit means no ranges were given, and the function returns with IERR = 0.
    if (!chan::is_open(IUTKDP)) return;  // no ranges given
    // The unit is rewound because each body's call scans every record from the start.
    chan::rewind(IUTKDP);
    const bool model_body = IGDEF.allocated() && IB <= IGDEF.extent(1) && IGDEF(IB) == 2;
    int t = tanks_before(IB);
    int lastkey = 0;
    auto illegal = [&](const char* text) {
        ERRMSG(text, lastkey);
        IERR = 1;
    };
    for (;;) {
        int key = 0, val = 0;
        const int st = fr::read_group(IUTKDP, {fr::I(key), fr::I(val)});
        // End of data (-1) ends the scan normally.
        if (st == -1) return;
        if (st != 0) return illegal("Error reading ISCR file for NPTANK,NPDIPOL, body ");
        int a, b;
        if (key >= 1) {
            lastkey = key;
            a = b = val;
        } else if (key == 0 && val == 1) {
            int r[6];
            if (fr::read_group(IUTKDP, {fr::I(r, 6)}) != 0)
                return illegal("Error reading ISCR file for NPTANK,NPDIPOL, body ");
            lastkey = r[0];
            if (r[0] == 0 || r[2] != r[0] || r[4] != 0 || r[5] != -1)
                return illegal("Error: NPTANK or NPDIPOL illegal in CFG file, body ");
            key = r[0];
            a = r[1];
            b = r[3];
        } else {
            return illegal("Error: NPTANK or NPDIPOL illegal in CFG file, body ");
        }
        // Records for other bodies are skipped. So are all records for a geometry-model body,
        // whose tanks come from RGKPANTYPE in RDXVER.
        if (std::abs(key) != IB || model_body) continue;
        // A range must lie among the body's panels (patches) in its file.
        if (a < 1 || b > N || a > b) {
            ERRMSG("Error: NPTANK or NPDIPOL range outside the panels of body ", IB);
            cfg::name_given(key < 0 ? "NPTANK" : "NPDIPOLE", IB);
            IERR = 1;
            return;
        }
        // Each tank range takes the next global tank number. For example, t = 2 from earlier
        // bodies and the record -2 5 -2 9 0 -1 put body 2's panels 5..9 into tank 3.
        if (key < 0) {
            ++t;
            if (t > cfg::NTANKS || t > cfg::ITANKB.extent(1))
                return illegal("Error: NPTANK or NPDIPOL illegal in CFG file, body ");
            for (int p = IF + a - 1; p <= IF + b - 1; ++p) ITANK(p) = t;
            cfg::ITANKB(t) = IB;
        } else {
            for (int p = IF + a - 1; p <= IF + b - 1; ++p) IDIPWM(p) = 1;
            // NPAND(IB) counts the dipole panels marked here, and RDGDFL uses it to choose
            // DIPWMCLS MODE 1 instead of reading a trailing dipole block.
            NPAND(IB) += b - a + 1;
        }
    }
}

namespace {

// A body with IRR = 2 or 3 gets the interior free-surface lid that the
// program makes: a lid of panels in its geometry file (panels in the free
// surface whose normal out of the fluid points down, the body's NPANB(IB)
// panels as read from IF) would be solved beside it.  1 after the message
// that refuses such a body, else 0.
int own_lid(int IB, int IF) {
    if (cfg::IRR(IB) < 2) return 0;
    int n = 0;
    for (int p = IF; p < IF + NPANB(IB); ++p)
        if (ITANK(p) == 0 && IDIPWM(p) == 0 && LIDREAD(p, cfg::XBODY(3, IB))) ++n;
    // Without any such panel the body is accepted.
    if (n == 0) return 0;
    const std::string irr = "IRR=" + std::to_string(cfg::IRR(IB));
    ERRMSG(" Error in GDF file " + fnames::GDFNAME(IB) + ", body " + std::to_string(IB) + ": its " +
               std::to_string(n) + (n == 1 ? " panel" : " panels") +
               " in the free surface, facing down, form an interior free-surface lid, and " + irr +
               " adds the program's own lid beside it (two lids): remove those panels for " + irr +
               ", or give IRR=1 to take them as the lid",
           0);
    return 1;
}

}  // namespace

void RDGDFL(int IU, int& IERR) {
    IERR = 0;
    const int nb = cfg::NBODY;
    if (!NPAND.allocate(nb)) {
        ERRMSG("Allocation error in RDGDFL for body N=", 1);
        IERR = 1;
        return;
    }
    // The shared arrays are cleared so that a repeated call starts from empty panel lists.
    IDIPSYM = 0;
    XVER.deallocate();
    ITANK.deallocate();
    IDIPWM.deallocate();
    IWLPAN.deallocate();
    IWLSIDE.deallocate();
    // f is the XVER column of the current body's first panel, and iseg is its first waterline
    // segment.
    int f = 1, iseg = 1;
    // fail closes the file, sets IERR and writes a message only when given text. Callers pass
    // nullptr when the called routine has already reported the error.
    auto fail = [&](const char* text, int value) {
        if (text) ERRMSG(text, value);
        chan::close(IU);
        IERR = 1;
    };

    for (int ib = 1; ib <= nb; ++ib) {
        std::string name = fnames::GDFNAME(ib);
        if (IGDEF(ib) != 0 && IGDEF(ib) != 2) {
            // B-spline patches and the user geometry routine have no flat
            // panels to read here.
            ERRMSG("Geometry kind IGDEF of GDF file needs ILOWHI=1 in CONFIG file, body N=", ib);
            cfg::name_given("ILOWHI");
            IERR = 1;
            return;
        }
        // A geometry-model body without a panel count has its low-order file exported by
        // RGKLOWGDF, and the exported file's name, from FNAMEXT, is read instead.
        if (NPANB(ib) < 1 && IGDEF(ib) == 2) {
            int code = 0;
            RGKLOWGDF(ib, code);
            if (code != 0) {
                ERRMSG("Error calling RGKLOWGDF for body N=", ib);
                ERRMSG("                      error code = ", code);
                RGKLOGNOTE();
                IERR = 1;
                return;
            }
            FNAMEXT(fnames::GDFNAME(ib), name, fnames::BESIDE(fnames::Beside::Ms2Gdf));
        }
        if (chan::open(IU, name, chan::Status::Old) != 0) {
            fail("Error opening GDF file for body N=", ib);
            return fnames::name_unopened(name);
        }
        {
            std::string title;
            float ulen = 0.0f, grav = 0.0f;
            int isxy[2] = {0, 0};
            if (fr::read_text(IU, title, 72) != 0) return fail("Error reading GDF file header for body N=", ib);
            if (fr::read_group(IU, {fr::R(ulen), fr::R(grav)}) != 0)
                return fail("Error reading GDF file, ULEN,GRAV line for body N=", ib);
            if (fr::read_group(IU, {fr::I(isxy, 2)}) != 0)
                return fail("Error reading GDF file, symmetry indices ISX,ISY for body N=", ib);
            // The panel count is bounded by MAXITEMS, so a negative or oversized count is refused.
            if (fr::read_group(IU, {fr::I(NPANB(ib))}) != 0 || NPANB(ib) < 0 || NPANB(ib) > fr::MAXITEMS)
                return fail("Error reading GDF file, NPAN line for body N=", ib);
        }

        // zl is the free surface z = 0 expressed in the file's coordinates, plus 1.0E-6. For
        // example, ZBODY = -2 (scaled) gives zl = 2.000001.
        const float zl = 1.0E-6f - cfg::XBODY(3, ib);
        int ierr = 0;
        if (NPANB(ib) > 0) {
            RDXVER(IU, f, NPANB(ib), zl, ib, ierr);
            if (ierr != 0) return fail("Error reading GDF file, panels or internal tanks on body N=", ib);
            if (IGDEF(ib) == 2) single_panel_patches(ib, f, NPANB(ib));
        }

        const std::array<int, 2> isb = {IS(1, ib), IS(2, ib)};
        // When the configuration gave no dipole ranges, the file may end or give a count followed
        // by that many dipole panels. A status of 1 means something other than that follows the
        // panels.
        if (NPAND(ib) == 0) {
            // After the panels: the end of the file, or the count of the
            // body's dipole panels and those panels.
            int n = 0;
            const int st = fr::read_group(IU, {fr::I(n)});
            if (st == 1) return fail("Error in GDF file: extra data at end of file for body N=", ib);
            if (st == 0 && n > fr::MAXITEMS) return fail("Error reading GDF file, dipole panels on body N=", ib);
            if (st == 0 && n > 0) {
                cfg::IDIPOLE = 1;
                NPAND(ib) = n;
                // The configuration's ranges were applied to the body's
                // panels above; they do not address the dipole panels.
                RDXVER(IU, f + NPANB(ib), n, zl, ib, ierr, 0);
                if (ierr == 0) DIPWMCLS(f + NPANB(ib), n, isb, 2, ierr);
                if (ierr != 0) return fail("Error reading GDF file, dipole panels on body N=", ib);
                // From here on NPANB counts the dipole panels too, so every later step treats them
                // as the body's panels.
                NPANB(ib) += n;
                IDIPSYM = 1;
            }
        } else {
            // Reclassifies the dipole panels marked by the configuration's ranges in RDTKDP.
            DIPWMCLS(f, NPANB(ib), isb, 1, ierr);
            if (ierr != 0) return fail("Error reading GDF file, dipole panels on body N=", ib);
            IDIPSYM = 1;
        }
        // A body without panels has no unknowns.
        if (NPANB(ib) < 1) return fail("Error in GDF file: no panels (NPAN = 0) for body N=", ib);
        chan::close(IU);
        if (own_lid(ib, f) != 0) return fail(nullptr, 0);

        // s holds the symmetry flags left for mirroring after trimming. A direction already
        // reflected by REFLPAN under IREFLB is cleared so it is not mirrored twice.
        std::array<int, 2> s = isb;
        if (cfg::ITRIMWL == 0) {
            // A floating hull whose waterline is written a hair under z = 0
            // is refused before it is taken for a submerged open body.
            SHALLOWEDGE(f, NPANB(ib), zl, ib, isb, ierr);
            if (ierr != 0) return fail(nullptr, 0);
        }
        if (cfg::ITRIMWL > 0) {
            // A body open under water once trimmed has no closed wetted
            // surface: refused on its panels as numbered in its file.
            OPENEDGE(f, NPANB(ib), zl, ib, isb, ierr);
            if (ierr != 0) return fail(nullptr, 0);
            // Only directions with both IREFLB set and body symmetry are reflected before TRIMGDF.
            const std::array<int, 2> fl = {IREFLB(1, ib) == 1 ? IS(1, ib) : 0, IREFLB(2, ib) == 1 ? IS(2, ib) : 0};
            if (fl[0] == 1 || fl[1] == 1) {
                REFLPAN(NPANB(ib), f, fl, ierr);
                if (ierr != 0) return fail(nullptr, 0);
            }
            if (IREFLB(1, ib) == 1) s[0] = 0;
            if (IREFLB(2, ib) == 1) s[1] = 0;
            TRIMGDF(f, NPANB(ib), zl, ib, ierr);
            if (ierr != 0) return fail("Error trimming waterline in RDGDFL for body N=", ib);
            // A body trimmed out of the water, or left with no vertex deeper
            // than the waterline, has no unknowns or no wetted surface.
            float zmin = HUGE_VALF;
            for (int p = f; p < f + NPANB(ib); ++p)
                for (int k = 1; k <= 4; ++k) zmin = std::min(zmin, XVER(k, 3, p));
            // zmin stays HUGE_VALF when there are no panels. The negated test also refuses a NaN,
            // so the body must reach below zl - ONWL.
            if (!(zmin < zl - ONWL)) {
                std::string text = " Error in GDF file ";
                text += fnames::GDFNAME(ib);
                text += ", body ";
                text += std::to_string(ib);
                text += ": every panel of the body is above the free surface (none reaches 1.E-5 x ULEN below it) after "
                        "waterline trimming (";
                text += TRIMTEXT(ib);
                text += "): check the sign of the sinkage (a positive sinkage in XTRIM lifts the body) and the freeboard";
                ERRMSG(text, 0);
                return fail(nullptr, 0);
            }
        }
        if (s[0] == 1 || s[1] == 1) {
            // Uses the flags left in s, with ISX and ISY subtracted as they stand before the wall
            // settings at the end.
            REFLPAN(NPANB(ib), f, {s[0] - ISX, s[1] - ISY}, ierr);
            if (ierr != 0) return fail(nullptr, 0);
        }

        const int last = f + NPANB(ib) - 1;
        // When no body has dipoles, IDIPWM is grown to cover this body's panels so that later
        // reads of IDIPWM(p) stay in range.
        if (cfg::IDIPOLE == 0 && (!IDIPWM.allocated() || IDIPWM.extent(1) < last)) {
            GROWDIPW(last, 0, ierr);
            if (ierr != 0) return fail(nullptr, 0);
        }

        if (cfg::IRR(ib) == 2) {
            // IRR2FS can change NPANB(ib) by adding the interior free-surface panels, so the
            // integer arrays are regrown to the new count.
            IRR2FS(NPANB(ib), f, cfg::XBODY(3, ib), ierr);
            if (ierr != 0) return fail("Error reading GDF file for body N=", ib);
            if (!grow_panel_ints(f + NPANB(ib) - 1)) return fail(nullptr, 0);
        }

        // Every body numbered from IBODY_WAVEMAKER on is a wavemaker body. DIPWMCLS returns ierr 1
        // for an allocation failure and -1 for a panel outside both wall planes.
        if (cfg::IBODY_WAVEMAKER > 0 && ib >= cfg::IBODY_WAVEMAKER) {
            DIPWMCLS(f, NPANB(ib), isb, -1, ierr);
            if (ierr == 1) return fail("Error allocating IDIPWM array on body N=", ib);
            if (ierr == -1) return fail(" Wavemaker panel not in plane X=0 or Y=0 on body N=", ib);
            IDIPSYM = 1;
        }

        WLSEGS(ib, f, iseg, ierr);
        if (ierr != 0) return fail("Error reading GDF file for body N=", ib);
        // The next body's panels and segments follow this body's in XVER and in the segment list.
        f += NPANB(ib);
        iseg += NWLPANB(ib);
    }

    // The wall symmetry flags are set only after all bodies, so every REFLPAN call in the loop saw
    // the earlier ISX and ISY.
    if (cfg::IWALLX0 == 1) ISX = -1;
    if (cfg::IWALLY0 == 1) ISY = -1;
    // f - 1 is the total panel count over all bodies, and iseg - 1 is the total number of
    // waterline segments.
    NEQN = f - 1;
    NWLSEG = iseg - 1;
    chan::close(IUTKDP);
}

}  // namespace zorva
