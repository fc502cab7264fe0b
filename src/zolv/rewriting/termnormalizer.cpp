/*
 * Rewrites terms by rules filed under the operator tag of the root they apply to. A single step
 * takes the first rule of that tag that changes the term; the construction-time path runs one such
 * step, while the whole-formula path works bottom-up and repeats steps until nothing changes. Both
 * share one cache from a term to its rewrite, whose entries form chains that end at a term without
 * an entry or mapped to itself.
 */
#include "zolv/rewriting/termnormalizer.h"

namespace zolv {

TermNormalizer::TermNormalizer(TermManager* tm) : d_mgr(tm), d_logger(new Logger()), d_own_logger(true) {}

TermNormalizer::~TermNormalizer()
{
  if (d_own_logger) delete d_logger;
  // Rules are freed from d_rules alone: d_rules_by_tag repeats the same pointers, so walking both
  // would delete a rule twice.
  for (auto& entry : d_rules)
    for (norm_fun* r : entry.second) delete r;
  for (global_norm_fun* r : d_global_rules) delete r;
}

void TermNormalizer::set_logger(Logger* logger)
{
  if (d_own_logger) delete d_logger;
  d_logger = logger;
  d_own_logger = false;
}

void TermNormalizer::register_rule(norm_fun* rule)
{
  d_rules[rule->get_applicant()].push_back(rule);
  const int tag = rule->get_applicant();
  if (tag >= 0 && tag < SymbolTag::NUM_TAGS) d_rules_by_tag[tag].push_back(rule);
}

void TermNormalizer::register_global_rule(global_norm_fun* rule)
{
  d_global_rules.push_back(rule);
}

Logger& TermNormalizer::log(int level)
{
  return (*d_logger)("NORM") << loglevel(level) << "TermNormalizer - ";
}

const Term* TermNormalizer::normalize(const Term* t)
{
  if (t->symbol->arity == 0) return t;
  const int tag = d_mgr->get_tag(t->symbol);
  const RuleList* rules = nullptr;
  if (tag >= 0 && tag < SymbolTag::NUM_TAGS) {
    rules = &d_rules_by_tag[tag];
  } else {
    auto it = d_rules.find(static_cast<SymbolTag::tag>(tag));
    if (it != d_rules.end()) rules = &it->second;
  }
  if (!rules) return t;
  for (norm_fun* rule : *rules) {
    const Term* out = nullptr;
    // A rule may match and still hand back t itself; that counts as no rewrite, so the later rules
    // get their turn.
    if (!(*rule)(d_mgr, t, &out) || out == t) continue;
    // The rule text is made only when the line will be printed.
    if (d_logger->verbosity() >= 3 && d_logger->section_enabled("NORM"))
      log(3) << "normalizing with " << rule->get_signature() << "\n"
             << outshallowterm{d_mgr, t} << " ===> " << outshallowterm{d_mgr, out} << endlog;
    return out;
  }
  return t;
}

const Term* TermNormalizer::norm_single(const Term* t)
{
  if (d_cache.find(t) != d_cache.end()) return find_in_cache(t);
  const Term* u = normalize(t);
  // An unchanged term gets no entry: operator() takes a cached term as finished, so a self-entry
  // here would make it skip that term's children.
  if (u != t) d_cache[t] = u;
  return u;
}

const Term* TermNormalizer::find_in_cache(const Term* t) const
{
  for (;;) {
    auto it = d_cache.find(t);
    if (it == d_cache.end() || it->second == t) return t;
    t = it->second;
  }
}

const Term* TermNormalizer::operator()(const Term* t)
{
  log(4) << "normalizing ..." << endlog;
  for (global_norm_fun* rule : d_global_rules) {
    const Term* out = nullptr;
    if ((*rule)(d_mgr, t, &out)) t = out;
  }
  // An explicit stack: the depth of a formula never deepens the call stack.
  d_stack.clear();
  d_stack.push_back(t);
  while (!d_stack.empty()) {
    const Term* d = d_stack.back();
    if (d_cache.find(d) != d_cache.end()) {
      d_stack.pop_back();
      continue;
    }
    const std::uint64_t n = d->symbol->arity;
    bool pushed = false;
    for (std::uint64_t i = 0; i < n; ++i) {
      const Term* c = d->get_child(i);
      if (d_cache.find(c) == d_cache.end()) {
        d_stack.push_back(c);
        pushed = true;
      }
    }
    if (pushed) continue;
    d_args.clear();
    bool changed = false;
    for (std::uint64_t i = 0; i < n; ++i) {
      const Term* c = find_in_cache(d->get_child(i));
      changed |= c != d->get_child(i);
      d_args.push_back(c);
    }
    const Term* rebuilt = changed ? d_mgr->make_term(d->symbol, d_args) : d;
    const Term* r = normalize(rebuilt);
    // Pushing r repeats the step on the result until a term maps to itself. With d rewritten to r
    // and r stable, the cache maps d to r and r to r, both are popped, and find_in_cache(d) gives
    // r.
    d_cache[d] = r;
    d_stack.push_back(r);
  }
  log(4) << "done normalizing" << endlog;
  return find_in_cache(t);
}

}  // namespace zolv
