/*
 * Builds low-order quadrilateral panel sets from vertices and loads bodies made of them straight
 * into the run's shared configuration and model tables. Every builder passes each panel through
 * one vertex-ordering helper, aimed at an inward vector, so its normal points into the body.
 * gdf_text turns a set into geometry file text. setup_run clears and refills the shared tables,
 * which run_geomstat then needs in place before calling GEOMSTAT.
 */
#include "tests/support/panelsets.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "common/channels.hpp"
#include "geometry/model.hpp"
#include "geometry/modelin.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "panels/geom.hpp"
#include "panels/geomdata.hpp"
#include "panels/paneldata.hpp"

namespace zorva::test {

namespace {

P3 add(const P3& a, const P3& b, double s = 1.0) { return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]}; }

// Orders the four vertices so that the panel normal (P1+P2-P3-P4) x
// (P1+P4-P2-P3) points along `inward`.
Panel4 oriented(Panel4 q, const P3& inward) {
    P3 a, b;
    for (int c = 0; c < 3; ++c) {
        a[c] = q[0][c] + q[1][c] - q[2][c] - q[3][c];
        b[c] = q[0][c] + q[3][c] - q[1][c] - q[2][c];
    }
    P3 n = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    // Swapping the second and fourth vertices reverses the cycle and so flips n. Example: the cell
    // p, p+hX, p+hX+hY, p+hY gives a = -2hY, b = -2hX, n = -4h²Z; with inward Z the dot product is
    // negative, so the panel becomes p, p+hY, p+hX+hY, p+hX.
    if (n[0] * inward[0] + n[1] * inward[1] + n[2] * inward[2] < 0) std::swap(q[1], q[3]);
    return q;
}

// nu x nv cells of side h from corner O along unit vectors U and V.
void face(PanelSet& out, const P3& O, const P3& U, int nu, const P3& V, int nv, double h, const P3& inward) {
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // Cell (i, j) starts at O + i h U + j h V, with i varying fastest in the output.
            P3 p = add(add(O, U, i * h), V, j * h);
            out.push_back(oriented({p, add(p, U, h), add(add(p, U, h), V, h), add(p, V, h)}, inward));
        }
}

}  // namespace

PanelSet box_panels(double L, double B, double T, double h, bool quarter) {
    PanelSet s;
    const int nl = static_cast<int>(std::lround(L / h)), nb = static_cast<int>(std::lround(B / h));
    const int nt = static_cast<int>(std::lround(T / h));
    const P3 X = {1, 0, 0}, Y = {0, 1, 0}, Z = {0, 0, 1};
    const double x0 = quarter ? 0.0 : -L / 2, y0 = quarter ? 0.0 : -B / 2;
    // For the quarter the counts are halved from the origin corner: L = 2, h = 0.25 gives nl = 8,
    // so ml = 4 cells span x = 0 to 1.
    const int ml = quarter ? nl / 2 : nl, mb = quarter ? nb / 2 : nb;
    face(s, {x0, y0, -T}, X, ml, Y, mb, h, Z);                           // bottom
    face(s, {L / 2, y0, -T}, Y, mb, Z, nt, h, {-1, 0, 0});               // x = L/2
    face(s, {x0, B / 2, -T}, X, ml, Z, nt, h, {0, -1, 0});               // y = B/2
    if (!quarter) {
        face(s, {-L / 2, y0, -T}, Y, mb, Z, nt, h, {1, 0, 0});           // x = -L/2
        face(s, {x0, -B / 2, -T}, X, ml, Z, nt, h, {0, 1, 0});           // y = -B/2
    }
    return s;
}

