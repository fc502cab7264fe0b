// The constraint encoder: operators that reach the theory solvers only
// together with defining side constraints (term-level if-then-else,
// products with an ite factor, floor, integer congruences, integer and
// bit-vector conversions) stay in the formula as opaque terms and get their
// axioms conjoined. Before encoding, the term-ite encoder simplifies the
// formula: ites decided by an enclosing ite go, and predicates over ite
// trees of constants become Boolean structure over the conditions.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "zolv/terms/symboltag.h"
#include "zolv/terms/termmanager.h"
#include "zolv/terms/termvisitor.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/qnumber.h"
#include "zolv/utils/termination.h"

namespace zolv {

class TermIteEncoder;

class ConstraintEncoder {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  struct config {
    // After encoding, every term-ite becomes the constant ".ite<id>".
    bool ite_removal = false;
    bool term_ite_simplifications = true;
    bool ite_minimization = false;
    // 0: no limit.
    std::uint64_t ite_minimization_call_limit = 0;
  };

  // The axioms of one operator, registered under its tag.
  class enc_fun {
   public:
    virtual ~enc_fun() = default;
    virtual SymbolTag::tag get_tag() const = 0;
    // Appends the axioms of t to out; the answer is not used.
    virtual bool operator()(TermManager* mgr, const Term* t, std::vector<const Term*>& out) = 0;
  };

  ConstraintEncoder(TermManager* manager, const config& cfg);
  ~ConstraintEncoder();
  ConstraintEncoder(const ConstraintEncoder&) = delete;
  ConstraintEncoder& operator=(const ConstraintEncoder&) = delete;

  // Also the term-ite encoder's; polled before each encoder call and inside
  // the simplifier.
  void set_termination_test(const TerminationTest* test);

  // The simplified formula with its axioms conjoined (nested to the left).
  const Term* operator()(const Term* formula);
  // The simplified formula; the axioms replace the content of *axioms.
  const Term* encode(const Term* formula, std::vector<const Term*>* axioms);

  // The walk's callback: encoders run at the first visit of a term.
  int visit(const Term* t, bool first_visit);

  // Rewrites terms bottom-up, every term-ite replaced by its constant;
  // map receives the image of every term reached.
  void perform_ite_removal(std::vector<const Term*>& terms, hsh::HashMap<const Term*, const Term*>& map);
  // The constant ".ite" followed by t's id, of t's type.
  const Term* make_ite_const(const Term* t);

  TermIteEncoder* get_ite_encoder() const { return d_ite; }

 private:
  void walk(const Term* f, bool shared_marks);

  TermManager* d_mgr;
  const TerminationTest* d_termination = nullptr;
  std::vector<const Term*> d_side;
  hsh::HashMap<SymbolTag::tag, enc_fun*> d_registry;
  TermIteEncoder* d_ite;
  bool d_ite_removal;
  TermVisitor<ConstraintEncoder> d_visitor;
  TermVisitor<ConstraintEncoder> d_private_visitor;
  std::vector<const Term*> d_scratch;
};

// Term-level if-then-else: its two axioms, and the simplifications run on
// every formula before it is encoded. Every walk is iterative, so ite chains
// of any depth are handled.
class TermIteEncoder : public ConstraintEncoder::enc_fun {
 public:
  TermIteEncoder(TermManager* manager, bool ite_minimization, int call_limit, bool term_ite_simplifications);

  SymbolTag::tag get_tag() const override { return SymbolTag::ITE; }
  bool operator()(TermManager* mgr, const Term* t, std::vector<const Term*>& out) override;

  const Term* simplify(const Term* t);
  void set_termination_test(const TerminationTest* test) { d_termination = test; }
  void set_call_limit(std::uint64_t limit) { d_call_limit = limit; }

