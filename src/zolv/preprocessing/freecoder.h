// Free-input propagation: a term that can take every value of its type by
// a choice of operands occurring nowhere else (an unconstrained term) is
// replaced by a fresh constant, its proxy, bottom-up, so that a replaced
// term may free its own parent. The definitions come back as constraints
// when an input that freed a term occurs again. The technique is the
// unconstrained-terms elimination of word-level preprocessors (Brummayer
// and Biere's bit-vector solver among others).
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "zolv/preprocessing/rewritestack.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/logger.h"

namespace zolv {

template <class Set, class Key>
inline bool contains(const Set& s, const Key& k)
{
  return s.find(k) != s.end();
}

class FreeCoder {
 public:
  // Whether a term can take every value through its free operands; in
  // session mode operands are asked of is_free_in_this_session, out of
  // session of child_still_frees_parent_in_current_session.
  class test_fun {
   public:
    virtual ~test_fun() = default;
    virtual bool operator()(const Term* term, bool in_session) = 0;
  };

  // The proxy stands for its definition; the model store chooses the free
  // inputs of the definition so that it takes the proxy's value.
  class FreeCodeRewriteStep : public RewriteStep {
   public:
    FreeCodeRewriteStep(const FreeCoder* coder, const Term* proxy) : d_coder(coder), d_proxy(proxy) {}
    void undo() override {}
    const Term* src() const override { return d_proxy; }
    const Term* dst() const override;
    RewriteStep* new_copy() const override { return new FreeCodeRewriteStep(d_coder, d_proxy); }
    bool is_adhoc() const override { return true; }
    bool is_active() const override;

   private:
    const FreeCoder* d_coder;
    const Term* d_proxy;
  };

  enum UndoKind : std::int32_t { DECLARED = 0, RESTORED = 1, APPEARED = 2, BACKTRACK_POINT = 3 };
  struct UndoStep {
    std::int32_t kind;
    const Term* term;
  };

  // Both borrowed.
  FreeCoder(TermManager* manager, RewriteStack* stack);
  virtual ~FreeCoder();
  FreeCoder(const FreeCoder&) = delete;
  FreeCoder& operator=(const FreeCoder&) = delete;

  // Borrowed from then on; the own logger is deleted.
  void set_logger(Logger* logger);

  void open_session();
  // The formula with its unconstrained terms replaced; once per session.
  const Term* operator()(const Term* formula);
  // The definitions restored in this session (the true term when none).
  void close_session(const Term*& constraints);
  // The definitions that a formula met outside the pipeline (an
  // assumption's atom) needs, restored as a later assertion would restore
  // them; its fresh constants count as seen from then on. A formula that
  // stays outside the engine (a substitution the model replays) is taken as
  // it is, with replaced terms not read as their proxies: their inputs
  // occur in it.
  const Term* restore_for(const Term* formula, bool as_replaced = true);

  void push_backtrack_point();
  void pop_backtrack_point();

  virtual bool is_proxy_for_unconstrained_term(const Term* t) const;
  bool is_free_in_this_session(const Term* t);
  bool child_still_frees_parent_in_current_session(const Term* child, const Term* parent) const;
  bool apply_freerulers(const std::vector<test_fun*>& tests, const Term* term, bool in_session);

  // The proxy of t (made on first use, the same one ever after).
  const Term* return_proxy_for_unconstrained_term(const Term* t);
  // The definition of a proxy; null when it has none.
  const Term* get_definition(const Term* proxy) const;
  bool is_restored(const Term* t) const { return contains(d_restored, t); }
  // A free operand of a replacement in force: it occurs in no formula the
  // engine holds now, so any value the engine has for it comes from
  // formulas popped since, and only its parent's calculator may choose it.
  bool is_hidden(const Term* t) const
  {
    auto it = d_free_child.find(t);
    return it != d_free_child.end() && !contains(d_restored, t) && !contains(d_restored, it->second);
  }
  bool has_free_children() const { return !d_free_child.empty(); }
  bool is_replaceable(const Term* t) const;
  TermManager* get_term_manager() const { return d_mgr; }

 private:
  // Parents in the order found, a live flag each, their positions and the
  // number of live ones, so that every question costs constant time.
  struct ParentList {
    std::vector<std::pair<const Term*, bool>> parents;
    hsh::HashMap<const Term*, std::size_t> position;
    std::size_t live = 0;
  };

