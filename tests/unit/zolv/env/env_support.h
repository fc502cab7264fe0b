// Shared pieces of the environment tests: random Boolean formulas over a
// few constants (with sharing), their value under an assignment, the
// engine's values of the atoms, and z3 on an environment's SMT-LIB dump.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "unit/zolv/sweep_seed.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/env/environment.h"
#include "zolv/terms/termmanager.h"

namespace env_test {

using zolv::Term;
using zolv::TermManager;

using zolv_test::sweep_seed;

// Boolean constants b0, b1, ... of a term manager.
inline std::vector<const Term*> bool_constants(TermManager* m, int n, const std::string& stem = "b")
{
  std::vector<const Term*> out;
  for (int i = 0; i < n; ++i)
    out.push_back(m->make_constant(m->make_symbol(stem + std::to_string(i), m->get_bool_type())));
  return out;
}

// Random formulas of and, or, not, iff and if-then-else (as and/or) over
// the constants; a pool of earlier subformulas is reused for sharing.
class FormulaGen {
 public:
  FormulaGen(TermManager* m, std::vector<const Term*> atoms, unsigned seed) : m(m), atoms(std::move(atoms)), rng(seed)
  {
  }

  const Term* formula(int depth)
  {
    std::uniform_int_distribution<int> pick(0, 9);
    int k = pick(rng);
    if (depth <= 0 || k == 0) return leaf();
    if (k == 1 && !pool.empty()) return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
    const Term* r;
    switch (k % 5) {
      case 0: r = m->make_not(formula(depth - 1)); break;
      case 1: r = m->make_and(formula(depth - 1), formula(depth - 1)); break;
      case 2: r = m->make_or(formula(depth - 1), formula(depth - 1)); break;
      case 3: r = m->make_iff(formula(depth - 1), formula(depth - 1)); break;
      default: {
        const Term* c = formula(depth - 1);
        const Term* a = formula(depth - 1);
        const Term* b = formula(depth - 1);
        r = m->make_or(m->make_and(c, a), m->make_and(m->make_not(c), b));
      }
    }
    pool.push_back(r);
    return r;
  }

  std::mt19937& random() { return rng; }

 private:
  const Term* leaf()
  {
    const Term* a = atoms[std::uniform_int_distribution<std::size_t>(0, atoms.size() - 1)(rng)];
    return std::bernoulli_distribution(0.3)(rng) ? m->make_not(a) : a;
  }

  TermManager* m;
  std::vector<const Term*> atoms;
  std::mt19937 rng;
  std::vector<const Term*> pool;
};

// The value of a Boolean formula when atom i has bit i of the assignment;
// any other constant is false. Each formula is compiled once into a
// bottom-up list of its distinct subterms, so that enumerating thousands
// of assignments costs no lookups.
class Evaluator {
 public:
  Evaluator(TermManager* m, const std::vector<const Term*>& atoms) : m(m), atoms(atoms) {}

  bool operator()(const Term* f, const std::vector<bool>& values)
  {
    const Program& p = compile(f);
    std::vector<char>& v = scratch;
    v.assign(p.size(), 0);
    for (std::size_t i = 0; i < p.size(); ++i) {
      const Node& n = p[i];
      switch (n.tag) {
        case zolv::SymbolTag::TRUE: v[i] = 1; break;
        case zolv::SymbolTag::FALSE: v[i] = 0; break;
        case zolv::SymbolTag::AND: v[i] = v[n.a] && v[n.b]; break;
        case zolv::SymbolTag::OR: v[i] = v[n.a] || v[n.b]; break;
        case zolv::SymbolTag::NOT: v[i] = !v[n.a]; break;
        case zolv::SymbolTag::IFF: v[i] = v[n.a] == v[n.b]; break;
        default: v[i] = n.atom >= 0 && values[static_cast<std::size_t>(n.atom)];
      }
    }
    return v.back();
  }

