// Interpolants and exported proofs on the unsatisfiable QF_LRA, QF_LIA
// and QF_AX seed files (skipped when the data is absent): each file read through
// zolv_from_smtlib2, its top-level conjuncts split into two or three
// interpolation groups (halves, alternating, random); z3 proves A => I and
// that I and B are unsatisfiable, I is written with zolv_to_smtlib2_term,
// and a walk over I finds only symbols of both sides (floor terms are
// allowed). The exported proof's arithmetic trees use only the ten rule
// names, each conflict tree is replayed by the checker of
// la_proof_replay.h (combinations summed, tightenings rounded, branches and
// splits), and a sub-proof shared in the solver's proof is one exported
// node with two parents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/shared_data.h"
#include "unit/zolv/dpll/proof_check.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/env/environment.h"
#include "zolv/dpll/dpllproof.h"
#include "zolv/itp/classifier.h"
#include "zolv/itp/ielocalproofbuilder.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/arr/arrsolverinterface.h"
#include "zolv/theory/la/laproof.h"
#include "zolv/theory/la/lazproof.h"
#include "zolv/theory/theorysolver.h"
#include "zolv/proof/externalproof.h"
#include "unit/zolv/env/la_proof_replay.h"

namespace {

using zolv::QNumber;
using zolv::Term;

std::vector<std::string> files_of(const std::string& dir)
{
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 5 && n.substr(n.size() - 5) == ".smt2") out.push_back(dir + "/" + n);
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string read_file(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The declarations of the file, for the z3 scripts.
std::string declarations(const std::string& text)
{
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("(declare-", 0) == 0 || line.rfind("(define-sort", 0) == 0) out += line + "\n";
  return out;
}

zolv_term handle(const Term* t) { return zolv_term{const_cast<Term*>(t)}; }

std::string smt2(zolv_env env, const Term* t)
{
  char* s = zolv_to_smtlib2_term(env, handle(t));
  if (!s) return "false";
  std::string r = s;
  zolv_free(s);
  return r;
}

std::string z3(const std::string& script)
{
  static const std::string prog = zolv_test::find_program("z3");
  if (prog.empty()) return "";
  std::string all;
  for (const std::string& l : zolv_test::run_script(prog, {"-smt2", "-T:60"}, script)) all += l;
  return all;
}

std::set<const Term*> symbols_of(zolv::TermManager& m, const Term* f)
{
  std::set<const Term*> out, seen;
  std::vector<const Term*> stack{f};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    if (t->get_arity() == 0 && !m.is_interpreted(t->symbol)) out.insert(t);
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  return out;
}

const std::set<std::string> la_rules = {"la-hyp",       "la-hyp-eq", "la-comb",  "la-neq",
                                        "la-unit",      "la-tight",  "la-spliteq", "la-dioph",
                                        "la-branch-and-bound", "la-branch-and-bound-lemma"};

int total_la_nodes = 0, replayed_trees = 0, tight_trees = 0, shared_la_nodes = 0;
bool array_refusals_allowed = false;
int array_refusals = 0, interpolants_checked = 0;
std::map<std::string, int> refusal_kinds;
int ie_local_on_array_atoms = 0;

// The arithmetic proof nodes of a theory lemma's proof and their children.
std::vector<zolv::proof::Proof*> la_children(zolv::proof::Proof* p)
{
  if (auto* c = dynamic_cast<zolv::la::LaComb*>(p)) return {c->proof1_, c->proof2_};
  if (auto* n = dynamic_cast<zolv::la::LaNeq*>(p)) return {n->proof1_, n->proof2_};
  if (auto* i = dynamic_cast<zolv::la::LaCombImp*>(p)) return {i->proof_};
  if (auto* b = dynamic_cast<zolv::laz::LaZInternalBBProof*>(p)) return {b->left_proof, b->right_proof};
  return {};
}

// Every arithmetic node that two nodes of the solver's proof share is one
// exported node under (at least) two parents.
void check_sharing(zolv::DpllSolver* dpll, zolv::ProofManager& pm, const std::string& path)
{
  std::map<zolv::proof::Proof*, std::set<zolv::proof::Proof*>> parents;
  std::set<zolv::proof::Proof*> seen;
  std::vector<zolv::proof::Proof*> stack{dpll->get_unsat_proof()};
  while (!stack.empty()) {
    zolv::proof::Proof* p = stack.back();
    stack.pop_back();
    if (!p || !seen.insert(p).second) continue;
    if (auto* ch = dynamic_cast<zolv::dpll::proof::BooleanResolutionChain*>(p)) {
      stack.push_back(ch->get_first());
      for (const auto& st : ch->get_steps()) stack.push_back(st.second);
    } else if (auto* l = dynamic_cast<zolv::dpll::proof::TheoryLemma*>(p)) {
      if (l->get_proof()) stack.push_back(l->get_proof());
    } else {
      for (zolv::proof::Proof* c : la_children(p)) {
        parents[c].insert(p);
        stack.push_back(c);
      }
    }
  }
  std::map<const zolv::ExternalProof*, std::set<const zolv::ExternalProof*>> eparents;
  std::set<const zolv::ExternalProof*> eseen;
  std::vector<const zolv::ExternalProof*> walk{pm.get()};
  while (!walk.empty()) {
    const zolv::ExternalProof* n = walk.back();
    walk.pop_back();
    if (!n || n->is_term() || !eseen.insert(n).second) continue;
    for (const zolv::ExternalProof* c : n->get_children()) {
      if (n->get_name().rfind("la-", 0) == 0) eparents[c].insert(n);
      walk.push_back(c);
    }
  }
  for (auto& [node, ps] : parents) {
    if (ps.size() < 2) continue;
    ++shared_la_nodes;
    const zolv::ExternalProof* e = pm.find_in_cache(node);
    ASSERT_NE(e, nullptr) << path << ": a shared arithmetic node was not exported";
    EXPECT_GE(eparents[e].size(), 2u) << path << ": a shared sub-proof exported as a copy";
  }
}

// An environment of the C interface, with interpolation and proofs when
// asked, released at the end of the scope.
struct ApiEnv {
  explicit ApiEnv(bool interpolation)
  {
    if (interpolation) {
      EXPECT_EQ(zolv_set_option(cfg, "interpolation", "true"), 0);
      EXPECT_EQ(zolv_set_option(cfg, "proof_generation", "true"), 0);
    }
    env = zolv_create_env(cfg);
  }
  ~ApiEnv()
  {
    zolv_destroy_env(env);
    zolv_destroy_config(cfg);
  }
  zolv_config cfg = zolv_create_config();
  zolv_env env;
};

// Whether the engine's proof has a lemma of the array solver: array lemmas
// have no interpolants, and the atoms they bring in belong to no
// interpolation group, so a chain resolving on them is taken as an ie-local
// part, which then meets the input clauses below it. A refusal of a proof
// without array lemmas is a fault.
bool has_array_lemma(zolv::Environment& env)
{
  std::set<const zolv::proof::Proof*> seen;
  std::vector<const zolv::proof::Proof*> stack{env.get_dpll_solver()->get_unsat_proof()};
  while (!stack.empty()) {
    const zolv::proof::Proof* p = stack.back();
    stack.pop_back();
    if (!p || !seen.insert(p).second) continue;
    if (auto* ch = dynamic_cast<const zolv::dpll::proof::BooleanResolutionChain*>(p)) {
      stack.push_back(ch->get_first());
      for (const auto& st : ch->get_steps()) stack.push_back(st.second);
    } else if (auto* l = dynamic_cast<const zolv::dpll::proof::TheoryLemma*>(p)) {
      if (l->get_proof() && l->get_proof()->get_solver() &&
          std::string(l->get_proof()->get_solver()->get_name()) == "arr")
        return true;
    }
  }
  return false;
}

// Why an "Unexpected proof node in a ie-local subproof" refusal happened:
// the proof rewritten as the environment rewrites it, each chain that the
// interpolator takes as ie-local (its first pivot belongs to no group) that
// reaches an input clause, and whether that first pivot is an atom of an
// array lemma of the proof (array lemmas bring atoms of no group). A
// refusal with such a chain on any other atom is a fault.
struct IeLocalRefusal {
  int on_array_atoms = 0, on_other_atoms = 0;
};
IeLocalRefusal explain_ie_local_refusal(zolv::Environment& env)
{
  using zolv::dpll::proof::BooleanResolutionChain;
  using zolv::dpll::proof::TheoryLemma;
  IeLocalRefusal out;
  zolv::itp::AtomClassifier* cls = env.get_classifier();
  auto* root = dynamic_cast<BooleanResolutionChain*>(env.get_dpll_solver()->get_unsat_proof());
  if (!root) return out;
  zolv::itp::IeLocalProofBuilder builder(cls);
  zolv::proof::Proof* proof = builder.make_ie_local(root);
  std::set<int> array_vars;
  std::vector<BooleanResolutionChain*> ie_local;
  std::set<const zolv::proof::Proof*> seen;
  std::vector<zolv::proof::Proof*> stack{proof};
  while (!stack.empty()) {
    zolv::proof::Proof* p = stack.back();
    stack.pop_back();
    if (!p || !seen.insert(p).second) continue;
    if (auto* ch = dynamic_cast<BooleanResolutionChain*>(p)) {
      int v = ch->get_steps().empty() ? -1 : zolv::dpll::var(ch->get_steps().front().first);
      if (v >= 0 && !cls->has_atom(v) && !cls->atom_is_btpoint(v)) ie_local.push_back(ch);
      stack.push_back(ch->get_first());
      for (const auto& st : ch->get_steps()) stack.push_back(st.second);
    } else if (auto* l = dynamic_cast<TheoryLemma*>(p)) {
      if (l->get_proof() && l->get_proof()->get_solver() &&
          std::string(l->get_proof()->get_solver()->get_name()) == "arr")
        for (std::uint32_t i = 0; i < l->get_clause()->size(); ++i)
          array_vars.insert(zolv::dpll::var((*l->get_clause())[i]));
    }
  }
  // The atoms of every write and read-over-write lemma handed out: one may
  // come into the proof by other theories' lemmas without its own (a whole
  // store chain instantiated at once leaves lemmas the proof never needs).
  std::set<const Term*> lemma_atoms;
  zolv::TermManager* m = env.get_term_manager();
  if (auto* arr = dynamic_cast<zolv::ArrSolverInterface*>(env.get_theory_manager()->get_solver(zolv::TheoryManager::ARR)))
    for (auto& [id, info] : arr->get_lemma_infos()) {
      const Term* w = info.term1;
      const Term* i = info.term2;
      if (info.kind == 1) {
        lemma_atoms.insert(m->make_equal(m->make_array_read(w, i), w->get_child(2)));
      } else if (info.kind == 2) {
        lemma_atoms.insert(m->make_equal(w->get_child(1), i));
        lemma_atoms.insert(m->make_equal(m->make_array_read(w->get_child(0), i), m->make_array_read(w, i)));
      }
    }
  auto of_array_lemma = [&](int v) {
    return array_vars.count(v) > 0 || lemma_atoms.count(env.get_dpll_solver()->get_proxy_term(v)) > 0;
  };
  for (BooleanResolutionChain* c : ie_local) {
    // Does the part below c, walked as the ie-local interpolation walks
    // it, reach an input clause?
    bool hyp = false;
    std::set<const zolv::proof::Proof*> inner;
    std::vector<zolv::proof::Proof*> walk{c};
    while (!walk.empty() && !hyp) {
      zolv::proof::Proof* p = walk.back();
      walk.pop_back();
      if (!p || !inner.insert(p).second) continue;
      if (auto* ch = dynamic_cast<BooleanResolutionChain*>(p)) {
        walk.push_back(ch->get_first());
        for (const auto& st : ch->get_steps()) walk.push_back(st.second);
      } else if (!dynamic_cast<TheoryLemma*>(p)) {
        hyp = true;
      }
    }
    if (!hyp) continue;
    (of_array_lemma(zolv::dpll::var(c->get_steps().front().first)) ? out.on_array_atoms : out.on_other_atoms)++;
  }
  proof->decr_ref();
  return out;
}

// Called on each environment after its unsatisfiable check, when set.
std::function<void(zolv::Environment&)> after_check;

void run_file(const std::string& path, bool integers, int index, bool sweep)
{
  std::string text = read_file(path);
  std::string decls = declarations(text);
  ApiEnv api(true);
  zolv_env env = api.env;
  zolv_term all = zolv_from_smtlib2(env, text.c_str());
  ASSERT_FALSE(ZOLV_ERROR_TERM(all)) << path;
  zolv::Environment* e = zolv::api::env_of(env);
  zolv::TermManager& m = *e->get_term_manager();
  // Top-level conjuncts.
  std::vector<const Term*> parts, stack{static_cast<const Term*>(all.repr)};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (m.get_tag(t->symbol) == zolv::SymbolTag::AND && t->get_arity() == 2) {
      stack.push_back(t->get_child(1));
      stack.push_back(t->get_child(0));
    } else {
      parts.push_back(t);
    }
  }
  std::mt19937 rng(static_cast<unsigned>(index) * 7919u + 1u);
  int layouts = sweep ? 3 : 1;
  for (int layout = 0; layout < layouts; ++layout) {
    int groups = layout == 2 ? 3 : 2;
    std::vector<int> group(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i)
      group[i] = layout == 0   ? (2 * i >= parts.size() ? 1 : 0)
                 : layout == 1 ? static_cast<int>(i % 2)
                               : std::uniform_int_distribution<int>(0, 2)(rng);
    std::vector<int> modes = sweep ? std::vector<int>{0, 1, 2} : std::vector<int>{index % 3};
    for (int mode : modes) {
      for (int floor = 0; floor < (integers ? 2 : 1); ++floor) {
        if (integers && !sweep && floor != index % 2) continue;
        zolv::Configuration c = e->get_config();
        c.dpll.interpolation_mode = mode;
        c.theory.la.interpolation_laz_use_floor = floor == 1;
        zolv::Environment fresh(&c, &m);
        for (int g = 0; g < groups; ++g) fresh.new_interpolation_group();
        for (std::size_t i = 0; i < parts.size(); ++i) {
          fresh.set_interpolation_group(group[i]);
          fresh.assert_formula(parts[i]);
        }
        ASSERT_EQ(fresh.check(), 0) << path;
        if (after_check) after_check(fresh);
        for (int mask = 1; mask + 1 < (1 << groups); ++mask) {
          std::vector<int> a_groups;
          std::vector<const Term*> a, b;
          for (int g = 0; g < groups; ++g)
            if (mask >> g & 1) a_groups.push_back(g);
          for (std::size_t i = 0; i < parts.size(); ++i) (mask >> group[i] & 1 ? a : b).push_back(parts[i]);
          std::string what = path + " layout " + std::to_string(layout) + " mode " + std::to_string(mode) +
                             " floor " + std::to_string(floor) + " mask " + std::to_string(mask);
          const Term* itp = nullptr;
          try {
            itp = fresh.get_interpolant(a_groups);
          } catch (const std::exception& ex) {
            // Array lemmas have no interpolants (the array solver refuses
            // with "arr: ..."), and a chain on the atoms of array lemmas is
            // refused as an ie-local part (see has_array_lemma): counted
            // and reported, not failed.
            std::string why = ex.what();
            if (array_refusals_allowed &&
                (why.rfind("arr: ", 0) == 0 ||
                 (why == "Unexpected proof node in a ie-local subproof" && has_array_lemma(fresh) &&
                  [&] {
                    IeLocalRefusal r = explain_ie_local_refusal(fresh);
                    ie_local_on_array_atoms += r.on_array_atoms;
                    return r.on_array_atoms > 0 && r.on_other_atoms == 0;
                  }()))) {
              ++array_refusals;
              ++refusal_kinds[why];
              continue;
            }
            ADD_FAILURE() << what << ": " << ex.what();
            continue;
          }
          ++interpolants_checked;
          std::string i_text = smt2(env, itp);
          std::string sa, sb;
          for (const Term* f : a) sa += "(assert " + smt2(env, f) + ")\n";
          for (const Term* f : b) sb += "(assert " + smt2(env, f) + ")\n";
          std::string r1 = z3(decls + sa + "(assert (not " + i_text + "))\n(check-sat)\n");
          std::string r2 = z3(decls + sb + "(assert " + i_text + ")\n(check-sat)\n");
          if (!r1.empty()) {
            EXPECT_EQ(r1, "unsat") << what << ": A and not I, I = " << i_text;
          }
          if (!r2.empty()) {
            EXPECT_EQ(r2, "unsat") << what << ": I and B, I = " << i_text;
          }
          std::set<const Term*> in_a, in_b;
          for (const Term* f : a)
            for (const Term* s : symbols_of(m, f)) in_a.insert(s);
          for (const Term* f : b)
            for (const Term* s : symbols_of(m, f)) in_b.insert(s);
          for (const Term* s : symbols_of(m, itp))
            EXPECT_TRUE(in_a.count(s) && in_b.count(s)) << what << ": " << s->to_str() << " is not common";
        }
        if (mode == modes.front() && layout == 0 && floor == (integers && !sweep ? index % 2 : 0)) {
          // The exported proof: every arithmetic tree uses the ten rules.
          zolv::ProofManager pm(fresh.get_theory_manager(), fresh.get_dpll_solver(), fresh.get_dpll_solver()->get_unsat_proof());
          zolv::ExternalProof* root = pm.get();
          if (!root) continue;  // decided without a search
          std::vector<zolv::ExternalProof*> walk{root};
          std::set<zolv::ExternalProof*> seen;
          int la_nodes = 0;
          while (!walk.empty()) {
            zolv::ExternalProof* n = walk.back();
            walk.pop_back();
            if (!n || !seen.insert(n).second || n->is_term()) continue;
            bool la = n->get_name().rfind("la-", 0) == 0;
            if (la) {
              ++la_nodes;
              EXPECT_TRUE(la_rules.count(n->get_name())) << path << ": rule " << n->get_name();
            }
            for (zolv::ExternalProof* k : n->get_children()) walk.push_back(k);
          }
          // Each conflict tree summed, rounded and split by the test's own
          // checker.
          la_replay::ProofReport report;
          la_replay::replay_proof(m, root, report);
          for (const std::string& f : report.failures) ADD_FAILURE() << path << ": " << f;
          replayed_trees += report.trees;
          tight_trees += report.tight;
          check_sharing(fresh.get_dpll_solver(), pm, path);
          total_la_nodes += la_nodes;
        }
      }
    }
  }
}

