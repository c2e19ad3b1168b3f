// Periods whose solutions did not converge: the line that names a period in
// the stage log, the report's mark on the period's section and the closing
// lines of the run.
#include <cstdio>
#include <string>
#include <vector>

#include "common/channels.hpp"
#include "common/fmtwrite.hpp"
#include "common/messages.hpp"
#include "main/drivers/drivers.hpp"

namespace zorva {

namespace {
// Period in seconds with up to six significant digits, or the limit.
std::string short_period(float PER) {
    if (PER >= -1.0e-6f && PER <= 1.0e-6f) return "zero period";
    if (!(PER > 1.0e-6f)) return "infinite period";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g s", static_cast<double>(PER));
    return buf;
}
}  // namespace

std::string PERNAME(int JPER, float PER) {
    std::string s = "period JPER=" + std::to_string(JPER) + ", ";
    if (PER > 1.0e-6f) return s + "wave period (sec) = " + fmt::E(PER, 13, 6, 0, 1);
    if (PER >= -1.0e-6f) return s + "wave period = zero";
    return s + "wave period = infinite";
}

std::string UNCONVLINE(const std::vector<Unconverged>& NOCONV) {
    constexpr std::size_t shown = 8;
    std::string line = "  Periods whose solutions did not converge (number and period):";
    for (std::size_t i = 0; i < NOCONV.size() && i < shown; ++i)
        line += (i ? ", " : " ") + std::to_string(NOCONV[i].JPER) + " (" + short_period(NOCONV[i].PER) + ")";
    if (NOCONV.size() > shown) line += " and " + std::to_string(NOCONV.size() - shown) + " more";
    return line;
}

void WRUNCONVP(int JPER, const std::vector<Unconverged>* NOCONV, int IUOUT) {
    if (!NOCONV) return;
    for (const Unconverged& u : *NOCONV)
        if (u.JPER == JPER) {
            const std::string line =
                " Solutions of this period did not converge within MAXITT iterations: its results are not to be "
                "trusted";
            chan::write_line(IUOUT, line);
            chan::write_line(IUSCR, line);
            return;
        }
}

}  // namespace zorva
