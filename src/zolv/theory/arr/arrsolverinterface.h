// The array theory solver as the theory manager sees it: an extension of
// EUF that holds one inner array procedure, chosen by "theory.arr.mode"
// (0 lazy axiom instantiation over EUF's E-graph, 1 lemmas on demand with
// an E-graph of its own), and turns the lemmas into clauses that the DPLL
// engine learns and may retract.
#pragma once

#include <utility>
#include <vector>

#include "zolv/theory/arr/arrsolver.h"
#include "zolv/theory/arr/arrsolverbase.h"
#include "zolv/theory/slotsolvers.h"
#include "zolv/theory/theorymanager.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/proof.h"

namespace zolv {

namespace arr {
class ArraySolverLOD;

// An array lemma in a proof; it has no premises.
class ArrLemmaProof : public proof::Proof {};
}  // namespace arr

class ArrSolverInterface : public arr::ArrSolverBase, public ArrSolverFront {
 public:
  struct ArrayLemmaInfo {
    std::uint64_t key = 0;
    unsigned kind = 0;  // 1 write, 2 read-over-write, 4 extensionality, 8 constant array
    std::uint64_t id = 0;
    unsigned flags = 0;
    const Term* term1 = nullptr;
    const Term* term2 = nullptr;
    // As the engine's lemma record: literals only propagated.
    std::uint32_t undecided = 0;
    ArrayLemmaInfo() = default;
    ArrayLemmaInfo(const arr::Solver::WriteLemma& l, std::uint64_t id, unsigned f)
        : key(id), kind(1), id(id), flags(f), term1(l.write), term2(l.index)
    {
    }
    ArrayLemmaInfo(const arr::Solver::RoWLemma& l, std::uint64_t id, unsigned f)
        : key(id), kind(2), id(id), flags(f), term1(l.write), term2(l.index)
    {
    }
    ArrayLemmaInfo(const arr::Solver::ExtLemma& l, std::uint64_t id, unsigned f)
        : key(id), kind(4), id(id), flags(f), term1(l.first), term2(l.second)
    {
    }
    ArrayLemmaInfo(const arr::Solver::ConstLemma& l, std::uint64_t id, unsigned f)
        : key(id), kind(8), id(id), flags(f), term1(l.first), term2(l.second)
    {
    }
    const char* kind_name() const;
  };

  // euf is the equality solver (slot 0); mode 0 works on its E-graph.
  ArrSolverInterface(Configuration::Theory::Arr* config, TermManager* mgr, TheorySolver* euf);
  ~ArrSolverInterface() override;

  // Mode 0 keeps it only with "model_generation" on.
  void set_model_computer(arr::ModelComputer* mc) override;
  void share_model_terms() override;

  const char* get_name() const override { return "arr"; }
  bool is_euf_extension() const override { return true; }
  void set_logger(Logger* l) override;
  void set_termination_test(const TerminationTest* t) override;
  Stats get_stats() const override;
  bool is_alien(const Term* t) override;
  std::pair<bool, bool> tell_atom(const Term* atom) override;
  void retract_atom(const Term* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  bool assume(TheoryLit l) override;
  bool assume(TheoryEq*) override { return true; }
  bool check(bool approx) override;
  bool equal_in_model(const Term* a, const Term* b) override;
  ModelKey model_key(const Term* term, std::uint64_t* key) override;
  bool has_lemmas() override;
  LemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void*) override { return new arr::ArrLemmaProof(); }
  bool lemmas_are_axiom_instances() const override { return true; }
  void get_conflict(std::vector<TheoryLit>& out) override;
  void retract_lemma(void* id) override;
  void build_abstract_model() override {}
  void build_model() override;
  const Term* get_model_value(const Term* t) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;

  bool should_own(const Term* atom) const;
  // Whether a told atom bypasses the axiom-instantiation solver.
  bool skips_inner(const Term* atom) const;
  bool has_atom(const Term* atom) const { return handled_atoms.find(atom) != handled_atoms.end(); }
  void retract_lemmas();

  int get_mode() const { return mode; }
  arr::Solver* get_inst_solver() const { return inst_solver; }
  arr::ArraySolverLOD* get_lod_solver() const { return lod_solver; }
  std::size_t num_pending() const { return pending_lemmas.size(); }
  const hsh::HashMap<std::uint64_t, ArrayLemmaInfo>& get_lemma_infos() const { return lemma_infos; }

 private:
  bool do_check_normal(bool approx);
  bool create_write_lemmas(const std::vector<arr::Solver::WriteLemma>& v, unsigned flags,
                           arr::Solver::ArrayStats& st);
  bool create_row_lemmas(const std::vector<arr::Solver::RoWLemma>& v, unsigned flags, arr::Solver::ArrayStats& st);
  bool create_ext_lemmas(const std::vector<arr::Solver::ExtLemma>& v, unsigned flags, arr::Solver::ArrayStats& st);
  // The pure-literal test: every disequality the record stands for occurs
  // only positively, so the record is not instantiated.
  bool ext_only_positive(const arr::Solver::ExtLemma& l) const;
  bool create_const_lemmas(const std::vector<arr::Solver::ConstLemma>& v, unsigned flags,
                           arr::Solver::ArrayStats& st);
  Logger& log(int level);
  bool is_true(const Term* t) const;
  bool is_false(const Term* t) const;

  int mode;
  arr::Solver* inst_solver = nullptr;
  arr::ArraySolverLOD* lod_solver = nullptr;
  std::uint64_t lemma_counter = 0;
  hsh::HashMap<std::uint64_t, ArrayLemmaInfo> lemma_infos;
  std::vector<std::pair<std::vector<TheoryLit>, ArrayLemmaInfo>> pending_lemmas;
  hsh::HashSet<const Term*> write_lemma_atoms;
  hsh::HashSet<const Term*> handled_atoms;
};

// The manager's solver factory with the array front in slot 4 and the
// cardinality checker of zolv/theory/euf; other slots are left to the
// factory it wraps.
class ArrSolverFactory : public TheoryManager::SolverFactory {
 public:
  explicit ArrSolverFactory(const TheoryManager::SolverFactory* base) : d_base(base) {}
  TheorySolver* make(int slot, Configuration::Theory* config, TermManager* manager, DpllSolver* dpll,
                     TheorySolver* euf) const override;
  CardinalityCheckerBase* make_cardinality_checker(euf::Solver* egraph) const override;

 private:
  const TheoryManager::SolverFactory* d_base;
};

}  // namespace zolv
