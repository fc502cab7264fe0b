// Conflicts of random assertion sequences with proofs on: each proof is
// replayed here (hypotheses are asserted atoms, chains connect, congruences
// have argument proofs), its export uses exactly the five rule names with a
// shared hypothesis exported once, get_proof rebuilds the same shape and
// leaves the E-graph as it was, and every conflict is unsatisfiable in z3.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "unit/zolv/sweep_seed.h"
#include "unit/zolv/theory/euf/uf_support.h"
#include "zolv/proof/externalproof.h"

namespace {

using zolv::Term;
using zolv::TermManager;
namespace euf = zolv::euf;

// What a proof node shows, checked against the asserted literals.
class Replayer {
 public:
  // Keeps references to the two sets, so they must outlive the replayer.
  Replayer(TermManager* m, const std::set<const Term*>& pos, const std::set<const Term*>& neg) : m(m), pos(pos), neg(neg) {}

  // The equation (left, right) the node proves; an error text when the
  // node does not prove it.
  bool equation(euf::EqProof* p, const Term*& l, const Term*& r)
  {
    // A hypothesis is an equality, read as its two children, or a predicate application, read as
    // the atom equal to true. Its sides must match in that orientation, unlike the steps of a
    // chain.
    if (auto* h = dynamic_cast<euf::EqHyp*>(p)) {
      if (!pos.count(h->get_atom())) return fail("hypothesis not asserted true: " + h->get_atom()->to_str());
      bool is_eq = m->is_equality(h->get_atom()->get_symbol(), nullptr);
      l = is_eq ? h->get_atom()->get_child(0) : h->get_atom();
      r = is_eq ? h->get_atom()->get_child(1) : m->make_true();
      if (l != h->get_left() || r != h->get_right()) return fail("hypothesis sides");
      return true;
    }
    if (auto* t = dynamic_cast<euf::EqTrans*>(p)) {
      // Walks the chain with the term reached so far. A step may be used in either direction: from
      // a, the steps a = b and c = b lead to b and then to c. An empty chain passes only if both
      // ends are the same term.
      const Term* at = t->get_left();
      for (euf::EqProof* s : t->get_steps()) {
        const Term *u, *v;
        if (!equation(s, u, v)) return false;
        if (u == at)
          at = v;
        else if (v == at)
          at = u;
        else
          return fail("chain breaks at " + at->to_str());
      }
      if (at != t->get_right()) return fail("chain ends elsewhere");
      l = t->get_left();
      r = t->get_right();
      return true;
    }
    if (auto* c = dynamic_cast<euf::EqCongr*>(p)) {
      const Term* x = c->get_left();
      const Term* y = c->get_right();
      if (x->get_symbol() != y->get_symbol()) return fail("congruence of different symbols");
      if (c->get_args().size() != x->get_arity()) return fail("congruence argument count");
      for (std::size_t i = 0; i < c->get_args().size(); ++i) {
        euf::EqProof* a = c->get_args()[i];
        // An argument without a proof is accepted only where both applications have the very same
        // child.
        if (!a) {
          if (x->get_child(i) != y->get_child(i)) return fail("missing argument proof");
          continue;
        }
        const Term *u, *v;
        if (!equation(a, u, v)) return false;
        if (!((u == x->get_child(i) && v == y->get_child(i)) || (v == x->get_child(i) && u == y->get_child(i))))
          return fail("argument proof of other terms");
      }
      l = x;
      r = y;
      return true;
    }
    return fail("not an equation node");
  }

  // A refutation of the asserted literals.
  bool refutes(euf::EqProof* p)
  {
    const Term *u, *v;
    if (auto* n = dynamic_cast<euf::EqNeq*>(p)) {
      const Term* atom = n->get_atom();
      // A valid proof of the equation is not enough: the refuted atom must have been asserted
      // false, or nothing is contradicted.
      if (!neg.count(atom)) return fail("refuted atom not asserted false");
      if (!equation(n->get_proof(), u, v)) return false;
      // With a right term the atom is a predicate and the proof must join it to true; without one
      // the atom is an equality and the proof must join its two children.
      const Term* want_l = n->get_right_term() ? atom : atom->get_child(0);
      const Term* want_r = n->get_right_term() ? m->make_true() : atom->get_child(1);
      return (u == want_l && v == want_r) || (u == want_r && v == want_l) ? true : fail("refutation of other sides");
    }
    if (auto* n = dynamic_cast<euf::EqNumericNeq*>(p)) {
      if (!equation(n->get_proof(), u, v)) return false;
      zolv::QNumber a, b;
      // The values are compared only after both calls have succeeded and filled them in. Different
      // terms are not enough: the numbers themselves must differ.
      if (!m->is_number(u->get_symbol(), &a) || !m->is_number(v->get_symbol(), &b) || a == b)
        return fail("numerals not different");
      return true;
    }
    return fail("not a refutation");
  }

