// The integer layer of linear arithmetic, beside the rational simplex: it
// checks the asserted integer equalities for integer solvability with an
// incremental Diophantine solver, rewrites the other integer constraints
// with its substitutions and tightens them (equality elimination in the
// style of Griggio's LA(Z) solver), and cuts off non-integral rational
// models: first by a bounded depth-first branch and bound with conflict
// sets and backjumping on a private copy of the simplex, then by
// branch-and-bound lemmas for the DPLL(T) engine, splitting on a cut when
// the tight constraints of the vertex have no integer solution (cuts from
// proofs, after Dillig, Dillig and Aiken). Models are those of the simplex
// that found them, completed by the Diophantine substitutions.
#pragma once

#include <cstdint>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <functional>
#include <vector>

#include "zolv/theory/la/constraintmapper.h"
#include "zolv/theory/la/deltanumber.h"
#include "zolv/theory/la/diophantine.h"
#include "zolv/theory/la/lasolver.h"
#include "zolv/theory/la/lazproof.h"
#include "zolv/theory/la/termmapper.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/keys.h"
#include "zolv/utils/lbool.h"
#include "zolv/utils/logger.h"
#include "zolv/utils/termination.h"

namespace zolv {
class Term;
class TermManager;
namespace itp {
class GroupClassifier;
}
}  // namespace zolv

namespace zolv::laz {

// Artificial variables drawn from the term mapper's variable counter.
class TermMapperFreshVarProvider : public FreshVarProvider {
 public:
  explicit TermMapperFreshVarProvider(la::LinearTermMapper* m) : term_mapper_(m) {}
  int new_var() override;
  void free_var(int v) override { free_vars_.push_back(v); }

  la::LinearTermMapper* term_mapper_;
  std::vector<int> free_vars_;
};

// The integer-variable test of model mutation: not eliminated by the
// Diophantine system, and artificial or of integer type. When the model is
// the simplex's own (substitutions not applied), eliminated variables keep
// their simplex values and are tested like the others.
struct IntVarTest {
  TermManager* mgr;
  la::LinearTermMapper* mapper;
  const DiophantineSystem* dioph;
  bool substitutions_apply = true;
  bool operator()(int v) const;
};

class Solver {
 public:
  typedef std::vector<std::pair<std::string, std::string>> Stats;

  // Hash and equality of integer equations (entries in order, constant).
  struct Equation_hash_eq {
    std::size_t operator()(const Equation& e) const;
    bool operator()(const Equation& a, const Equation& b) const;
  };

  // One level of the internal search; left and right turn negative once
  // taken (right also when a backjump skips it).
  struct BBFrame {
    int var = 0;
    int left = 0;
    int right = 0;
    hsh::HashSet<int> conflict;
  };

  // Average number of non-integral variables after branching on a
  // variable. Only the first pair is ever filled; a pair without samples
  // gives no score, never a score of 0.
  struct BBVarScore {
    std::uint64_t violated_sum1 = 0, violated_sum2 = 0, samples1 = 0, samples2 = 0;
    double operator()() const;
    bool has_samples() const { return samples1 != 0 || samples2 != 0; }
  };

  Solver(Configuration::Theory::La* config, TermManager* mgr, Logger* logger, la::Solver* la_solver,
         la::LinearTermMapper* mapper, la::ConstraintMapper* constraint_mapper);
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  void set_logger(Logger* l) { logger_ = l; }
  void set_termination_test(const TerminationTest* t);
  // A "LAZ" line at level; the caller streams the rest and endlog.
  Logger& log(int level);

  void notify_pushed_constraint(int id);
  // Right after the simplex popped id.
  void pop_constraint(int id);
  void retract_constraint(int id);
  // The lemmas given inside a backtrack point go with its pop: their memos
  // go too, or the lemma is never given again.
  void push_backtrack_point() { lemma_memo_marks_.push_back(lemma_memos_.size()); }
  void pop_backtrack_point();
  // The conflict's constraint ids (swapped into *out); false when none.
  bool get_conflict(std::vector<int>* out);
  // The conflict's proof with its reference handed over, or null.
  proof::Proof* get_conflict_proof();
  const Term* get_term_for_var(int var);
  void mark_extended_bb_constraint(const Term* atom);
  void get_stats(Stats& out) const;

