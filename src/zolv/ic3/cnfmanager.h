// Clauses of and-inverter graph edges for a back end, made on demand and
// remembered per node: one variable per node (cut-based conversion), or two
// per node for three-valued reasoning (dual rail: a true rail and a false
// rail, both false meaning unknown; Tseitin conversion over wide and-gates).
// The theory variant gives graph leaves that stand for theory atoms the
// solver's own proxy variable.
#pragma once

#include <vector>

#include "zolv/ic3/ic3sat.h"
#include "zolv/ic3/smtmodelmanager.h"
#include "zolv/utils/hashmap.h"

namespace zolv::ic3 {

class CnfManager {
 public:
  // Labels the constant true with a new variable forced true (in dual
  // rail, the next variable is its false rail, forced false).
  CnfManager(ModelManager* model, IC3SatSolver* solver, bool dual_rail);
  virtual ~CnfManager() = default;
  CnfManager(const CnfManager&) = delete;
  CnfManager& operator=(const CnfManager&) = delete;

  // The literal of an edge, clausifying the part of its cone not done yet.
  // Dual rail: the true rail of the edge (the false rail of its node for a
  // negated edge).
  virtual SatLit clausify(Expr e);
  // satLit_Undef for an edge never clausified.
  SatLit lookup(Expr e) const;
  // Drops the node's label; its clauses stay in the solver.
  void forget(Expr e) { d_labels.erase(e & ~Expr(1)); }
  bool dual_rail() const { return d_dual; }
  // With false, the variables of and-gates made from now on are never
  // branched on: every gate clause set here defines the gate both ways, so
  // deciding the leaves assigns every gate by propagation.
  void set_gate_decisions(bool yes) { d_gate_decisions = yes; }

  // The receiver of the graph's conversions.
  struct ClauseSink {
    explicit ClauseSink(CnfManager* m) : owner(m) {}
    int lit(Expr node) const
    {
      auto it = owner->d_labels.find(node);
      return it == owner->d_labels.end() ? 0 : it->second;
    }
    int give(Expr node);
    void emit(const std::vector<int>& clause);
    void set_root(int l) { result = owner->d_dual && l < 0 ? -l + 1 : l; }
    void note_cut_limit(std::size_t) {}
    void note_cuts(std::size_t) {}

    CnfManager* owner;
    SatLit result = satLit_Undef;
  };

 protected:
  friend struct ClauseSink;
  int label_gate(Expr node);
  void end_dr_clause(const std::vector<int>& clause);

  ModelManager* d_model;
  AigManager* d_aig;
  IC3SatSolver* d_solver;
  bool d_dual;
  bool d_gate_decisions = true;
  hsh::HashMap<Expr, int> d_labels;
  std::vector<SatLit> d_clause, d_second;
};

class SmtCnfManager : public CnfManager {
 public:
  SmtCnfManager(SmtModelManager* model, IC3SmtSolver* solver);
  SatLit clausify(Expr e) override;

  struct SmtClauseSink : ClauseSink {
    explicit SmtClauseSink(SmtCnfManager* m) : ClauseSink(m), smt(m) {}
    // A leaf standing for a theory atom gets the solver's proxy of the
    // atom, made outside any temporary group.
    int give(Expr node);
    SmtCnfManager* smt;
  };

 private:
  SmtModelManager* d_smt_model;
  IC3SmtSolver* d_smt;
};

}  // namespace zolv::ic3
