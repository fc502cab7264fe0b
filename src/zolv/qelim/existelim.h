// Quantifier elimination over linear arithmetic with Booleans: the driver
// exist_elim and the two abstract pieces it composes, the projection of one
// Boolean model (Fourier-Motzkin, fmelim.h) and a Boolean simplifier.
//
// Integer variables are eliminated over the rationals: with integer
// variables in V the result is the rational relaxation of their projection,
// implied by (not equivalent to) the integer projection, e.g. exists x. 2x = y
// gives true, while over the integers it means "y is even".
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "zolv/utils/allsathook.h"
#include "zolv/utils/keys.h"
#include "zolv/utils/logger.h"
#include "zolv/utils/termination.h"

namespace zolv {
class Term;
class TermManager;
}  // namespace zolv

namespace zolv::existelim {

// The projection of one model (the literals true in it) onto the kept
// variables: out receives a conjunction the model implies.
class Projection {
 public:
  virtual ~Projection() = default;
  virtual void operator()(const std::vector<TheoryLit>& model, std::vector<TheoryLit>& out) = 0;
};

// An equivalence-preserving rewriter of Boolean structure.
class BoolSimplifier {
 public:
  // A disjunction grown one cube at a time (the all-SMT result): add
  // disjoins a cube and tells whether the disjunction is now true, get
  // gives it as a term.
  class Disjunction {
   public:
    virtual ~Disjunction() = default;
    virtual bool add(const Term* cube) = 0;
    virtual const Term* get() = 0;
  };
  // One that keeps a term and, with a simplifier, rewrites all of it at
  // each cube.
  class TermDisjunction : public Disjunction {
   public:
    TermDisjunction(TermManager* mgr, BoolSimplifier* simplifier);
    bool add(const Term* cube) override;
    const Term* get() override { return result; }

   private:
    TermManager* mgr;
    BoolSimplifier* simplifier;
    const Term* result;
  };

  virtual ~BoolSimplifier() = default;
  virtual const Term* operator()(const Term* formula) = 0;
  // A simplifier with a form of its own keeps the disjunction there, so
  // that a cube costs its own size, not the whole disjunction's.
  virtual std::unique_ptr<Disjunction> disjunction(TermManager* mgr)
  {
    return std::make_unique<TermDisjunction>(mgr, this);
  }
};

enum ExistElimAlgorithm : int { EXISTELIM_FM_ALLSMT = 0, EXISTELIM_VTS = 1 };

// Every field is set by every caller; there are no defaults.
struct ExistElimOptions {
  bool toplevel_propagation;
  bool aig_simplification;
  bool final_simplification;
  bool allsat_minimize_model;
  int max_models;  // <= 0: no limit
  bool fm_split_equalities;
};

// The all-SMT hook: projects each model, accumulates the disjunction of the
// projections and queues each projection's negation as a blocking clause.
class ExistElimCallback : public AllSatModelFoundHook {
 public:
  ExistElimCallback(TermManager* mgr, Logger* logger, Projection& proj, BoolSimplifier* simplifier, int max_models);

  bool operator()(const std::vector<TheoryLit>& model) const override;
  bool has_new_clauses() const override { return !pending.empty(); }
  void get_new_clause(std::vector<TheoryLit>& out) const override;

  const Term* get_result() const { return result->get(); }
  int get_num_models() const { return counter; }
  // True once the model limit stopped the enumeration before it ran out.
  bool limit_reached() const { return limit_hit; }
  // Writes "proj_model_<counter-1>.txt": the model as a conjunction and its
  // projection, both in SMT-LIB 2. Debugging only.
  void dump_proj(const std::vector<TheoryLit>& model, const Term* projection) const;

 protected:
  TermManager* mgr;
  Logger* logger;
  Projection& proj;
  std::unique_ptr<BoolSimplifier::Disjunction> result;
  int max_models;
  mutable int counter = 0;
  mutable std::deque<std::vector<TheoryLit>> pending;
  mutable bool limit_hit = false;
};

// exists vars. formula, as a quantifier-free formula of mgr. vars are
// uninterpreted constants (Boolean or arithmetic). An algorithm other than
// 0 and 1 raises Exception("unknown algorithm!"); every other error of the
// solver (a non-linear atom, a termination test) passes out, after every
// object of the call is released. When options.max_models stops the
// enumeration before it ends, the result is only implied by the quantified
// formula; exact (when given) tells which case it is. termination (when
// given) is polled by the enumeration and the projection.
const Term* exist_elim(TermManager* mgr, Logger* logger, const Term* formula, const std::vector<const Term*>& vars,
                       ExistElimAlgorithm algorithm, ExistElimOptions options, bool* exact = nullptr,
                       const TerminationTest* termination = nullptr);

}  // namespace zolv::existelim
