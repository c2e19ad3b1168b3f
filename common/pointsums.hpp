// The entries of one point in an array that holds the points side by side,
// A(I, k) of a two-index array or A(d, I, k) of a three-index one, summed
// apart while they are formed and stored once.  Threads that sum
// neighbouring points would otherwise add into the same stretch of memory
// once per panel; the sums are the same, in the same order.
#pragma once

#include <vector>

#include "common/farray.hpp"
#include "common/types.hpp"

namespace zorva {

template <int R>
class PointSums {
    static_assert(R == 2 || R == 3, "a point's entries of a two- or three-index array");

public:
    // Takes the entries of point I of A (none when A is not allocated).
    PointSums(FArray<cplx, R>& A, long I) : a_(&A), i_(I) {
        if (!A.allocated()) return;
        n1_ = R == 3 ? A.extent(1) : 1;
        const long nk = A.extent(R);
        v_.reserve(static_cast<std::size_t>(n1_ * nk));
        for (long k = 1; k <= nk; ++k)
            for (long d = 1; d <= n1_; ++d) v_.push_back(at(d, k));
    }
    // Entry K of the point (two indices), entry D, K (three).
    cplx& operator()(long K)
        requires(R == 2)
    {
        return v_[static_cast<std::size_t>(K - 1)];
    }
    cplx& operator()(long D, long K)
        requires(R == 3)
    {
        return v_[static_cast<std::size_t>(D - 1 + n1_ * (K - 1))];
    }
    // Puts the sums back into the array.
    void store() const {
        for (std::size_t n = 0; n < v_.size(); ++n) {
            const long k = static_cast<long>(n) / n1_ + 1, d = static_cast<long>(n) % n1_ + 1;
            at(d, k) = v_[n];
        }
    }

private:
    cplx& at(long d, long k) const {
        if constexpr (R == 2)
            return (*a_)(i_, k);
        else
            return (*a_)(d, i_, k);
    }

    FArray<cplx, R>* a_;
    long i_, n1_ = 1;
    std::vector<cplx> v_;
};

}  // namespace zorva