  // Describes the latest failure, so it means something only after refutes or equation has
  // returned false.
  std::string why;

 private:
  bool fail(const std::string& w)
  {
    why = w;
    return false;
  }
  TermManager* m;
  const std::set<const Term*>& pos;
  const std::set<const Term*>& neg;
};

// Every EqHyp node of a proof DAG.
void hyps_of(euf::EqProof* p, std::set<euf::EqProof*>& out)
{
  // An explicit stack and a set of visited nodes keep shared subproofs from being walked twice.
  // Null entries, which stand for identical congruence arguments, are dropped when popped.
  std::vector<euf::EqProof*> stack{p};
  std::set<euf::EqProof*> seen;
  while (!stack.empty()) {
    euf::EqProof* q = stack.back();
    stack.pop_back();
    if (!q || !seen.insert(q).second) continue;
    if (dynamic_cast<euf::EqHyp*>(q)) out.insert(q);
    if (auto* t = dynamic_cast<euf::EqTrans*>(q))
      for (euf::EqProof* s : t->get_steps()) stack.push_back(s);
    if (auto* c = dynamic_cast<euf::EqCongr*>(q))
      for (euf::EqProof* s : c->get_args()) stack.push_back(s);
    if (auto* n = dynamic_cast<euf::EqNeq*>(q)) stack.push_back(n->get_proof());
    if (auto* n = dynamic_cast<euf::EqNumericNeq*>(q)) stack.push_back(n->get_proof());
  }
}

void exported(zolv::ExternalProof* e, std::set<std::string>& names, std::set<zolv::ExternalProof*>& hyp_nodes)
{
  std::vector<zolv::ExternalProof*> stack{e};
  std::set<zolv::ExternalProof*> seen;
  while (!stack.empty()) {
    zolv::ExternalProof* q = stack.back();
    stack.pop_back();
    if (!seen.insert(q).second) continue;
    // Nodes with other names are neither recorded nor descended into, so the collected names cover
    // the proof rules alone.
    if (q->get_name().rfind("euf-", 0) != 0) continue;  // term leaves
    names.insert(q->get_name());
    if (q->get_name() == "euf-hyp") hyp_nodes.insert(q);
    for (zolv::ExternalProof* c : q->get_children()) stack.push_back(c);
  }
}

TEST(EgraphProofs, RandomConflictsReplayExportAndRebuild)
{
  const int runs = std::getenv("QORVY_SWEEP") ? 400 : 60;
  std::string script;
  std::size_t conflicts = 0;
  std::set<std::string> all_names;
  for (int run = 0; run < runs; ++run) {
    TermManager m;
    // The run number enters the seed, and the failure messages print it, so a failing run can be
    // found again.
    uf_test::Generator gen(&m, zolv_test::sweep_seed(300u + static_cast<unsigned>(run)));
    zolv::Configuration cfg;
    cfg.proof_generation = true;
    zolv::EufSolverInterface exporter(&cfg.theory.euf, &m);
    euf::Solver g(&m);
    g.set_proofs_enabled(true);
    // Even runs keep told atoms and odd runs do not; the check of the stack size after get_proof
    // depends on this split.
    g.set_backtrack_keep_told(run % 2 == 0);
    std::set<const Term*> pos, neg;
    std::vector<const Term*> asserted;
    // Stops at the first conflict, or after 60 steps without one.
    for (int step = 0; step < 60 && g.check(); ++step) {
      const Term* atom;
      // Equalities of terms and predicate applications only.
      do {
        atom = gen.atom(2);
      } while (!(m.is_equality(atom->get_symbol(), nullptr) || !m.is_interpreted(atom->get_symbol())) ||
               atom->get_arity() == 0);
      bool value = gen.pick(0, 2) != 0;
      // Skips an atom that was asserted with the opposite value, so a conflict has to come from
      // equality reasoning and not from an atom and its own negation. Repeats with the same value
      // go through.
      if ((value ? neg : pos).count(atom)) continue;
      // Opens checkpoints at steps 3, 10, 17 and so on, so that conflicts also arise with several
      // levels open.
      if (step % 7 == 3) g.push_checkpoint();
      g.tell_atom(atom);
      (value ? pos : neg).insert(atom);
      asserted.push_back(value ? atom : m.make_not(atom));
      g.push_constraint(atom, value);
    }
    // A run without a conflict adds nothing to the script, which keeps the solver's answers in
    // step with the conflict count.
    if (g.check()) continue;
    ++conflicts;
    std::vector<const Term*> out;
    bool negate_first = false;
    euf::EqProof* p = g.get_conflict(out, negate_first);
    ASSERT_TRUE(p) << "run " << run;
    Replayer replay(&m, pos, neg);
    EXPECT_TRUE(replay.refutes(p)) << "run " << run << ": " << replay.why;
    // The atom list names only asserted atoms, the first negated when it
    // was asserted false.
    std::vector<const Term*> lits;
    for (std::size_t i = 0; i < out.size(); ++i) {
      // Only the first atom can be negative; the rest must have been asserted true.
      bool negative = i == 0 && negate_first;
      EXPECT_TRUE((negative ? neg : pos).count(out[i])) << "run " << run << " atom " << i;
      lits.push_back(negative ? m.make_not(out[i]) : out[i]);
    }
    // Export.
    zolv::ProofManager pm;
    zolv::ExternalProof* e = exporter.get_external_proof(&pm, p);
    ASSERT_TRUE(e) << "run " << run;
    std::set<std::string> names;
    std::set<zolv::ExternalProof*> hyp_nodes;
    exported(e, names, hyp_nodes);
    std::set<euf::EqProof*> hyps;
    hyps_of(p, hyps);
    // Both sides count distinct nodes, so a hypothesis used by several steps has to stay one node
    // in the export. A copy for each use would make the first count larger.
    EXPECT_EQ(hyp_nodes.size(), hyps.size()) << "run " << run;
    all_names.insert(names.begin(), names.end());
    // get_proof rebuilds the same shape from the literal list and leaves
    // the E-graph as it was (it re-tells nothing when not keeping atoms).
    std::uint64_t size = g.get_undo_stack().size();
    // Called while the graph is still in its conflict, so the rebuild has to work from an
    // inconsistent state.
    euf::EqProof* q = g.get_proof(lits);
    ASSERT_TRUE(q);
    // Dereferencing compares the dynamic types of the two roots, so a refuted disequality cannot
    // turn into a clash of numerals or the reverse.
    EXPECT_EQ(typeid(*p), typeid(*q)) << "run " << run;
    if (auto* n1 = dynamic_cast<euf::EqNeq*>(p)) {
      EXPECT_EQ(n1->get_atom(), dynamic_cast<euf::EqNeq*>(q)->get_atom());
    }
    Replayer again(&m, pos, neg);
    EXPECT_TRUE(again.refutes(q)) << "run " << run << ": " << again.why;
    if (run % 2 == 1) {
      EXPECT_EQ(g.get_undo_stack().size(), size) << "run " << run;
    }
    euf::release(q);
    euf::release(p);
    // The conflict's literals together are unsatisfiable.
    uf_test::Printer pr(&m, gen.sig);
    std::string body;
    for (const Term* l : lits) body += "(assert " + pr.name(l) + ")\n";
    // Each conflict gets its own declarations, one query and a reset, so names do not clash
    // between blocks and the solver gives one answer for each conflict.
    script += uf_test::declarations(&m, gen.sig) + pr.definitions() + body + "(check-sat)\n(reset)\n";
  }
  // Guards against a generator that rarely conflicts, which would leave the checks above nearly
  // idle: 60 runs need at least 21 conflicts.
  ASSERT_GT(conflicts, static_cast<std::size_t>(runs / 3));
  for (const std::string& n : all_names)
    EXPECT_TRUE(n == "euf-hyp" || n == "euf-trans" || n == "euf-congr" || n == "euf-neq" || n == "euf-numneq") << n;
  EXPECT_TRUE(all_names.count("euf-congr"));
  // Placed after the replay, export and rebuild checks, so those still count on a machine without
  // z3.
  if (uf_test::z3_path().empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> z3 = env_test::z3_answers(script);
  // The counts must agree before the loop, since the index is what ties an answer to its conflict.
  ASSERT_EQ(z3.size(), conflicts);
  for (std::size_t i = 0; i < z3.size(); ++i) EXPECT_EQ(z3[i], "unsat") << "conflict " << i;
}

}  // namespace
