// The fault-tree method of compute_fault_tree written directly over BuDDy,
// for the side-by-side benchmark: a k-out-of-n redundancy model (n channels,
// each a latched failure f, a 2-bit counter that advances while the channel
// works, and a history monitor h of f), forward reachability, existential
// abstraction of everything but the monitors, and the minimal elements by
// one relational step over a primed copy of the monitors.
//   sa_ft_buddy N K P   prints "mcs <count> prob <value> seconds <time>"
// The time is the process's CPU time of the method (the machine is shared);
// under valgrind's callgrind only the method is counted.
#include <bdd.h>
#include <time.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double cpu_seconds()
{
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

int n;
// Variable layout per channel i (interleaved current/next): f, c0, c1, h,
// then the primed monitor copy h2 used by the minimisation.
int var(int i, int k, bool next) { return (i * 5 + k) * 2 + (next ? 1 : 0); }
enum { F = 0, C0 = 1, C1 = 2, H = 3, H2 = 4 };

bdd v(int i, int k, bool next = false) { return bdd_ithvar(var(i, k, next)); }

double prob(bdd f, double p, std::vector<std::pair<int, double>> &memo_unused)
{
  (void)memo_unused;
  if (f == bddtrue) return 1.0;
  if (f == bddfalse) return 0.0;
  const int index = bdd_var(f);
  const double q = (index / 2) % 5 == H ? p : 0.0;
  return (1.0 - q) * prob(bdd_low(f), p, memo_unused) + q * prob(bdd_high(f), p, memo_unused);
}

}  // namespace

int main(int argc, char **argv)
{
  if (argc < 4) return 2;
  n = std::atoi(argv[1]);
  const int k = std::atoi(argv[2]);
  const double p = std::atof(argv[3]);
  bdd_init(4000000, 400000);
  bdd_setcacheratio(8);
  bdd_gbc_hook(nullptr);
  bdd_setvarnum(n * 10);
  CALLGRIND_START_INSTRUMENTATION;
  const double t0 = cpu_seconds();

  bdd init = bddtrue, trans = bddtrue;
  std::vector<int> cur, nxt;
  for (int i = 0; i < n; ++i) {
    for (int kk : {F, C0, C1, H}) {
      cur.push_back(var(i, kk, false));
      nxt.push_back(var(i, kk, true));
      init &= !v(i, kk);
    }
    // f' = f | free;  c' = f ? c : c + 1;  h' = h | f'
    trans &= bdd_imp(v(i, F), v(i, F, true));
    bdd inc0 = !v(i, C0), inc1 = v(i, C1) ^ v(i, C0);
    trans &= bdd_biimp(v(i, C0, true), bdd_ite(v(i, F), v(i, C0), inc0));
    trans &= bdd_biimp(v(i, C1, true), bdd_ite(v(i, F), v(i, C1), inc1));
    trans &= bdd_biimp(v(i, H, true), v(i, H) | v(i, F, true));
  }
  bddPair *to_cur = bdd_newpair();
  bdd_setpairs(to_cur, nxt.data(), cur.data(), static_cast<int>(cur.size()));
  bdd cur_set = bdd_makeset(cur.data(), static_cast<int>(cur.size()));

  bdd reach = init, frontier = init;
  while (frontier != bddfalse) {
    bdd img = bdd_replace(bdd_relprod(frontier, trans, cur_set), to_cur);
    frontier = img & !reach;
    reach |= img;
  }
  // fewer than k channels work
  std::vector<bdd> at_least(static_cast<size_t>(k) + 1, bddfalse);
  at_least[0] = bddtrue;
  for (int i = 0; i < n; ++i)
    for (int j = k; j >= 1; --j) at_least[j] = bdd_ite(!v(i, F), at_least[j - 1], at_least[j]);
  bdd bad = !at_least[k];
  std::vector<int> other;
  for (int i = 0; i < n; ++i)
    for (int kk : {F, C0, C1}) other.push_back(var(i, kk, false));
  bdd conf = bdd_exist(bad & reach, bdd_makeset(other.data(), static_cast<int>(other.size())));

  // Minimal elements: drop x when some x' < x (x' <= x, x' != x) is in the set.
  std::vector<int> h, h2;
  for (int i = 0; i < n; ++i) {
    h.push_back(var(i, H, false));
    h2.push_back(var(i, H2, false));
  }
  bddPair *prime = bdd_newpair();
  bdd_setpairs(prime, h.data(), h2.data(), n);
  bdd le = bddtrue, eq = bddtrue;
  for (int i = 0; i < n; ++i) {
    le &= bdd_imp(v(i, H2), v(i, H));
    eq &= bdd_biimp(v(i, H2), v(i, H));
  }
  bdd smaller = bdd_relprod(bdd_replace(conf, prime), le & !eq, bdd_makeset(h2.data(), n));
  bdd mcs = conf & !smaller;
  const double count = bdd_satcountset(mcs, bdd_makeset(h.data(), n));
  std::vector<std::pair<int, double>> memo;
  const double pr = prob(conf, p, memo);
  const double secs = cpu_seconds() - t0;
  CALLGRIND_STOP_INSTRUMENTATION;
  std::printf("mcs %.0f prob %.17g seconds %.3f\n", count, pr, secs);
  bdd_done();
  return 0;
}