  // Branch and bound.
  bool model_is_integral();
  bool model_is_integral(bool include_substituted);
  bool branch_and_bound(const hsh::HashSet<TheoryLit>& split_atoms, itp::GroupClassifier* classifier);
  bool get_branch_and_bound_clause(std::vector<const Term*>* out, bool* extended);
  void build_branch_and_bound_clause_from_var();
  void build_branch_and_bound_clause_from_unsat_proof();
  void build_branch_and_bound_clause_from_defining_constraint();
  bool build_branch_and_bound_clause_from_mixed(itp::GroupClassifier* classifier);
  void set_extended_sum_split(const Term* s, const QNumber& f);
  // A split on the integer sum an artificial variable of the substitutions
  // stands for, where that sum is fractional: a split on an eliminated
  // variable moves the lattice's parameters by a fraction (x = a + 683 t
  // moves t by 1/683), and the search walks x through its range.
  // Without equality elimination the asserted integer equations are
  // solved into defining_system_ for it alone.
  bool build_branch_and_bound_clause_from_artificial(const DiophantineSystem& sys, itp::GroupClassifier* classifier);
  // A parameter z of sys as its sum over the variables it was made from
  // (with the constant); false when a definition is missing.
  bool expand_parameter(const DiophantineSystem& sys, int z, Equation* sum);
  // The same for every artificial variable of a sum.
  bool expand_parameters(const DiophantineSystem& sys, Equation* sum);
  bool equation_is_good_for_bb(int slack) const;
  bool var_is_good_for_bb(int var) const;

  // Cuts from proofs.
  void identify_defining_constraints(la::Solver* simplex);
  bool defining_constraints_infeasible();
  bool good_unsat_proof();
  // Whether every variable of the cut is bounded on both sides in the
  // simplex: a split on a cut along an unbounded direction moves the vertex
  // outward, and the search follows it without end.
  bool cut_in_box(la::Solver* simplex) const;
  // Whether the lemma path met the cut twice before. A cut that follows the
  // vertex outward has a new constant at every step; the same cut again and
  // again means the search keeps returning to one infeasible face (an
  // integer-infeasible strip along an unbounded direction, 16x - 16y = 6
  // from tight bounds), which only the cut removes: without it branching
  // walks the strip away. (Splitting at the second meeting gave longer
  // tails on unbounded problems.)
  bool cut_met_again();
  // classifier: an itp::AtomClassifier, or null without interpolation.
  bool compatible_unsat_proof(itp::GroupClassifier* classifier);
  // Consumes one reference of p; the rewritten proof has one for the caller.
  // Throws zolv::Exception on a node kind it does not know.
  proof::Proof* get_tightening_proof(proof::Proof* p);
  // The tightening node of the false tightening under key 0.
  proof::Proof* false_tightening_proof();
  // The factor by which the equation of c multiplies its linear term, or 0
  // when the equation is no multiple of it (a strict bound rounded).
  QNumber equation_scale(int c);
  // Takes over p as the proof of the current conflict.
  void set_conflict_proof(proof::Proof* p);
  void store_in_tightening_cache(int source, int tightened) { tightening_cache_[source] = tightened; }