void run_set(const char* logic, bool integers, bool arithmetic = true)
{
  std::vector<std::string> files = files_of(qorvy_test::shared_data_dir() + "/smtlib-seeds/" + logic + "/unsat");
  if (files.empty()) GTEST_SKIP() << "no " << logic << " seed files";
  bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  total_la_nodes = replayed_trees = tight_trees = shared_la_nodes = 0;
  array_refusals_allowed = !arithmetic;
  array_refusals = interpolants_checked = 0;
  refusal_kinds.clear();
  ie_local_on_array_atoms = 0;
  for (std::size_t i = 0; i < files.size(); ++i) run_file(files[i], integers, static_cast<int>(i), sweep);
  if (arithmetic) {
    EXPECT_GT(total_la_nodes, 0);
    EXPECT_GT(replayed_trees, 0);
  }
  std::cout << logic << ": " << replayed_trees << " arithmetic trees replayed (" << tight_trees
            << " with tightening), " << shared_la_nodes << " shared nodes\n";
  if (array_refusals)
    std::cout << logic << ": " << interpolants_checked << " interpolants checked, " << array_refusals
              << " refused by the array solver (no array interpolants yet)\n";
  for (const auto& [why, n] : refusal_kinds) std::cout << logic << ":   " << n << " \"" << why << "\"\n";
  if (ie_local_on_array_atoms)
    std::cout << logic << ": " << ie_local_on_array_atoms
              << " ie-local chains reaching an input clause, each on an atom of an array lemma\n";
}

