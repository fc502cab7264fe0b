// Inlining: definitions are collected from the conjuncts reached through
// uncomplemented AND vertices from the root, substituted into each other and
// then into the formula. Bounded model checking problems are long
// conjunctions of such definitions, so the inlined formula is usually far
// smaller than the original.
#include "core/rbc/InlineResult.h"
#include "core/rbc/rbcInt.h"

#include "core/utils/TamrixEnv.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/Slist.h"
#include "core/utils/utils.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Records variable definitions found among the conjuncts of a formula and substitutes them into
// it. A depth-first walk rebuilds the formula and stores the definitions in a ConjSet, flattening
// then substitutes them into one another, and the resulting map is applied to the walked formula.
// The conjunction of the definitions themselves is built only on request. A cache on the manager,
// keyed by formula, lets a walk take over the earlier result for a subformula. The walk keeps its
// state in the vertices' iRef and gRef, so no other user of those fields may be active on the same
// vertices.
struct ConjEntry {
  Rbc definition;
  Rbc flattened;   // null until ConjSet_flattenize
  Slist_ptr deps;  // variable circuits of definition
};

void entry_destroy(ConjEntry *e)
{
  if (e == nullptr) return;
  Slist_destroy(e->deps);
  delete e;
}

ConjEntry *entry_copy(const ConjEntry *e)
{
  return new ConjEntry{e->definition, e->flattened, Slist_copy(e->deps)};
}

}  // namespace

struct ConjSet {
  Rbc_Manager *manager;
  // Never iterated: the variables vector gives the order.
  std::unordered_map<Rbc, ConjEntry *> assignments;
  std::vector<Rbc> variables;
  // The flattened definitions by variable index; a variable without one
  // stands for itself. Kept sparse: one inlining per constraint of an
  // incremental check must not cost the size of the whole manager.
  std::unordered_map<int, Rbc> substitution;
  bool flattened = false;
};

struct InlineResult {
  Rbc_Manager *manager;
  ConjSet_ptr conjSet;
  Rbc original;
  Rbc walked;
  Rbc inlined;
  Rbc inlinedAndC;
  Rbc c;
};

