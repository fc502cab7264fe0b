// Word arithmetic on arrays of ADDs against BuDDy's bit-vector operations,
// side by side in one run: the relations a * b = c, a / b = q with
// remainder r (b not zero), a + b < c and a << s = c (s a variable, at
// most the width) for widths 6 to 10, the vectors' bits interleaved in the
// same order, reordering off. Each row checks that both relations have the
// same number of minterms (a wrong answer fails the run) and prints both
// times and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/dd/dd.h"
#include "core/enc/AddArray.h"
#include "core/utils/WordNumberMgr.h"
#include "support/framework_env.h"

#ifdef QORVY_HAVE_BUDDY
// In a file of its own (add_array_buddy.cpp): BuDDy's names clash with
// the framework's node types.
void buddy_init(int nvars);
void buddy_done();
double buddy_build(int relation, int n);
const char *buddy_version();
#endif

namespace {

enum class Relation { Times, Divide, PlusLess, Shift };

const char *relation_name(Relation r)
{
  switch (r) {
    case Relation::Times: return "a*b=c";
    case Relation::Divide: return "a/b=q,r";
    case Relation::PlusLess: return "a+b<c";
    case Relation::Shift: return "a<<s=c";
  }
  return "";
}

int vectors_of(Relation r) { return r == Relation::Divide ? 4 : 3; }

// ---------------------------------------------------------------------------
// The framework's side: a started environment per run, its manager and the
// AddArray operators.

struct FrameworkSide {
  qorvy_test::FrameworkEnv fw;
  DDMgr_ptr dd = nullptr;

  void init()
  {
    fw.up_started();
    dd = DD_MGR(TamrixEnv_get_value(fw.env(), ENV_DD_MGR));
  }
  void done() { fw.down(); }

  // Bit i of vector j of k is variable i * k + j.
  AddArray_ptr vec(int n, int j, int k)
  {
    AddArray_ptr a = AddArray_create(n);
    for (int i = 0; i < n; ++i) {
      bdd_ptr v = bdd_new_var_with_index(dd, i * k + j);
      AddArray_set_n(a, i, bdd_to_add(dd, v));
      bdd_free(dd, v);
    }
    return a;
  }
  AddArray_ptr con(int n, uint64_t v)
  {
    WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(fw.env(), ENV_WORD_NUMBER_MGR));
    return AddArray_from_word_number(dd, WordNumberMgr_integer_to_word_number(words, v, n));
  }
  // The Boolean ADD c where g holds, FALSE elsewhere, as a BDD.
  bdd_ptr guarded(add_ptr g, add_ptr c)
  {
    add_ptr f = add_false(dd);
    add_ptr r = add_ifthenelse(dd, g, c, f);
    bdd_ptr b = add_to_bdd(dd, r);
    add_free(dd, r);
    add_free(dd, f);
    return b;
  }

  double build(Relation rel, int n)
  {
    const int k = vectors_of(rel);
    std::vector<AddArray_ptr> v;
    for (int j = 0; j < k; ++j) v.push_back(vec(n, j, k));
    bdd_ptr result = nullptr;
    switch (rel) {
      case Relation::Times: {
        AddArray_ptr t = AddArray_word_times(dd, v[0], v[1]);
        AddArray_ptr e = AddArray_word_equal(dd, v[2], t);
        result = add_to_bdd(dd, AddArray_get_add(e));
        AddArray_destroy(dd, e);
        AddArray_destroy(dd, t);
        break;
      }
      case Relation::Divide: {
        AddArray_ptr q = AddArray_word_unsigned_divide(dd, v[0], v[1]);
        AddArray_ptr r = AddArray_word_unsigned_mod(dd, v[0], v[1]);
        AddArray_ptr zero = con(n, 0);
        AddArray_ptr nz = AddArray_word_not_equal(dd, v[1], zero);
        AddArray_ptr eq = AddArray_word_equal(dd, v[2], q);
        AddArray_ptr er = AddArray_word_equal(dd, v[3], r);
        // Where the divisor is zero the quotient and remainder are failure
        // leaves: the relation is taken where it is not.
        add_ptr both = add_and(dd, AddArray_get_add(eq), AddArray_get_add(er));
        result = guarded(AddArray_get_add(nz), both);
        add_free(dd, both);
        for (AddArray_ptr p : {er, eq, nz, zero, r, q}) AddArray_destroy(dd, p);
        break;
      }
      case Relation::PlusLess: {
        AddArray_ptr s = AddArray_word_plus(dd, v[0], v[1]);
        AddArray_ptr l = AddArray_word_unsigned_less(dd, s, v[2]);
        result = add_to_bdd(dd, AddArray_get_add(l));
        AddArray_destroy(dd, l);
        AddArray_destroy(dd, s);
        break;
      }
      case Relation::Shift: {
        AddArray_ptr sh = AddArray_word_left_shift(dd, v[0], v[1], true);
        AddArray_ptr limit = con(n, static_cast<uint64_t>(n));
        AddArray_ptr in = AddArray_word_unsigned_less_equal(dd, v[1], limit);
        AddArray_ptr e = AddArray_word_equal(dd, v[2], sh);
        result = guarded(AddArray_get_add(in), AddArray_get_add(e));
        for (AddArray_ptr p : {e, in, limit, sh}) AddArray_destroy(dd, p);
        break;
      }
    }
    const double count = bdd_count_minterm(dd, result, k * n);
    bdd_free(dd, result);
    for (AddArray_ptr p : v) AddArray_destroy(dd, p);
    return count;
  }
};