TEST(ApiLaInterpolation, RationalSeedFiles) { run_set("QF_LRA", false); }
TEST(ApiLaInterpolation, IntegerSeedFiles) { run_set("QF_LIA", true); }
// The unsatisfiable integer seeds with proofs on under each integer option
// (one option per file by default, every one in the sweeps): every
// arithmetic conflict of the exported proof replays.
TEST(ApiLaProofs, IntegerSeedConflictsReplayUnderEachOption)
{
  const std::vector<la_replay::Variant>& variants = la_replay::integer_variants();
  std::vector<std::string> files = files_of(qorvy_test::shared_data_dir() + "/smtlib-seeds/QF_LIA/unsat");
  if (files.empty()) GTEST_SKIP() << "no QF_LIA seed files";
  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  la_replay::ProofReport report;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string text = read_file(files[i]);
    ApiEnv api(false);
    zolv_env env = api.env;
    zolv_term all = zolv_from_smtlib2(env, text.c_str());
    ASSERT_FALSE(ZOLV_ERROR_TERM(all)) << files[i];
    zolv::TermManager& m = *zolv::api::env_of(env)->get_term_manager();
    for (std::size_t v = 0; v < variants.size(); ++v) {
      if (!sweep && v != i % variants.size()) continue;
      zolv::Configuration c;
      c.proof_generation = true;
      variants[v].apply(c);
      zolv::Environment fresh(&c, &m);
      fresh.assert_formula(static_cast<const Term*>(all.repr));
      ASSERT_EQ(fresh.check(), 0) << files[i] << " [" << variants[v].name << "]";
      zolv::proof::Proof* p = fresh.get_dpll_solver()->get_unsat_proof();
      if (!p) continue;  // decided without a search
      zolv::ProofManager pm(fresh.get_theory_manager(), fresh.get_dpll_solver(), p);
      std::size_t failed = report.failures.size();
      la_replay::replay_proof(m, pm.get(), report);
      for (std::size_t k = failed; k < report.failures.size(); ++k)
        ADD_FAILURE() << files[i] << " [" << variants[v].name << "]: " << report.failures[k];
    }
  }
  EXPECT_GT(report.trees, 0);
  std::cout << "QF_LIA seeds: " << report.trees << " arithmetic trees replayed (" << report.tight
            << " with tightening, " << report.branch << " with branches, " << report.dioph << " Diophantine)\n";
}

