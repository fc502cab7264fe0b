// Floating-point values: + - * / per operation for the word formats {8,23}
// and {11,52} against the host FPU, and for the exact representation in
// {5,10}, {8,24}, {11,64}, {15,112} (and {8,23} held as bits), in one run.
// Word results are checked bit for bit against the host; exact-form results
// against a second, independent rounding of the exact rational result.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "zolv/utils/ieeefloat.h"

namespace {

using zolv::IEEEFloat;
using zolv::QNumber;

// Random finite values with exponents well inside the format.
std::vector<IEEEFloat> values(const IEEEFloat::format& f, bool as_bits, unsigned seed, std::size_t n)
{
  // A fixed seed makes the operands repeatable. The caller passes different seeds for the two
  // operands, since equal ones would make every quotient 1 and every difference 0.
  std::mt19937_64 rng(seed);
  std::vector<IEEEFloat> v;
  for (std::size_t i = 0; i < n; ++i) {
    // A full significand (up to 62 bits) times a power of two near 1.
    std::size_t bits = std::min<std::size_t>(f.significand_width + 1, 62);
    // Setting the top bit keeps num nonzero, so no divisor is zero. For {8,23} bits is 24 and num
    // lies in [2^23, 2^24), which the division below scales to [1, 2) in magnitude.
    long num = static_cast<long>(rng() >> (64 - bits)) | (1l << (bits - 1));
    if (rng() % 2) num = -num;
    QNumber q = QNumber(num) / QNumber(1l << (bits - 1));
    // The factor ranges from 1/8 to 8, so magnitudes stay in [2^-3, 2^4). Products are then below
    // 2^8 and quotients above 2^-7, within the normal range even of {5,10}.
    q *= QNumber(1l << (rng() % 4)) / QNumber(1l << (rng() % 4));
    IEEEFloat x = IEEEFloat::from_number(q, f, IEEEFloat::RM_NEAREST_EVEN);
    if (as_bits) {
      IEEEFloat y(f, IEEEFloat::REPR_BITS, IEEEFloat::RM_NEAREST_EVEN);
      y += x;
      x = y;
    }
    v.push_back(x);
  }
  return v;
}

// The operation codes are 0 add, 1 subtract, 2 multiply and 3 divide. The checks below and BM_Host
// repeat this mapping, so a change here must be made there too.
void apply(IEEEFloat& r, const IEEEFloat& b, int op)
{
  switch (op) {
    case 0: r += b; break;
    case 1: r -= b; break;
    case 2: r *= b; break;
    default: r /= b; break;
  }
}

// The last entry repeats the first; index 6 is what selects the operands held as bits.
const IEEEFloat::format formats[] = {{8, 23}, {11, 52}, {5, 10}, {8, 24}, {11, 64}, {15, 112}, {8, 23}};

void BM_IEEEFloat(benchmark::State& state)
{
  const int fi = int(state.range(0)), op = int(state.range(1));
  const IEEEFloat::format f = formats[fi];
  const bool as_bits = fi == 6;
  const std::size_t n = 1024;
  std::vector<IEEEFloat> a = values(f, as_bits, 1, n), b = values(f, as_bits, 2, n), r(n);
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      // The operators work in place, so each pass starts again from a[i]; the cost of this copy is
      // part of the measured time.
      r[i] = a[i];
      apply(r[i], b[i], op);
    }
    benchmark::ClobberMemory();
  }
  // Checking happens outside the timed loop, on the results of the last pass, and stops at the
  // first wrong one.
  for (std::size_t i = 0; i < n; ++i) {
    bool ok;
    if (f == IEEEFloat::format{8, 23} || f == IEEEFloat::format{11, 52}) {
      QNumber x = a[i].get_bits(), y = b[i].get_bits(), got = r[i].get_bits();
      if (f.exponent_width == 8) {
        float fx, fy, fz;
        std::uint32_t wx = std::uint32_t(std::stoul(x.to_str())), wy = std::uint32_t(std::stoul(y.to_str())), wz;
        std::memcpy(&fx, &wx, 4);
        std::memcpy(&fy, &wy, 4);
        fz = op == 0 ? fx + fy : op == 1 ? fx - fy : op == 2 ? fx * fy : fx / fy;
        std::memcpy(&wz, &fz, 4);
        // A 32-bit pattern always fits a 64-bit long, so it can be compared as a number.
        ok = got == QNumber(long(wz));
      } else {
        double fx, fy, fz;
        std::uint64_t wx = std::stoull(x.to_str()), wy = std::stoull(y.to_str()), wz;
        std::memcpy(&fx, &wx, 8);
        std::memcpy(&fy, &wy, 8);
        fz = op == 0 ? fx + fy : op == 1 ? fx - fy : op == 2 ? fx * fy : fx / fy;
        std::memcpy(&wz, &fz, 8);
        // Compared as decimal text, because a negative double has bit 63 set and its pattern
        // exceeds long: -1.0 is 13830554455654793216.
        ok = got.to_str() == std::to_string(wz);
      }
    } else {
      QNumber x = a[i].to_number(), y = b[i].to_number();
      QNumber exact = op == 0 ? x + y : op == 1 ? x - y : op == 2 ? x * y : x / y;
      IEEEFloat want = IEEEFloat::from_number(exact, f, IEEEFloat::RM_NEAREST_EVEN);
      // A rational zero carries no sign, so for an exact zero, as in x - x, only zeroness is
      // checked and not the sign bit.
      ok = exact == 0 ? r[i].is_zero() : want.get_bits() == r[i].get_bits();
    }
    if (!ok) {
      state.SkipWithError("wrong result");
      break;
    }
  }
  // kIsRate divides the operation count by the elapsed time, and kInvert turns that into time per
  // operation.
  state.counters["ns/op"] = benchmark::Counter(double(state.iterations()) * n,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IEEEFloat)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3}});

template <class F>
void BM_Host(benchmark::State& state)
{
  const int op = int(state.range(0));
  const std::size_t n = 1024;
  std::mt19937_64 rng(3);
  std::vector<F> a(n), b(n), r(n);
  for (std::size_t i = 0; i < n; ++i) {
    a[i] = F(static_cast<long>(rng() >> 11)) / F(1l << 52) * F(1 << (rng() % 4));
    // The numerator is at least 1 and the divisor at most 8, so b[i] is at least 1/8 and division
    // by zero cannot occur.
    b[i] = (F(static_cast<long>(rng() >> 11)) / F(1l << 52) + F(1)) / F(1 << (rng() % 4));
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      // The volatile operands force a load for each element, which keeps the compiler from
      // vectorizing the loop and so measures single operations.
      volatile F x = a[i], y = b[i];
      r[i] = op == 0 ? x + y : op == 1 ? x - y : op == 2 ? x * y : x / y;
    }
    benchmark::ClobberMemory();
  }
  state.counters["ns/op"] = benchmark::Counter(double(state.iterations()) * n,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_Host, float)->DenseRange(0, 3);
BENCHMARK_TEMPLATE(BM_Host, double)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
