// SERE automata at scale: the automata of 2,000 generated SEREs (depth up to 4,
// counts up to 50) and of the same SEREs after rewriting, built in one run with
// and without reduction, each checked on 200 random words against the direct
// matcher of the unit tests. Prints build times and node counts per size
// class; a wrong answer ends the run with status 1. Times are the thread's CPU
// time, the best of three builds. A reduced automaton with more nodes than the
// unreduced one is named and counted, apart from the fixed two-node automaton
// of the empty language (the unreduced one may have a single node then).
// SERE_BENCH_SLOWEST names each new slowest SERE of a class (=ms: also every
// SERE above ms); SERE_BENCH_ONLY=i builds only SERE i and its rewritten form
// fifty times each, for a profiler (=chains: only the large automata at the
// end); SERE_BENCH_DUMP=file appends the compact
// text of every automaton built (to compare two builds of the library).
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "addons/sugar/sugarSere.h"
#include "unit/addons/sugar/sugar_support.h"

namespace {

double cpu_ms()
{
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

struct ClassStats {
  int n = 0;
  double ms = 0, max_ms = 0, ms_rw = 0, max_ms_rw = 0;
  long nodes = 0, nodes_raw = 0, nodes_rw = 0;
  int bigger = 0, empty = 0, wrong = 0;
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
    const char *only_text = getenv("SERE_BENCH_ONLY");
    const char *slowest = getenv("SERE_BENCH_SLOWEST");
    if (only_text != nullptr && strcmp(only_text, "chains") == 0) return chains() ? 0 : 1;
    const int only = only_text != nullptr ? atoi(only_text) : -1;
    for (int i = 0; i < 2000; ++i) {
      const int depth = 1 + i % 4, ci = (i / 4) % 3;
      node_ptr r = gen(rng, depth, max_counts[ci]);
      ClassStats &st = stats[depth][ci];
      if (only >= 0) {
        if (i != only) continue;
        printf("%s\n", text(r).c_str());
        node_ptr rewritten = PSL_rewrite_sere(env, r);
        for (int k = 0; k < 50; ++k) {
          Sugar_AutomatonFree(build(r));
          Sugar_AutomatonFree(build(rewritten));
        }
        return 0;
      }
      auto timed = [&](node_ptr s, bool with_reduction, double *ms) {
        reduce = with_reduction;
        Sugar_Automaton_ptr a = nullptr;
        for (int k = 0; k < 3; ++k) {
          if (a != nullptr) Sugar_AutomatonFree(a);
          const double t0 = cpu_ms();
          a = build(s);
          const double t = cpu_ms() - t0;
          if (k == 0 || t < *ms) *ms = t;
        }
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
      if (FILE *dump = getenv("SERE_BENCH_DUMP") ? fopen(getenv("SERE_BENCH_DUMP"), "a") : nullptr) {
        fprintf(dump, "== %d\n", i);
        Sugar_AutomatonTamrixPrint(dump, a);
        Sugar_AutomatonTamrixPrint(dump, raw);
        Sugar_AutomatonTamrixPrint(dump, rw);
        fclose(dump);
      }
      st.n++;
      st.ms += ms;
      const double worst = std::max(ms, ms_rw);
      if (slowest != nullptr && (worst > std::max(st.max_ms, st.max_ms_rw) || (atof(slowest) > 0 && worst > atof(slowest))))
        printf("slowest so far (SERE %d, depth %d, counts <=%d): %.1f ms, rewritten %.1f ms, %zu nodes: %s\n", i,
               depth, max_counts[ci], ms, ms_rw, a->nodes.size(), text(r).c_str());
      st.max_ms = std::max(st.max_ms, ms);
      st.ms_rw += ms_rw;
      st.max_ms_rw = std::max(st.max_ms_rw, ms_rw);
      st.nodes += (long)a->nodes.size();
      st.nodes_raw += (long)raw->nodes.size();
      st.nodes_rw += (long)rw->nodes.size();
      if (a->nodes.size() > raw->nodes.size()) {
        // No accepting node and one edge: the form pruning gives every
        // automaton of the empty language.
        const bool empty_form = a->accepting.empty() && a->nodes.size() == 2 && a->edges.size() == 1;
        if (empty_form) {
          st.empty++;
          printf("empty language, two nodes (%zu without reduction): %s\n", raw->nodes.size(), text(r).c_str());
        } else {
          st.bigger++;
          printf("larger after reduction (%zu nodes, %zu without): %s\n", a->nodes.size(), raw->nodes.size(),
                 text(r).c_str());
        }
      }
      Sugar_AutomatonFree(a);
      Sugar_AutomatonFree(raw);
      Sugar_AutomatonFree(rw);
    }
    printf("%-6s %-6s %5s %10s %10s %10s %10s %9s %9s %9s %7s %6s %6s\n", "depth", "counts", "seres", "avg ms",
           "max ms", "avg ms rw", "max ms rw", "nodes", "unreduced", "nodes rw", "bigger", "empty", "wrong");
    for (int d = 1; d <= 4; ++d)
      for (int c = 0; c < 3; ++c) {
        const ClassStats &st = stats[d][c];
        if (st.n == 0) continue;
        printf("%-6d <=%-4d %5d %10.3f %10.3f %10.3f %10.3f %9.1f %9.1f %9.1f %7d %6d %6d\n", d, max_counts[c], st.n,
               st.ms / st.n, st.max_ms, st.ms_rw / st.n, st.max_ms_rw, (double)st.nodes / st.n,
               (double)st.nodes_raw / st.n, (double)st.nodes_rw / st.n, st.bigger, st.empty, st.wrong);
      }
    return wrong == 0 && chains() ? 0 : 1;
  }

  // Reduction of large automata: two chains of n / 2 a-steps, each accepting
  // at its end, whose k-th nodes simulate each other; the reduction keeps one.
  bool chains()
  {
    printf("\n%-8s %12s %8s\n", "nodes", "reduce ms", "after");
    bool ok = true;
    for (int n : {1000, 10000, 100000, 1000000}) {
      Sugar_Automaton_ptr a = Sugar_AutomatonCreate();
      const char *x = SugarAutomatonInternSymbol(a, "a");
      std::vector<SugarNode *> first, second;
      for (int i = 0; i < n / 2; ++i) {
        first.push_back(SugarAutomatonNewNode(a));
        second.push_back(SugarAutomatonNewNode(a));
      }
      for (int i = 0; i + 1 < n / 2; ++i) {
        SugarAutomatonNewEdge(a, first[i], {first[i + 1]}, {{x, 0}}, 0);
        SugarAutomatonNewEdge(a, second[i], {second[i + 1]}, {{x, 0}}, 0);
      }
      a->initial = {{first[0]}, {second[0]}};
      a->accepting = {first.back(), second.back()};
      const double t0 = cpu_ms();
      SugarAutomatonPruneLocs(a);
      const double ms = cpu_ms() - t0;
      const bool right = a->nodes.size() == (size_t)n / 2 && a->accepting.size() == 1 &&
                         accepts_word(a, std::vector<unsigned>((size_t)n / 2 - 1, 1u)) &&
                         !accepts_word(a, std::vector<unsigned>((size_t)n / 2, 1u));
      printf("%-8d %12.1f %8zu%s\n", n, ms, a->nodes.size(), right ? "" : "  wrong automaton");
      ok = ok && right;
      Sugar_AutomatonFree(a);
    }
    return ok;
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
