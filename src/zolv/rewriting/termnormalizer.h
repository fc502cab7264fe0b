// The rule engine of term rewriting: rules filed under the operator tag of
// the root they rewrite, applied one memoised step at a time at construction
// or bottom-up to a fixpoint over a whole formula.
#pragma once

#include <string>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/logger.h"

namespace zolv {

class TermNormalizer {
 public:
  // One rewrite rule. operator() answers whether the rule applies to t and
  // then stores the rewritten term (possibly t itself) in *out.
  class norm_fun {
   public:
    virtual ~norm_fun() = default;
    virtual SymbolTag::tag get_applicant() const = 0;
    virtual bool operator()(TermManager* tm, const Term* t, const Term** out) const = 0;
    // The rule's text, for the log.
    virtual std::string get_signature() const = 0;
  };

  // A rule on whole formulas, applied once at the root by operator().
  class global_norm_fun : public norm_fun {
   public:
    SymbolTag::tag get_applicant() const override { return SymbolTag::UNKNOWN; }
  };

  explicit TermNormalizer(TermManager* tm);
  ~TermNormalizer();
  TermNormalizer(const TermNormalizer&) = delete;
  TermNormalizer& operator=(const TermNormalizer&) = delete;

  // The logger stays the caller's; the one the normaliser made is deleted.
  void set_logger(Logger* logger);
  // Both take ownership of the rule.
  void register_rule(norm_fun* rule);
  void register_global_rule(global_norm_fun* rule);

  // One step at the root, not memoised; t when no rule rewrites it.
  const Term* normalize(const Term* t);
  // One step at the root, remembered in the cache.
  const Term* norm_single(const Term* t);
  // Bottom-up normalisation of t to a fixpoint (the rules must terminate).
  const Term* operator()(const Term* t);
  // The end of t's chain of rewrites in the cache (t without an entry).
  const Term* find_in_cache(const Term* t) const;

  // Starts a line of section "NORM" at the level, prefixed when printed.
  Logger& log(int level);

 private:
  typedef std::vector<norm_fun*> RuleList;

  TermManager* d_mgr;
  Logger* d_logger;
  bool d_own_logger;
  hsh::HashMap<SymbolTag::tag, RuleList> d_rules;
  // The same lists by tag number, read on every normalisation step.
  RuleList d_rules_by_tag[SymbolTag::NUM_TAGS];
  std::vector<global_norm_fun*> d_global_rules;
  hsh::HashMap<const Term*, const Term*> d_cache;
  std::vector<const Term*> d_stack;
  std::vector<const Term*> d_args;
};

}  // namespace zolv