 private:
  struct Node {
    zolv::SymbolTag::tag tag;
    std::size_t a = 0, b = 0;
    int atom = -1;
  };
  typedef std::vector<Node> Program;

  const Program& compile(const Term* f)
  {
    auto known = programs.find(f);
    if (known != programs.end()) return known->second;
    Program& p = programs[f];
    zolv::hsh::HashMap<const Term*, std::size_t> index;
    std::vector<std::pair<const Term*, bool>> stack{{f, false}};
    while (!stack.empty()) {
      auto [t, expanded] = stack.back();
      if (index.find(t) != index.end()) {
        stack.pop_back();
        continue;
      }
      zolv::SymbolTag::tag tag = m->get_tag(t->symbol);
      bool connective = tag == zolv::SymbolTag::AND || tag == zolv::SymbolTag::OR || tag == zolv::SymbolTag::NOT ||
                        tag == zolv::SymbolTag::IFF;
      if (connective && !expanded) {
        stack.back().second = true;
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.emplace_back(t->get_child(i), false);
        continue;
      }
      stack.pop_back();
      Node n;
      n.tag = connective || tag == zolv::SymbolTag::TRUE || tag == zolv::SymbolTag::FALSE ? tag : zolv::SymbolTag::UNKNOWN;
      if (connective) n.a = index.find(t->get_child(0))->second;
      if (connective && t->get_arity() > 1) n.b = index.find(t->get_child(1))->second;
      for (std::size_t i = 0; i < atoms.size(); ++i)
        if (atoms[i] == t) n.atom = static_cast<int>(i);
      index[t] = p.size();
      p.push_back(n);
    }
    return p;
  }

  TermManager* m;
  const std::vector<const Term*>& atoms;
  std::map<const Term*, Program> programs;
  std::vector<char> scratch;
};

// The engine's values of the atoms in its last model (false where the
// engine has no variable or no value).
inline std::vector<bool> engine_values(const zolv::Environment& env, const std::vector<const Term*>& atoms)
{
  std::vector<bool> out;
  for (const Term* a : atoms) {
    int v = env.get_dpll_solver()->proxy_for_term(a);
    out.push_back(v >= 0 && env.get_dpll_solver()->get_model_value(v) == zolv::l_True);
  }
  return out;
}

// The model's values of the atoms (the environment needs a model store:
// "model_generation" or "bool_model_generation").
inline std::vector<bool> model_values(zolv::Environment& env, const std::vector<const Term*>& atoms)
{
  std::vector<bool> out;
  for (const Term* a : atoms) out.push_back(env.get_model_value(a) == env.get_term_manager()->make_true());
  return out;
}

// The environment's SMT-LIB 2 dump as text.
inline std::string dump_text(const zolv::Environment& env)
{
  char name[] = "/tmp/qorvy_env_dump_XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return "";
  close(fd);
  env.dump_assertion_stack_smtlib(name);
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  unlink(name);
  return text.str();
}

// z3's answers, one line per (check-sat) of the script; empty when z3 is
// not installed. A script asked again (the same interpolant's checks under
// several modes) gets the first answers, unless z3 gave up on it.
// seconds is z3's own wall-clock limit; program another z3 than PATH's.
inline std::vector<std::string> z3_answers(const std::string& script, int seconds = 60,
                                           const std::string& program = "")
{
  static const std::string installed = zolv_test::find_program("z3");
  const std::string& z3 = program.empty() ? installed : program;
  if (z3.empty()) return {};
  static std::map<std::string, std::vector<std::string>> asked;
  auto known = asked.find(z3 + "\n" + script);
  if (known != asked.end()) return known->second;
  std::vector<std::string> lines =
      zolv_test::run_script(z3, {"-smt2", "-T:" + std::to_string(std::max(seconds, 1))}, script);
  bool complete = !lines.empty();
  for (const std::string& l : lines)
    if (l == "timeout" || l == "unknown" || l.rfind("(error", 0) == 0) complete = false;
  if (complete) asked.emplace(z3 + "\n" + script, lines);
  return lines;
}

// z3's answer on the environment's dump ("sat", "unsat", or what else it
// printed); empty when z3 is not installed.
inline std::string z3_on_dump(const zolv::Environment& env)
{
  std::string all;
  for (const std::string& l : z3_answers(dump_text(env) + "(check-sat)\n")) all += (all.empty() ? "" : "\n") + l;
  return all;
}

// Questions for z3 (an environment's dump and the answer it must give)
// collected and asked in one z3 process: a process per question cost more
// than the questions. A test that adds questions declares a PeerAtEnd,
// which asks the waiting ones when the test ends. All the asking of one
// batch shares an overall deadline: a slow z3 cannot hang the test, and
// the questions left when it passes fail.
class PeerBatch {
 public:
  explicit PeerBatch(int deadline_seconds = 600, std::string program = "")
      : deadline_seconds_(deadline_seconds), program_(std::move(program))
  {
  }