PanelSet rounded_box_panels(double L, double B, double T, double R, double h) {
    PanelSet s;
    // a, b and c are the half-length, half-beam and draft of the box shrunk by R; every vertex is
    // a point of that shrunk box pushed out by R along a unit direction.
    const double pi = std::acos(-1.0), a = L / 2 - R, b = B / 2 - R, c = T - R;
    auto count = [&](double len, int least) { return std::max(least, static_cast<int>(std::lround(len / h))); };
    // count rounds len / h but keeps a floor: R = 0.2, h = 0.1 gives nr = max(2, round(3.14)) = 3
    // panels round each quarter circle.
    const int nx = count(a, 1), ny = count(b, 1), nr = count(0.5 * pi * R, 2), nz = count(c, 1);
    // Round the plan: points of the shrunk outline with their outward normals.
    std::vector<std::array<double, 4>> rim;
    // The rim runs up the side x = a from y = 0, round the corner about (a, b) with angles below
    // 90 degrees, then along y = b back to x = 0, the last point included: ny + nr + nx + 1
    // points, one fewer cells.
    for (int j = 0; j < ny; ++j) rim.push_back({a, b * j / ny, 1.0, 0.0});
    for (int j = 0; j < nr; ++j) rim.push_back({a, b, std::cos(0.5 * pi * j / nr), std::sin(0.5 * pi * j / nr)});
    for (int i = 0; i <= nx; ++i) rim.push_back({a - a * i / nx, b, 0.0, 1.0});
    // Down the hull: the wall to z = -c, then round the bilge (depth, cos, sin).
    std::vector<P3> lev;
    for (int k = 0; k <= nz; ++k) lev.push_back({-c * k / nz, 1.0, 0.0});
    // The last bilge level has cos 0 and sin 1, so pt puts it on the rim point itself at z = -c -
    // R = -T, where the flat bottom starts.
    for (int k = 1; k <= nr; ++k) lev.push_back({-c, std::cos(0.5 * pi * k / nr), std::sin(0.5 * pi * k / nr)});
    auto pt = [&](std::size_t j, std::size_t k) {
        const auto& r = rim[j];
        const P3& l = lev[k];
        return P3{r[0] + R * l[1] * r[2], r[1] + R * l[1] * r[3], l[0] - R * l[2]};
    };
    // Oriented towards the nearest point of the shrunk box.
    auto put = [&](Panel4 q) {
        P3 m = add(add(q[0], q[1]), add(q[2], q[3]));
        for (double& x : m) x *= 0.25;
        // The inward vector runs from the centroid to its nearest point of the shrunk box; for a
        // bottom cell that is (0, 0, R), straight up.
        s.push_back(oriented(q, {std::clamp(m[0], -a, a) - m[0], std::clamp(m[1], -b, b) - m[1],
                                 std::clamp(m[2], -c, 0.0) - m[2]}));
    };
    for (std::size_t k = 0; k + 1 < lev.size(); ++k)
        for (std::size_t j = 0; j + 1 < rim.size(); ++j) {
            Panel4 q = {pt(j, k), pt(j, k + 1), pt(j + 1, k + 1), pt(j + 1, k)};
            const P3 d = add(q[1], q[2], -1.0);
            // At the last level every corner rim point lands on (a, b, -T), so corner cells have
            // q[1] equal to q[2] and become triangles repeating q[0]; the tolerance is needed
            // because cos(pi/2) is not exactly zero.
            if (std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]) < 1e-12) q = {q[0], q[1], q[3], q[0]};
            put(q);
        }
    // The bottom covers 0..a by 0..b with grid lines at the same x and y as the rim's straight
    // segments.
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const double x0 = a * i / nx, x1 = a * (i + 1) / nx, y0 = b * j / ny, y1 = b * (j + 1) / ny;
            put({P3{x0, y0, -T}, P3{x1, y0, -T}, P3{x1, y1, -T}, P3{x0, y1, -T}});
        }
    return s;
}

PanelSet hemisphere_panels(double R, int nphi, int ntheta) {
    PanelSet s;
    const double pi = std::acos(-1.0);
    auto pt = [&](int i, int j) {
        const double th = 0.5 * pi * i / ntheta, ph = 2 * pi * j / nphi;
        return P3{R * std::sin(th) * std::cos(ph), R * std::sin(th) * std::sin(ph), -R * std::cos(th)};
    };
    for (int i = 0; i < ntheta; ++i)
        for (int j = 0; j < nphi; ++j) {
            Panel4 q = {pt(i, j), pt(i + 1, j), pt(i + 1, j + 1), pt(i, j + 1)};
            if (i == 0) q[3] = q[0];  // triangle at the pole
            P3 c = add(add(q[0], q[1]), add(q[2], q[3]));
            // The vertex sum is four times the centroid, so its negative points at the sphere's
            // centre.
            s.push_back(oriented(q, {-c[0], -c[1], -c[2]}));
        }
    return s;
}

// Writes nine significant digits: title, ULEN 1 with gravity 9.80665, the symmetry indices, the
// panel count, then twelve coordinates per panel line.
std::string gdf_text(const PanelSet& panels, int isx, int isy) {
    std::ostringstream out;
    out.precision(9);
    out << "Panels of a test body\n 1.0  9.80665   ULEN GRAV\n " << isx << ' ' << isy << "   ISX ISY\n "
        << panels.size() << "   NPAN\n";
    for (const Panel4& q : panels) {
        for (const P3& v : q) out << ' ' << v[0] << ' ' << v[1] << ' ' << v[2];
        out << '\n';
    }
    return out.str();
}

