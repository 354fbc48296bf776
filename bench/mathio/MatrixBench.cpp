// matrix44 multiply and inverse against straightforward baselines.
#include "engine/framework/QelMath.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<matrix44> makeMatrices(int n) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<matrix44> out(n);
    for (matrix44& m : out) {
        m.Translate(u(rng) * 10, u(rng) * 10, u(rng) * 10);
        m.MultRotateRad(vector3(u(rng), u(rng), u(rng) + 2.0f), u(rng) * 3);
        m.MultScale(1.5f + u(rng), 1.5f + u(rng), 1.5f + u(rng), 1);
    }
    return out;
}

// out = a x b, column-major, three nested loops.
void naiveMul(const float* a, const float* b, float* out) {
    // Element (r, c) sits at index c * 4 + r. The result is written while a and b are still being
    // read, so out must not overlap either of them.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = s;
        }
    }
}

// Expands along row r0 of the 3x3 part picked by the given rows and columns. The indices must be
// in ascending order, as swapping two of them flips the sign.
float det3(const float* m, int r0, int r1, int r2, int c0, int c1, int c2) {
    auto e = [m](int r, int c) { return m[c * 4 + r]; };
    return e(r0, c0) * (e(r1, c1) * e(r2, c2) - e(r1, c2) * e(r2, c1)) -
           e(r0, c1) * (e(r1, c0) * e(r2, c2) - e(r1, c2) * e(r2, c0)) +
           e(r0, c2) * (e(r1, c0) * e(r2, c1) - e(r1, c1) * e(r2, c0));
}

// Adjugate over determinant, each cofactor a 3x3 determinant.
bool cofactorInverse(const float* m, float* out) {
    float cof[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            int rows[3], cols[3];
            // Collects the three rows other than r, in order: r = 1 leaves 0, 2, 3. The next loop
            // does the same for columns.
            for (int i = 0, k = 0; i < 4; ++i) {
                if (i != r) rows[k++] = i;
            }
            for (int i = 0, k = 0; i < 4; ++i) {
                if (i != c) cols[k++] = i;
            }
            const float d = det3(m, rows[0], rows[1], rows[2], cols[0], cols[1], cols[2]);
            // Signs alternate like a chessboard, negative where r + c is odd.
            cof[c * 4 + r] = ((r + c) % 2 == 0) ? d : -d;
        }
    }
    float det = 0.0f;
    // Expands along row 0, whose elements are at indices 0, 4, 8 and 12, reusing the cofactors
    // already computed.
    for (int c = 0; c < 4; ++c) det += m[c * 4] * cof[c * 4];
    // An exact zero test, not a tolerance; out is left untouched when it returns false.
    if (det == 0.0f) return false;
    // inverse(r, c) = cofactor(c, r) / det
    for (int r = 0; r < 4; ++r) {
        // The swapped indices do the transpose: out[4], row 0 column 1, comes from cof[1], row 1
        // column 0.
        for (int c = 0; c < 4; ++c) out[c * 4 + r] = cof[r * 4 + c] / det;
    }
    return true;
}

constexpr int kCount = 256;

void BM_Matrix44Mul(benchmark::State& state) {
    const std::vector<matrix44> ms = makeMatrices(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            // The product is formed in a copy because the inputs are const and reused, so the copy
            // is timed too.
            matrix44 r = ms[i];
            // The modulo pairs the last matrix, 255, with matrix 0.
            r.Mul(ms[(i + 1) % kCount]);
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCount);
}
BENCHMARK(BM_Matrix44Mul);

void BM_NaiveMul(benchmark::State& state) {
    const std::vector<matrix44> ms = makeMatrices(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            float r[16];
            naiveMul(ms[i].m, ms[(i + 1) % kCount].m, r);
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCount);
}
BENCHMARK(BM_NaiveMul);

void BM_Matrix44Invert(benchmark::State& state) {
    const std::vector<matrix44> ms = makeMatrices(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            matrix44 r = ms[i];
            r.Invert();
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCount);
}
BENCHMARK(BM_Matrix44Invert);

void BM_CofactorInverse(benchmark::State& state) {
    const std::vector<matrix44> ms = makeMatrices(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            float r[16];
            // Both the flag and the array are kept alive, so the compiler cannot drop the division
            // step as unused.
            benchmark::DoNotOptimize(cofactorInverse(ms[i].m, r));
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCount);
}
BENCHMARK(BM_CofactorInverse);

}  // namespace
