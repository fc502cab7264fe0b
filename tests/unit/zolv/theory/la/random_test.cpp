// Random conjunctions of strict and non-strict bounds over random linear
// rows (2-30 variables, small and 100-digit numbers), mapped from atom terms
// by the term mapper, asserted and retracted in random stack order. After
// every check: z3 decides the same conjunction from the SMT-LIB 2 text; a
// "true" answer's values meet every asserted bound exactly (symbolically in
// delta); a conflict set is unsat alone for z3 and its Farkas proof re-adds
// to 0 < 0 or 0 <= negative; after every pop the bound stacks equal those of
// a fresh solver given the remaining constraints. Half the rows told after
// initialisation are set aside: their slacks keep their definitions' values
// until a bound brings them back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "la_support.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/la/termmapper.h"

namespace {

using la_test::Bound;
using la_test::Equation;
using la_test::FarkasChecker;
using la_test::Form;
using la_test::Problem;
using zolv::QNumber;
using zolv::Term;
using zolv::TermManager;
using zolv::la::DNumber;
using zolv::la::LinearTerm;
using zolv::la::RangeConstraint;
using zolv::la::Solver;

struct Told {
  int id;        // constraint id (bounds) or equation id (rows, negative)
  int var;
  int kind;      // 0 for a row
  DNumber value;
  Equation row;
};

class Round {
 public:
  Round(unsigned seed, bool big, bool proofs) : rng_(seed), big_(big), proofs_(proofs), s_(proofs, 0) {}

  std::mt19937_64 rng_;
  bool big_, proofs_;
  TermManager tm_;
  zolv::la::LinearTermMapper mapper_{&tm_};
  Solver s_;
  Problem p_;
  std::vector<const Term*> xs_;
  std::vector<const Term*> exprs_;
  std::map<int, const Term*> lits_;  // constraint id -> literal term
  std::vector<int> ids_;             // told constraint ids, telling order
  std::vector<Told> log_;
  std::map<std::string, int> slack_of_;
  int next_eq_ = -1;

  long pick(long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng_); }

  QNumber number(bool allow_zero)
  {
    for (;;) {
      QNumber q;
      if (big_ && pick(0, 2) > 0) {
        std::string digits = pick(0, 1) ? "-" : "";
        digits += std::to_string(pick(1, 9));
        for (int i = 0; i < 99; ++i) digits += std::to_string(pick(0, 9));
        q = QNumber::from_str(digits);
        if (pick(0, 3) == 0) q /= QNumber::from_str("7" + std::string(60, '3'));
      } else {
        q = QNumber(pick(-6, 6), pick(1, 3));
      }
      if (allow_zero || q != 0) return q;
    }
  }

  void build()
  {
    int n = static_cast<int>(pick(2, 30));
    for (int i = 0; i < n; ++i) {
      const Term* x = tm_.make_constant(tm_.make_symbol("x" + std::to_string(i), tm_.get_real_type()));
      xs_.push_back(x);
      ASSERT_EQ(mapper_.variable(x, false), i + 1);
    }
    int m = static_cast<int>(pick(1, n));
    for (int r = 0; r < m; ++r) {
      int len = static_cast<int>(pick(2, std::min(4, n)));
      std::vector<int> vars;
      while (static_cast<int>(vars.size()) < len) {
        int v = static_cast<int>(pick(0, n - 1));
        if (std::find(vars.begin(), vars.end(), v) == vars.end()) vars.push_back(v);
      }
      const Term* e = nullptr;
      for (int v : vars) {
        const Term* t = tm_.make_times(tm_.make_number(number(false)), xs_[v]);
        e = e ? tm_.make_plus(e, t) : t;
      }
      exprs_.push_back(e);
    }
    for (const Term* x : xs_) exprs_.push_back(x);
  }

