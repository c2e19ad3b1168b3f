// The test-local user routine NEWMODES of this folder (stubmodes.hpp).
#include "tests/panels_stub/stubmodes.hpp"

#include "platform/zorva_userlib.h"

using namespace zorva::test::stubmodes;

extern "C" void NEWMODES(const float* X, const float* VN, const int* IBMOD, const int* IB, const int* IPOS,
                         const int* NEWMDS, const int*, const int*, float* VNM, float* WM, const int* MODE,
                         const int*, const char*, int, const int*, const int*, int* IERR) {
    ++CALLS;
    *IERR = 0;
    if (*MODE == -1) return;
    const int m0 = IBMOD[*IB - 1];
    // Normal velocity and vertical displacement of rigid mode r at the
    // point (the geometry of the tests has unit length scale).
    auto rigid = [&](int r, float& vn, float& w) {
        const float x = X[0], y = X[1], z = X[2];
        const float rn[6] = {VN[0], VN[1], VN[2], y * VN[2] - z * VN[1], z * VN[0] - x * VN[2], x * VN[1] - y * VN[0]};
        const float rw[6] = {0.0f, 0.0f, 1.0f, y, -x, 0.0f};
        vn = rn[r - 1];
        w = rw[r - 1];
    };
    for (int j = 0; j < NEWMDS[*IB - 1]; ++j) {
        float& vn = VNM[m0 + 6 + j];
        float& w = WM[m0 + 6 + j];
        if (SHAPE == 0) {
            vn = w = 1.0f;
        } else if (SHAPE > 0) {
            rigid(SHAPE, vn, w);
        } else if (SHAPE == -2) {
            vn = 1.0f + ODDPART * X[0] + POSPART * static_cast<float>(*IPOS);
            w = 1.0f;
        } else {
            float v1 = 0.0f, w1 = 0.0f;
            rigid(1, v1, w1);
            rigid(3, vn, w);
            vn += v1;
        }
    }
    if (*IPOS == FAILPOS) *IERR = 3;
}
