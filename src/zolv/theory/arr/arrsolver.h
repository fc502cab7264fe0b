// Arrays by lazy axiom instantiation over the equality solver's E-graph:
// the solver keeps tables of the array terms it was told (arrays, writes,
// reads per array, constant arrays) and, when the front asks, produces
// instances of the write, read-over-write, extensionality and
// constant-array axioms that the current E-graph classes call for. It
// never decides anything itself; the front turns the records into clauses.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "zolv/terms/term.h"
#include "zolv/theory/arr/arrmodelcomputer.h"
#include "zolv/theory/arr/arrsolverbase.h"
#include "zolv/theory/euf/eufsolver.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/logger.h"
#include "zolv/utils/termination.h"

namespace zolv {

class TermManager;

namespace arr {

class Solver : public ArrSolverBase {
 public:
  struct ArrayStats {
    std::uint64_t write_added = 0, write_removed = 0, row_added = 0, row_removed = 0, ext_added = 0,
                  ext_removed = 0, wit_execs = 0, wit_impact = 0, nonlinear_execs = 0, nonlinear_impact = 0,
                  ext_arg_execs = 0, ext_arg_impact = 0, foreign_execs = 0, foreign_impact = 0, row_type1 = 0,
                  row_type2 = 0, const_added = 0, const_removed = 0;
  };

  // read(write, index) = the written value.
  struct WriteLemma {
    const Term* write;
    const Term* index;
    bool operator==(const WriteLemma& o) const { return write == o.write && index == o.index; }
  };
  // index of write = index ∨ read(base, index) = read(write, index).
  struct RoWLemma {
    const Term* write;
    const Term* index;
    bool operator==(const RoWLemma& o) const { return write == o.write && index == o.index; }
  };
  // first = second ∨ read(first, k) ≠ read(second, k), k fresh; diseqs
  // holds the disequality atoms between the two classes.
  struct ExtLemma {
    const Term* first;
    const Term* second;
    std::vector<const Term*> diseqs;
    bool operator==(const ExtLemma& o) const { return first == o.first && second == o.second; }
  };
  // first = second → first_value = second_value. A record of two constant
  // arrays whose defaults meet through writes and equalities has those
  // equalities as reasons instead (the two arrays need not be equal):
  // reasons → first_value = second_value, or, over a bit-vector index
  // sort, some index of the writes between them equal to at.
  struct ConstLemma {
    const Term* first;
    const Term* second;
    const Term* first_value;
    const Term* second_value;
    std::vector<const Term*> reasons = {};
    std::vector<const Term*> indices = {};
    const Term* at = nullptr;
    bool by_path = false;
    bool operator==(const ConstLemma& o) const
    {
      return first == o.first && second == o.second && first_value == o.first_value &&
             second_value == o.second_value && by_path == o.by_path && at == o.at && reasons == o.reasons &&
             indices == o.indices;
    }
  };
  struct ArrLemma_hasher {
    static std::uint64_t h(const Term* t) { return t ? t->get_id() : 0; }
    std::uint64_t operator()(const WriteLemma& l) const { return h(l.write) * 31 + h(l.index); }
    std::uint64_t operator()(const RoWLemma& l) const { return h(l.write) * 31 + h(l.index); }
    std::uint64_t operator()(const ExtLemma& l) const { return h(l.first) * 31 + h(l.second); }
    std::uint64_t operator()(const ConstLemma& l) const
    {
      std::uint64_t k = ((h(l.first) * 31 + h(l.second)) * 31 + h(l.first_value)) * 31 + h(l.second_value);
      k = k * 31 + h(l.at);
      for (const Term* r : l.reasons) k = k * 31 + h(r);
      return k;
    }
  };
  typedef hsh::HashMap<const Term*, std::uint64_t> InstTable;
  // Order number and term count of a sort, for the stratified strategy.
  struct ArrSort {
    std::uint64_t count = 0;
    std::uint64_t order = 0;
  };

  Solver(Configuration::Theory::Arr* config, TermManager* mgr, euf::Solver* egraph);
  ~Solver() override;