  // A new atom over a random expression, mapped and told; with aside, the
  // row of a new slack waits outside the tableau for a bound.
  void tell_random_atom(bool aside = false)
  {
    // Half the atoms share a few expressions, so that bounds meet and
    // conflict.
    const Term* e = exprs_[pick(0, 1) ? pick(0, std::min<long>(2, exprs_.size() - 1)) : pick(0, exprs_.size() - 1)];
    const Term* c = tm_.make_number(number(true));
    const Term* atom;
    bool negated = false;
    switch (pick(0, 9)) {
      case 0: atom = tm_.make_equal(e, c); break;
      case 1:
      case 2: atom = tm_.make_leq(e, c); break;
      case 3:
      case 4: atom = tm_.make_leq(c, e); negated = true; break;  // e < c
      case 5:
      case 6: atom = tm_.make_leq(c, e); break;
      default: atom = tm_.make_leq(e, c); negated = true; break;  // e > c
    }
    LinearTerm lt;
    int id = mapper_.map_term(atom, negated, &lt, true);
    if (lits_.count(id)) return;
    lits_[id] = negated ? tm_.make_not(atom) : atom;
    ASSERT_FALSE(lt.eq_.empty());
    int var;
    QNumber k = lt.constant_;
    int op = lt.op_;
    if (lt.eq_.size() == 1) {
      var = lt.eq_.coeffs()[0].var;
      const QNumber& a = lt.eq_.coeffs()[0].coeff;
      k /= a;
      if (a < QNumber(0l)) op = LinearTerm::flip_op(op);
    } else {
      std::string key = lt.eq_.to_str(true);
      auto it = slack_of_.find(key);
      if (it == slack_of_.end()) {
        var = mapper_.next_var_id_++;
        Form def;
        for (const auto& vc : lt.eq_.coeffs()) def[vc.var] = vc.coeff;
        p_.defs[var] = def;
        Told t{next_eq_--, var, 0, DNumber(), Problem::row(var, def)};
        s_.tell_equation(t.id, t.row);
        log_.push_back(t);
        slack_of_[key] = var;
      } else {
        var = it->second;
      }
    }
    int kind;
    DNumber b;
    switch (op) {
      case LinearTerm::LE: kind = RangeConstraint::UPPER; b = DNumber(k, 0); break;
      case LinearTerm::LT: kind = RangeConstraint::UPPER; b = DNumber(k, -1); break;
      case LinearTerm::GE: kind = RangeConstraint::LOWER; b = DNumber(k, 0); break;
      case LinearTerm::GT: kind = RangeConstraint::LOWER; b = DNumber(k, 1); break;
      default: kind = RangeConstraint::EQUAL; b = DNumber(k, 0); break;
    }
    p_.bounds[id] = Bound{var, kind, b};
    tell(s_, Told{id, var, kind, b, Equation()});
    log_.push_back(Told{id, var, kind, b, Equation()});
    ids_.push_back(id);
    if (aside && p_.defs.count(var) && !s_.tableau().is_eliminated(var)) {
      const std::size_t rows = s_.tableau().get_num_rows();
      s_.set_row_aside(var, id, id);
      if (s_.tableau().is_eliminated(var)) {
        EXPECT_EQ(s_.tableau().get_num_rows(), rows - 1);
        aside_.push_back(var);
      }
    }
  }
  std::vector<int> aside_;  // the slacks whose rows were set aside

  static void tell(Solver& s, const Told& t)
  {
    switch (t.kind) {
      case 0: s.tell_equation(t.id, t.row); break;
      case RangeConstraint::LOWER: s.tell_lower_bound(t.id, t.var, t.value); break;
      case RangeConstraint::UPPER: s.tell_upper_bound(t.id, t.var, t.value); break;
      default: s.tell_equal_bound(t.id, t.var, t.value); break;
    }
  }

