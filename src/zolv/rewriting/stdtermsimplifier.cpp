#include "zolv/rewriting/stdtermsimplifier.h"

#include "zolv/utils/exception.h"

namespace zolv {

const Term* StdTermSimplifier::simpl_fun::operator()(TermManager* tm, const Symbol* symbol,
                                                     const std::vector<const Term*>& args)
{
  return tm->do_make_term(symbol, args);
}

StdTermSimplifier::StdTermSimplifier(TermManager* tm) : d_mgr(tm), d_normalizer(tm)
{
  try {
    termsimpl::register_standard_simplifications(tm, this);
  } catch (...) {
    for (auto& entry : d_registry) delete entry.second;
    throw;
  }
}

StdTermSimplifier::~StdTermSimplifier()
{
  for (auto& entry : d_registry) delete entry.second;
}

void StdTermSimplifier::register_simplification(SymbolTag::tag tag, simpl_fun* fun)
{
  if (d_registry.find(tag) != d_registry.end())
    throw Exception("simplification for ") << SymbolTag::to_str(tag) << " already registered";
  d_registry[tag] = fun;
  if (tag >= 0 && tag < SymbolTag::NUM_TAGS) d_by_tag[tag] = fun;
}

void StdTermSimplifier::register_normalization(TermNormalizer::norm_fun* rule)
{
  d_normalizer.register_rule(rule);
}

void StdTermSimplifier::set_logger(Logger* logger)
{
  d_normalizer.set_logger(logger);
}

StdTermSimplifier::simpl_fun* StdTermSimplifier::get_simplification(SymbolTag::tag tag) const
{
  auto it = d_registry.find(tag);
  return it == d_registry.end() ? nullptr : it->second;
}

const Term* StdTermSimplifier::operator()(const Symbol* symbol, const std::vector<const Term*>& args)
{
  if (args.empty()) return nullptr;
  struct Nest {
    unsigned& depth;
    ~Nest() { --depth; }
  } nest{++d_depth};
  const SymbolTag::tag tag = d_mgr->get_tag(symbol);
  simpl_fun* fun = nullptr;
  if (tag >= 0 && tag < SymbolTag::NUM_TAGS) {
    fun = d_by_tag[tag];
  } else {
    auto it = d_registry.find(tag);
    if (it != d_registry.end()) fun = it->second;
  }
  const Term* r = fun ? (*fun)(d_mgr, symbol, args) : d_mgr->do_make_term(symbol, args);
  // A rule builds its result through the builders, which come back here, so
  // a chain of rewrites as long as the input (a left-nested concatenation
  // re-nested to the right, a rotation reduced one width at a time) would
  // nest as deep and cost quadratic time. Past the bound the functor's
  // result stands without a rule step: equivalent, only less normalised.
  if (d_depth > kMaxRuleNesting) return r;
  return d_normalizer.norm_single(r);
}

}  // namespace zolv
