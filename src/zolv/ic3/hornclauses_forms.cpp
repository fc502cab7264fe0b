// Binary and single-relation forms of Horn clauses: bodies of three or more
// applications are split with auxiliary pair relations, and all relations
// are combined into one whose arguments hold every relation's slots and a
// binary location code.
#include <algorithm>
#include <map>
#include <utility>

#include "zolv/ic3/hornclauses.h"
#include "zolv/utils/sort.h"

namespace zolv::ic3 {

// Makes the auxiliary relation for two applications, its arguments being those of the first
// followed by those of the second. make_binary builds its argument lists in the same order, and
// the two must agree.
const Symbol* HornRewriter::get_binary_symbol(const std::vector<const Term*>& apps)
{
  const Term* a = apps[0];
  const Term* b = apps[1];
  std::string name = std::string("..bin{") + a->get_symbol()->name + "," + b->get_symbol()->name + "}";
  std::vector<const DataType*> sorts;
  for (const Term* t : {a, b})
    for (std::size_t i = 0; i < t->get_arity(); ++i) sorts.push_back(t->get_child(i)->get_symbol()->get_output_type());
  return d_tm->make_symbol(name, d_tm->get_function_type(sorts, d_tm->get_bool_type()));
}

bool HornRewriter::make_binary(const std::vector<HornClause>& in, std::vector<HornClause>& out)
{
  out.clear();
  // Keyed by the ordered pair of symbol ids, so p,q and q,p get separate relations, matching the
  // argument order built into the symbol.
  std::map<std::pair<std::uint64_t, std::uint64_t>, const Symbol*> pairs;
  std::vector<HornClause> fresh;
  bool reduced = false;
  for (const HornClause& c : in) {
    if (c.body.size() < 3) {
      out.push_back(c);
      continue;
    }
    reduced = true;
    HornClause w = c;
    // Folds the body from its end, one application fewer each round. A body p, q, r, s first
    // becomes p, q, bin{r,s}, then p with a pair relation over q and bin{r,s}, and the loop stops
    // at two.
    while (w.body.size() > 2) {
      const Term* b = w.body.back();
      w.body.pop_back();
      const Term* a = w.body.back();
      w.body.pop_back();
      std::vector<const Term*> args;
      for (const Term* t : {a, b})
        for (std::size_t i = 0; i < t->get_arity(); ++i) args.push_back(t->get_child(i));
      auto key = std::make_pair(a->get_symbol()->id, b->get_symbol()->id);
      auto it = pairs.find(key);
      const Symbol* s;
      if (it != pairs.end()) {
        s = it->second;
      } else {
        s = get_binary_symbol({a, b});
        pairs.emplace(key, s);
        // The pair relation gets one defining clause, built from the first occurrence: both
        // applications imply it, with no further constraint. Later occurrences of the same pair
        // reuse the symbol with their own arguments.
        HornClause def;
        def.constraint = d_tm->make_true();
        def.body = {a, b};
        def.head = d_tm->make_uninterpreted_function(s, args);
        fresh.push_back(def);
      }
      w.body.push_back(d_tm->make_uninterpreted_function(s, args));
    }
    out.push_back(w);
  }
  // The definitions have two body applications already and need no splitting themselves.
  for (HornClause& c : fresh) out.push_back(std::move(c));
  if (reduced)
    (*d_logger)("IC3") << loglevel(3) << "reduced " << in.size() << " general clauses to " << out.size()
                       << " binary clauses" << endlog;
  return reduced;
}

// Spells k in binary over the variables, lowest bit first: k = 5 over three variables gives v0,
// not v1, v2. The bound of 64 keeps the shift within the width of the number; variables beyond it
// are negated.
const Term* HornRewriter::make_loc_val(const std::vector<const Term*>& vars, std::size_t k)
{
  const Term* r = d_tm->make_true();
  for (std::size_t i = 0; i < vars.size(); ++i) {
    bool set = i < 64 && ((k >> i) & 1);
    r = d_tm->make_and(r, set ? vars[i] : d_tm->make_not(vars[i]));
  }
  return r;
}

bool HornRewriter::make_single(const std::vector<HornClause>& in, std::vector<HornClause>& out)
{
  out.clear();
  std::vector<const Symbol*> rels;
  {
    hsh::HashSet<const Symbol*> seen;
    auto add = [&](const Term* app) {
      if (seen.insert(app->get_symbol()).second) rels.push_back(app->get_symbol());
    };
    for (const HornClause& c : in) {
      if (c.head) add(c.head);
      for (const Term* b : c.body) add(b);
    }
  }
  // With no relation or just one there is nothing to combine; the clauses are copied so that out
  // is valid for the caller in either case.
  if (rels.size() < 2) {
    out = in;
    return false;
  }
  // Wider relations come first and lay out most slots; ties go by symbol id, which makes the
  // order, and so the location codes, independent of addresses.
  zolv::sort(rels, [](const Symbol* a, const Symbol* b) {
    return a->arity != b->arity ? a->arity > b->arity : a->id < b->id;
  });
  std::map<const Symbol*, std::size_t> index;
  std::map<const Symbol*, std::vector<std::size_t>> slot_of;
  std::vector<const DataType*> slots;
  for (std::size_t r = 0; r < rels.size(); ++r) {
    const Symbol* s = rels[r];
    index[s] = r;
    std::vector<std::size_t>& map = slot_of[s];
    // The cursor only moves forward, so two arguments of one relation cannot share a slot, while
    // different relations can. If p(Int, Bool, Int) creates slots 0, 1 and 2, then q(Bool, Int)
    // takes slots 1 and 2, and r(Int, Int) takes 0 and 2. A sort not found past the cursor adds a
    // slot.
    std::size_t cursor = 0;
    for (std::size_t m = 0; m < s->arity; ++m) {
      const DataType* sort = s->type->get_component(m + 1);
      std::size_t i = cursor;
      while (i < slots.size() && slots[i] != sort) ++i;
      if (i == slots.size()) slots.push_back(sort);
      map.push_back(i);
      cursor = i + 1;
    }
  }
  const std::size_t data_slots = slots.size();
  // Finds the number of bits needed for the largest index, at least one: two relations need 1 bit,
  // three need 2, five need 3.
  std::size_t j = 1;
  while (j < 64 && ((rels.size() - 1) >> j) != 0) ++j;
  for (std::size_t i = 0; i < j; ++i) slots.push_back(d_tm->get_bool_type());
  const Symbol* single = d_tm->make_symbol(".{rel}", d_tm->get_function_type(slots, d_tm->get_bool_type()));
  // Both caches outlive the clause loop, so no two clauses or applications share a location or
  // filler variable.
  VarCache locs(d_tm, "loc");
  VarCache fill(d_tm, "y");

  for (const HornClause& c : in) {
    HornClause d;
    d.constraint = c.constraint;
    d.locals = c.locals;
    // Rewrites one application onto the combined relation. Slots its relation does not use get
    // fresh variables that the constraint leaves free, and the location bits are new for each
    // application. The code conjoined to the constraint is what still tells the original relations
    // apart, so the rewritten application is incomplete without that side effect.
    auto recode = [&](const Term* app) {
      const Symbol* s = app->get_symbol();
      std::vector<const Term*> args(data_slots, nullptr);
      const std::vector<std::size_t>& map = slot_of[s];
      for (std::size_t m = 0; m < app->get_arity(); ++m) args[map[m]] = app->get_child(m);
      for (std::size_t i = 0; i < data_slots; ++i)
        if (!args[i]) args[i] = fill.mkvar(slots[i]);
      std::vector<const Term*> lv;
      for (std::size_t i = 0; i < j; ++i) lv.push_back(locs.mkvar(d_tm->get_bool_type()));
      args.insert(args.end(), lv.begin(), lv.end());
      d.constraint = d_tm->make_and(d.constraint, make_loc_val(lv, index[s]));
      return d_tm->make_uninterpreted_function(single, args);
    };
    for (const Term* b : c.body) d.body.push_back(recode(b));
    if (c.head) d.head = recode(c.head);
    out.push_back(std::move(d));
  }
  (*d_logger)("IC3") << loglevel(3) << "combined " << rels.size() << " relations into a single one "
                     << "(with " << slots.size() << " arguments)" << endlog;
  return true;
}

}  // namespace zolv::ic3
