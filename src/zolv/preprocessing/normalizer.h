// The preprocessing rules of the environment's normaliser: if-then-else
// lifting for bit-vector operators with numeral operands (so that the
// constructors fold the numerals), the split of a concatenation equal to a
// numeral, write-chain and read-over-write normalisation for arrays, and
// the contradiction of a literal and its negation in one conjunction.
#pragma once

#include <string>
#include <vector>

#include "zolv/preprocessing/rewritestack.h"
#include "zolv/rewriting/termnormalizer.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

// Registers the generated rules when bv is set, the array rules (their
// reads recorded on stack, which may be null) when arrays is set, and the
// contradiction rule always. The normaliser owns the rules.
void register_preprocessing_normalizations(TermNormalizer* normalizer, bool bv, bool arrays, RewriteStack* stack);

// A read the array-read rule rewrote: the model gives it its
// replacement's value.
class ArrayReadRewrite : public RewriteStep {
 public:
  ArrayReadRewrite(const Term* read, const Term* replacement) : d_src(read), d_dst(replacement) {}
  void undo() override {}
  const Term* src() const override { return d_src; }
  const Term* dst() const override { return d_dst; }
  RewriteStep* new_copy() const override { return new ArrayReadRewrite(d_src, d_dst); }
  bool is_adhoc() const override { return false; }
  bool is_active() const override { return true; }

 private:
  const Term* d_src;
  const Term* d_dst;
};

class RewriteRule_array : public TermNormalizer::norm_fun {
 public:
  std::string get_signature() const override { return "(store (store a i v) ...) >> (store a i v)"; }

 protected:
  // w without the writes hidden by a later write to a provably equal index.
  const Term* normalize_write_chain(TermManager* tm, const Term* w) const;
  // The later indices: numerals in a set (two distinct numerals are never
  // provably equal), the others in a list compared one by one.
  mutable std::vector<const Term*> d_indices;
  mutable hsh::HashSet<const Term*> d_num_indices;
  mutable std::vector<const Term*> d_kept;
};

class RewriteRule_array_write_eq : public RewriteRule_array {
 public:
  SymbolTag::tag get_applicant() const override { return SymbolTag::EQ; }
  bool operator()(TermManager* tm, const Term* t, const Term** out) const override;
};

class RewriteRule_array_write_uf : public RewriteRule_array {
 public:
  SymbolTag::tag get_applicant() const override { return SymbolTag::UNKNOWN; }
  bool operator()(TermManager* tm, const Term* t, const Term** out) const override;

 private:
  mutable std::vector<const Term*> d_args;
};

class RewriteRule_array_write_ite : public RewriteRule_array {
 public:
  SymbolTag::tag get_applicant() const override { return SymbolTag::ITE; }
  bool operator()(TermManager* tm, const Term* t, const Term** out) const override;
};

class RewriteRule_array_read : public RewriteRule_array {
 public:
  explicit RewriteRule_array_read(RewriteStack* stack) : d_stack(stack) {}
  SymbolTag::tag get_applicant() const override { return SymbolTag::ARRAY_READ; }
  bool operator()(TermManager* tm, const Term* t, const Term** out) const override;
  std::string get_signature() const override { return "(select (store a i v) ...) >> (select a i)"; }

 private:
  const Term* eliminate_read(TermManager* tm, const Term* a, const Term* i) const;
  bool expandable(TermManager* tm, const Term* x) const;
  RewriteStack* d_stack;
  mutable hsh::HashMap<const Term*, const Term*> d_cache;
  mutable hsh::HashMap<const Term*, bool> d_expandable;
};

class GlobalRewriteRule_contradiction_and : public TermNormalizer::global_norm_fun {
 public:
  bool operator()(TermManager* tm, const Term* t, const Term** out) const override;
  std::string get_signature() const override { return "(and ... t ... (not t)) >> false"; }
};

// The generated if-then-else lifting rules, rows 1 to 22 of their table;
// each class names its rule text.
class GeneratedIteRule : public TermNormalizer::norm_fun {
 public:
  GeneratedIteRule(int row, SymbolTag::tag tag, const char* text) : d_row(row), d_tag(tag), d_text(text) {}
  SymbolTag::tag get_applicant() const override { return d_tag; }
  bool operator()(TermManager* tm, const Term* t, const Term** out) const override;
  std::string get_signature() const override { return d_text; }

 private:
  int d_row;
  SymbolTag::tag d_tag;
  const char* d_text;
};

#define ZOLV_GENERATED_RULE(name, row, tag, text)                 \
  class name : public GeneratedIteRule {                          \
   public:                                                        \
    name() : GeneratedIteRule(row, SymbolTag::tag, text) {}       \
  };
#include "zolv/preprocessing/normalizer_rules.def"
#undef ZOLV_GENERATED_RULE

}  // namespace zolv