// Arrays over the equality interpolator: array lemmas are interpolated as
// valid clauses where their atoms allow, the other queries are refused by
// name ("arr: ..."); every answer is checked.
TEST(ApiEufInterpolation, ArraySeedFiles) { run_set("QF_AX", false, false); }
TEST(ApiEufInterpolation, ArrayArithmeticSeedFiles) { run_set("QF_AUFLIA", true, false); }

}  // namespace
// A QF_AUFLIA file whose proof has a premise that two resolutions on mixed
// atoms are pushed through: the ie-local rewriting raised it twice and
// failed ("set_raised on an already-raised proof"); the array lemmas may
// still be refused.
TEST(ApiEufInterpolation, ArraySeedWithASharedRaisedPremise)
{
  std::string path = qorvy_test::shared_data_dir() + "/smtlib-seeds/QF_AUFLIA/unsat/swap_t1_pp_sf_ai_00006_009.cvc.smt2";
  if (!std::ifstream(path)) GTEST_SKIP() << "no " << path;
  array_refusals_allowed = true;
  array_refusals = interpolants_checked = 0;
  // The rewritten proof replays, in the independent checker, to the empty
  // clause from leaves of the engine's proof.
  bool rewritten = false;
  after_check = [&rewritten](zolv::Environment& env) {
    using Proof = zolv::proof::Proof;
    using Chain = zolv::dpll::proof::BooleanResolutionChain;
    auto* root = dynamic_cast<Chain*>(env.get_dpll_solver()->get_unsat_proof());
    ASSERT_TRUE(root);
    dpll_test::ProofCheck check;
    std::set<std::vector<zolv::dpll::Lit>> lemmas;
    std::set<const Proof*> seen;
    std::vector<const Proof*> stack{root};
    while (!stack.empty()) {
      const Proof* p = stack.back();
      stack.pop_back();
      if (!seen.insert(p).second) continue;
      const zolv::dpll::Clause* c = nullptr;
      auto* lemma = dynamic_cast<const zolv::dpll::proof::TheoryLemma*>(p);
      if (auto* ch = dynamic_cast<const Chain*>(p)) {
        stack.push_back(ch->get_first());
        for (const auto& st : ch->get_steps()) stack.push_back(st.second);
      } else if (auto* h = dynamic_cast<const zolv::dpll::proof::ClauseHyp*>(p)) {
        c = h->get_clause();
      } else if (lemma) {
        c = lemma->get_clause();
      }
      if (!c) continue;
      std::vector<zolv::dpll::Lit> lits;
      for (std::uint32_t i = 0; i < c->size(); ++i) lits.push_back((*c)[i]);
      std::sort(lits.begin(), lits.end());
      lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
      if (lemma)
        lemmas.insert(lits);
      else
        check.add_input(lits);
    }
    check.lemma_ok = [&](const std::vector<zolv::dpll::Lit>& c) { return lemmas.count(c) > 0; };
    zolv::itp::IeLocalProofBuilder builder(env.get_classifier());
    Proof* r = builder.make_ie_local(root);
    rewritten = r != root;
    std::vector<zolv::dpll::Lit> out;
    EXPECT_TRUE(check.derive(r, out)) << check.error;
    EXPECT_TRUE(out.empty());
    // Its shape: a resolution on a mixed atom is a one-step chain whose
    // premises are leaves or again resolutions on mixed atoms.
    auto mixed_res = [&builder](const Proof* p) {
      auto* c = dynamic_cast<const Chain*>(p);
      return c && c->get_steps().size() == 1 && builder.must_raise(c->get_steps()[0].first);
    };
    seen.clear();
    stack.assign(1, r);
    int mixed = 0;
    while (!stack.empty()) {
      const Proof* p = stack.back();
      stack.pop_back();
      auto* ch = dynamic_cast<const Chain*>(p);
      if (!ch || !seen.insert(p).second) continue;
      stack.push_back(ch->get_first());
      for (const auto& st : ch->get_steps()) {
        stack.push_back(st.second);
        if (!builder.must_raise(st.first)) continue;
        ++mixed;
        EXPECT_EQ(ch->get_steps().size(), 1u) << "a mixed pivot in a longer chain";
        for (const Proof* q : {ch->get_first(), st.second})
          EXPECT_TRUE(!dynamic_cast<const Chain*>(q) || mixed_res(q)) << "a plain resolution above a mixed one";
      }
    }
    EXPECT_GT(mixed, 0);
    zolv::dpll::proof::release(r);
  };
  run_file(path, false, 1, false);  // layout 0, mode 1
  after_check = nullptr;
  EXPECT_TRUE(rewritten);
  EXPECT_EQ(array_refusals + interpolants_checked, 2);
}

