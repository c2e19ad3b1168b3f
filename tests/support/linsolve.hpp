// A small dense complex linear solve in double precision, the reference
// for tests that solve a run's equations of motion themselves.
#pragma once

#include <complex>
#include <vector>

namespace zorva::test {

// Solution of Z x = f (Gaussian elimination with partial pivoting); Z is
// given by rows.
std::vector<std::complex<double>> solve_complex(std::vector<std::vector<std::complex<double>>> Z,
                                                std::vector<std::complex<double>> f);

}  // namespace zorva::test
