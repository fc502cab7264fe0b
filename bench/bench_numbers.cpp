// The solver's rationals against GMP's canonical mpq_class (same compiler,
// flags and GMP) on five operand classes, with heap allocations per
// operation counted through GMP's memory hooks and a counting operator new;
// and the software binary32/binary64 arithmetic against the host's
// floating-point unit on the same random words. Every result is checked
// (against mpq_class, or bit for bit against the host) and a wrong one fails
// the run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gmp.h>
#include <gmpxx.h>
#include <new>
#include <random>
#include <vector>

#include "zolv/utils/qnumber.h"
#include "zolv/utils/softfloat.h"

namespace {

// Only ever raised, never reset: a benchmark takes its value before and after a pass and adds up
// the difference. Both the GMP hooks and the replaced operator new feed it.
long g_allocs = 0;

void* count_alloc(size_t n)
{
  ++g_allocs;
  return std::malloc(n);
}
// A resize counts as one allocation even if the block stays in place. GMP also passes the old
// size, which realloc does not need.
void* count_realloc(void* p, size_t, size_t n)
{
  ++g_allocs;
  return std::realloc(p, n);
}
void count_free(void* p, size_t) { std::free(p); }

// The object's constructor installs the hooks during static initialization, so GMP blocks made
// later by the benchmarks are counted and stay within the malloc family throughout.
struct Hooks {
  Hooks() { mp_set_memory_functions(count_alloc, count_realloc, count_free); }
} hooks;

}  // namespace

