// The Horn-clause rewriter: inlining of defined locals by top-level
// propagation, merging of clauses of equal signature, and elimination of
// non-recursive relations by resolution (unfolding).
#include "zolv/ic3/hornclauses.h"

#include <algorithm>
#include <map>
#include <utility>

#include "zolv/preprocessing/toplevelpropagator.h"
#include "zolv/preprocessing/tpsubstitutions.h"
#include "zolv/utils/sort.h"

#define HORN_LOG(op) (*d_logger)("IC3") << loglevel(4) << "[" << op << ":" << __LINE__ << "] "

namespace zolv::ic3 {

const Term* VarCache::mkvar(const DataType* type)
{
  std::vector<const Term*>& vars = d_vars[type];
  std::size_t& used = d_used[type];
  if (used < vars.size()) return vars[used++];
  // A name already taken (by the user or an earlier cache on the same
  // manager) would alias another variable: skip it.
  std::string name;
  do {
    name = "." + d_prefix + "{" + std::to_string(counter++) + "}";
  } while (d_tm->get_signature()->get_symbol(name));
  const Term* v = d_tm->make_constant(d_tm->make_symbol(name, type));
  vars.push_back(v);
  used = vars.size();
  return v;
}

namespace {

const std::size_t s_max_body = 256;

// Head symbol (or the locals flag of a headless clause) and body symbols.
std::vector<std::uint64_t> signature(const HornClause& c)
{
  std::vector<std::uint64_t> s;
  s.push_back(c.head ? 1 : 0);
  s.push_back(c.head ? c.head->get_symbol()->id : (c.locals.empty() ? 0 : 1));
  for (const Term* b : c.body) s.push_back(b->get_symbol()->id);
  return s;
}

std::vector<const Term*> sorted_locals(const HornTermSet& s)
{
  std::vector<const Term*> v;
  for (const Term* t : s) v.push_back(t);
  std::sort(v.begin(), v.end(), [](const Term* a, const Term* b) { return a->get_id() < b->get_id(); });
  return v;
}

}  // namespace

HornRewriter::HornRewriter(Logger* logger, TermManager* tm, const Options& opts)
    : d_logger(logger), d_tm(tm), d_opts(opts)
{
}

bool HornRewriter::operator()(const std::vector<HornClause>& clauses)
{
  result.clear();
  std::vector<HornClause> tmp;
  const std::vector<HornClause>* current = &clauses;
  auto step_done = [&]() {
    std::swap(result, tmp);
    current = &result;
  };
  if (d_opts.optimization_level > 0) {
    inline_locals(*current, tmp);
    step_done();
  }
  if (d_opts.collapse) {
    collapse(*current, tmp);
    step_done();
  }
  bool resolved = false;
  if (d_opts.optimization_level > 1) {
    while (elim_nonrec(*current, tmp)) {
      step_done();
      resolved = true;
    }
  }
  if (d_opts.binary) {
    make_binary(*current, tmp);
    step_done();
  }
  if (d_opts.single) {
    bool combined = make_single(*current, tmp);
    step_done();
    // Resolution can also leave clauses of equal signature (two facts of a
    // relation reached through eliminated ones), so they are merged too.
    if ((combined || resolved) && d_opts.collapse) {
      collapse(result, tmp);
      step_done();
      // Merged facts or rules may make the single relation non-recursive
      // (no transition clause left): resolve it away, so the problem
      // becomes combinational instead of lacking a transition relation.
      while (d_opts.optimization_level > 1 && elim_nonrec(*current, tmp)) {
        step_done();
        collapse(*current, tmp);
        step_done();
      }
    }
  }
  // Without any step the input is not the result.
  if (current == &clauses) result.clear();
  return true;
}

bool HornRewriter::inline_locals(const std::vector<HornClause>& in, std::vector<HornClause>& out)
{
  out.clear();
  if (in.empty()) return false;
  std::size_t simplified = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const HornClause& c = in[i];
    ToplevelPropagator tp(d_tm, nullptr, false);
    tp.set_logger(d_logger);
    tpsubst::register_standard_substitutions(&tp);
    HornTermSet seen;
    std::vector<const Term*> stack{c.constraint};
    while (!stack.empty()) {
      const Term* t = stack.back();
      stack.pop_back();
      if (!seen.insert(t).second) continue;
      if (t->get_arity() == 0) {
        if (d_tm->is_constant(t->get_symbol()) && c.locals.find(t) == c.locals.end()) tp.set_protected(t);
        continue;
      }
      for (std::size_t k = 0; k < t->get_arity(); ++k) stack.push_back(t->get_child(k));
    }
    // Locals are existential inside the constraint of every kind of clause
    // (queries included), so the constraint itself is propagated: a local
    // defined by a top-level equation can be replaced by its definition.
    const Term* r = tp(c.constraint, -1);
    out.push_back(c);
    if (r != c.constraint) {
      ++simplified;
      HORN_LOG("inline_locals") << "inlined locals in clause " << i << endlog;
      out.back().constraint = r;
    }
  }
  if (!simplified) return false;
  (*d_logger)("IC3") << loglevel(3) << "simplified " << simplified << " / " << in.size()
                     << " clauses via inlining" << endlog;
  return true;
}

