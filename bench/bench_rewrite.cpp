// Construction-time rewriting at 10^4 to 10^6 applications: one fixed
// random workload of bit-vector (8 to 64 bits) and integer applications,
// in formulas of 100 applications each, built with simplification off, with
// the full standard simplifier on, and (when libz3 is there) built through
// z3's C API with Z3_simplify on every formula. Before timing, the
// simplified formulas of the largest workload are checked against the raw
// ones on random assignments by the tests' independent evaluator; a
// mismatch fails the run. At the end the ratios simplified/raw and z3/raw
// are printed; the target is simplified/raw at most 3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "../tests/unit/zolv/rewriting/evaluator.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/termmanager.h"

#ifdef BENCH_WITH_Z3
#include <z3.h>
#endif

namespace {

using namespace zolv;

// The order carries meaning. The four bit-vector sorts come first, so pick(4) draws one of them
// and adding or subtracting 1 moves to double or half the width. kWidth, leaves_of and the z3 sort
// array are indexed by these values, and NSORTS is their length.
enum Sort { B8, B16, B32, B64, INT, BOOL, NSORTS };
const unsigned long kWidth[] = {8, 16, 32, 64, 0, 0};

// make_workload relies on this order: pick(ROR + 1) draws from the operations that keep the sort,
// and those up to ASHR take two operands. An operation inserted in that range must fit the same
// split.
enum Op {
  // bit-vector, same sort
  AND, OR, XOR, ADD, SUB, MUL, UDIV, UREM, SDIV, SREM, SHL, LSHR, ASHR, NOT, NEG, ROL, ROR,
  // bit-vector, other sorts
  EXTRACT, ZEXT, SEXT, CONCAT, ULT, ULE, SLT, SLE, BVEQ,
  // integers and Booleans
  PLUS, TIMES, LEQ, IEQ, BAND, BOR, BNOT
};

// An operand: >= 0 a result of the same formula, < 0 the leaf -(k + 1).
struct Instr {
  // For one-operand operations b is 0, which would read as the formula's result 0. The builders
  // therefore test op before they resolve b; a NOT as the first instruction has no result 0 to
  // look up.
  Op op;
  Sort sort;  // of the result
  int a, b;
  // Rotations keep their amount in p1, extensions the number of added bits. EXTRACT keeps the high
  // bit in p1 and the low bit in p2, both inclusive.
  unsigned long p1, p2;
};

struct Leaf {
  Sort sort;
  bool var;
  std::uint64_t value;  // constants: the value; Int constants are small and signed
  long ivalue;
};

struct Workload {
  std::vector<Leaf> leaves;
  // Indices into leaves, grouped by sort, with the 8 variables ahead of the constants. The BOOL
  // group stays empty, so Boolean operands can only be earlier results.
  std::vector<int> leaves_of[NSORTS];
  std::vector<std::vector<Instr>> formulas;
};

// The fixed workload of n applications (n / 100 formulas).
Workload make_workload(std::size_t n)
{
  Workload w;
  std::mt19937_64 rng(20261216);
  // k must not be 0. The generator's sequence is fixed by the C++ standard and the reduction is a
  // plain modulo, so the workload does not depend on the standard library. Adding, dropping or
  // reordering a draw changes everything generated after it.
  auto pick = [&](std::uint64_t k) { return rng() % k; };
  for (int s = 0; s < NSORTS; ++s) {
    if (s == BOOL) continue;
    const unsigned long wd = kWidth[s];
    // Shifting a 64-bit value by 64 is undefined, so the full width has its own case. For width 8
    // the result is 255.
    const std::uint64_t ones = wd == 64 ? ~0ull : (1ull << wd) - 1;
    for (int k = 0; k < 8; ++k) {
      w.leaves_of[s].push_back(static_cast<int>(w.leaves.size()));
      w.leaves.push_back({static_cast<Sort>(s), true, 0, 0});
    }
    if (s == INT) {
      for (long v : {0L, 1L, -1L, 2L, 3L, 7L, -5L, 100L}) {
        w.leaves_of[s].push_back(static_cast<int>(w.leaves.size()));
        w.leaves.push_back({INT, false, 0, v});
      }
      continue;
    }
    const std::uint64_t r1 = rng() & ones, r2 = rng() & ones;
    // Besides two random values these are the values where bit-vector rules tend to have special
    // cases: zero, one, all ones, small powers of two and the sign bit, which is 128 at width 8.
    for (std::uint64_t v : std::initializer_list<std::uint64_t>{0, 1, ones, 2, 8, 3, std::uint64_t(1) << (wd - 1), r1, r2}) {
      w.leaves_of[s].push_back(static_cast<int>(w.leaves.size()));
      w.leaves.push_back({static_cast<Sort>(s), false, v & ones, 0});
    }
  }
  const std::size_t per = 100;
  // Rounds up, so n = 150 gives 2 formulas and n = 10000 gives 100.
  for (std::size_t f = 0; f < (n + per - 1) / per; ++f) {
    std::vector<Instr> prog;
    std::vector<int> of[NSORTS];
    // A bit-vector or integer operand is an earlier result two times in three, if there is one.
    // For BOOL there is no leaf to fall back on and pick(0) would divide by zero, so callers ask
    // for a Boolean only once of[BOOL] has an entry.
    auto operand = [&](Sort s) -> int {
      // Mostly recent results, so formulas grow deep; leaves otherwise.
      if (!of[s].empty() && (s == BOOL || pick(3) != 0)) {
        std::size_t k = of[s].size();
        // Chooses among the last six results of the sort, or fewer if there are not six yet. With
        // k = 10 the positions are 4 to 9.
        return of[s][k - 1 - pick(std::min<std::size_t>(k, 6))];
      }
      // The shift by one keeps leaf 0 apart from result 0: leaf 0 becomes -1 and leaf 3 becomes
      // -4. The builders undo it with -k - 1.
      return -(w.leaves_of[s][pick(w.leaves_of[s].size())] + 1);
    };
    // The index is noted before the push, so it equals the instruction's position in prog and
    // later the position of its term in the builders' val.
    auto add = [&](Instr in) {
      of[in.sort].push_back(static_cast<int>(prog.size()));
      prog.push_back(in);
    };
    // Counts instructions and not rounds, because some draws add nothing: a width change to B8
    // that is not an extraction, or a Boolean connective before there is a Boolean result.
    while (prog.size() < per) {
      const std::uint64_t r = pick(100);
      if (r < 70) {
        Sort s = static_cast<Sort>(pick(4));
        const unsigned long wd = kWidth[s];
        Op op = static_cast<Op>(pick(ROR + 1));
        if (op <= ASHR) {
          // The operands are drawn inside a braced list, which C++ evaluates from left to right.
          // As plain function arguments their order would be unspecified, and the workload could
          // differ between compilers.
          add({op, s, operand(s), operand(s), 0, 0});
        } else if (op == NOT || op == NEG) {
          add({op, s, operand(s), 0, 0, 0});
        } else {
          // The amount runs from 0 to twice the width inclusive, 0 to 16 for B8, so it covers no
          // rotation, a full turn and amounts beyond the width.
          add({op, s, operand(s), 0, pick(2 * wd + 1), 0});
        }
      } else if (r < 80) {
        // Width changes: extract down, extend or concatenate up.
        Sort dst = static_cast<Sort>(pick(4));
        const unsigned long wd = kWidth[dst];
        const std::uint64_t k = pick(3);
        if (k == 0 && dst != B64) {
          // Draws a strictly wider sort: for dst = B16 this is 1 + 1 + pick(2), which is B32 or
          // B64.
          Sort src = static_cast<Sort>(dst + 1 + pick(B64 - dst));
          // The largest lo still leaves wd bits above it. Taking 16 bits out of 64 gives lo from 0
          // to 48 and a high bit of lo + 15, at most 63.
          unsigned long lo = pick(kWidth[src] - wd + 1);
          add({EXTRACT, dst, operand(src), 0, lo + wd - 1, lo});
        } else if (dst != B8) {
          // The next lower sort has half the width, so two of them concatenate to exactly dst, and
          // an extension adds wd / 2 bits, such as 16 from B16 to B32.
          Sort half = static_cast<Sort>(dst - 1);
          if (k == 1)
            add({CONCAT, dst, operand(half), operand(half), 0, 0});
          else
            add({pick(2) ? ZEXT : SEXT, dst, operand(half), 0, wd - kWidth[half], 0});
        }
      } else if (r < 88) {
        Sort s = static_cast<Sort>(pick(4));
        static const Op cmps[] = {ULT, ULE, SLT, SLE, BVEQ};
        add({cmps[pick(5)], BOOL, operand(s), operand(s), 0, 0});
      } else if (r < 96) {
        static const Op ints[] = {PLUS, TIMES, LEQ, IEQ};
        Op op = ints[pick(4)];
        // Positions 8 to 15 of the INT group are the constants. TIMES gets one as its first
        // factor, which keeps the integer terms linear. The draw happens for the other integer
        // operations too, so moving it into the TIMES branch would change the workload.
        int cst = -(w.leaves_of[INT][8 + pick(8)] + 1);
        if (op == TIMES)
          add({op, INT, cst, operand(INT), 0, 0});
        else
          add({op, op == PLUS ? INT : BOOL, operand(INT), operand(INT), 0, 0});
      } else if (!of[BOOL].empty()) {
        static const Op bools[] = {BAND, BOR, BNOT};
        Op op = bools[pick(3)];
        add({op, BOOL, operand(BOOL), op == BNOT ? 0 : operand(BOOL), 0, 0});
      }
    }
    // The formula's root: a conjunction of its last Boolean results.
    if (of[BOOL].size() >= 2) prog.push_back({BAND, BOOL, of[BOOL].back(), of[BOOL][of[BOOL].size() - 2], 0, 0});
    // A formula that got the conjunction has 101 instructions. With fewer than two Boolean results
    // the last instruction stays the root, whatever its sort. Either way the root is the last
    // entry, which is what the builders take.
    w.formulas.push_back(std::move(prog));
  }
  return w;
}

std::string leaf_name(std::size_t k)
{
  std::string s = std::to_string(k);
  s.insert(s.begin(), 'v');
  return s;
}

// Builds the workload in m; returns the formulas' roots.
std::vector<const Term*> build_ours(TermManager& m, const Workload& w, std::vector<const Term*>& leaves)
{
  // A filled vector is reused, which lets check build twice over the same variable terms. The
  // leaves must then come from the same manager and workload.
  if (leaves.empty()) {
    for (std::size_t k = 0; k < w.leaves.size(); ++k) {
      const Leaf& l = w.leaves[k];
      const DataType* t = l.sort == INT ? m.get_int_type() : m.get_bv_type(kWidth[l.sort]);
      if (l.var)
        leaves.push_back(m.make_constant(m.make_symbol(leaf_name(k), t)));
      else if (l.sort == INT)
        leaves.push_back(m.make_number(QNumber(l.ivalue)));
      else
        leaves.push_back(m.make_bv_number(QNumber(mpz_class(std::to_string(l.value)), mpz_class(1)), kWidth[l.sort]));
    }
  }
  std::vector<const Term*> roots;
  // Entry k is the term of instruction k of the current formula. Instructions refer only to
  // earlier ones, so a single forward pass finds each operand already built.
  std::vector<const Term*> val;
  for (const auto& prog : w.formulas) {
    val.clear();
    auto arg = [&](int k) { return k >= 0 ? val[k] : leaves[-k - 1]; };
    for (const Instr& in : prog) {
      const Term* a = arg(in.a);
      const Term* b = in.op == NOT || in.op == NEG || in.op == ROL || in.op == ROR || in.op == EXTRACT ||
                              in.op == ZEXT || in.op == SEXT || in.op == BNOT
                          ? nullptr
                          : arg(in.b);
      const Term* r = nullptr;
      switch (in.op) {
        case AND: r = m.make_bv_and(a, b); break;
        case OR: r = m.make_bv_or(a, b); break;
        case XOR: r = m.make_bv_xor(a, b); break;
        case ADD: r = m.make_bv_add(a, b); break;
        case SUB: r = m.make_bv_sub(a, b); break;
        case MUL: r = m.make_bv_mul(a, b); break;
        case UDIV: r = m.make_bv_udiv(a, b); break;
        case UREM: r = m.make_bv_urem(a, b); break;
        case SDIV: r = m.make_bv_sdiv(a, b); break;
        case SREM: r = m.make_bv_srem(a, b); break;
        case SHL: r = m.make_bv_lshl(a, b); break;
        case LSHR: r = m.make_bv_lshr(a, b); break;
        case ASHR: r = m.make_bv_ashr(a, b); break;
        case NOT: r = m.make_bv_not(a); break;
        case NEG: r = m.make_bv_neg(a); break;
        case ROL: r = m.make_bv_rotate_left(in.p1, a); break;
        case ROR: r = m.make_bv_rotate_right(in.p1, a); break;
        case EXTRACT: r = m.make_bv_extract(in.p1, in.p2, a); break;
        case ZEXT: r = m.make_bv_zero_extend(in.p1, a); break;
        case SEXT: r = m.make_bv_sign_extend(in.p1, a); break;
        case CONCAT: r = m.make_bv_concat(a, b); break;
        case ULT: r = m.make_bv_ult(a, b); break;
        case ULE: r = m.make_bv_ule(a, b); break;
        case SLT: r = m.make_bv_slt(a, b); break;
        case SLE: r = m.make_bv_sle(a, b); break;
        case BVEQ:
        case IEQ: r = m.make_equal(a, b); break;
        case PLUS: r = m.make_plus(a, b); break;
        case TIMES: r = m.make_times(a, b); break;
        case LEQ: r = m.make_leq(a, b); break;
        case BAND: r = m.make_and(a, b); break;
        case BOR: r = m.make_or(a, b); break;
        case BNOT: r = m.make_not(a); break;
      }
      val.push_back(r);
    }
    roots.push_back(val.back());
  }
  return roots;
}

// Kernel name, then number of applications, to the best seconds per iteration. record fills it and
// main prints the table from it.
std::map<std::string, std::map<long, double>> g_seconds;

void record(benchmark::State& st, const char* what, double secs)
{
  // With repetitions the fastest run counts: the machine may be shared.
  const double per = secs / static_cast<double>(st.iterations());
  auto& slot = g_seconds[what];
  auto it = slot.find(st.range(0));
  if (it == slot.end() || per < it->second) slot[st.range(0)] = per;
  // Unlike the stored minimum this is the mean of the current run. With 0.05 s over 5 iterations
  // at n = 10000, the slot is offered 0.01 s and the counter shows 1000 ns.
  st.counters["ns_per_app"] = benchmark::Counter(secs * 1e9 / static_cast<double>(st.iterations() * st.range(0)));
}

const Workload& workload(long n)
{
  // Each size is generated once, on first request, and outside the timed sections. References into
  // a std::map survive later insertions, so callers may keep the result.
  static std::map<long, Workload> cache;
  auto it = cache.find(n);
  if (it == cache.end()) it = cache.emplace(n, make_workload(static_cast<std::size_t>(n))).first;
  return it->second;
}

void BM_build_raw(benchmark::State& st)
{
  const Workload& w = workload(st.range(0));
  double secs = 0;
  for (auto _ : st) {
    // A new manager and an empty leaf vector in every iteration keep terms of an earlier round
    // from being found again. Making the leaves is part of the timed build.
    TermManager m;
    std::vector<const Term*> leaves;
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(build_ours(m, w, leaves));
    secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  record(st, "raw", secs);
}

void BM_build_simplified(benchmark::State& st)
{
  const Workload& w = workload(st.range(0));
  double secs = 0;
  for (auto _ : st) {
    // The simplifier is made once per term manager, like the manager
    // itself: both stay outside the timed build.
    TermManager m;
    StdTermSimplifier simp(&m);
    m.set_simplifier(&simp);
    m.enable_simplifications(true);
    std::vector<const Term*> leaves;
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(build_ours(m, w, leaves));
    secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // simp is declared after m and so destroyed first; detaching it keeps the manager from holding
    // a pointer to a dead object.
    m.set_simplifier(nullptr);
  }
  record(st, "simplified", secs);
}

#ifdef BENCH_WITH_Z3
void BM_z3_build_simplify(benchmark::State& st)
{
  const Workload& w = workload(st.range(0));
  double secs = 0;
  for (auto _ : st) {
    Z3_config cfg = Z3_mk_config();
    // A context made this way, not with the reference-counting variant, keeps its terms until it
    // is deleted, so the vectors below can hold plain handles.
    Z3_context c = Z3_mk_context(cfg);
    Z3_del_config(cfg);
    auto t0 = std::chrono::steady_clock::now();
    // Must list the sorts in the order of the Sort enum, since l.sort indexes this array.
    Z3_sort sorts[NSORTS] = {Z3_mk_bv_sort(c, 8), Z3_mk_bv_sort(c, 16), Z3_mk_bv_sort(c, 32), Z3_mk_bv_sort(c, 64),
                             Z3_mk_int_sort(c), Z3_mk_bool_sort(c)};
    std::vector<Z3_ast> leaves;
    for (std::size_t k = 0; k < w.leaves.size(); ++k) {
      const Leaf& l = w.leaves[k];
      if (l.var)
        leaves.push_back(Z3_mk_const(c, Z3_mk_string_symbol(c, leaf_name(k).c_str()), sorts[l.sort]));
      else if (l.sort == INT)
        leaves.push_back(Z3_mk_int64(c, l.ivalue, sorts[INT]));
      else
        leaves.push_back(Z3_mk_unsigned_int64(c, l.value, sorts[l.sort]));
    }
    std::vector<Z3_ast> val;
    for (const auto& prog : w.formulas) {
      val.clear();
      auto arg = [&](int k) { return k >= 0 ? val[k] : leaves[-k - 1]; };
      for (const Instr& in : prog) {
        Z3_ast a = arg(in.a), b = nullptr;
        if (!(in.op == NOT || in.op == NEG || in.op == ROL || in.op == ROR || in.op == EXTRACT || in.op == ZEXT ||
              in.op == SEXT || in.op == BNOT))
          b = arg(in.b);
        Z3_ast two[2] = {a, b};
        Z3_ast r = nullptr;
        switch (in.op) {
          case AND: r = Z3_mk_bvand(c, a, b); break;
          case OR: r = Z3_mk_bvor(c, a, b); break;
          case XOR: r = Z3_mk_bvxor(c, a, b); break;
          case ADD: r = Z3_mk_bvadd(c, a, b); break;
          case SUB: r = Z3_mk_bvsub(c, a, b); break;
          case MUL: r = Z3_mk_bvmul(c, a, b); break;
          case UDIV: r = Z3_mk_bvudiv(c, a, b); break;
          case UREM: r = Z3_mk_bvurem(c, a, b); break;
          case SDIV: r = Z3_mk_bvsdiv(c, a, b); break;
          case SREM: r = Z3_mk_bvsrem(c, a, b); break;
          case SHL: r = Z3_mk_bvshl(c, a, b); break;
          case LSHR: r = Z3_mk_bvlshr(c, a, b); break;
          case ASHR: r = Z3_mk_bvashr(c, a, b); break;
          case NOT: r = Z3_mk_bvnot(c, a); break;
          case NEG: r = Z3_mk_bvneg(c, a); break;
          case ROL: r = Z3_mk_rotate_left(c, static_cast<unsigned>(in.p1), a); break;
          case ROR: r = Z3_mk_rotate_right(c, static_cast<unsigned>(in.p1), a); break;
          case EXTRACT: r = Z3_mk_extract(c, static_cast<unsigned>(in.p1), static_cast<unsigned>(in.p2), a); break;
          case ZEXT: r = Z3_mk_zero_ext(c, static_cast<unsigned>(in.p1), a); break;
          case SEXT: r = Z3_mk_sign_ext(c, static_cast<unsigned>(in.p1), a); break;
          case CONCAT: r = Z3_mk_concat(c, a, b); break;
          case ULT: r = Z3_mk_bvult(c, a, b); break;
          case ULE: r = Z3_mk_bvule(c, a, b); break;
          case SLT: r = Z3_mk_bvslt(c, a, b); break;
          case SLE: r = Z3_mk_bvsle(c, a, b); break;
          case BVEQ:
          case IEQ: r = Z3_mk_eq(c, a, b); break;
          case PLUS: r = Z3_mk_add(c, 2, two); break;
          case TIMES: r = Z3_mk_mul(c, 2, two); break;
          case LEQ: r = Z3_mk_le(c, a, b); break;
          case BAND: r = Z3_mk_and(c, 2, two); break;
          case BOR: r = Z3_mk_or(c, 2, two); break;
          case BNOT: r = Z3_mk_not(c, a); break;
        }
        val.push_back(r);
      }
      // Simplification runs once on each finished root, whereas the other simplified kernel
      // rewrites while the terms are being built.
      benchmark::DoNotOptimize(Z3_simplify(c, val.back()));
    }
    secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Z3_del_context(c);
  }
  record(st, "z3", secs);
}
#endif

// The simplified roots against the raw ones, on random assignments.
bool check(long n)
{
  const Workload& w = workload(n);
  TermManager m;
  StdTermSimplifier simp(&m);
  m.set_simplifier(&simp);
  std::vector<const Term*> leaves;
  // Both versions are built in one manager, raw first, by switching simplification between the
  // calls. The second call gets the filled leaves, so one assignment to the symbols serves both
  // terms.
  m.enable_simplifications(false);
  std::vector<const Term*> raw = build_ours(m, w, leaves);
  m.enable_simplifications(true);
  std::vector<const Term*> simple = build_ours(m, w, leaves);
  std::mt19937_64 rng(7);
  long compared = 0;
  // Takes every 20th formula. For n = 1000000 that is 500 of 10000, and 4000 comparisons with 8
  // assignments each.
  for (std::size_t f = 0; f < raw.size(); f += 20) {
    for (int r = 0; r < 8; ++r) {
      std::map<const Symbol*, zolv_test::Val> a;
      for (std::size_t k = 0; k < w.leaves.size(); ++k) {
        const Leaf& l = w.leaves[k];
        if (!l.var) continue;
        if (l.sort == INT)
          a[leaves[k]->symbol] = zolv_test::Val::number(mpq_class(static_cast<long>(rng() % 21) - 10));
        else {
          std::uint64_t v = rng();
          // One value in four is replaced by an extreme: all ones in a third of these cases,
          // otherwise 0 to 3. Uniform 64-bit values would almost never hit them.
          if (rng() % 4 == 0) v = rng() % 3 == 0 ? ~0ull : rng() % 4;
          a[leaves[k]->symbol] = zolv_test::Val::bitvec(mpz_class(std::to_string(v)), kWidth[l.sort]);
        }
      }
      zolv_test::Evaluator ex(m, a, 0), ey(m, a, 0);
      if (!zolv_test::same(ex(raw[f]), ey(simple[f]))) {
        std::fprintf(stderr, "mismatch in formula %zu:\nraw %s\nsimplified %s\n", f, raw[f]->to_str().c_str(),
                     simple[f]->to_str().c_str());
        m.set_simplifier(nullptr);
        return false;
      }
      ++compared;
    }
  }
  std::printf("checked %ld assignments of %zu sampled formulas (of %zu): simplified = raw\n", compared,
              (raw.size() + 19) / 20, raw.size());
  m.set_simplifier(nullptr);
  return true;
}

}  // namespace

// The largest size here is also the one main passes to check; change them together.
BENCHMARK(BM_build_raw)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_build_simplified)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
#ifdef BENCH_WITH_Z3
BENCHMARK(BM_z3_build_simplify)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char** argv)
{
  // Removes the benchmark library's own flags from argv, so the test below sees the first argument
  // that is left.
  benchmark::Initialize(&argc, argv);
  // --no-check skips the soundness check (for profiling the kernels alone).
  const bool skip = argc > 1 && std::string(argv[1]) == "--no-check";
  if (!skip && !check(1000000)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\napplications  raw ms  simplified ms  simplified/raw  z3 ms  z3/raw\n");
  // Rows follow the raw results in ascending n; without raw timings, for instance under a filter,
  // no row is printed. Looking up the other kernels may insert empty entries into the outer map,
  // which does not disturb this iteration.
  for (auto& [n, raw] : g_seconds["raw"]) {
    double s = g_seconds["simplified"].count(n) ? g_seconds["simplified"][n] : 0;
    // A kernel without a result for this n counts as 0, so its time and ratio print as zeros.
    double z = g_seconds["z3"].count(n) ? g_seconds["z3"][n] : 0;
    std::printf("%12ld  %6.0f  %13.0f  %14.2f  %5.0f  %6.2f\n", n, raw * 1e3, s * 1e3, raw > 0 ? s / raw : 0, z * 1e3,
                raw > 0 ? z / raw : 0);
  }
#ifndef BENCH_WITH_Z3
  std::printf("(z3's C API not found: no z3 figures)\n");
#endif
  benchmark::Shutdown();
  return 0;
}