namespace {

// Stores entry for var under the rule of ConjSet_add_var_assign; takes the
// entry.
void conj_set_store(ConjSet_ptr self, Rbc var, ConjEntry *entry)
{
  auto it = self->assignments.find(var);
  if (it == self->assignments.end()) {
    self->variables.push_back(var);
    self->assignments.emplace(var, entry);
    return;
  }
  ConjEntry *old = it->second;
  // The definition with fewer dependencies wins and a tie goes to the new one: against an old
  // entry with 2, a new one with 3 is dropped and one with 2 replaces it. One of the two entries
  // is freed here, so the caller must not touch entry afterwards.
  if (Slist_get_size(old->deps) < Slist_get_size(entry->deps)) {
    entry_destroy(entry);
    return;
  }
  entry_destroy(old);
  it->second = entry;
}

// ---- Collection walk -------------------------------------------------------------

struct WalkData {
  Rbc_Manager *manager;
  InlineResult_ptr result;
  Rbc current;
  RbcSonPool pool;
};

// iRef of an AND vertex: 1 once it was left, its rebuilt form in gRef.
constexpr int kWalked = 1;

int walk_set(Dag_Vertex *v, void *data, int sign)
{
  WalkData *d = (WalkData *)data;
  Rbc h = rbc_sign_by(v, sign);
  // The key is the signed handle. On a hit, the definitions and walked form of the earlier result
  // stand in for a walk of this subformula.
  InlineResult_ptr cached = rbc_inlining_cache_lookup_result(d->manager, h);
  if (cached != nullptr) {
    ConjSet_inherit_from(d->result->conjSet, cached->conjSet);
    d->current = cached->walked;
    return 1;
  }
  switch (v->symbol) {
    case RBCTOP:
    case RBCVAR:
      return -1;
    case RBCAND:
      if (sign == 0) {
        // A shared conjunction is collected once; its definitions stay.
        if (v->iRef == kWalked) {
          d->current = (Rbc)v->gRef;
          return 1;
        }
        return -1;
      }
      break;
    case RBCIFF: {
      Rbc a = v->outList[0], b = v->outList[1];
      // Under a complement, x IFF b says that x is NOT b, so the sign moves to the definition. The
      // conjunct itself stays in the formula; its definition is only recorded.
      if (Rbc_is_var(a)) ConjSet_add_var_assign(d->result->conjSet, a, rbc_sign_by(b, sign));
      else if (Rbc_is_var(b))
        ConjSet_add_var_assign(d->result->conjSet, b, rbc_sign_by(a, sign));
      break;
    }
    case RBCITE:
      break;
    default:
      error_unreachable_code();
  }
  d->current = h;
  return 1;
}

void walk_first(Dag_Vertex *v, void *data, int)
{
  if (v->symbol == RBCAND) v->gRef = ((WalkData *)data)->pool.get();
}

void walk_back(Dag_Vertex *v, void *data, int)
{
  if (v->symbol != RBCAND) return;
  RbcSonBuffer *b = (RbcSonBuffer *)v->gRef;
  // current was set by the son's walk_last or, where walk_set returned 1, by walk_set itself. Sons
  // arrive in order, so count is the slot.
  b->sons[b->count++] = ((WalkData *)data)->current;
}

void walk_last(Dag_Vertex *v, void *data, int sign)
{
  WalkData *d = (WalkData *)data;
  switch (v->symbol) {
    case RBCTOP:
      d->current = rbc_sign_by(v, sign);
      break;
    case RBCVAR:
      // A variable as a conjunct is a constant definition: x gives x := TRUE, NOT x gives x :=
      // FALSE.
      ConjSet_add_var_assign(d->result->conjSet, v,
                             sign ? Rbc_GetZero(d->manager) : Rbc_GetOne(d->manager));
      d->current = rbc_sign_by(v, sign);
      break;
    case RBCAND: {
      RbcSonBuffer *b = (RbcSonBuffer *)v->gRef;
      Rbc res = Rbc_MakeAnd(d->manager, b->sons[0], b->sons[1], 0);
      d->pool.put(b);
      v->gRef = res;
      v->iRef = kWalked;
      d->current = rbc_sign_by(res, sign);
      break;
    }
    default:
      error_unreachable_code();
  }
}

Logger_ptr logger_of(Rbc_Manager *m)
{
  return LOGGER(TamrixEnv_get_value(m->environment, ENV_LOGGER));
}

OptsHandler_ptr opts_of(Rbc_Manager *m)
{
  return OPTS_HANDLER(TamrixEnv_get_value(m->environment, ENV_OPTS_HANDLER));
}

}  // namespace

// ---- Conjunction sets -------------------------------------------------------------

ConjSet_ptr ConjSet_create(Rbc_Manager *manager)
{
  ConjSet_ptr self = new ConjSet();
  self->manager = manager;
  return self;
}

ConjSet_ptr ConjSet_copy(const ConjSet_ptr self)
{
  ConjSet_ptr copy = ConjSet_create(self->manager);
  copy->variables = self->variables;
  // Entries are copied, not shared, because each set frees its own.
  for (const auto &kv : self->assignments) copy->assignments.emplace(kv.first, entry_copy(kv.second));
  copy->substitution = self->substitution;
  copy->flattened = self->flattened;
  return copy;
}

void ConjSet_destroy(ConjSet_ptr self)
{
  if (self == nullptr) return;
  for (auto &kv : self->assignments) entry_destroy(kv.second);
  delete self;
}

void ConjSet_add_var_assign(ConjSet_ptr self, Rbc var, Rbc definition)
{
  Slist_ptr deps = RbcUtils_get_dependencies(self->manager, definition, false);
  conj_set_store(self, var, new ConjEntry{definition, nullptr, deps});
}

// Merges copies of the other set's entries under the rule of conj_set_store; other keeps its own.
// The substitution map of self is left as it was, so ConjSet_flattenize has to run afterwards for
// the new entries to take part.
void ConjSet_inherit_from(ConjSet_ptr self, const ConjSet_ptr other)
{
  for (Rbc var : other->variables) {
    ConjEntry *e = other->assignments.at(var);
    conj_set_store(self, var, entry_copy(e));
  }
}