#ifdef QORVY_HAVE_BUDDY
struct BuddySide {
  void init(int nvars) { buddy_init(nvars); }
  void done() { buddy_done(); }
  double build(Relation rel, int n) { return buddy_build(static_cast<int>(rel), n); }
};
#endif

struct Row {
  Relation rel;
  int width;
  std::string name;
};

struct Best {
  double seconds = 1e300;
  double count = -1;
};
std::map<std::string, Best> gBest;
bool gWrong = false;

template <class Fn>
double timed(Fn fn, double *count)
{
  auto start = std::chrono::steady_clock::now();
  *count = fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void note(const std::string &key, double seconds, double count)
{
  Best &b = gBest[key];
  if (seconds < b.seconds) b.seconds = seconds;
  b.count = count;
}

// Each iteration runs the framework and then the peer on the same
// relation, so that both see the same machine conditions.
void run_row(benchmark::State &state, const Row &row)
{
  for (auto _ : state) {
    FrameworkSide f;
    f.init();
    double fc = 0;
    const double fs = timed([&] { return f.build(row.rel, row.width); }, &fc);
    f.done();
    note("qorvy/" + row.name, fs, fc);
    state.SetIterationTime(fs);
    // Counts known in closed form.
    const double n = row.width;
    const double expected = row.rel == Relation::Times    ? std::ldexp(1.0, 2 * row.width)
                            : row.rel == Relation::Divide ? std::ldexp(1.0, row.width) * (std::ldexp(1.0, row.width) - 1)
                            : row.rel == Relation::Shift  ? (n + 1) * std::ldexp(1.0, row.width)
                                                          : fc;
    if (fc != expected) {
      gWrong = true;
      std::fprintf(stderr, "%s: %.17g minterms, expected %.17g\n", row.name.c_str(), fc, expected);
      state.SkipWithError("wrong minterm count");
      break;
    }
#ifdef QORVY_HAVE_BUDDY
    BuddySide b;
    b.init(vectors_of(row.rel) * row.width);
    double bc = 0;
    const double bs = timed([&] { return b.build(row.rel, row.width); }, &bc);
    b.done();
    note("buddy/" + row.name, bs, bc);
    state.counters["buddy_ms"] = bs * 1e3;
    state.counters["ratio"] = fs / bs;
    if (fc != bc) {
      gWrong = true;
      std::fprintf(stderr, "%s: %.17g minterms, BuDDy %.17g\n", row.name.c_str(), fc, bc);
      state.SkipWithError("minterm counts differ");
      break;
    }
#endif
  }
}

}  // namespace

int main(int argc, char **argv)
{
  std::vector<Row> rows;
  for (Relation rel : {Relation::Times, Relation::Divide, Relation::PlusLess, Relation::Shift}) {
    for (int n = 6; n <= 10; ++n) {
      char name[32];
      std::snprintf(name, sizeof(name), "%s %d", relation_name(rel), n);
      rows.push_back(Row{rel, n, name});
    }
  }
  for (const Row &row : rows) {
    benchmark::RegisterBenchmark(row.name.c_str(), [row](benchmark::State &s) { run_row(s, row); })
        ->Iterations(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

#ifdef QORVY_HAVE_BUDDY
  std::printf("\npeer: BuDDy %s (libbdd-dev) bit vectors; best of the runs of each row, alternating\n",
              buddy_version());
#else
  std::printf("\npeer: BuDDy not available at build time; framework rows only\n");
#endif
  std::printf("%-14s %12s %12s %8s %16s\n", "relation", "qorvy ms", "buddy ms", "ratio", "minterms");
  for (const Row &row : rows) {
    auto f = gBest.find("qorvy/" + row.name);
    if (f == gBest.end()) continue;
    auto b = gBest.find("buddy/" + row.name);
    if (b != gBest.end())
      std::printf("%-14s %12.2f %12.2f %8.2f %16.0f\n", row.name.c_str(), f->second.seconds * 1e3,
                  b->second.seconds * 1e3, f->second.seconds / b->second.seconds, f->second.count);
    else
      std::printf("%-14s %12.2f %12s %8s %16.0f\n", row.name.c_str(), f->second.seconds * 1e3, "-", "-",
                  f->second.count);
  }
  if (gWrong) {
    std::printf("A relation's minterm count differs from the peer's.\n");
    return 1;
  }
  return 0;
}