void setup_run(const std::vector<Body>& bodies, int isx, int isy, int iquad) {
    // The resets come first so no table from an earlier run survives; each per-body array is then
    // allocated with nb entries and filled 1-based.
    cfg::reset();
    model::reset();
    pnl::reset();
    pnl::reset_geom();
    fnames::reset();
    const int nb = static_cast<int>(bodies.size());
    cfg::NBODY = nb;
    cfg::IQUAD = iquad;
    cfg::XBODY.allocate(4, nb);
    cfg::IRR.allocate(nb);
    cfg::NEWMDS.allocate(nb);
    cfg::IGENMDS.allocate(nb);
    model::CSPHIB.allocate(2, nb);
    model::NPANB.allocate(nb);
    model::NPAND.allocate(nb);
    model::NWLPANB.allocate(nb);
    model::IBMOD.allocate(nb);
    model::ULEN.allocate(nb);
    model::IS.allocate(2, nb);
    model::GDFTITLE.allocate(nb);
    fnames::GDFNAME.allocate(nb);
    model::ULENI = 1.0f;
    model::ISX = isx;
    model::ISY = isy;
    model::HBOT = -1.0f;
    int neqn = 0, nmodt = 0;
    for (int b = 1; b <= nb; ++b) {
        const Body& bd = bodies[static_cast<std::size_t>(b - 1)];
        for (int c = 1; c <= 4; ++c) cfg::XBODY(c, b) = bd.xbody[static_cast<std::size_t>(c - 1)];
        const double h = static_cast<double>(bd.xbody[3]) * 0.017453292;
        model::CSPHIB(1, b) = static_cast<float>(std::cos(h));
        model::CSPHIB(2, b) = static_cast<float>(std::sin(h));
        cfg::IRR(b) = bd.irr;
        cfg::NEWMDS(b) = bd.newmds;
        cfg::IGENMDS(b) = bd.igenmds;
        model::NPANB(b) = static_cast<int>(bd.panels.size());
        // IBMOD(b) is the number of modes before body b, each body taking 6 + newmds: newmds 2 and
        // 0 give IBMOD 0 and 8, and NMODT 14.
        model::IBMOD(b) = nmodt;
        model::ULEN(b) = 1.0f;
        model::IS(1, b) = isx;
        model::IS(2, b) = isy;
        model::GDFTITLE(b) = "test body";
        fnames::GDFNAME(b) = bd.gdfname;
        neqn += model::NPANB(b);
        nmodt += 6 + bd.newmds;
    }
    model::NEQN = neqn;
    model::NMODT = nmodt;
    model::IMODE.allocate(nmodt);
    for (int b = 1; b <= nb; ++b) {
        for (int k = 1; k <= 6; ++k) model::IMODE(model::IBMOD(b) + k) = k;
        // Rigid modes get IMODE 1 to 6; each generalised mode gets 1.
        for (int k = 7; k <= 6 + bodies[static_cast<std::size_t>(b - 1)].newmds; ++k) model::IMODE(model::IBMOD(b) + k) = 1;
    }
    model::XVER.allocate(4, 3, neqn);
    model::ITANK.allocate(neqn);
    model::IDIPWM.allocate(neqn);
    // p runs over all bodies' panels in order, so each body's panels follow the previous body's in
    // XVER.
    int p = 0;
    for (const Body& bd : bodies)
        for (const Panel4& q : bd.panels) {
            ++p;
            for (int k = 1; k <= 4; ++k)
                for (int c = 1; c <= 3; ++c)
                    model::XVER(k, c, p) = static_cast<float>(q[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(c - 1)]);
        }
    // The bodies' waterline sides, as the reader lists them.
    for (int b = 1, f = 1, seg = 1; b <= nb; f += model::NPANB(b), seg += model::NWLPANB(b), ++b) {
        // f and seg advance only after each call, so NWLPANB(b) is read after WLSEGS has run for
        // body b.
        int ierr = 0;
        WLSEGS(b, f, seg, ierr);
    }
}

PanelSet panels_where(const PanelSet& from, const std::function<bool(double, double, double)>& keep) {
    // A triangle counts its repeated vertex twice, so its test point is not its centroid.
    PanelSet s;
    for (const auto& q : from)
        if (keep((q[0][0] + q[1][0] + q[2][0] + q[3][0]) / 4, (q[0][1] + q[1][1] + q[2][1] + q[3][1]) / 4,
                 (q[0][2] + q[1][2] + q[2][2] + q[3][2]) / 4))
            s.push_back(q);
    return s;
}

int run_geomstat() {
    chan::open(1, "errorp.log", chan::Status::Replace);
    // ierr starts at -1 and returns whatever GEOMSTAT leaves in it.
    int ierr = -1;
    GEOMSTAT(model::NEQN, 0, ierr);
    chan::close(1);
    return ierr;
}

int run_geomstat(const Body& B, int isx, int isy, float hbot) {
    setup_run({B}, isx, isy);
    // Set after setup_run, which resets HBOT to -1.
    model::HBOT = hbot;
    return run_geomstat();
}

}  // namespace zorva::test