  ~PeerBatch()
  {
    if (!questions_.empty()) {
      std::fprintf(stderr, "%zu questions for z3 never asked (a test without PeerAtEnd)\n", questions_.size());
      std::_Exit(1);
    }
  }

  void add(const zolv::Environment& env, const std::string& want, const std::string& what)
  {
    questions_.push_back({dump_text(env), want, what});
    if (questions_.size() >= 200) ask();
  }

  void ask()
  {
    if (questions_.empty()) return;
    std::string script;
    for (const Question& q : questions_) script += "(push 1)\n" + q.script + "(check-sat)\n(pop 1)\n";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(deadline_seconds_);
    auto left = [&] {
      return static_cast<int>(
          std::chrono::duration_cast<std::chrono::seconds>(end - std::chrono::steady_clock::now()).count());
    };
    std::vector<std::string> answers = z3_answers(script, std::min(60, left()), program_);
    // The batch shares one time limit: on a loaded machine z3 may run out
    // of it part way. The questions from the first one it left open are
    // asked again one by one, each with the whole limit, while the
    // deadline allows.
    std::size_t late = 0;
    if (!answers.empty()) {
      std::size_t open = 0;
      while (open < answers.size() && open < questions_.size() && answers[open] != "timeout" &&
             answers[open] != "unknown")
        ++open;
      if (open < questions_.size()) {
        answers.resize(open);
        for (std::size_t i = open; i < questions_.size(); ++i) {
          if (left() <= 0) {
            answers.push_back("");
            ++late;
            continue;
          }
          const std::vector<std::string> one =
              z3_answers(questions_[i].script + "(check-sat)\n", std::min(60, left()), program_);
          answers.push_back(one.size() == 1 ? one[0] : "no single answer");
        }
      }
    }
    if (late > 0)
      ADD_FAILURE() << late << " of " << questions_.size() << " questions for z3 left unasked: the overall deadline of "
                    << deadline_seconds_ << " s passed";
    // No answers at all: z3 is not installed.
    if (!answers.empty()) {
      EXPECT_EQ(answers.size(), questions_.size()) << "z3 answered too little or too much";
      for (std::size_t i = 0; i < questions_.size() && i < answers.size(); ++i)
        if (!answers[i].empty() || late == 0) {
          EXPECT_EQ(answers[i], questions_[i].want) << questions_[i].what << ": z3 disagrees";
        }
    }
    questions_.clear();
  }

 private:
  struct Question {
    std::string script, want, what;
  };
  int deadline_seconds_;
  std::string program_;
  std::vector<Question> questions_;
};

inline PeerBatch& peer_batch()
{
  static PeerBatch batch;
  return batch;
}

struct PeerAtEnd {
  ~PeerAtEnd() { peer_batch().ask(); }
};

}  // namespace env_test