  void set_termination_test(const TerminationTest* t) { d_termination = t; }
  void set_model_computer(ModelComputer* c) { d_computer = c; }
  // The model values every read's index in the theory of its sort, so the
  // indices are made interface terms through the model computer (again
  // each time: a retracted atom takes its records). Done only once an
  // assignment is complete: made during the search, the extra terms and
  // equalities slowed it several times.
  void share_read_indices();
  ModelComputer* get_model_computer() const { return d_computer; }
  void set_logger(Logger* l);
  Logger& log(int level, const char* section);

  // Registers the subterms of atom; true when some concerns arrays.
  bool tell_atom(const Term* atom);
  // Undoes one tell_atom of the same atom.
  bool remove_atom(const Term* atom);

  bool check() const { return true; }

  // The generators: each empties out, adds the records the current E-graph
  // calls for that are not yet instantiated, and answers whether it added
  // any. Caps apply with "theory.arr.lazy_lemmas".
  bool generate_write_lemmas(std::vector<WriteLemma>& out);
  // complete: a complete check, where a wanted model takes its extra lemmas.
  bool generate_row_lemmas(std::vector<RoWLemma>& out, bool complete = true);
  // dropped: records the caller will not instantiate (the front's
  // pure-literal test); a first pass of only such records counts as empty,
  // or pairs across bowtie groups would never be looked at.
  bool generate_ext_lemmas(std::vector<ExtLemma>& out,
                           const std::function<bool(const ExtLemma&)>& dropped = nullptr);
  bool generate_const_lemmas(std::vector<ConstLemma>& out);
  // Forget an instance, so that it may be generated again.
  void remove_write_lemma(const WriteLemma& l) { d_write_lemmas.erase(l); }
  void remove_row_lemma(const RoWLemma& l);
  void remove_ext_lemma(const ExtLemma& l);
  void remove_const_lemma(const ConstLemma& l);

  void build_model();
  const Term* get_model_value(const Term* t);
  bool equal_in_model(const Term* a, const Term* b) const;
  // Equal for terms equal_in_model holds equal.
  std::uint64_t model_key(const Term* t) const;

  // The structure dump, one entry a line; false (and an error logged) when
  // the file cannot be written.
  bool show_structures(const std::string& filename);
  void log_data_structures();
  void log_lemma_structures();

  // Groups of terms connected by equalities and write steps; rebuilt by
  // the extensionality generator. A term without an entry has no
  // representative (null).
  void compute_bowtie_relation();
  const Term* bowtie_representative(const Term* t) const;
  // The sort order of the stratified strategy.
  bool preceq(const Term* a, const Term* b) const;
  // The strategies of the generators, callable on their own for tests.
  void compute_nonlinear();
  void compute_nonlinear_strat();
  bool find_witness(const Term* a, const Term* b);
  bool check_ext_arg_condition(const Term* a, const Term* b);
  // Some function, or array sort indexed by arrays, takes a member of each
  // class. Then the front must not give up an extensionality lemma as a
  // merely Boolean choice (disequalities that occur only positively):
  // merging the classes would make those applications congruent, and the
  // arrays' values would have to differ although nothing sets them apart.
  bool share_foreign_symbol(const Term* a, const Term* b);

  ArrayStats& stats() { return d_stats; }
  const hsh::HashSet<const Term*>& nonlinear() const { return d_nonlinear; }
  const hsh::HashMap<const DataType*, ArrSort>& sorts() const { return d_sorts; }
  const hsh::HashMap<const Term*, InstTable>& foreign() const { return d_foreign; }
  const InstTable& arrays() const { return d_arrays; }
  const InstTable& writes() const { return d_writes; }
  const InstTable& consts() const { return d_consts; }
  const hsh::HashMap<const Term*, InstTable>& reads_map() const { return d_reads_map; }
  const hsh::HashMap<const Term*, const Term*>& const_base() const { return d_const_base; }