  // Internal branch and bound: 1 integral model (kept in bb_simplex_),
  // 0 gave up, -1 conflict in conflict_. limit 0 is no limit.
  int internal_bb(const hsh::HashSet<TheoryLit>& split_atoms, unsigned limit);
  bool internal_bb_init(const hsh::HashSet<TheoryLit>& split_atoms);
  void internal_bb_deinit();
  bool internal_bb_branch(bool use_cuts);
  int internal_bb_pick_variable();
  // The split of the private search on a fractional parameter's sum (with
  // proofs, where the parameter itself is not split): the sum and k of
  // sum <= k | sum >= k + 1.
  bool internal_bb_parameter_split(Equation* sum, QNumber* k);
  bool internal_bb_model_is_integral();
  unsigned internal_bb_limit() const;
  // The split of the private search across a strip that a tight row with
  // huge coefficients holds the vertex of simplex on: d.x <= f | d.x >=
  // f + 1 for the row's short direction d (short_strip_direction).
  // Artificial variables count as integers only without proofs. Failing
  // that (or alone, moderate_only), a row over variables of the problem
  // with coefficients from 2^16 and a direction shorter by 2^10: two such
  // rows nearly parallel make a wedge whose lattice points lie far out,
  // which splits on single variables walk one value at a time. A row of
  // such huge coefficients is first split on its coarse part
  // (coarse_part_direction); in the main search (moderate_only) a row of
  // smaller ones on a band (band_direction).
  bool strip_direction_split(la::Solver* simplex, Equation* d, QNumber* f, bool moderate_only = false);
  // The coarse part of an integer row over its gcd g, when the remaining
  // (fine) variables are boxed and move the row by at most g over their
  // boxes, and the coarse part over g is fractional at the vertex: d and
  // the floor f of d.x. The row holds d.x to a few values.
  bool coarse_part_direction(la::Solver* simplex, const Equation& row, Equation* d, QNumber* f);
  // The width hi - lo of the band lo <= a.x <= hi that the stacked
  // constraint c and another stacked one over the same sum make.
  bool band_width(la::Solver* simplex, int c, QNumber* w);
  // A band over the integer row (the stacked constraint c times scale)
  // whose short direction d takes at most a few values across it (the
  // row is a multiple of d plus a part that the box keeps small), where
  // the box is wide along d: d and the floor f of d.x, which is
  // fractional at the vertex.
  bool band_direction(la::Solver* simplex, int c, const Equation& row, const QNumber& scale, Equation* d,
                      QNumber* f);
  // The short direction d of the integer row (with the floor f of d.x at
  // the values value_of gives) when the row's coefficients are huge next
  // to d's and d.x is fractional. A direction along one variable whose
  // value is integral leaves that variable out (it is held by the strip)
  // and the rest is reduced again; one whose value is fractional is the
  // answer only when single. Moderate: the part across the row weighs
  // less, and the margin is smaller (strip_direction_split).
  bool short_strip_direction(const Equation& row, const std::function<bool(int, la::DNumber*)>& value_of,
                             bool single, Equation* d, QNumber* f, bool moderate = false);