  Logger& log();
  bool is_uc(const Term* t) const;
  bool has_not_previously_appeared(const Term* t) const { return !contains(d_appeared_before, t); }
  bool has_lt_two_parents_in_this_session(const Term* t, const Term** out) const;
  bool can_be_declared_replaceable(const Term* t);
  bool is_still_a_child_of_term_in_this_session(const Term* c, const Term* p) const;
  void remove_from_parent_list_for_this_session(const Term* c, const Term* p);
  void declare_replaceable(const Term* t);
  const Term* evaluate_according_to_replacabe_terms(const Term* f);
  const Term* calculate_constraints_that_must_be_restored();
  void restore_unconstraint_formula_for_proxy(const Term* t, const Term*& result);
  const Term* replace_replaceable_terms(const Term* f);
  void find_parents(const Term* f);
  void enqueue(const Term* t);
  bool queued(const Term* t) const { return contains(d_in_queue, t); }
  void mark_appeared(const Term* t);

  TermManager* d_mgr;
  RewriteStack* d_stack;
  Logger* d_logger;
  bool d_owns_logger = true;
  std::vector<test_fun*> d_tests;
  std::vector<UndoStep> d_undo;
  hsh::HashSet<const Term*> d_appeared_before;
  hsh::HashSet<const Term*> d_restored;
  hsh::HashSet<const Term*> d_replaceable;
  hsh::HashMap<const Term*, const Term*> d_free_child;
  hsh::HashMap<const Term*, const Term*> d_definitions;
  // In the order first seen, so that undo records come out the same in
  // every run.
  std::vector<const Term*> d_appeared_session;
  hsh::HashSet<const Term*> d_appeared_session_set;
  const Term* d_session_constraints;
  std::deque<const Term*> d_queue;
  hsh::HashSet<const Term*> d_in_queue;
  // Per call of operator().
  hsh::HashMap<const Term*, ParentList> d_parents;
  std::vector<const Term*> d_parent_order;
  hsh::HashMap<const Term*, const Term*> d_proxy_of;
  hsh::HashMap<const Term*, std::vector<const Term*>> d_free_children;
  std::vector<const Term*> d_new_proxies;
  std::uint64_t d_visits = 0;
  int d_calls_in_session = 0;
  const Term* d_formula = nullptr;
};

// The freeness tests by theory family, in the order the coder asks them.
class BVFreeCoderTest : public FreeCoder::test_fun {
 public:
  BVFreeCoderTest(TermManager* manager, FreeCoder* coder) : d_mgr(manager), d_coder(coder) {}
  bool operator()(const Term* term, bool in_session) override;

  bool check_operand_free(const Term* term, bool in_session);
  bool check_one_operand_free(const Term* term, bool in_session);
  bool check_one_operand_free_and_not_equal(const Term* term, bool in_session);
  bool check_both_operands_free(const Term* term, bool in_session);
  bool check_both_operands_free_and_not_equal(const Term* term, bool in_session);
  bool check_bv_lt_operands(const Term* term, bool in_session);
  bool check_multiplication(const Term* term, bool in_session);

 private:
  bool free(const Term* term, std::size_t i, bool in_session);
  TermManager* d_mgr;
  FreeCoder* d_coder;
};

class BoolFreeCoderTest : public FreeCoder::test_fun {
 public:
  BoolFreeCoderTest(TermManager* manager, FreeCoder* coder) : d_mgr(manager), d_coder(coder) {}
  bool operator()(const Term* term, bool in_session) override;

  bool check_operand_free(const Term* term, bool in_session);
  bool check_one_operand_free(const Term* term, bool in_session);
  bool check_both_operands_free(const Term* term, bool in_session);
  bool check_term_ite(const Term* term, bool in_session);

 private:
  bool free(const Term* term, std::size_t i, bool in_session);
  TermManager* d_mgr;
  FreeCoder* d_coder;
};

class ArrayFreeCoderTest : public FreeCoder::test_fun {
 public:
  ArrayFreeCoderTest(TermManager* manager, FreeCoder* coder) : d_mgr(manager), d_coder(coder) {}
  bool operator()(const Term* term, bool in_session) override;

  bool is_read_free(const Term* term, bool in_session);
  bool is_write_free(const Term* term, bool in_session);

 private:
  bool free(const Term* term, std::size_t i, bool in_session);
  TermManager* d_mgr;
  FreeCoder* d_coder;
};

}  // namespace zolv
