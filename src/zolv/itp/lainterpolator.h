// Craig interpolants of linear-arithmetic conflicts from the solver's
// proofs: every proof node gets a partial interpolant, a list of
// inequalities that sums the A hypotheses below it with the proof's
// multipliers; B hypotheses add nothing but record their variables. The
// integer layer's nodes (tightening, equality substitution, branch and
// bound) have their own rules, proofs over AB-mixed equalities are split
// into an A part and a B part, and proofs are exported as named trees.
//
// An equation with sum s and constant k stands for 0 <= s + k, and for
// 0 < s + k when the epsilon variable has a negative coefficient.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zolv/theory/itpclassifier.h"
#include "zolv/theory/la/laequation.h"
#include "zolv/theory/la/laitpbackend.h"
#include "zolv/theory/la/laproof.h"
#include "zolv/theory/la/termmapper.h"
#include "zolv/theory/theoryeq.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/keys.h"
#include "zolv/utils/qnumber.h"

namespace zolv {

class ExternalProof;
class ProofManager;
class Symbol;
class Term;
class TermManager;

namespace laz {
class LaZTighteningProof;
class LaZEqSubProof;
class LaZBBLemma;
class LaZInternalBBProof;
}  // namespace laz

namespace la {

class Solver;
class LaEqSplitLemma;

// Ids of the solver widened with fake constraints and fake variables
// (-2, -3, ...) and the reserved -1 (zero constraint, epsilon variable).
class ItpLinearTermMapper {
 public:
  virtual ~ItpLinearTermMapper() = default;
  virtual LinearTerm linear_term(int constraint) = 0;
  virtual LinearTerm make_linear(TheoryLit lit) = 0;
  virtual int to_constraint(TheoryLit lit) = 0;
  virtual TheoryLit to_lit(int constraint) = 0;
  virtual const Term* to_term(int var) = 0;
  virtual int to_variable(const Term* t, bool include_fake) = 0;
  virtual int new_fake_constraint(TheoryLit lit) = 0;
  virtual int get_fake_variable(const Term* t) = 0;
  virtual int get_epsilon_var() = 0;
  virtual int get_zero_constraint() = 0;
};

class LaItpMapper : public ItpLinearTermMapper {
 public:
  LaItpMapper(TermManager* mgr, LinearTermMapper* base, hsh::HashMap<int, TheoryEq*>& teq_constraints);
  LinearTerm linear_term(int constraint) override;
  LinearTerm make_linear(TheoryLit lit) override;
  int to_constraint(TheoryLit lit) override;
  TheoryLit to_lit(int constraint) override;
  const Term* to_term(int var) override;
  int to_variable(const Term* t, bool include_fake) override;
  int new_fake_constraint(TheoryLit lit) override;
  int get_fake_variable(const Term* t) override;
  int get_epsilon_var() override { return -1; }
  int get_zero_constraint() override { return -1; }

 private:
  TermManager* mgr;
  LinearTermMapper* base_mapper;
  hsh::HashMap<int, TheoryEq*>& teq_constraints;
  int next_fake_constr = -2;
  int next_fake_var = -2;
  hsh::HashMap<int, const Term*> fake_var_terms;
  hsh::HashMap<const Term*, int> fake_vars;
  hsh::HashMap<int, TheoryLit> fake_constr_lits;
  hsh::HashMap<TheoryLit, int> fake_lit_constrs;
};

class Interpolator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };
  enum Mode : int { MODE_SUM = 0, MODE_PARTIAL_SUMS = 1, MODE_INVERSE = 2 };

  // A partial interpolant: pairs (multiplier or none for 1, equation).
  typedef std::vector<std::pair<const QNumber*, Equation*>> CoeffList;

  struct SplitData {
    proof::Proof* a_proof = nullptr;
    proof::Proof* b_proof = nullptr;
    Equation* a_sum = nullptr;
    Equation* b_sum = nullptr;
  };

  struct LaZModEqPattern {
    const Term* term = nullptr;
    const Symbol* symbol = nullptr;
    QNumber divisor;
    QNumber offset;
    QNumber scale;
    // The congruence's modulus, 0 for the equality.
    QNumber modulus;
  };
  // The bound part of a sum over tightened variables: term scaled by
  // scale, and whether the sum's epsilon made the bound strict.
  struct LaZLeqPattern {
    const Term* term = nullptr;
    QNumber scale;
    bool strict = false;
  };
  typedef std::vector<std::pair<int, std::pair<QNumber, QNumber>>> TightValues;

  Interpolator(TermManager* mgr, Solver* solver, ItpLinearTermMapper* mapper, Mode mode, bool laz_use_floor);
  ~Interpolator();
  Interpolator(const Interpolator&) = delete;
  Interpolator& operator=(const Interpolator&) = delete;