 private:
  bool walk(const Term* atom, bool tell);
  bool do_tell_atom(const Term* t);
  bool do_remove_atom(const Term* t);
  bool add_read(const Term* array, const Term* read);
  void remove_read(const Term* array, const Term* read);
  bool is_array(const Term* t) const;
  const Term* rep(const Term* t) const;
  void poll() const
  {
    if (d_termination) (*d_termination)();
  }
  // 0 for no cap.
  unsigned long cap(int option) const;
  unsigned long row_pass(const Term* w, const Term* x, std::vector<RoWLemma>& out,
                         hsh::HashSet<RoWLemma, ArrLemma_hasher>& seen, unsigned long limit,
                         std::vector<std::pair<const Term*, const Term*>>* made);
  // The base reads (base, index) that downward lemmas make, and the writes
  // of each class, filled on first use within one generation.
  struct RowChase {
    std::vector<std::pair<const Term*, const Term*>> made;
    hsh::HashMap<const Term*, std::vector<const Term*>> class_writes;
    bool built = false;
  };
  // Passes chase.made on down the writes of the bases' classes, within
  // limit (0 none).
  unsigned long row_chase(RowChase& chase, std::vector<RoWLemma>& out, hsh::HashSet<RoWLemma, ArrLemma_hasher>& seen,
                          unsigned long limit);
  // The index a new record of w takes for a read index j whose class has
  // representative rj: rj, unless (w, j) is a forgotten record.
  const Term* row_index(const Term* w, const Term* j, const Term* rj);
  void write_structures(std::ostream& out, bool shallow);
  void remove_sort_dt(const DataType* t);
  bool add_foreign(const Term* t, bool tell);
  void pull_nonlinear(const Term* t, bool strat, hsh::HashSet<const Term*>& pulled);
  void mark_nonlinear(bool strat);
  void rebuild_foreign_reps();
  bool do_generate_ext_lemmas(std::vector<ExtLemma>& out, hsh::HashSet<ExtLemma, ArrLemma_hasher>& seen,
                              bool second_pass);
  bool unmergeable_indicies(const std::vector<const Term*>& reads1, const std::vector<const Term*>& reads2);
  bool model_wanted() const;
  // The writes of the classes the model builder values by their own reads.
  void model_root_writes(hsh::HashSet<const Term*>& out);
  // Passes the defaults of the constant arrays along writes and
  // equalities; where two of different value meet, adds one record of
  // them to out (true then).
  bool meet_defaults(std::vector<ConstLemma>& out);

  ArrayStats d_stats;
  TermManager* d_mgr;
  euf::Solver* d_egraph;
  Logger* d_logger;
  bool d_owns_logger = true;
  const TerminationTest* d_termination = nullptr;
  ModelComputer* d_computer = nullptr;
  ModelBuilder* d_builder = nullptr;
  // Every subterm of the told atoms once, counted by the atoms and
  // registered terms that hold it, and whether the theory sees anything in
  // it: a lemma atom over a long chain walks only what is new.
  struct Walked {
    std::uint64_t count;
    bool relevant;
  };
  hsh::HashMap<const Term*, Walked> d_walked;
  InstTable d_arrays;
  InstTable d_writes;
  hsh::HashMap<const Term*, InstTable> d_reads_map;
  InstTable d_consts;
  hsh::HashMap<const Term*, const Term*> d_const_base;
  std::uint64_t d_sort_counter = 0;
  hsh::HashMap<const DataType*, ArrSort> d_sorts;
  // For each array, the applications of uninterpreted functions taking it
  // as an argument, with the position; the second regrouped by class.
  hsh::HashMap<const Term*, InstTable> d_foreign;
  hsh::HashMap<const Term*, InstTable> d_foreign_reps;
  hsh::HashMap<const Term*, const Term*> d_bowtie;
  hsh::HashSet<const Term*> d_nonlinear;
  hsh::HashSet<WriteLemma, ArrLemma_hasher> d_write_lemmas;
  hsh::HashSet<RoWLemma, ArrLemma_hasher> d_row_lemmas;
  // Read-over-write records the front forgot (the engine dropped their
  // clauses), kept until they are made again.
  hsh::HashSet<RoWLemma, ArrLemma_hasher> d_row_forgotten;
  hsh::HashSet<ExtLemma, ArrLemma_hasher> d_ext_lemmas;
  hsh::HashSet<ConstLemma, ArrLemma_hasher> d_const_lemmas;
};

}  // namespace arr
}  // namespace zolv