void ConjSet_flattenize(ConjSet_ptr self)
{
  Rbc_Manager *m = self->manager;
  // Starting from an empty map lets the function run again after more definitions were added.
  self->substitution.clear();
  self->flattened = true;
  // The identity over the whole capacity makes every variable index below it
  // known to the manager; CNF numbering starts above them.
  const int size = Rbc_ManagerCapacity(m);
  if (size - 1 > m->maxVarIndex) m->maxVarIndex = size - 1;

  // Dependencies first, over an explicit stack: definition chains are as
  // long as the unrolling that made them.
  std::unordered_set<Rbc> visited;
  struct Frame {
    Rbc var;
    ConjEntry *entry;
    Siter next;
  };
  std::vector<Frame> stack;
  auto enter = [&](Rbc var) {
    // A variable counts as visited from the moment it is pushed, so a cycle ends here. If the
    // lists have x depend on y and y on x, y is finished first with x left as itself, and x then
    // takes in that form of y.
    if (visited.count(var) != 0) return;
    auto it = self->assignments.find(var);
    if (it == self->assignments.end()) return;
    visited.insert(var);
    stack.push_back({var, it->second, Slist_first(it->second->deps)});
  };
  for (Rbc var : self->variables) {
    enter(var);
    while (!stack.empty()) {
      Frame &top = stack.back();
      if (!Siter_is_end(top.next)) {
        Rbc dep = (Rbc)Siter_element(top.next);
        // Advanced before enter, whose push_back can move the frames, and so that this frame
        // resumes behind dep.
        top.next = Siter_next(top.next);
        enter(dep);  // may invalidate top
        continue;
      }
      ConjEntry *e = top.entry;
      // The dependencies finished so far are in the map in flattened form, so one pass brings them
      // in. A definition with an empty list is used as it is.
      Rbc flat = Slist_is_empty(e->deps) ? e->definition
                                         : rbc_subst_rbc_sparse(m, e->definition, self->substitution);
      e->flattened = flat;
      self->substitution[Rbc_GetVarIndex(top.var)] = flat;
      stack.pop_back();
    }
  }
}

Rbc ConjSet_substitute(ConjSet_ptr self, Rbc f)
{
  // Before ConjSet_flattenize there is no map to apply, so f comes back unchanged.
  if (!self->flattened) return f;
  return rbc_subst_rbc_sparse(self->manager, f, self->substitution);
}

Rbc ConjSet_conjoin(ConjSet_ptr self, Rbc acc)
{
  for (Rbc var : self->variables) {
    ConjEntry *e = self->assignments.at(var);
    // The flattened form is preferred once there is one. Constants fold in Rbc_MakeIff: x := FALSE
    // adds just NOT x.
    Rbc d = e->flattened != nullptr ? e->flattened : e->definition;
    acc = Rbc_MakeAnd(self->manager, acc, Rbc_MakeIff(self->manager, var, d, 0), 0);
  }
  return acc;
}

void ConjSet_print(const ConjSet_ptr self, FILE *stream)
{
  std::fprintf(stream, "ConjSet:\n");
  for (Rbc var : self->variables) {
    ConjEntry *e = self->assignments.at(var);
    Rbc_OutputSexpr(self->manager, var, stream);
    std::fprintf(stream, " := ");
    Rbc_OutputSexpr(self->manager, e->definition, stream);
    std::fprintf(stream, "\n");
    if (e->flattened != nullptr) {
      std::fprintf(stream, "(flat) := ");
      Rbc_OutputSexpr(self->manager, e->flattened, stream);
      std::fprintf(stream, "\n");
    }
  }
}

int ConjSet_get_size(const ConjSet_ptr self) { return (int)self->variables.size(); }
Rbc ConjSet_get_var(const ConjSet_ptr self, int i) { return self->variables.at((size_t)i); }

Rbc ConjSet_get_definition(const ConjSet_ptr self, Rbc var, bool flat)
{
  // Null tells the caller that var has no definition; asking for the flat form before flattening
  // gives the plain one.
  auto it = self->assignments.find(var);
  if (it == self->assignments.end()) return nullptr;
  if (flat && it->second->flattened != nullptr) return it->second->flattened;
  return it->second->definition;
}

// ---- Results ------------------------------------------------------------------------

InlineResult_ptr RbcInline_apply_inlining(Rbc_Manager *m, Rbc f)
{
  bool verbose = opt_verbose_level_gt(opts_of(m), 2);
  if (verbose) Logger_log(logger_of(m), "Rbc: starting inlining ... \n");
  // The result is not entered in the cache here; it belongs to the caller until
  // rbc_inlining_cache_add_result takes it.
  InlineResult_ptr res = InlineResult_create(m, f);
  if (verbose) Logger_log(logger_of(m), "RBC: end of inlining\n");
  return res;
}

