// SERE automata at scale: the automata of 2,000 generated SEREs (depth up to 4,
// counts up to 50) and of the same SEREs after rewriting, built in one run with
// and without reduction, each checked on 200 random words against the direct
// matcher of the unit tests. Prints build times and node counts per size
// class; a wrong answer ends the run with status 1. With SERE_BENCH_SLOWEST set
// it also names each new slowest SERE of a class.
#include <chrono>
#include <cstdio>

#include "addons/sugar/sugarSere.h"
#include "unit/addons/sugar/sugar_support.h"

namespace {

struct ClassStats {
  int n = 0;
  double ms = 0, max_ms = 0, ms_rw = 0, max_ms_rw = 0;
  long nodes = 0, nodes_raw = 0, nodes_rw = 0;
  int bigger = 0, wrong = 0;
};

class Bench : public sugar_test::SugarEnv {
 public:
  void TestBody() override {}
  void up() { SetUp(); }
  void down() { TearDown(); }

  node_ptr big_count(std::mt19937 &rng, int max)
  {
    int lo = (int)(rng() % (max + 1)), hi = lo + (int)(rng() % (max - lo + 1));
    switch (rng() % 3) {
      case 0: return num(lo == 0 ? 1 : lo);
      case 1: return range(lo, hi);
      default: return nullptr;
    }
  }
  // SEREs whose repetitions carry counts up to max.
  node_ptr gen(std::mt19937 &rng, int depth, int max)
  {
    if (depth == 0 || rng() % 6 == 0) return braces(boolean(rng, 2));
    switch (rng() % 9) {
      case 0:
      case 1: return seq(gen(rng, depth - 1, max), gen(rng, depth - 1, max));
      case 2: return fuse(gen(rng, depth - 1, max), gen(rng, depth - 1, max));
      case 3: return comp(OR, gen(rng, depth - 1, max), gen(rng, depth - 1, max));
      case 4: return comp(PSL_OP_MATCH_AND, gen(rng, depth - 1, max), gen(rng, depth - 1, max));
      case 5: return comp(AND, gen(rng, depth - 1, max), gen(rng, depth - 1, max));
      case 6: return rep(PSL_REP_STAR, braces(braces(boolean(rng, 2))), big_count(rng, max));
      case 7: {
        node_ptr c = big_count(rng, max);
        return rep(PSL_REP_GOTO, boolean(rng, 2), c != nullptr && node_get_type(c) == NUMBER ? c : num(1 + (int)(rng() % max)));
      }
      default: return rep(PSL_REP_STAR, braces(gen(rng, depth - 1, 2)), nullptr);
    }
  }

  int run()
  {
    std::mt19937 rng(2000);
    const int max_counts[] = {5, 20, 50};
    ClassStats stats[5][3];
    int wrong = 0;
    for (int i = 0; i < 2000; ++i) {
      const int depth = 1 + i % 4, ci = (i / 4) % 3;
      node_ptr r = gen(rng, depth, max_counts[ci]);
      ClassStats &st = stats[depth][ci];
      auto timed = [&](node_ptr s, bool with_reduction, double *ms) {
        reduce = with_reduction;
        const auto t0 = std::chrono::steady_clock::now();
        Sugar_Automaton_ptr a = build(s);
        *ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        return a;
      };
      double ms = 0, ms_raw = 0, ms_rw = 0;
      Sugar_Automaton_ptr a = timed(r, true, &ms);
      Sugar_Automaton_ptr raw = timed(r, false, &ms_raw);
      Sugar_Automaton_ptr rw = timed(PSL_rewrite_sere(env, r), true, &ms_rw);
      // 200 random words, as long as the counts allow.
      Matcher m = matcher(r);
      Runner ra = runner(a), rr = runner(rw);
      std::mt19937 wr(i);
      for (int k = 0; k < 200; ++k) {
        std::vector<unsigned> w(wr() % (2 * max_counts[ci] + 4) % 63);
        for (unsigned &x : w) x = wr() % 4;
        std::vector<Column> cols, ever;
        for (size_t j = 0; j <= w.size(); ++j) {
          Column ev;
          cols.push_back(column(m, cols, ever, j == 0 ? 0 : w[j - 1], j, &ev));
          ever.push_back(ev);
        }
        const bool want = (cols.back()[m.root] & 1u) != 0;
        bool ok = accepts_word(ra, w) == want && accepts_word(rr, w) == want;
        if (!ok) {
          ++st.wrong;
          ++wrong;
          printf("wrong answer: %s on a word of length %zu\n", text(r).c_str(), w.size());
          break;
        }
      }
      st.n++;
      st.ms += ms;
      if (ms > st.max_ms && getenv("SERE_BENCH_SLOWEST") != nullptr)
        printf("slowest so far (depth %d): %.1f ms, %zu nodes: %s\n", depth, ms, a->nodes.size(), text(r).c_str());
      st.max_ms = std::max(st.max_ms, ms);
      st.ms_rw += ms_rw;
      st.max_ms_rw = std::max(st.max_ms_rw, ms_rw);
      st.nodes += (long)a->nodes.size();
      st.nodes_raw += (long)raw->nodes.size();
      st.nodes_rw += (long)rw->nodes.size();
      if (a->nodes.size() > raw->nodes.size()) {
        st.bigger++;
        printf("larger after reduction (%zu nodes, %zu without): %s\n", a->nodes.size(), raw->nodes.size(),
               text(r).c_str());
      }
      Sugar_AutomatonFree(a);
      Sugar_AutomatonFree(raw);
      Sugar_AutomatonFree(rw);
    }
    printf("%-6s %-6s %5s %10s %10s %10s %10s %9s %9s %9s %7s %6s\n", "depth", "counts", "seres", "avg ms",
           "max ms", "avg ms rw", "max ms rw", "nodes", "unreduced", "nodes rw", "bigger", "wrong");
    for (int d = 1; d <= 4; ++d)
      for (int c = 0; c < 3; ++c) {
        const ClassStats &st = stats[d][c];
        if (st.n == 0) continue;
        printf("%-6d <=%-4d %5d %10.3f %10.3f %10.3f %10.3f %9.1f %9.1f %9.1f %7d %6d\n", d, max_counts[c], st.n,
               st.ms / st.n, st.max_ms, st.ms_rw / st.n, st.max_ms_rw, (double)st.nodes / st.n,
               (double)st.nodes_raw / st.n, (double)st.nodes_rw / st.n, st.bigger, st.wrong);
      }
    return wrong == 0 ? 0 : 1;
  }
};


}  // namespace

int main()
{
  Bench b;
  b.up();
  const int status = b.run();
  b.down();
  return status;
}