  // Equality elimination.
  bool check_equalities();
  // Without elimination: each asserted integer equation alone, and each
  // that the mixed equations leave over integers, passes the gcd test
  // (a x + b y = k with gcd(a, b) not dividing k has no integer solution,
  // which branch and bound finds only by walking the strip between its
  // bounds). False with conflict_ set.
  bool check_single_equalities();
  // Records c (at stack position pos) among the tightest bounds of its
  // primitive sum; two that meet are an equation for dioph_, two that
  // leave no integer between them a conflict (false, conflict_ set).
  struct SumBound {
    QNumber k;
    int c = 0;
    // A bound over reals, read over integers through the mixed pivots.
    bool substituted = false;
    // Read through dioph_'s substitutions: c and the constraints of the
    // equations used (sorted).
    std::vector<int> sources;
  };
  // Upper, then lower bound of each primitive sum.
  typedef hsh::HashMap<Equation, std::pair<SumBound, SumBound>, Equation_hash_eq, Equation_hash_eq> SumBounds;
  // The asserted equations with real variables, their reals eliminated in
  // stack order: pivot j gives real vars[j] as a sum over none of the
  // earlier pivots' reals, from sources[j]; the rows left over integers
  // alone follow with their sources.
  struct MixedElimination {
    std::vector<Equation> pivots;
    std::vector<int> vars;
    std::vector<std::vector<int>> sources;
    std::vector<std::pair<Equation, std::vector<int>>> int_rows;
  };
  void eliminate_mixed_reals(const std::vector<int>& mixed, MixedElimination* out);
  // The integer form of bound c over reals with the pivots' reals
  // replaced (as get_equation gives it), when only integers are left.
  bool bound_over_integers(int c, const MixedElimination& reals, Equation* out);
  // reals: the pivots a bound over reals is read through (see SumBound).
  bool note_bound(int c, std::size_t pos, SumBounds* bounds, const MixedElimination& reals);
  // The same for an integer bound read through dioph_'s substitutions,
  // whose gcd may round it further: a sum 4x + 3y - 2z in [-3, -1] with
  // y = -2w substituted is 2x - z - 3w = -1 over the integers, which its
  // own bounds never meet at. The pairs go to their own map (through).
  // With proofs it asks for the split at the rounded bound instead.
  bool note_substituted_bound(int c, std::size_t pos, const Equation& e, SumBounds* through);
  // Adds p = k to dioph_ as the equation implied by sources (stack
  // position pos), unless an equation of a later position is there (then
  // order_skip_ notes pos).
  bool add_implied_equation(const Equation& p, const QNumber& k, std::vector<int> sources, std::size_t pos);
  // The lowest position of an implied equation left out because dioph_
  // held later ones (SIZE_MAX: none).
  std::size_t order_skip_ = SIZE_MAX;
  // Pairs read through substitutions that met before the walk reached the
  // equations the substitutions came from.
  struct MetThrough {
    Equation p;
    QNumber k;
    std::vector<int> sources;
  };
  std::vector<MetThrough> met_through_;
  // A sum held in [lo, up] by the constraints together.
  struct NarrowStrip {
    Equation sum;
    QNumber lo, up;
  };
  // A split and the sum it splits.
  struct ProbedSplit {
    std::vector<const Term*> lits;
    const Term* sum = nullptr;
  };
  // Integer bounds that the other constraints hold at their value: S <= k
  // whose S <= k - 1 the rationals refute is S = k over the integers,
  // though no single constraint bounds S from below (2 <= x < y < z <= 4
  // fixes all three). Without the equation the substitutions leave the
  // line those bounds fix free, and branching walks it one lattice point
  // at a time, where the lattice points may lie far apart. Probed on the
  // simplex for the bounds the vertex meets; each equation found goes to
  // out with the stack position of its last source. A fractional sum held
  // in a strip narrower than its asserted bounds goes to strip (the
  // first), for the split that halves it. False with conflict_ set when
  // the bounds fix a sum at no integer. With proofs, which have no step
  // for such an equation, the first bound found gives instead the split
  // S >= k or S <= k - 1 to split (S >= k first: with S <= k it is a pair
  // that meets; the rationals refute the other side).
  // With proofs, the private search once more as without them, for a
  // model only: 1 with a model, else 0.
  int internal_bb_model_only(const hsh::HashSet<TheoryLit>& split_atoms);
  bool probe_tight_bounds(std::vector<std::pair<std::size_t, MetThrough>>* out, NarrowStrip* strip,
                          ProbedSplit* split);
  static constexpr int probes_per_check = 32;
  // The checks to pass over before the next probes, and the period that
  // doubles with each round that finds nothing.
  unsigned probe_wait_ = first_probe_wait;
  // Splits recur a while first: most searches end by branching alone.
  static constexpr unsigned first_probe_wait = 16;
  unsigned probe_period_ = 1;
  static constexpr unsigned max_probe_period = 64;
  // The sources found for each probed bound while no atom was retracted.
  hsh::HashMap<int, std::vector<int>> probed_sources_;
  // The split of a sum over integers between its bounds lo < up at their
  // middle, when they are at most narrow_strip_width apart.
  void note_narrow_split(const Equation& p, const QNumber& lo, const QNumber& up);
  // The same for a sum read through the substitutions (over their
  // parameters) whose coefficients space its lattice points out: a bounded
  // variable with few values on the lattice holds the parameters in such
  // a strip, which branching walks one point each, where halving it fixes
  // the variable and the equation goes to the substitutions. The split is
  // over the variables the sum stands for; asked for once the private
  // search has run out of branches eight times in a row.
  void note_narrow_through_split(const Equation& p, const QNumber& lo, const QNumber& up);
  static constexpr long narrow_strip_width = 64;
  lbool check_substitute_equalities(const hsh::HashSet<TheoryLit>& split_atoms, bool allow_internal_bb);
  Equation* get_equation(int c);
  la::LinearTerm& get_linear_term(int c);
  void set_linear_term(int c, const la::LinearTerm& t);
  const Term* get_term(const QNumber& n);
  static bool eval_to_zero(la::Solver* la, const Equation& e);

