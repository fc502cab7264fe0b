// The constraint encoder: operators that reach the theory solvers only
// together with defining side constraints (term-level if-then-else,
// products with an ite factor, floor, integer congruences, integer and
// bit-vector conversions) stay in the formula as opaque terms and get their
// axioms conjoined. Before encoding, the term-ite encoder simplifies the
// formula: ites decided by an enclosing ite go, and predicates over ite
// trees of constants become Boolean structure over the conditions.
#pragma once

#include <algorithm>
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

// Facts about terms that stay true while their ids do (until the term
// manager collects): no registered operator below a term, and the basic
// ite simplifications leaving a term as it is. Encoders made one after the
// other (an environment makes one per backtrack level) can share them.
struct EncoderTermMarks {
  std::vector<bool> clean;
  std::vector<bool> unchanged;
};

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

  // Without shared marks the encoder keeps its own.
  ConstraintEncoder(TermManager* manager, const config& cfg, EncoderTermMarks* marks = nullptr);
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
  // The term-ite that the removal replaced by the constant c, or null.
  const Term* ite_of_const(const Term* c) const;

  TermIteEncoder* get_ite_encoder() const { return d_ite; }

 private:
  void walk(const Term* f, bool shared_marks);

  TermManager* d_mgr;
  const TerminationTest* d_termination = nullptr;
  std::vector<const Term*> d_side;
  hsh::HashMap<SymbolTag::tag, enc_fun*> d_registry;
  // The same encoders by tag number, read at every term of a walk.
  enc_fun* d_by_tag[SymbolTag::NUM_TAGS] = {};
  TermIteEncoder* d_ite;
  bool d_ite_removal;
  TermVisitor<ConstraintEncoder> d_visitor;
  TermVisitor<ConstraintEncoder> d_private_visitor;
  std::vector<const Term*> d_scratch;
  // Constant made by the removal -> the term-ite it stands for.
  hsh::HashMap<const Term*, const Term*> d_ite_of;
  EncoderTermMarks d_own_marks;
  EncoderTermMarks* d_marks;
  // By term id: no registered operator below (the walk adds nothing there).
  bool is_clean(const Term* t) const { return t->id < d_marks->clean.size() && d_marks->clean[t->id]; }
};

// Term-level if-then-else: its two axioms, and the simplifications run on
// every formula before it is encoded. Every walk is iterative, so ite chains
// of any depth are handled.
class TermIteEncoder : public ConstraintEncoder::enc_fun {
 public:
  TermIteEncoder(TermManager* manager, bool ite_minimization, int call_limit, bool term_ite_simplifications);
  // The bits of the terms the basic simplifications leave as they are; by
  // default the encoder's own.
  void set_unchanged_marks(std::vector<bool>* marks) { d_unchanged = marks; }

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
  // By term id: the basic simplifications left the term as it is. Every
  // formula reaches the terms of the earlier ones (an unrolling shares its
  // frames), and those need no second walk.
  std::vector<bool> d_own_unchanged;
  std::vector<bool>* d_unchanged = &d_own_unchanged;
  bool is_unchanged(const Term* t) const { return t->id < d_unchanged->size() && (*d_unchanged)[t->id]; }
};

// Sets bit id of a growable bit set.
inline void set_term_bit(std::vector<bool>& bits, const Term* t)
{
  if (t->id >= bits.size()) bits.resize(std::max<std::size_t>(2 * bits.size(), t->id + 1), false);
  bits[t->id] = true;
}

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

// x = a + b over words whose casts to integers occur: the casts' relation
// (the cast of x is those of a and b, less 2^w where the sum wraps).
class WordSumEqualityEncoder : public ConstraintEncoder::enc_fun {
 public:
  SymbolTag::tag get_tag() const override { return SymbolTag::EQ; }
  bool operator()(TermManager* mgr, const Term* t, std::vector<const Term*>& out) override;
  // Whether the equality t is such a one: the others stay clean.
  static bool applies(TermManager* mgr, const Term* t);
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
