/*
 * Solves Z x = f by elimination that, column by column, swaps up the row with the largest
 * magnitude there, then back-substitutes; Z and f are taken by value, so the caller's copies are
 * left unchanged.
 */
#include "tests/support/linsolve.hpp"

#include <cmath>
#include <utility>

namespace zorva::test {

std::vector<std::complex<double>> solve_complex(std::vector<std::vector<std::complex<double>>> Z,
                                                std::vector<std::complex<double>> f) {
    using cd = std::complex<double>;
    const std::size_t n = f.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::abs(Z[r][c]) > std::abs(Z[p][c])) p = r;
        std::swap(Z[c], Z[p]);
        std::swap(f[c], f[p]);
        for (std::size_t r = c + 1; r < n; ++r) {
            const cd m = Z[r][c] / Z[c][c];
            for (std::size_t k = c; k < n; ++k) Z[r][k] -= m * Z[c][k];
            f[r] -= m * f[c];
        }
    }
    std::vector<cd> x(n);
    // Counts c from n-1 down to 0; testing c-- > 0 stops at zero without wrapping the unsigned
    // index.
    for (std::size_t c = n; c-- > 0;) {
        cd s = f[c];
        for (std::size_t k = c + 1; k < n; ++k) s -= Z[c][k] * x[k];
        x[c] = s / Z[c][c];
    }
    return x;
}

}  // namespace zorva::test