  // Models. The model operations except the abstract value reads throw
  // zolv::Exception when no integral model is known.
  void build_model(const std::vector<la::Equation>& eqs, bool provisional = false);
  bool get_model_value(int var, QNumber* value);
  // allow_mutation false keeps the abstract model as the check left it.
  void build_abstract_model(const hsh::HashSet<const Term*>& interface_terms, bool allow_mutation = true);
  bool get_abstract_model_value(int var, la::DNumber* value);
  bool equal_in_model(int a, int b);
  // The main simplex's disequalities that the integral model meets exactly.
  // The rational model would keep them apart by an infinitesimal step, which
  // moves the integer variables behind them off the integers: such a
  // disequality needs its split into two strict sides.
  std::vector<int> unplaced_disequalities();

  bool is_int_var(int var) const;
  std::uint64_t next_random();

  const Configuration::Theory::La* config_;
  TermManager* mgr_;
  Logger* logger_;
  la::Solver* la_solver_;
  la::LinearTermMapper* mapper_;
  la::ConstraintMapper* constraint_mapper_;
  FreshVarProvider* fresh_var_provider_;
  const TerminationTest* termination_test_ = nullptr;
  bool proofs_enabled_ = false;
  proof::Proof* conflict_proof_ = nullptr;
  bool conflict_proof_ready_ = false;
  std::vector<int> violated_vars_;
  std::vector<int> candidate_eq_vars_;
  hsh::HashMap<int, Equation*> equation_cache_;
  DiophantineSystem dioph_;
  // The simplex stack position of each equation of dioph_, in the order
  // they were added: an equation leaves dioph_ when the stack shrinks
  // below its position.
  std::vector<std::size_t> dioph_positions_;
  int model_state_ = 0;
  // The private model of state 3 was found on the constraints asserted
  // now (nothing pushed, popped or retracted since).
  bool bb_model_kept_ = false;
  // dioph_'s model was taken when the model of states 1 and 3 was found,
  // before the delayed constraints were popped.
  bool dioph_model_taken_ = false;
  bool dioph_changed_ = false;
  // Equations that two opposite bounds of one integer sum imply (S <= k
  // and S >= k), in dioph_ under ids of their own: an implied id stands for
  // its two bounds wherever dioph_ names its sources. Without them a value
  // fixed by bounds is a free variable to the substitutions, and the strips
  // it cuts through are crossed by branching along unbounded directions.
  // Taken in once a split would go along a variable not bounded on both
  // sides (inside a box branching ends by itself).
  bool implied_equations_ = false;
  unsigned unbounded_splits_ = 0;
  unsigned bounded_splits_ = 0;
  // Equality elimination is on, by the option or because splits along
  // unbounded directions recurred without it (implied_equations_): branch
  // and bound alone need not end on an unbounded integer-infeasible
  // problem, and the substitutions only ever add conflicts that hold.
  bool eliminating() const { return config_->laz_equality_elimination || implied_equations_; }
  // A fractional integer variable of the simplex lacks a lower or an upper
  // bound.
  bool fractional_var_unbounded() const;
  // The constraints each implied equation follows from (two bounds, and
  // the equations a substitution read them through).
  hsh::HashMap<int, std::vector<int>> implied_sources_;
  // With proofs an implied equation has no step of its own: the bounds
  // that meet give the lemma (not S <= k) or (not S >= k) or S = k
  // instead, whose equation atom then enters dioph_ as an asserted one,
  // and bounds with no integer between give the split S <= k or
  // S >= k + 1. Built by branch_and_bound, once per pair of bounds.
  std::vector<const Term*> bound_lemma_;
  // The sum's interpolation groups are checked when the lemma is built.
  const Term* bound_lemma_sum_ = nullptr;
  void note_bound_lemma(const Equation& p, const QNumber& k, int up, int lo, bool meet);
  // A bound over reals that the mixed pivots read as S <= k (upper) or
  // S >= k over integers, meeting or crossing the opposite bound of S: the
  // split S <= k or S >= k + 1 (S >= k or S <= k - 1), valid over the
  // integers, makes it an integer atom of its own (the other side
  // contradicts the bound over the rationals), and the pair then gives
  // the implied equation or the conflict. Without it the relaxation along
  // the reals stays open and branching on single integers climbs for ever
  // (2 r = x, 0 < r - y < 1 and -1/2 < r - z < 1/2 leave 2 (z - y) = 1).
  void note_substituted_split(const Equation& p, const QNumber& k, bool upper);
  bool bound_lemma_substituted_ = false;
  // The same for an equation over integers that the mixed equations
  // sources leave once their reals are eliminated (row = 0): the lemma
  // (not e1) or ... or S = k puts the lattice of S into dioph_, where
  // branching on single integers walks the strip that the reals fix
  // (r = i + 3j with a fractional r moves j by 1/3 a split).
  void note_mixed_lemma(const Equation& row, std::vector<int> sources);
  std::vector<int> bound_lemma_sources_;
  std::uint64_t bound_lemma_key_ = 0;
  std::set<std::vector<int>> mixed_lemmas_;
  // The last split of each sum the parameters' splits go along, and how
  // many times in a row it moved one value the same way.
  struct SplitWalk {
    QNumber last;
    int dir = 0;
    int run = -1;
  };
  hsh::HashMap<Equation, SplitWalk, Equation_hash_eq, Equation_hash_eq> split_walks_;
  // The splits on single variables, for the walks one unit a split: once
  // a variable has walked, the tight bounds are probed.
  hsh::HashMap<int, SplitWalk> var_walks_;
  bool walked_ = false;
  static constexpr int walk_steps = 3;
  QNumber galloped_split(const Equation& sum, const QNumber& f);
  // The integer sums split by build_branch_and_bound_clause_from_mixed
  // without proofs, with the number of splits.
  hsh::HashMap<Equation, int, Equation_hash_eq, Equation_hash_eq> mixed_split_sums_;
  // The pairs of bounds whose lemma was given.
  std::set<std::uint64_t> bound_lemma_pairs_;
  // Every memo above, in the order given (an empty sources: the pair key),
  // and where each open backtrack point starts in it.
  struct LemmaMemo {
    std::vector<int> sources;
    std::uint64_t key;
  };
  std::vector<LemmaMemo> lemma_memos_;
  std::vector<std::size_t> lemma_memo_marks_;
  void forget_lemma_memo(const LemmaMemo& m);
  const Term* negated_lit(TheoryLit l) const;
  std::map<std::vector<int>, int> implied_ids_;
  // ids with every implied id replaced by its two bounds.
  void expand_implied(std::vector<int>* ids) const;
  // The equations with real variables the last mixed check passed on.
  std::vector<int> mixed_checked_;
  // Its reals eliminated (MixedElimination).
  std::vector<Equation> mixed_pivots_;
  std::vector<int> mixed_pivot_vars_;
  std::vector<std::vector<int>> mixed_pivot_sources_;
  int substitution_cursor_ = -1;
  // The last substitution step asserted the tightened form of every
  // constraint in substitution_checked_ and the simplex met them all.
  bool substitution_round_ok_ = false;
  hsh::HashSet<int> substitution_checked_;
  std::vector<const Term*> bb_clause_;
  bool bb_clause_extended_ = false;
  hsh::HashSet<int> bb_constraints_;
  hsh::HashSet<int> extended_bb_constraints_;
  std::vector<int> conflict_;
  std::vector<QNumber> conflict_coeffs_;
  hsh::HashMap<QNumber, const Term*, Hasher<QNumber>> number_terms_;
  hsh::HashMap<int, la::LinearTerm> linear_terms_;
  hsh::HashMap<int, int> tightening_cache_;
  hsh::HashMap<int, std::vector<int>> derived_sources_;
  // The tightenings told for each source constraint while their ids live:
  // a round after the cache was cleared takes the same id for the same
  // bound, so the told constraints do not grow with the rounds.
  hsh::HashMap<int, std::vector<int>> tightenings_of_;
  hsh::HashMap<int, int> tightening_source_;
  std::uint64_t rng_state_ = 0;
  unsigned long num_equational_conflicts_ = 0;
  unsigned long num_eq_elim_conflicts_ = 0;
  unsigned long num_internal_bb_calls_ = 0;
  unsigned long num_internal_bb_timeouts_ = 0;
  // Private searches in a row that ran out of branches.
  unsigned bb_timeouts_in_a_row_ = 0;
  // Splits on single variables of the main search since the last pop.
  unsigned var_splits_ = 0;
  unsigned long num_internal_bb_conflicts_ = 0;
  unsigned long num_internal_bb_branches_ = 0;
  unsigned long num_bb_lemmas_ = 0;
  unsigned long num_extended_bb_lemmas_ = 0;