// The counting allocator pairs operator new with malloc and delete with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n)
{
  ++g_allocs;
  // malloc(0) may return null, which would look like exhausted memory here, so a request for zero
  // bytes asks for one.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The sized form has to be replaced along with the plain one, so that every block from the
// operator new above ends in free.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using zolv::QNumber;

// The enumerators serve as benchmark arguments and as part of the random seed, so reordering them
// changes both the operands drawn and the numbers in benchmark names.
enum Class { SMALL_INT, SMALL_FRAC, FRAC64, OVERFLOW_ONCE, BIG, WORD32 };

// Operand pairs of one class as canonical GMP rationals.
std::vector<std::pair<mpq_class, mpq_class>> make_pairs(Class c, std::size_t n)
{
  // A fixed seed per class gives both instantiations of BM_Rational the same operands, although
  // each builds its own pairs.
  std::mt19937_64 rng(42 + c);
  std::vector<std::pair<mpq_class, mpq_class>> v;
  // Three rounds of multiplying by a 63-bit draw and adding 1 give an integer of up to about 190
  // bits. It is at least 1, so it can serve as a denominator.
  auto big = [&]() {
    mpz_class z = 1;
    for (int i = 0; i < 3; ++i) z = z * mpz_class(static_cast<unsigned long>(rng() >> 1)) + 1;
    return z;
  };
  for (std::size_t i = 0; i < n; ++i) {
    mpq_class a, b;
    switch (c) {
      case SMALL_INT:
        // The remainder is 0 to 2000, so the operand is -1000 to 1000. The cast to long comes
        // before the subtraction, which would otherwise wrap around in unsigned arithmetic.
        a = long(rng() % 2001) - 1000;
        b = long(rng() % 2001) - 1000;
        break;
      case SMALL_FRAC:
        a = mpq_class(long(rng() % 4001) - 2000, long(rng() % 1023) + 1);
        b = mpq_class(long(rng() % 4001) - 2000, long(rng() % 1023) + 1);
        break;
      case FRAC64:
        // The numerator lies from -2^61 to 2^61 - 1 and the denominator from 1 to 2^62. Each part
        // fits a long, but the cross products of an addition or comparison can need about 123
        // bits.
        a = mpq_class(static_cast<long>(rng() >> 2) - (1l << 61), static_cast<unsigned long>(rng() >> 2) + 1);
        b = mpq_class(static_cast<long>(rng() >> 2) - (1l << 61), static_cast<unsigned long>(rng() >> 2) + 1);
        break;
      case OVERFLOW_ONCE:
        // a * b overflows 64 bits, the quotient by b comes back.
        a = static_cast<long>(rng() >> 3) + 1;
        // At least 2^40, hence never a zero divisor, and small enough to fit a long.
        b = static_cast<long>(rng() >> 3) + (1l << 40);
        break;
      case BIG:
        a = mpq_class(big(), big());
        b = mpq_class(-big(), big());
        break;
      case WORD32:
        // Numerators span the signed 32-bit range and denominators run from 1 to 2^31, which
        // leaves room in 64 bits for the factor 6 that NORMALIZE applies.
        a = mpq_class(long(rng() % (1ul << 32)) - (1l << 31), long(rng() % (1ul << 31)) + 1);
        b = mpq_class(long(rng() % (1ul << 32)) - (1l << 31), long(rng() % (1ul << 31)) + 1);
        break;
    }
    // Building an mpq_class from two parts does not reduce it, and GMP's rational functions expect
    // reduced operands: 6/4 must become 3/2 first.
    a.canonicalize();
    b.canonicalize();
    // b is the divisor in DIV and MULDIV. The two small classes can draw 0, which becomes 1 for
    // every operation, not only for the divisions.
    if (b == 0) b = 1;
    v.emplace_back(a, b);
  }
  return v;
}

// The machine-word constructor is taken only if both parts fit a long; one large part is enough to
// send the whole number through the GMP constructor.
QNumber to_q(const mpq_class& m)
{
  if (mpz_fits_slong_p(m.get_num_mpz_t()) && mpz_fits_slong_p(m.get_den_mpz_t()))
    return QNumber(mpz_get_si(m.get_num_mpz_t()), mpz_get_si(m.get_den_mpz_t()));
  return QNumber(m.get_num_mpz_t(), m.get_den_mpz_t(), true);
}

enum Op { ADD, SUB, MUL, DIV, LT, EQ, FLOOR, HASH, NORMALIZE, MULDIV };

// The flag picks the side at compile time: true times QNumber, false mpq_class. The switch on the
// operation stays inside the timed loop on both sides, so both figures include its cost.
template <bool Zolv>
void BM_Rational(benchmark::State& state)
{
  const Class c = static_cast<Class>(state.range(0));
  const Op op = static_cast<Op>(state.range(1));
  const std::size_t n = 1024;
  auto pairs = make_pairs(c, n);
  std::vector<QNumber> qa, qb;
  for (auto& p : pairs) {
    qa.push_back(to_q(p.first));
    qb.push_back(to_q(p.second));
  }
  // Results live outside the timed loop and are overwritten by each pass. An mpq_class keeps the
  // limbs it already has, so later passes allocate less than the first. The last pass's values are
  // what the check below reads.
  std::vector<QNumber> qr(n);
  std::vector<mpq_class> mr(n);
  std::vector<long> lr(n);
  long allocs = 0;
  for (auto _ : state) {
    long before = g_allocs;
    for (std::size_t i = 0; i < n; ++i) {
      if constexpr (Zolv) {
        const QNumber &a = qa[i], &b = qb[i];
        switch (op) {
          case ADD: qr[i] = a; qr[i] += b; break;
          case SUB: qr[i] = a; qr[i] -= b; break;
          case MUL: qr[i] = a; qr[i] *= b; break;
          case DIV: qr[i] = a; qr[i] /= b; break;
          case LT: lr[i] = a < b; break;
          case EQ: lr[i] = a == b; break;
          case FLOOR: qr[i] = a.floor(); break;
          case HASH: lr[i] = static_cast<long>(a.hash()); break;
          case NORMALIZE: {
            // A two-word fraction written with a common factor.
            QNumber t;
            // Writing the parts directly leaves the common factor 6 in place for normalize to
            // remove. The denominator stays positive for either sign of b: numerators 10 and 4
            // give 60/30, which reduces to 2/1, and with -5 for b the denominator is 30 as well.
            t.num = a.num * 6;
            t.den = b.num < 0 ? -b.num * 6 : b.num * 6 + 6;
            t.normalize();
            qr[i] = t;
            break;
          }
          case MULDIV: qr[i] = a; qr[i] *= b; qr[i] /= b; break;
        }
      } else {
        const mpq_class &a = pairs[i].first, &b = pairs[i].second;
        switch (op) {
          case ADD: mr[i] = a; mr[i] += b; break;
          case SUB: mr[i] = a; mr[i] -= b; break;
          case MUL: mr[i] = a; mr[i] *= b; break;
          case DIV: mr[i] = a; mr[i] /= b; break;
          case LT: lr[i] = a < b; break;
          case EQ: lr[i] = a == b; break;
          // The quotient goes straight into the numerator, rounded towards minus infinity (-7/2
          // gives -4). Setting the denominator to 1 keeps the result canonical.
          case FLOOR: mpz_fdiv_q(mr[i].get_num_mpz_t(), a.get_num_mpz_t(), a.get_den_mpz_t()); mpz_set_ui(mr[i].get_den_mpz_t(), 1); break;
          case HASH: {
            // The nearest GMP equivalent: a limb mix of both parts.
            unsigned long h = 0;
            for (mpz_srcptr z : {a.get_num_mpz_t(), a.get_den_mpz_t()})
              for (size_t k = 0; k < mpz_size(z); ++k) h ^= (h >> 2) + (h << 6) + mpz_getlimbn(z, k);
            lr[i] = static_cast<long>(h);
            break;
          }
          case NORMALIZE: {
            mpz_set_si(mr[i].get_num_mpz_t(), mpz_get_si(a.get_num_mpz_t()) * 6);
            long bn = mpz_get_si(b.get_num_mpz_t());
            mpz_set_si(mr[i].get_den_mpz_t(), bn < 0 ? -bn * 6 : bn * 6 + 6);
            mr[i].canonicalize();
            break;
          }
          case MULDIV: mr[i] = a; mr[i] *= b; mr[i] /= b; break;
        }
      }
    }
    allocs += g_allocs - before;
    // Makes the compiler assume the stored results are read, so it cannot drop the writes being
    // timed.
    benchmark::ClobberMemory();
  }
  // Every answer against mpq_class computed directly.
  for (std::size_t i = 0; i < n; ++i) {
    const mpq_class &a = pairs[i].first, &b = pairs[i].second;
    mpq_class want;
    long lwant = 0;
    bool is_long = false;
    switch (op) {
      case ADD: want = a + b; break;
      case SUB: want = a - b; break;
      case MUL: want = a * b; break;
      case DIV: want = a / b; break;
      case LT: lwant = a < b; is_long = true; break;
      case EQ: lwant = a == b; is_long = true; break;
      case FLOOR: {
        mpz_class f;
        mpz_fdiv_q(f.get_mpz_t(), a.get_num_mpz_t(), a.get_den_mpz_t());
        want = f;
        break;
      }
      // The two sides compute different hashes, so there is no common value to compare; this
      // operation is timed only.
      case HASH: continue;
      case NORMALIZE: {
        long bn = mpz_get_si(b.get_num_mpz_t());
        want = mpq_class(mpz_get_si(a.get_num_mpz_t()) * 6, bn < 0 ? -bn * 6 : bn * 6 + 6);
        want.canonicalize();
        break;
      }
      // b is never zero, so multiplying and then dividing by it must give back exactly a.
      case MULDIV: want = a; break;
    }
    bool ok = is_long ? lr[i] == lwant : (Zolv ? qr[i].to_mpq() == want : mr[i] == want);
    if (!ok) {
      state.SkipWithError("wrong result");
      break;
    }
  }
  // An inverted rate is elapsed time divided by operations: 100 passes of 1024 operations in 1.024
  // ms come to 10 ns each.
  state.counters["ns/op"] = benchmark::Counter(double(state.iterations()) * n,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs/op"] = double(allocs) / (double(state.iterations()) * n);
}

void rational_args(benchmark::internal::Benchmark* b)
{
  for (int c : {SMALL_INT, SMALL_FRAC, FRAC64, OVERFLOW_ONCE, BIG})
    for (int op : {ADD, SUB, MUL, DIV, LT, EQ, FLOOR, HASH}) b->Args({c, op});
  b->Args({OVERFLOW_ONCE, MULDIV});
  // NORMALIZE is confined to this class because it multiplies by 6 in plain 64-bit arithmetic; a
  // FRAC64 numerator near 2^61 would overflow.
  for (int op : {ADD, MUL, LT, NORMALIZE}) b->Args({WORD32, op});
}
BENCHMARK_TEMPLATE(BM_Rational, true)->Apply(rational_args);
BENCHMARK_TEMPLATE(BM_Rational, false)->Apply(rational_args);

// ---------------------------------------------------------------------------
// Software floating point against the host.

template <class W>
std::vector<W> words(unsigned seed, std::size_t n, bool positive)
{
  std::mt19937_64 rng(seed);
  std::vector<W> v(n);
  for (auto& w : v) {
    // Raw random bits cover the whole format, including subnormals, infinities and NaNs. For a
    // 32-bit W the low half of the draw is kept.
    w = static_cast<W>(rng());
    // The mask clears the sign bit (0x7FFFFFFF for 32 bits), so square roots get no negative
    // operands.
    if (positive) w &= static_cast<W>(~W(0) >> 1);
  }
  return v;
}

// The values 0 to 3 are the arguments DenseRange passes below; a new operation needs that range
// widened too.
enum FOp { FADD, FMUL, FDIV, FSQRT };

// W holds the bit pattern and F is the host type of the same size, which the memcpy calls rely on.
// Soft selects the software routines or the host's arithmetic.
template <class W, class F, bool Soft>
void BM_Float(benchmark::State& state)
{
  using namespace zolv::swflt;
  const FOp op = static_cast<FOp>(state.range(0));
  const std::size_t n = 4096;
  std::vector<W> a = words<W>(1, n, op == FSQRT), b = words<W>(2, n, false), r(n);
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      if constexpr (Soft) {
        if constexpr (sizeof(W) == 4) {
          switch (op) {
            case FADD: r[i] = float32_add(a[i], b[i], 0); break;
            case FMUL: r[i] = float32_mul(a[i], b[i], 0); break;
            case FDIV: r[i] = float32_div(a[i], b[i], 0); break;
            case FSQRT: r[i] = float32_sqrt(a[i], 0); break;
          }
        } else {
          switch (op) {
            case FADD: r[i] = float64_add(a[i], b[i], 0); break;
            case FMUL: r[i] = float64_mul(a[i], b[i], 0); break;
            case FDIV: r[i] = float64_div(a[i], b[i], 0); break;
            case FSQRT: r[i] = float64_sqrt(a[i], 0); break;
          }
        }
      } else {
        F x, y, z = 0;
        // Copying the bytes reinterprets the word as a float without breaking the aliasing rules.
        std::memcpy(&x, &a[i], sizeof x);
        std::memcpy(&y, &b[i], sizeof y);
        switch (op) {
          case FADD: z = x + y; break;
          case FMUL: z = x * y; break;
          case FDIV: z = x / y; break;
          case FSQRT: z = std::sqrt(x); break;
        }
        std::memcpy(&r[i], &z, sizeof z);
      }
    }
    benchmark::ClobberMemory();
  }
  // Bit for bit against the host (any NaN matches any NaN).
  for (std::size_t i = 0; i < n; ++i) {
    F x, y, z = 0;
    std::memcpy(&x, &a[i], sizeof x);
    std::memcpy(&y, &b[i], sizeof y);
    switch (op) {
      case FADD: z = x + y; break;
      case FMUL: z = x * y; break;
      case FDIV: z = x / y; break;
      case FSQRT: z = std::sqrt(x); break;
    }
    W h;
    std::memcpy(&h, &z, sizeof h);
    // NaNs may differ in sign and payload, so two NaNs count as equal. Everything else must match
    // in every bit, so +0 does not match -0.
    if (h != r[i] && !(std::isnan(z) && (sizeof(W) == 4 ? float32_is_nan(r[i]) : float64_is_nan(r[i])))) {
      state.SkipWithError("result differs from the host");
      break;
    }
  }
  // The flags outlive this function, so they are cleared before the next benchmark runs.
  float_exception_flags = 0;
  state.counters["ns/op"] = benchmark::Counter(double(state.iterations()) * n,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_Float, std::uint32_t, float, true)->DenseRange(0, 3);
BENCHMARK_TEMPLATE(BM_Float, std::uint32_t, float, false)->DenseRange(0, 3);
BENCHMARK_TEMPLATE(BM_Float, std::uint64_t, double, true)->DenseRange(0, 3);
BENCHMARK_TEMPLATE(BM_Float, std::uint64_t, double, false)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