// Proofs with array lemmas whose atoms fit one side: each lemma is a valid
// clause and a leaf of the propositional system, in a plain resolution or
// inside an ie-local part. Every labelling; the proof must hold a lemma of
// the array solver; z3 proves A => I and that I and B are unsatisfiable,
// and I has only symbols of both sides.
TEST(ApiEufInterpolation, ArrayLemmasAsValidClauses)
{
  struct Row {
    const char* name;
    const char* decls;
    std::vector<std::string> a, b;
  };
  const char* ints = "(declare-fun a () (Array Int Int)) (declare-fun b () (Array Int Int))"
                     " (declare-fun c () (Array Int Int)) (declare-fun d () (Array Int Int))"
                     " (declare-fun i () Int) (declare-fun j () Int) (declare-fun x () Int)"
                     " (declare-fun y () Int) (declare-fun z () Int) (declare-fun w () Int)";
  const std::vector<Row> rows = {
      {"write lemma in A", ints, {"(= a (store b i 5))", "(= (select a i) x)"}, {"(not (= x 5))"}},
      {"write lemma in B", ints, {"(= x 5)"}, {"(= a (store b i x))", "(not (= (select a i) 5))"}},
      {"write lemmas on both sides", ints, {"(= a (store b i 1))", "(= y (select a i))"},
       {"(= c (store d j y))", "(not (= (select c j) 1))"}},
      {"read over a write at another index", ints,
       {"(= a (store b i 7))", "(not (= i j))", "(= z (select a j))", "(= w (select b j))"}, {"(not (= z w))"}},
      {"index equal by arithmetic", ints,
       {"(<= i j)", "(<= j i)", "(= a (store b i x))", "(= y (select a j))"}, {"(not (= x y))"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ApiEnv api(true);
    zolv_env env = api.env;
    zolv::Environment* e = zolv::api::env_of(env);
    zolv::TermManager& m = *e->get_term_manager();
    auto read = [&](const std::string& f) {
      zolv_term t = zolv_from_smtlib2(env, (std::string(row.decls) + " (assert " + f + ")").c_str());
      EXPECT_FALSE(ZOLV_ERROR_TERM(t)) << f;
      return static_cast<const Term*>(t.repr);
    };
    std::vector<const Term*> a, b;
    for (const std::string& f : row.a) a.push_back(read(f));
    for (const std::string& f : row.b) b.push_back(read(f));
    if (::testing::Test::HasFailure()) return;
    for (int mode : {0, 1, 2}) {
      SCOPED_TRACE(mode);
      zolv::Configuration c = e->get_config();
      c.dpll.interpolation_mode = mode;
      zolv::Environment fresh(&c, &m);
      const int ga = fresh.new_interpolation_group();
      const int gb = fresh.new_interpolation_group();
      fresh.set_interpolation_group(ga);
      for (const Term* f : a) fresh.assert_formula(f);
      fresh.set_interpolation_group(gb);
      for (const Term* f : b) fresh.assert_formula(f);
      ASSERT_EQ(fresh.check(), 0);
      EXPECT_TRUE(has_array_lemma(fresh)) << "the row no longer needs an array lemma";
      const Term* itp = nullptr;
      try {
        itp = fresh.get_interpolant({ga});
      } catch (const std::exception& ex) {
        ADD_FAILURE() << ex.what();
        continue;
      }
      ASSERT_NE(itp, nullptr);
      std::string i_text = smt2(env, itp), sa, sb;
      for (const Term* f : a) sa += "(assert " + smt2(env, f) + ")\n";
      for (const Term* f : b) sb += "(assert " + smt2(env, f) + ")\n";
      const std::string decls = std::string(row.decls) + "\n";
      // Without z3 a fresh environment answers.
      auto unsat = [&](const std::string& asserts, const std::vector<const Term*>& fs, const Term* extra) {
        std::string r = z3(decls + asserts + "(check-sat)\n");
        if (!r.empty()) return r == "unsat";
        zolv::Configuration plain;
        zolv::Environment check(&plain, &m);
        for (const Term* f : fs) check.assert_formula(f);
        check.assert_formula(extra);
        return check.check() == 0;
      };
      EXPECT_TRUE(unsat(sa + "(assert (not " + i_text + "))\n", a, m.make_not(itp))) << "A and not I, I = " << i_text;
      EXPECT_TRUE(unsat(sb + "(assert " + i_text + ")\n", b, itp)) << "I and B, I = " << i_text;
      std::set<const Term*> in_a, in_b;
      for (const Term* f : a)
        for (const Term* s : symbols_of(m, f)) in_a.insert(s);
      for (const Term* f : b)
        for (const Term* s : symbols_of(m, f)) in_b.insert(s);
      for (const Term* s : symbols_of(m, itp))
        EXPECT_TRUE(in_a.count(s) && in_b.count(s)) << s->to_str() << " is not common in " << i_text;
    }
  }
}