  hsh::HashMap<int, Equation*> defining_constraints_;
  DiophantineSystem defining_system_;
  QNumber cut_alpha_;
  // The largest coefficient among the constraints alpha counts.
  QNumber cut_max_coeff_;
  std::vector<int> unsat_proof_ids_;
  Equation cut_eq_;
  QNumber cut_gcd_;
  int cuts_countdown_ = 1;
  int cuts_period_ = 2;
  hsh::HashMap<int, std::pair<QNumber, std::vector<QNumber>>> tightening_data_;
  hsh::HashMap<proof::Proof*, proof::Proof*> tightening_proof_memo_;

  std::vector<BBFrame> bb_frames_;
  hsh::HashMap<int, BBVarScore> bb_var_scores_;
  std::vector<int> bb_fresh_constraints_;
  la::ConstraintMapper* bb_cmapper_ = nullptr;
  la::Solver* bb_simplex_ = nullptr;
  // Variable ids at or above this were made by the private search.
  int bb_var_limit_ = 0;
  std::vector<int> bb_pushed_constraints_;
  hsh::HashMap<int, proof::Proof*> bb_attached_proofs_;
  hsh::HashSet<Equation, Equation_hash_eq, Equation_hash_eq> bb_seen_cuts_;
  // The short directions of rows met so far (empty: none), keyed by the
  // row without its constant.
  hsh::HashMap<Equation, Equation, Equation_hash_eq, Equation_hash_eq> strip_directions_;
  // The same for moderate rows.
  hsh::HashMap<Equation, Equation, Equation_hash_eq, Equation_hash_eq> moderate_strip_directions_;
  // Cuts outside a box met by the lemma path so far (divided by their gcd),
  // with the number of meetings (cut_met_again).
  hsh::HashMap<Equation, int, Equation_hash_eq, Equation_hash_eq> lemma_seen_cuts_;
  std::vector<std::pair<int, std::vector<int>>> redundancy_records_;
  hsh::HashMap<int, QNumber> redundancy_values_;
  // The one-sided variables' values from the private simplex's abstract
  // values: what theory combination compares, and what a model build
  // keeps apart. Kept current from the check that found the private model.
  void compute_abstract_redundancy_values();