bool HornRewriter::collapse(const std::vector<HornClause>& in, std::vector<HornClause>& out)
{
  out.clear();
  std::map<std::vector<std::uint64_t>, std::size_t> index;
  bool changed = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    auto [it, fresh] = index.emplace(signature(in[i]), out.size());
    if (fresh) {
      out.push_back(in[i]);
      continue;
    }
    HORN_LOG("collapse") << "merging from src " << i << " to dst " << it->second << endlog;
    do_merge(in[i], out[it->second]);
    changed = true;
  }
  if (changed)
    (*d_logger)("IC3") << loglevel(3) << "collapsed " << in.size() << " to " << out.size() << " clauses" << endlog;
  return changed;
}

void HornRewriter::do_merge(const HornClause& src, HornClause& dst)
{
  std::vector<const Term*> from, to;
  auto pair_up = [&](const Term* s, const Term* d) {
    for (std::size_t j = 0; j < s->get_arity(); ++j)
      if (s->get_child(j) != d->get_child(j)) {
        from.push_back(s->get_child(j));
        to.push_back(d->get_child(j));
      }
  };
  for (std::size_t i = 0; i < src.body.size(); ++i) pair_up(src.body[i], dst.body[i]);
  if (src.head) pair_up(src.head, dst.head);
  const Term* t = from.empty() ? src.constraint : d_tm->substitute(src.constraint, from, to);

  const Term* common = d_tm->make_true();
  const Term* dpart;
  const Term* spart;
  if (d_opts.optimization_level > 1) {
    collect_conjuncts(dst.constraint, d_set_a);
    HornTermSet a = d_set_a;
    collect_conjuncts(t, d_set_b);
    dpart = d_tm->make_true();
    // By term id, so that the built terms do not depend on addresses.
    for (const Term* x : sorted_locals(a)) {
      if (d_set_b.find(x) != d_set_b.end()) {
        d_set_b.erase(x);
        common = d_tm->make_and(common, x);
      } else {
        dpart = d_tm->make_and(dpart, x);
      }
    }
    spart = d_tm->make_true();
    for (const Term* x : sorted_locals(d_set_b)) spart = d_tm->make_and(spart, x);
  } else {
    dpart = dst.constraint;
    spart = t;
  }
  const Term* merged;
  if (src.head || !src.body.empty())
    merged = d_tm->make_or(dpart, spart);
  else
    merged = d_tm->make_not(d_tm->make_and(d_tm->make_not(dpart), d_tm->make_not(spart)));
  dst.constraint = d_tm->make_and(common, merged);
  for (const Term* v : src.locals) dst.locals.insert(v);
}

void HornRewriter::collect_conjuncts(const Term* term, HornTermSet& set)
{
  d_visited.clear();
  set.clear();
  d_stack.assign(1, term);
  while (!d_stack.empty()) {
    const Term* t = d_stack.back();
    d_stack.pop_back();
    if (!d_visited.insert(t).second) continue;
    SymbolTag::tag tag = d_tm->get_tag(t->get_symbol());
    if (tag == SymbolTag::AND) {
      for (std::size_t i = 0; i < t->get_arity(); ++i) d_stack.push_back(t->get_child(i));
    } else if (tag == SymbolTag::NOT && d_tm->get_tag(t->get_child(0)->get_symbol()) == SymbolTag::OR) {
      const Term* o = t->get_child(0);
      for (std::size_t i = 0; i < o->get_arity(); ++i) d_stack.push_back(d_tm->make_not(o->get_child(i)));
    } else if (tag != SymbolTag::TRUE) {
      set.insert(t);
    }
  }
}

