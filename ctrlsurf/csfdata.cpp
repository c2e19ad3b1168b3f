/*
 * Holds the control-surface arrays and scalars, and a per-body record of surfaces whose shape
 * checks passed. CSFSTAMP sums up a surface's files as their names, text sizes and hashes.
 * CSFPASSED stores such a stamp in PASSED, followed by an optional on-bed mark and an optional cut
 * warning. CSFCHECKED parses CHECKED back in that same order. reset releases every array and
 * empties both records.
 */
#include "ctrlsurf/csfdata.hpp"

#include <functional>
#include <string>
#include <string_view>

#include "common/channels.hpp"
#include "common/fnamext.hpp"
#include "ctrlsurf/ctrlsurf.hpp"

namespace zorva::csf {

int NCSFPT = 0;
Arr2<float> XCSF, VNCSF, XCSFG;
Arr1<float> WCSF;
Arr1<int> ITANKCSF;
Arr1<int> NCSFPTB, NCSFF, NCSFS, NCSFW, ICSFF, ICSFS, ICSFW;
Arr2<cplx> PHICSF, PHICSFC;
Arr3<cplx> VELCSF, VELCSFC;
Arr2<int> ISCSF;
Arr1<int> ICDEF;
Arr1<float> PSZCSF;
std::string FILECSF;
int ISXBODY = 0, ISYBODY = 0, ICSFAUTO = 0;
float XGCSF[4] = {}, WGCSF[4] = {};
Arr3<float> XVCSF;
Arr1<int> NUC, NVC;
Arr1<int> NUCG, NVCG, KUCG, KVCG, NBUCG, NBVCG;
Arr2<float> UKNOTC, VKNOTC, UPARC, VPARC, XCOEFC;
int MKNOTC = 0, NCOEFC = 0, MAXKUC = 0, MAXKVC = 0;
Arr3<float> XVERC;
bool PLTOPEN = false;
float RCSFCYL = 0.0f, DCSFCYL = 0.0f;
int ICSFCYL = 0, NBNDCSF = 0, NVERTCSF = 0, NWALLCSF = 0, NCSFFSP = 0, NEXTPTS = 0, NBNDMAX = 0;
Arr2<float> XYCSF;
Arr1<int> NPTBND;
Arr1<int> IWLFSP, IBFSP;
Arr1<float> TFSP1, TFSP2;
Arr2<float> XFSP1, XFSP2;
Arr2<float> XBND;

std::vector<std::string> PASSED, CHECKED;

std::string CSFSTAMP(const std::string& FILE, const std::vector<std::string>& FILES) {
    std::string out;
    // Each file through the channel table, as the reader opens it.
    auto add = [&out](const std::string& name) {
        out += name + '\n';
        // A file that cannot be opened still adds its name, followed by "missing", so a later
        // stamp differs once the file appears.
        if (chan::open(IUCSF, name, chan::Status::Old) != 0) {
            out += "missing\n";
            return;
        }
        std::string text, line;
        while (chan::read_line(IUCSF, line) == 0) text += line + '\n';
        chan::close(IUCSF);
        // The size counts each line plus the newline appended after it, so a file without a final
        // newline counts one byte more than it holds.
        out += std::to_string(text.size()) + ' ' + std::to_string(std::hash<std::string>{}(text)) + '\n';
    };
    // FILE is skipped only when it is the surface's sole file, so that a one-file surface is not
    // stamped twice.
    if (FILES.size() != 1 || FILES[0] != FILE) add(FILE);
    for (const std::string& f : FILES) {
        add(f);
        std::string csp;
        // Each named file is followed by its .csp companion, which is stamped the same way,
        // missing or not.
        FNAMEXT(f, csp, ".csp");
        add(csp);
    }
    return out;
}

namespace {
// Follows the stamp of a surface that stands on the bed without a bottom,
// and then that of one whose free-surface part cuts into a waterline,
// before the warning.
constexpr std::string_view ONBEDMARK = "\non the bed";
constexpr std::string_view CUTMARK = "\ncuts in\n";
}  // namespace

bool CSFCHECKED(int IB, const std::string& STAMP, bool& ONBED, std::string& CUT) {
    // The outputs are cleared first, so every false return leaves ONBED false and CUT empty.
    ONBED = false;
    CUT.clear();
    // IB counts from 1; a body beyond the record has nothing checked.
    if (IB < 1 || static_cast<std::size_t>(IB) > CHECKED.size()) return false;
    const std::string& c = CHECKED[static_cast<std::size_t>(IB - 1)];
    if (!c.starts_with(STAMP)) return false;
    std::string_view rest = std::string_view(c).substr(STAMP.size());
    const bool onbed = rest.starts_with(ONBEDMARK);
    if (onbed) rest.remove_prefix(ONBEDMARK.size());
    if (rest.starts_with(CUTMARK)) {
        CUT = rest.substr(CUTMARK.size());
    } else if (!rest.empty()) {
        return false;
    }
    ONBED = onbed;
    return true;
}

void CSFPASSED(int IB, const std::string& STAMP, bool ONBED, const std::string& CUT) {
    if (IB < 1) return;
    // Bodies below IB that were never passed keep empty strings, which match no stamp.
    if (PASSED.size() < static_cast<std::size_t>(IB)) PASSED.resize(static_cast<std::size_t>(IB));
    std::string& p = PASSED[static_cast<std::size_t>(IB - 1)];
    // The marks go in the order CSFCHECKED strips them: the on-bed mark first, then the cut mark
    // and its text.
    p = ONBED ? STAMP + std::string(ONBEDMARK) : STAMP;
    if (!CUT.empty()) p += std::string(CUTMARK) + CUT;
}

void reset() {
    PASSED.clear();
    CHECKED.clear();
    NCSFPT = 0;
    for (auto* a : {&XCSF, &VNCSF, &XCSFG, &UKNOTC, &VKNOTC, &UPARC, &VPARC, &XCOEFC}) a->deallocate();
    WCSF.deallocate();
    PSZCSF.deallocate();
    for (auto* a : {&ITANKCSF, &NCSFPTB, &NCSFF, &NCSFS, &NCSFW, &ICSFF, &ICSFS, &ICSFW, &ICDEF, &NUC, &NVC, &NUCG,
                    &NVCG, &KUCG, &KVCG, &NBUCG, &NBVCG})
        a->deallocate();
    for (auto* a : {&PHICSF, &PHICSFC}) a->deallocate();
    for (auto* a : {&VELCSF, &VELCSFC}) a->deallocate();
    ISCSF.deallocate();
    XVCSF.deallocate();
    XVERC.deallocate();
    FILECSF.clear();
    ISXBODY = ISYBODY = ICSFAUTO = 0;
    for (int k = 0; k < 4; ++k) XGCSF[k] = WGCSF[k] = 0.0f;
    MKNOTC = NCOEFC = MAXKUC = MAXKVC = 0;
    PLTOPEN = false;
    RCSFCYL = DCSFCYL = 0.0f;
    ICSFCYL = NBNDCSF = NVERTCSF = NWALLCSF = NCSFFSP = NEXTPTS = NBNDMAX = 0;
    for (auto* a : {&XYCSF, &XFSP1, &XFSP2, &XBND}) a->deallocate();
    for (auto* a : {&NPTBND, &IWLFSP, &IBFSP}) a->deallocate();
    TFSP1.deallocate();
    TFSP2.deallocate();
}

}  // namespace zorva::csf
