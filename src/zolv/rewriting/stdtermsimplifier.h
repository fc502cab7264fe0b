// The construction-time simplifier: the functor of the operator's tag
// (constant folding, argument normal forms), then one memoised step of the
// normaliser's rules at the root of the functor's result.
#pragma once

#include <vector>

#include "zolv/rewriting/termnormalizer.h"
#include "zolv/terms/termmanager.h"
#include "zolv/terms/termsimplifier.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class StdTermSimplifier : public TermSimplifier {
 public:
  // The simplification of one operator. It returns a term equivalent to the
  // application, never null; it builds the node it simplifies raw
  // (do_make_term) and everything else through the public builders. args may
  // be the manager's scratch vector, which every builder call overwrites, so
  // a functor reads all its arguments before it builds anything.
  class simpl_fun {
   public:
    virtual ~simpl_fun() = default;
    virtual const Term* operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args);
  };

  // Registers the standard functors; whatever registration throws
  // propagates.
  explicit StdTermSimplifier(TermManager* tm);
  ~StdTermSimplifier() override;
  StdTermSimplifier(const StdTermSimplifier&) = delete;
  StdTermSimplifier& operator=(const StdTermSimplifier&) = delete;

  // Takes ownership of fun. A tag that has a functor already is refused
  // with zolv::Exception, and fun stays the caller's.
  void register_simplification(SymbolTag::tag tag, simpl_fun* fun);
  // Ownership passes to the normaliser.
  void register_normalization(TermNormalizer::norm_fun* rule);
  void set_logger(Logger* logger);

  // Builds nested deeper than this inside one outer call get no rule step.
  static constexpr unsigned kMaxRuleNesting = 16;
  // Null for a constant or variable (no arguments).
  const Term* operator()(const Symbol* symbol, const std::vector<const Term*>& args) override;

  // The functor of a tag, or null.
  simpl_fun* get_simplification(SymbolTag::tag tag) const;
  TermNormalizer& get_normalizer() { return d_normalizer; }

 private:
  TermManager* d_mgr;
  hsh::HashMap<SymbolTag::tag, simpl_fun*> d_registry;
  // The same functors by tag number, read on every build.
  simpl_fun* d_by_tag[SymbolTag::NUM_TAGS] = {};
  TermNormalizer d_normalizer;
  // Nesting of calls: the builders that functors and rules call re-enter.
  unsigned d_depth = 0;
};

namespace termsimpl {
// Fills a new simplifier with one functor per operator tag.
void register_standard_simplifications(TermManager* tm, StdTermSimplifier* simplifier);
}  // namespace termsimpl

}  // namespace zolv