  std::string smt2(const std::vector<int>& ids)
  {
    const Term* f = tm_.make_true();
    for (int id : ids) f = tm_.make_and(f, lits_.at(id));
    std::ostringstream out;
    zolv::SmtLib2TermPrinterNoDefines(&tm_, nullptr, "QF_LRA", "").print_formula(out, f);
    std::istringstream in(out.str());
    std::string script;
    for (std::string l; std::getline(in, l);)
      if (l.rfind("(set-", 0) != 0) script += l + "\n";
    return "(push 1)\n" + script + "(check-sat)\n(pop 1)\n";
  }
};

struct Query {
  std::string script, want, what;
};

// The bound stacks of every variable equal those of a fresh solver told the
// same and given the constraints still on the stack, in order.
void expect_same_bounds_as_fresh(Round& r)
{
  Solver fresh(false, 0);
  for (const Told& t : r.log_) Round::tell(fresh, t);
  std::vector<int> order;
  for (auto it = r.s_.constraint_stack_begin(); it != r.s_.constraint_stack_end(); ++it)
    if (order.empty() || order.back() != (*it).first || r.s_.constraint((*it).first)->kind != RangeConstraint::EQUAL)
      order.push_back((*it).first);
  bool ok = true;
  for (int id : order) ok = fresh.push_constraint(id) && ok;
  ASSERT_TRUE(ok) << "the remaining constraints were consistent at assertion";
  for (int v = 1; v < r.mapper_.next_var_id_; ++v) {
    const auto& a = r.s_.var_bounds_[v];
    const auto& b = fresh.var_bounds_[v];
    EXPECT_EQ(a.lower(), b.lower()) << "x" << v;
    EXPECT_EQ(a.upper(), b.upper()) << "x" << v;
    EXPECT_EQ(a.get_lower_constraint_index(), b.get_lower_constraint_index()) << "x" << v;
  }
  EXPECT_EQ(r.s_.check(true), fresh.check(true));
}