  // The steps, public for the tests of each rule.
  const Term* aggressively_simplify(const Term* t, bool* changed);
  const Term* do_basic_simplifications(const Term* t);
  const Term* do_trivial_ite_simplifications(const Term* t);
  const Term* do_simplify_special_case(const Term* atom);
  bool can_use_simple_conversion(const Term* t) const;
  const Term* do_simple_conversion(const Term* t);
  const Term* do_simple_conversion(const Term* t, const Term* a, const Term* b);
  const Term* make_bool_ite(const Term* c, const Term* p, const Term* q);

  // The two walks' callbacks: mode 0 (basic simplification) and mode 1
  // (simple conversion).
  int visit(const Term* t, bool first_visit);

  struct SimpleConvKey {
    const Symbol* symbol;
    const Term* a;
    const Term* b;
    std::uint64_t hash() const { return b->id + symbol->id + (a->id << 32); }
    bool operator==(const SimpleConvKey&) const = default;
  };

 private:
  // Walks (term, mode) with the visitor of that mode.
  int visit_simpl_1(const Term* t, bool first_visit);
  int visit_simpl_2(const Term* t, bool first_visit);
  void poll() const
  {
    if (d_termination) (*d_termination)();
  }
  bool is_ite(const Term* t) const { return d_mgr->is_term_ite(t->symbol, nullptr); }
  const Term* image_of(const Term* t) const
  {
    auto it = d_basic_cache.find(t);
    return it == d_basic_cache.end() ? t : it->second;
  }

  TermManager* d_mgr;
  const TerminationTest* d_termination = nullptr;
  bool d_ite_minimization;
  std::uint64_t d_call_limit;
  std::uint64_t d_calls = 0;
  // Only terms whose image differs from them.
  hsh::HashMap<const Term*, const Term*> d_basic_cache;
  hsh::HashMap<const Term*, const Term*> d_conv_cache;
  hsh::HashSet<const Term*> d_assumed;
  hsh::HashSet<const Term*> d_stable;
  hsh::HashMap<SimpleConvKey, const Term*, Hasher<SimpleConvKey>> d_pair_cache;
  bool d_term_ite_simplifications;
  int d_mode = 0;
  TermVisitor<TermIteEncoder> d_visitor;
  TermVisitor<TermIteEncoder> d_conv_visitor;
  std::vector<const Term*> d_args;
};

// Products with a factor that is an ite tree over numerals.
class TimesIteEncoder : public ConstraintEncoder::enc_fun {
 public:
  SymbolTag::tag get_tag() const override { return SymbolTag::TIMES; }
  bool operator()(TermManager* mgr, const Term* t, std::vector<const Term*>& out) override;
};

// floor(x): t <= x < t + 1.
class FloorEncoder : public ConstraintEncoder::enc_fun {
 public:
  SymbolTag::tag get_tag() const override { return SymbolTag::FLOOR; }
  bool operator()(TermManager* mgr, const Term* t, std::vector<const Term*>& out) override;
};

// a = b (mod m) through two fresh integer constants.
class IntModCongrEncoder : public ConstraintEncoder::enc_fun {
 public:
  SymbolTag::tag get_tag() const override { return SymbolTag::INT_MOD_CONGR; }
  bool operator()(TermManager* mgr, const Term* t, std::vector<const Term*>& out) override;

 private:
  QNumber d_modulus;
  std::ostringstream d_name;
};

// The integer value of a bit-vector, unsigned or two's complement.
class IntFromBvEncoder : public ConstraintEncoder::enc_fun {
 public:
  explicit IntFromBvEncoder(SymbolTag::tag tag) : d_tag(tag) {}
  SymbolTag::tag get_tag() const override { return d_tag; }
  bool operator()(TermManager* mgr, const Term* t, std::vector<const Term*>& out) override;

 private:
  SymbolTag::tag d_tag;
};

// The bit-vector of an integer modulo 2 to the width.
class IntToBvEncoder : public ConstraintEncoder::enc_fun {
 public:
  SymbolTag::tag get_tag() const override { return SymbolTag::INT_TO_BV; }
  bool operator()(TermManager* mgr, const Term* t, std::vector<const Term*>& out) override;

 private:
  std::ostringstream d_name;
};

}  // namespace zolv
