// Operations of the BDD-labelled automata library at scale: the automata of
// {[*]; a; TRUE; ...; TRUE} with n TRUEs (n = 4..14; the deterministic
// automaton has 2^(n+1) locations), subset construction, minimisation and
// complement with the alphabet and the transitions algorithms. Each result is
// checked on 2,000 random words against the language (the (n+1)-th letter
// from the end satisfies a); a wrong answer ends the run with status 1.
// Prints times and location counts.
#include <chrono>
#include <cstdio>

#include "unit/addons/automata/automata_env.h"

namespace {

class Bench : public automata_test::AutomataEnv {
 public:
  void TestBody() override {}
  void up() { SetUp(); }
  void down() { TearDown(); }

  node_ptr sere(int n)
  {
    node_ptr s = seq(rep(PSL_REP_STAR, nullptr, nullptr), braces(atom("a")));
    for (int i = 0; i < n; ++i) s = seq(s, braces(mk(TRUE, nullptr)));
    return s;
  }

  // Words over a, b, c (8 letters); a is bit 1.
  bool check(Automaton_ptr x, int n, bool negated, std::mt19937 &rng)
  {
    for (int k = 0; k < 2000; ++k) {
      std::vector<unsigned> w(rng() % (size_t)(2 * n + 4));
      for (unsigned &l : w) l = rng() % 8;
      const size_t len = w.size();
      const bool in = len >= (size_t)n + 1 && (w[len - (size_t)n - 1] & 1u) != 0;
      if (accepts(x, w) != (in != negated)) return false;
    }
    return true;
  }

  int run()
  {
    std::mt19937 rng(112);
    bool all_ok = true;
    printf("%-3s %-11s %10s %10s %12s %10s %12s %10s\n", "n", "algorithm", "nfa locs", "det locs", "det ms",
           "min locs", "min ms", "compl ms");
    for (int n = 4; n <= 14; ++n) {
      Automaton_ptr a = from_sere(sere(n));
      for (AutomataAlgoType algo : {AUTOMATA_ALGO_ALPHABET, AUTOMATA_ALGO_TRANSITIONS}) {
        AutomataManager_set_algorithm_type(m, algo);
        auto time = [](auto &&f) {
          const auto t0 = std::chrono::steady_clock::now();
          Automaton_ptr r = f();
          const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
          return std::make_pair(r, ms);
        };
        auto [d, dms] = time([&] { return Automaton_determinize(m, a); });
        auto [mn, mms] = time([&] { return Automaton_minimize(m, a); });
        auto [c, cms] = time([&] { return Automaton_complement(m, a); });
        const bool ok = check(d, n, false, rng) && check(mn, n, false, rng) && check(c, n, true, rng);
        all_ok = all_ok && ok;
        printf("%-3d %-11s %10d %10d %12.1f %10d %12.1f %10.1f%s\n", n,
               algo == AUTOMATA_ALGO_ALPHABET ? "alphabet" : "transitions",
               AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(a)),
               AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(d)), dms,
               AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(mn)), mms, cms, ok ? "" : "  WRONG");
        fflush(stdout);
        Automaton_destroy(d);
        Automaton_destroy(mn);
        Automaton_destroy(c);
      }
      Automaton_destroy(a);
    }
    return all_ok ? 0 : 1;
  }
};

}  // namespace

int main()
{
  Bench b;
  b.up();
  const int rc = b.run();
  b.down();
  return rc;
}
