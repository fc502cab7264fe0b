// QF_UF families decided through the solver environment beside z3 with the
// same time limit: random formulas, congruence chains and diamonds that
// need long explanations. Every answer is cross-checked against z3's, every
// model is evaluated on the formula. Prints per family the solved counts,
// the PAR-2 scores and their ratio, and where the time went.
// Usage: bench_euf_families [limit-seconds] [max-size]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "unit/zolv/env/env_support.h"
#include "unit/zolv/theory/euf/uf_support.h"

namespace {

using zolv::Term;
using zolv::TermManager;

struct Problem {
  std::string family;
  int size;
  std::function<const Term*(TermManager&, uf_test::Signature&)> make;
};

// x0 .. xn with two ways from each x_i to x_{i+1}, through y_i or z_i,
// each giving f(x_i) = f(x_{i+1}); f(x0) != f(xn) closes it (unsat), and
// one diamond left open makes it sat.
const Term* diamond(TermManager& m, uf_test::Signature& sig, int n, bool broken)
{
  const zolv::DataType* U = m.get_simple_type("V0", false);
  sig.sorts = {U};
  sig.sort_names = {"V0"};
  auto c = [&](const std::string& name) {
    const Term* t = m.make_constant(m.make_symbol(name, U));
    sig.constants.push_back(t);
    return t;
  };
  const zolv::Symbol* f = m.make_symbol("uf", m.get_function_type({U}, U));
  sig.functions.push_back(f);
  std::vector<const Term*> xs;
  for (int i = 0; i <= n; ++i) xs.push_back(c("x" + std::to_string(i)));
  const Term* all = m.make_true();
  for (int i = 0; i < n; ++i) {
    const Term* y = c("y" + std::to_string(i));
    const Term* z = c("z" + std::to_string(i));
    const Term* fx = m.make_term(f, {xs[static_cast<std::size_t>(i)]});
    const Term* left = m.make_and(m.make_equal(fx, m.make_term(f, {y})), m.make_equal(y, xs[static_cast<std::size_t>(i) + 1]));
    const Term* right = m.make_and(m.make_equal(fx, m.make_term(f, {z})), m.make_equal(z, xs[static_cast<std::size_t>(i) + 1]));
    if (broken && i == n / 2) right = m.make_equal(z, z);
    all = m.make_and(all, m.make_or(left, right));
  }
  return m.make_and(all, m.make_not(m.make_equal(m.make_term(f, {xs[0]}), m.make_term(f, {xs.back()}))));
}

// f^n(a) = a and f^m(a) = a for coprime n, m force f(a) = a through long
// congruence paths; the negation of f(a) = a makes it unsat.
const Term* chain(TermManager& m, uf_test::Signature& sig, int n)
{
  const zolv::DataType* U = m.get_simple_type("V0", false);
  sig.sorts = {U};
  sig.sort_names = {"V0"};
  const Term* a = m.make_constant(m.make_symbol("a", U));
  sig.constants.push_back(a);
  const zolv::Symbol* f = m.make_symbol("uf", m.get_function_type({U}, U));
  sig.functions.push_back(f);
  auto nest = [&](int k) {
    const Term* t = a;
    for (int i = 0; i < k; ++i) t = m.make_term(f, {t});
    return t;
  };
  return m.make_and(m.make_and(m.make_equal(nest(n), a), m.make_equal(nest(n + 1), a)),
                    m.make_not(m.make_equal(nest(1), a)));
}

double now()
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv)
{
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  double limit = argc > 1 ? std::atof(argv[1]) : 20.0;
  int max_size = argc > 2 ? std::atoi(argv[2]) : 100000;
  std::string z3 = uf_test::z3_path();
  if (z3.empty()) {
    std::printf("z3 is not installed\n");
    return 0;
  }
  std::vector<std::string> families{"random", "chain", "diamond-unsat", "diamond-sat"};
  int wrong = 0;
  std::printf("%-14s %8s %8s %10s %10s %8s\n", "family", "size", "answer", "qorvy_s", "z3_s", "ratio");
  for (const std::string& fam : families) {
    double par_ours = 0, par_z3 = 0;
    int solved_ours = 0, solved_z3 = 0, count = 0;
    // Diamonds double their case splits with every diamond: a few sizes.
    std::vector<int> sizes;
    if (fam.rfind("diamond", 0) == 0)
      sizes = {8, 12, 16, 20};
    else
      for (int size = 1000; size <= max_size; size *= 10) sizes.push_back(size);
    for (int size : sizes) {
      for (int seed = 0; seed < (fam == "random" ? 3 : 1); ++seed) {
        zolv::Configuration cfg;
        cfg.model_generation = true;
        zolv::Environment env(&cfg);
        TermManager& m = *env.get_term_manager();
        uf_test::Generator gen(&m, 100u + static_cast<unsigned>(seed) + static_cast<unsigned>(size));
        uf_test::Signature* sig = &gen.sig;
        uf_test::Signature own;
        const Term* f;
        if (fam == "random") {
          f = m.make_true();
          // About size terms: formulas of depth 4 conjoined.
          // Few enough parts that some instances stay satisfiable.
          for (int k = 0; k < size / 400 + 1; ++k) f = m.make_and(f, gen.formula(4 + size / 20000));
        } else {
          sig = &own;
          f = fam == "chain" ? chain(m, own, size) : diamond(m, own, size, fam == "diamond-sat");
        }
        env.assert_formula(f);
        std::string dump = env_test::dump_text(env);
        double t0 = now();
        int ours = env.check();
        double t_ours = now() - t0;
        if (ours == 1) {
          uf_test::Model model(env, *sig);
          if (!model.value(f)) {
            std::printf("WRONG MODEL %s %d\n", fam.c_str(), size);
            ++wrong;
          }
        }
        t0 = now();
        std::vector<std::string> z = zolv_test::run_script(z3, {"-smt2", "-T:" + std::to_string(static_cast<int>(limit))},
                                                           dump + "(check-sat)\n");
        double t_z3 = now() - t0;
        std::string za = z.empty() ? "?" : z[0];
        bool z_ok = za == "sat" || za == "unsat";
        bool o_ok = ours != -1 && t_ours <= limit;
        if (z_ok && o_ok && za != (ours == 1 ? "sat" : "unsat")) {
          std::printf("WRONG ANSWER %s %d: qorvy %d z3 %s\n", fam.c_str(), size, ours, za.c_str());
          ++wrong;
        }
        par_ours += o_ok ? t_ours : 2 * limit;
        par_z3 += z_ok ? t_z3 : 2 * limit;
        solved_ours += o_ok;
        solved_z3 += z_ok;
        ++count;
        std::printf("%-14s %8d %8s %10.3f %10.3f %8.2f\n", fam.c_str(), size, ours == 1 ? "sat" : ours == 0 ? "unsat" : "?",
                    t_ours, t_z3, t_z3 > 0 ? t_ours / t_z3 : 0.0);
        zolv::TheoryManager::Stats st = env.get_theory_manager()->get_stats();
        for (auto& [solver, pairs] : st)
          if (solver == "euf")
            for (auto& [k, v] : pairs)
              if (k == "num merges" || k == "dynamic ackermann lemmas generated") std::printf("    %s: %s\n", k.c_str(), v.c_str());
      }
    }
    std::printf("%-14s solved %d/%d (z3 %d/%d)  PAR-2 %.2f s (z3 %.2f s)  ratio %.2f\n", fam.c_str(), solved_ours, count,
                solved_z3, count, par_ours, par_z3, par_z3 > 0 ? par_ours / par_z3 : 0.0);
  }
  return wrong ? 1 : 0;
}