 private:
  bool is_integer_constraint(int c);
  // lt over integers alone with integral coefficients, a strict bound
  // moved to the next integer (get_equation); false when a variable is no
  // integer one or lt is a disequality or empty.
  bool integer_form(const la::LinearTerm& lt, Equation* e) const;
  int reusable_tightening(int source, const la::LinearTerm& t, const std::vector<int>& told_now);
  void forget_tightenings(int id);
  bool bb_model_value(int var, QNumber* value) const;
  // Fills redundancy_values_ from the records, reading the other
  // variables' values with value_of (false: no value, the entry is
  // skipped).
  void compute_redundancy_values(const std::function<bool(int, la::DNumber*)>& value_of);
  lbool run_internal_bb(const hsh::HashSet<TheoryLit>& split_atoms, bool allow);
  void bb_take_conflict();
  proof::Proof* bb_branch_proof(int l, int r);
  void bb_attach_proof(int id, proof::Proof* p);
  const Term* sum_term(const la::Equation& e, bool start_with_zero);
  void report_dioph_conflict();
  // The equations with real variables, their reals eliminated: an
  // equation left over integers alone must pass the divisibility test
  // (after dioph_'s substitutions). False with conflict_ set. done: the
  // elimination of the equations asserted now, when already made.
  bool check_mixed_equalities(bool system_changed, MixedElimination* done = nullptr);
  // The asserted equations with real variables, in stack order.
  std::vector<int> mixed_equations(bool* has_int);
  bool artificial_vars_clobbered() const;
  std::size_t stack_size() const;
};

}  // namespace zolv::laz