  const Term* get_interpolant(itp::TheoryClassifier* classifier, proof::Proof* proof);
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryClassifier* classifier,
                                                            proof::Proof* proof, itp::EqItpMap* map);
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* proof);

  void set_mode(Mode m) { mode = m; }
  Mode get_mode() const { return mode; }

  // Linear expressions.
  void do_make_linear_expr(const Term* t, Equation& e);
  bool make_linear_exprs(const Term* lhs, const Term* rhs, const LinearTerm& lt, Equation& e_lhs, Equation& e_rhs);
  static void add_to_linear(LinearTerm& l, const Equation& e, bool negate);
  static bool linear_equal(const LinearTerm& a, const LinearTerm& b);
  static void add_equation(Equation& e, const QNumber& c, const Equation& e2);
  static void sub_equation(Equation& e, const Equation& e2);
  Equation* build_equation(CoeffList list);
  std::string coefflist_to_str(const CoeffList& list);
  std::string eq_to_str(const Equation& e);

  // Debugging aids.
  void debug_dump(proof::Proof* p);
  void debug_dump_interpolation_check(proof::Proof* p, const Term* itp);

  // Building blocks, public for tests.
  Equation* get_as_rhs(int constraint, int mark);
  Equation* get_comb(const QNumber* c1, Equation* e1, const QNumber* c2, Equation* e2);
  const Term* build_leq_term(const Equation& e, bool compare);
  const Term* build_term_from_eq_list(const CoeffList& list);
  int classify(const Term* atom);
  TheoryLit to_lit(int constraint);
  proof::Proof* get_zero_proof();
  const Equation* get_zero() const { return &zero; }
  ItpLinearTermMapper* get_mapper() const { return mapper; }

 private:
  const Term* do_get_interpolant(proof::Proof* proof);
  void handle_hyp(LaHyp* h, hsh::HashSet<const Term*>& bvars);
  void handle_fakehyp(LaFakeHyp* h, hsh::HashSet<const Term*>& bvars);
  void handle_comb(LaComb* c, hsh::HashSet<const Term*>& bvars);
  void handle_comb_imp(LaCombImp* c, hsh::HashSet<const Term*>& bvars);
  void handle_neq(LaNeq* n);
  void combine_eq_coeff_lists(const CoeffList& l1, const CoeffList& l2, CoeffList& out,
                              hsh::HashSet<const Term*>& bvars);
  CoeffList scaled(const CoeffList& l, const QNumber* c);
  CoeffList* find_list(proof::Proof* p);
  CoeffList& store_in_cache(proof::Proof* p);
  void collect_vars(const Term* t, hsh::HashSet<const Term*>& set);
  void clear_cache();
  void clear_split_cache();
  Equation* own(Equation* e)
  {
    owned_eqs.push_back(e);
    return e;
  }
  const QNumber* own_num(const QNumber& q)
  {
    owned_nums.push_back(q);
    return &owned_nums.back();
  }
  int status_of(const Term* atom, const char* what);

  // LA(Z).
  void handle_tightproof(laz::LaZTighteningProof* p, hsh::HashSet<const Term*>& bvars);
  void handle_tightproof_floor(laz::LaZTighteningProof* p, hsh::HashSet<const Term*>& bvars);
  void tighten(Equation& s, const QNumber& d);
  const Term* get_interpolant_from_laz_eqproof(laz::LaZEqSubProof* p);
  const Term* build_laz_mod_eq_term(const Equation& s);
  const Term* get_interpolant_from_laz_bb_lemma(TheoryLit l1, TheoryLit l2, TheoryLit l3, const char* what);
  const Term* do_get_laz_bb_interpolant(laz::LaZInternalBBProof* p);
  void map_laz_bb_tlit(int constraint, const LinearTerm& lt);
  LaZLeqPattern build_laz_leq_pattern(Equation& r, bool strict);
  LaZModEqPattern build_laz_mod_eq_pattern(Equation& e);
  const Term* build_laz_tight_subterm(const LaZLeqPattern& leq,
                                      const std::vector<LaZModEqPattern>& patterns, const TightValues& values);
  bool get_laz_next_tvar_values(TightValues& values);
  const Term* expand_tvars(const Equation& f);

  // Splitting.
  void split_handle_hyp(LaHyp* h, TheoryLit mixed, bool both, itp::EqItpMap* map);
  void split_handle_comb(LaComb* c, bool both);
  void split_handle_comb_imp(LaCombImp* c, bool both, itp::EqItpMap* map);
  void split_handle_fakehyp(LaFakeHyp* h, bool both);
  // The split's walk over a combination below root (proof_stack empty).
  void split_walk(proof::Proof* root, TheoryLit mixed, bool both, itp::EqItpMap* map, LaHyp** h1, LaHyp** h2);
  // A case split of the integer layer's private search, with no AB-mixed
  // equality, split case by case: a new tree over the cases' A parts.
  proof::Proof* split_bb_cases(laz::LaZInternalBBProof* root, itp::EqItpMap* map);
  std::pair<LaFakeHyp*, LaFakeHyp*> make_fake_hyp(const Term* t_a, const Term* t_b, const Term* m, LaHyp* h,
                                                  const Equation& e_a, const Equation& e_b);
  LinearTerm linear_of(int constraint);
  const Term* get_interpolant_from_split_lemma(LaEqSplitLemma* l);

  TermManager* mgr;
  Solver* solver;
  ItpLinearTermMapper* mapper;
  itp::TheoryClassifier* classifier = nullptr;
  Mode mode;
  bool laz_use_floor;
  hsh::HashMap<const proof::Proof*, CoeffList*> cache;
  int epsilon_var;
  int zero_constr;
  Equation zero;
  std::vector<proof::Proof*> proof_stack;
  std::vector<const Term*> term_stack;
  std::map<const proof::Proof*, SplitData> split_cache;
  std::vector<Equation*> owned_eqs;
  std::deque<QNumber> owned_nums;
  LaHyp* zero_proof = nullptr;
  int dump_count = 1;
  std::map<int, std::pair<QNumber, Equation*>> laz_tvars;
  std::vector<Equation*> laz_b_sums;
  hsh::HashMap<int, const Term*> bb_tlits;
  bool in_bb_proof = false;
};

// What the arithmetic solver interface gets from its maker: the mapper and
// the interpolator, made together and deleted together.
ItpBackend* make_itp_backend(LaSolverInterface* solver);

}  // namespace la
}  // namespace zolv