InlineResult_ptr InlineResult_create(Rbc_Manager *m, Rbc f)
{
  InlineResult_ptr self = new InlineResult();
  self->manager = m;
  self->conjSet = ConjSet_create(m);
  self->original = f;
  self->inlinedAndC = nullptr;
  self->c = nullptr;
  // If a step throws, the set and the result are freed below; son buffers still in use go with the
  // pool.
  try {
    WalkData d;
    d.manager = m;
    d.result = self;
    d.current = f;
    // walk_set trusts iRef and gRef, so a leftover 1 in iRef would make it take a stale pointer
    // for a rebuilt conjunction.
    Rbc_Dfs_clean_exported(f, m);
    Dag_DfsFunctions funs = {walk_set, walk_first, walk_back, walk_last};
    Dag_Dfs(f, &funs, &d);
    self->walked = d.current;
    Rbc_Dfs_clean_exported(f, m);  // no stale buffers or marks in gRef/iRef
    ConjSet_flattenize(self->conjSet);
    self->inlined = ConjSet_substitute(self->conjSet, self->walked);
  } catch (...) {
    InlineResult_destroy(self);
    throw;
  }
  return self;
}

InlineResult_ptr InlineResult_copy(const InlineResult_ptr self)
{
  InlineResult_ptr copy = new InlineResult(*self);
  // The member copy above left both results pointing at one set; without a set of its own,
  // destroying both would free it twice.
  copy->conjSet = ConjSet_copy(self->conjSet);
  return copy;
}

void InlineResult_destroy(InlineResult_ptr self)
{
  if (self == nullptr) return;
  ConjSet_destroy(self->conjSet);
  delete self;
}

Rbc InlineResult_get_original_f(InlineResult_ptr self) { return self->original; }
Rbc InlineResult_get_inlined_f(InlineResult_ptr self) { return self->inlined; }
ConjSet_ptr InlineResult_get_conj_set(InlineResult_ptr self) { return self->conjSet; }

Rbc InlineResult_get_c(InlineResult_ptr self)
{
  // Built on first request and kept: the conjunction of var IFF definition over the whole set,
  // starting from TRUE.
  if (self->c == nullptr) self->c = ConjSet_conjoin(self->conjSet, Rbc_GetOne(self->manager));
  return self->c;
}

Rbc InlineResult_get_inlined_f_and_c(InlineResult_ptr self)
{
  // The inlined formula alone may no longer mention the defined variables; conjoining c ties them
  // to their definitions again.
  if (self->inlinedAndC == nullptr)
    self->inlinedAndC = Rbc_MakeAnd(self->manager, InlineResult_get_c(self), self->inlined, 0);
  return self->inlinedAndC;
}

// ---- Cache -------------------------------------------------------------------------

void rbc_inlining_cache_init(Rbc_Manager *m) { m->inliningCache = new_assoc(); }

InlineResult_ptr rbc_inlining_cache_lookup_result(Rbc_Manager *m, Rbc f)
{
  // No cache, as after rbc_inlining_cache_quit, counts as a miss.
  if (m->inliningCache == nullptr) return nullptr;
  return (InlineResult_ptr)find_assoc(m->inliningCache, f);
}

void rbc_inlining_cache_add_result(Rbc_Manager *m, Rbc f, InlineResult_ptr result)
{
  InlineResult_ptr old = (InlineResult_ptr)find_assoc(m->inliningCache, f);
  // The cache owns what it holds, so replacing an entry frees the old result, and pointers from
  // earlier lookups go stale. Adding the same result again must not free it.
  if (old != nullptr && old != result) InlineResult_destroy(old);
  insert_assoc(m->inliningCache, f, result);
}

namespace {
enum st_retval destroy_cached(void *, void *value, void *)
{
  InlineResult_destroy((InlineResult_ptr)value);
  return ST_DELETE;
}
}  // namespace

void rbc_inlining_cache_quit(Rbc_Manager *m)
{
  if (m->inliningCache == nullptr) return;
  clear_assoc_and_free_entries(m->inliningCache, destroy_cached);
  free_assoc(m->inliningCache);
  m->inliningCache = nullptr;
}