bool HornRewriter::elim_nonrec(const std::vector<HornClause>& in, std::vector<HornClause>& out)
{
  out.clear();
  const std::size_t n = in.size();
  std::map<std::uint64_t, std::size_t> defs;  // relation symbol id -> defining clause
  for (std::size_t j = 0; j < n; ++j) {
    const HornClause& c = in[j];
    if (!c.head) continue;
    std::uint64_t r = c.head->get_symbol()->id;
    bool recursive = false;
    for (const Term* b : c.body)
      if (b->get_symbol()->id == r) recursive = true;
    auto it = defs.find(r);
    if (recursive || it != defs.end())
      defs[r] = n;
    else
      defs[r] = j;
  }
  for (auto it = defs.begin(); it != defs.end();)
    it = it->second == n ? defs.erase(it) : std::next(it);
  // Only relations whose definition uses no other eliminable relation go
  // in one call: resolving them brings back no application of a dropped
  // definition, and the pipeline's repetition removes the chain level by
  // level. Eliminable relations on a cycle keep their definitions.
  std::vector<std::size_t> L;
  for (const auto& [r, d] : defs) {
    bool leaf = true;
    for (const Term* b : in[d].body)
      if (defs.count(b->get_symbol()->id)) leaf = false;
    if (leaf) L.push_back(d);
  }
  zolv::sort(L, [](std::size_t a, std::size_t b) { return a < b; });
  std::map<std::uint64_t, std::size_t> gone;
  for (std::size_t d : L) gone[in[d].head->get_symbol()->id] = d;

  HornClause tmp;
  for (std::size_t i = 0; i < n && !L.empty(); ++i) {
    const HornClause& c = in[i];
    if (c.head && gone.count(c.head->get_symbol()->id)) continue;
    out.push_back(c);
    for (std::size_t d : L) {
      if (do_resolve(out.back(), in[d], tmp, d_resolve_counter)) {
        HORN_LOG("elim_nonrec") << "resolved " << d << " in clause " << i << endlog;
        out.back() = tmp;
      }
    }
    // Unfolding non-linear bodies can grow them exponentially; past the
    // bound this round eliminates nothing, which keeps the clauses as
    // they are (sound, only less simplified).
    if (out.back().body.size() > s_max_body) {
      (*d_logger)("IC3") << loglevel(3) << "resolution stopped: a body of more than " << s_max_body
                         << " applications" << endlog;
      out.clear();
      return false;
    }
  }
  if (L.empty()) return false;
  (*d_logger)("IC3") << loglevel(3) << "removed " << L.size() << " / " << n << " clauses via resolution" << endlog;
  return true;
}

bool HornRewriter::do_resolve(const HornClause& clause, const HornClause& def, HornClause& out, int& counter)
{
  const Symbol* rel = def.head->get_symbol();
  bool done = false;
  for (;;) {
    const HornClause& w = done ? out : clause;
    std::size_t pos = w.body.size();
    for (std::size_t i = 0; i < w.body.size(); ++i)
      if (w.body[i]->get_symbol() == rel) {
        pos = i;
        break;
      }
    if (pos == w.body.size()) break;
    if (!done) out = clause;
    done = true;
    const Term* a = out.body[pos];
    d_visited.clear();
    std::vector<const Term*> from, to, targets;
    for (std::size_t k = 0; k < a->get_arity(); ++k) {
      const Term* h = def.head->get_child(k);
      if (h != a->get_child(k)) {
        from.push_back(h);
        to.push_back(a->get_child(k));
        targets.push_back(a->get_child(k));
      }
      d_visited.insert(h);
    }
    // Every other variable of the definition is renamed apart, its body
    // arguments included, so that two resolutions of one relation in a
    // clause do not share them.
    std::string prefix = "zz";
    prefix[0] = '.';
    VarCache cache(d_tm, prefix);
    cache.counter = counter;
    auto rename = [&](const Term* v) {
      if (!d_visited.insert(v).second) return;
      const Term* f = cache.mkvar(v->get_symbol()->get_output_type());
      from.push_back(v);
      to.push_back(f);
      targets.push_back(f);
    };
    for (const Term* b : def.body)
      for (std::size_t k = 0; k < b->get_arity(); ++k) rename(b->get_child(k));
    for (const Term* v : sorted_locals(def.locals)) rename(v);
    auto subst = [&](const Term* t) { return from.empty() ? t : d_tm->substitute(t, from, to); };
    out.constraint = d_tm->make_and(out.constraint, subst(def.constraint));
    out.body.erase(out.body.begin() + static_cast<std::ptrdiff_t>(pos));
    for (const Term* b : def.body) out.body.push_back(subst(b));
    for (const Term* v : targets) out.locals.insert(v);
    counter = cache.counter;
  }
  return done;
}

}  // namespace zolv::ic3