void run_rounds(int rounds, unsigned seed0, std::vector<Query>& queries, int& checks, int& aside_out, int& aside_back)
{
  for (int k = 0; k < rounds; ++k) {
    unsigned seed = seed0 + static_cast<unsigned>(k);
    SCOPED_TRACE("seed " + std::to_string(seed));
    Round r(seed, k % 3 == 2, k % 4 != 3);
    r.build();
    if (::testing::Test::HasFatalFailure()) return;
    r.s_.pivoting_greedy_threshold_ = static_cast<std::size_t>(r.pick(0, 2) == 0 ? r.pick(1, 5) : 0);
    int atoms = static_cast<int>(r.pick(6, 30));
    for (int i = 0; i < atoms / 2; ++i) r.tell_random_atom();
    bool told_rest = false;
    std::vector<int> stack;  // our view of the pushed ids
    for (int step = 0; step < 40; ++step) {
      bool push = stack.empty() || (!r.s_.inconsistent_ && r.pick(0, 9) < 6);
      if (push) {
        std::vector<int> free_ids;
        for (int id : r.ids_)
          if (std::find(stack.begin(), stack.end(), id) == stack.end()) free_ids.push_back(id);
        if (free_ids.empty()) {
          push = false;
        } else {
          int id = free_ids[r.pick(0, free_ids.size() - 1)];
          stack.push_back(id);
          bool ok = r.s_.push_constraint(id);
          if (!ok) {
            ASSERT_EQ(r.s_.conflict_.size(), 2u);
            EXPECT_EQ(r.s_.conflict_.back(), id);
          }
        }
      }
      if (!push) {
        // Every entry names a constraint on the stack of its variable.
        for (auto it = r.s_.constraint_stack_begin(); it != r.s_.constraint_stack_end(); ++it)
          if ((*it).second > 0) {
            ASSERT_TRUE(r.s_.var_bounds_[(*it).second].has_constraint((*it).first));
          }
        int c = r.s_.pop_constraint();
        ASSERT_EQ(c, stack.back());
        stack.pop_back();
        expect_same_bounds_as_fresh(r);
        if (::testing::Test::HasFatalFailure()) return;
      }
      ASSERT_EQ(r.p_.broken_row(r.s_), "") << "step " << step;
      bool ans = r.s_.check(r.pick(0, 1) == 0);
      ASSERT_EQ(r.p_.broken_row(r.s_), "") << "step " << step << " after the check";
      ++checks;
      queries.push_back({r.smt2(stack), ans ? "sat" : "unsat", "conjunction at step " + std::to_string(step)});
      if (ans) {
        for (int id : stack) EXPECT_TRUE(r.p_.holds(r.p_.bounds.at(id), r.s_)) << "constraint " << id;
        // A row set aside is no row of the tableau, yet its slack's value
        // is its definition's; one with a pushed bound is back.
        for (int v : r.aside_) {
          bool bounded = false;
          for (int id : stack) bounded = bounded || r.p_.bounds.at(id).var == v;
          if (!r.s_.tableau().is_eliminated(v)) {
            ++aside_back;
            continue;
          }
          EXPECT_FALSE(bounded) << "x" << v;
          ++aside_out;
          DNumber d;
          ASSERT_TRUE(r.s_.get_abstract_value(v, &d));
          EXPECT_EQ(d, r.p_.value_of(v, r.s_)) << "x" << v;
        }
      } else {
        std::vector<int> conflict = r.s_.conflict_;
        for (int id : conflict) EXPECT_NE(std::find(stack.begin(), stack.end(), id), stack.end()) << id;
        std::sort(conflict.begin(), conflict.end());
        conflict.erase(std::unique(conflict.begin(), conflict.end()), conflict.end());
        queries.push_back({r.smt2(conflict), "unsat", "conflict set at step " + std::to_string(step)});
        if (r.proofs_) {
          zolv::proof::Proof* pr = r.s_.get_conflict_proof();
          ASSERT_NE(pr, nullptr);
          FarkasChecker fc(r.p_);
          std::string why;
          EXPECT_TRUE(fc.contradiction(pr, why)) << why;
          std::set<int> used = fc.hyps_used(pr);
          EXPECT_EQ(used, std::set<int>(conflict.begin(), conflict.end()));
          zolv::la::release_proof(pr);
        }
      }
      if (!told_rest && step == 3) {
        // Told after initialisation: bounds on eliminated variables bring
        // them back.
        for (int i = atoms / 2; i < atoms; ++i) r.tell_random_atom(r.pick(0, 1) == 0);
        told_rest = true;
        ASSERT_EQ(r.p_.broken_row(r.s_), "") << "after telling";
      }
    }
  }
}

TEST(SimplexRandom, AnswersModelsConflictsAndPopsAgainstZ3)
{
  std::vector<Query> queries;
  int checks = 0, aside_out = 0, aside_back = 0;
  const int rounds = std::getenv("QORVY_SWEEP") ? 400 : 48;
  run_rounds(rounds, 7300, queries, checks, aside_out, aside_back);
  EXPECT_GT(checks, rounds * 30);
  EXPECT_GT(aside_out, 0);
  EXPECT_GT(aside_back, 0);
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed; answers were checked by models and Farkas proofs only";
  // No logic line: the printer writes integer numerals through to_real.
  std::string script = "(set-option :print-success false)\n";
  for (const Query& q : queries) script += q.script;
  if (const char* dump = std::getenv("QORVY_DUMP_SMT")) std::ofstream(dump) << script;
  std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, script);
  ASSERT_EQ(lines.size(), queries.size()) << (lines.empty() ? std::string("no output") : lines.back());
  int sat = 0, unsat = 0;
  for (std::size_t i = 0; i < queries.size(); ++i) {
    EXPECT_EQ(lines[i], queries[i].want) << queries[i].what << "\n" << queries[i].script;
    (lines[i] == "sat" ? sat : unsat)++;
  }
  EXPECT_GT(sat, 0);
  EXPECT_GT(unsat, 0);
  std::cout << "z3 agreed on " << queries.size() << " queries (" << sat << " sat, " << unsat << " unsat); rows set aside "
            << aside_out << " times at a check, back " << aside_back << "\n";
}

}  // namespace
