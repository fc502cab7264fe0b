// Rebuilding circuits with their variables renamed (shifts, substitutions
// by variables) or replaced by circuits. One traversal rebuilds every vertex
// once, bottom up, through the simplifying constructors, so the result is
// again reduced and shared.
#include "core/rbc/rbc.h"
#include "core/rbc/rbcInt.h"

#include "core/utils/ErrorMgr.h"

namespace {

// What one rebuilding operation does with a variable.
struct RebuildData {
  Rbc_Manager *manager;
  const char *name;  // "SubstLast" and the like, for errors
  // Replacement of variable index i; reports its own errors.
  Rbc (*replace)(RebuildData *d, int index);
  // The fields from here down to the sparse map serve single operations: init_data clears them
  // all, and an entry point sets just those its replace function reads.
  int shift;
  const int *subst;
  // The two maps translate between the numbering used in the circuit (phy) and the logical one in
  // which shifts and substitutions are expressed.
  const int *log2phy;
  const int *phy2log;
  Rbc *substRbc;
  const std::unordered_map<int, Rbc> *sparse;
  // Carries the circuit just rebuilt, sign included, from a vertex that is left to the parent that
  // collects it in rebuild_back.
  Rbc result;
  // Lends the buffers in which a gate gathers its rebuilt sons; a buffer goes back as soon as its
  // gate is built.
  RbcSonPool pool;
};

[[noreturn]] void unknown_symbol(RebuildData *d)
{
  ErrorMgr_internal_error(rbc_error_mgr(d->manager), "%s: unknown RBC symbol", d->name);
}

[[noreturn]] void invalid_index(RebuildData *d)
{
  ErrorMgr_internal_error(rbc_error_mgr(d->manager), "%s: Tried to substitute an invalid index",
                          d->name);
}

// Final range check for replacements that are variables: a negative index or one from
// RBC_INVALID_SUBST upwards stops with an internal error instead of creating a variable.
Rbc var_of(RebuildData *d, long index)
{
  if (index < 0 || index >= RBC_INVALID_SUBST) invalid_index(d);
  return Rbc_GetIthVar(d->manager, (int)index);
}

// With a shift of -5, variable 3 gives index -2, which var_of refuses.
Rbc replace_shift(RebuildData *d, int i) { return var_of(d, (long)i + d->shift); }

// Shifts in the logical numbering and translates back. If phy2log[4] is 2, the shift is 3 and
// log2phy[5] is 9, variable 4 becomes variable 9.
Rbc replace_logical_shift(RebuildData *d, int i)
{
  return var_of(d, d->log2phy[d->phy2log[i] + d->shift]);
}

Rbc replace_subst(RebuildData *d, int i)
{
  int k = d->subst[i];
  // An entry of RBC_INVALID_SUBST marks a variable that must not occur in the circuit, so meeting
  // one is an error.
  if (k == RBC_INVALID_SUBST) invalid_index(d);
  return var_of(d, k);
}

// Here subst maps logical to logical. If phy2log[4] is 2, subst[2] is 6 and log2phy[6] is 11,
// variable 4 becomes variable 11.
Rbc replace_logical_subst(RebuildData *d, int i)
{
  int k = d->subst[d->phy2log[i]];
  // This must come before the next line, because the marker is no valid position in log2phy.
  if (k == RBC_INVALID_SUBST) invalid_index(d);
  return var_of(d, d->log2phy[k]);
}

// The entry is used as the whole replacement, so substRbc needs one for each variable index that
// occurs in the circuit.
Rbc replace_subst_rbc(RebuildData *d, int i) { return d->substRbc[i]; }

// A variable without an entry stands for itself, so callers list only the variables that change.
Rbc replace_sparse_rbc(RebuildData *d, int i)
{
  auto it = d->sparse->find(i);
  return it != d->sparse->end() ? it->second : Rbc_GetIthVar(d->manager, i);
}

Rbc replace_logical_subst_rbc(RebuildData *d, int i) { return d->substRbc[d->phy2log[i]]; }

// Relies on gRef holding the unsigned result of a finished vertex. The sign belongs to the edge
// being followed, so a vertex reached both plain and negated is rebuilt once and signed at each
// use.
int rebuild_set(Dag_Vertex *v, void *data, int sign)
{
  RebuildData *d = (RebuildData *)data;
  // The rebuilt son when v was left before; overwritten otherwise.
  d->result = rbc_sign_by((Rbc)v->gRef, sign);
  return 0;
}

void rebuild_first(Dag_Vertex *v, void *data, int)
{
  // Variables have no sons to gather, so they take no buffer; rebuild_last must not return one for
  // them either.
  if (v->symbol == RBCVAR) return;
  v->gRef = ((RebuildData *)data)->pool.get();
}

// Takes over the son just finished. Sons land in visiting order, which rebuild_last relies on for
// the three different roles in an ITE.
void rebuild_back(Dag_Vertex *v, void *data, int)
{
  RbcSonBuffer *b = (RbcSonBuffer *)v->gRef;
  b->sons[b->count++] = ((RebuildData *)data)->result;
}

// Turns the gathered sons into the new vertex. Up to this point gRef of a gate is its son buffer;
// from here on it is the rebuilt circuit.
void rebuild_last(Dag_Vertex *v, void *data, int sign)
{
  RebuildData *d = (RebuildData *)data;
  Rbc res;
  switch (v->symbol) {
    case RBCVAR:
      res = d->replace(d, (int)v->data);
      break;
    case RBCAND:
    case RBCIFF:
    case RBCITE: {
      RbcSonBuffer *b = (RbcSonBuffer *)v->gRef;
      if (v->symbol == RBCAND) res = Rbc_MakeAnd(d->manager, b->sons[0], b->sons[1], 0);
      else if (v->symbol == RBCIFF) res = Rbc_MakeIff(d->manager, b->sons[0], b->sons[1], 0);
      else res = Rbc_MakeIte(d->manager, b->sons[0], b->sons[1], b->sons[2], 0);
      // The constructors have already taken the sons, so the buffer can serve another gate.
      d->pool.put(b);
      break;
    }
    default:
      unknown_symbol(d);
  }
  // Stored without the sign, since later visits through rebuild_set apply their own.
  v->gRef = res;
  d->result = rbc_sign_by(res, sign);
}

// Replacements are not traversed again, as only the vertices of f are visited. All variables are
// therefore replaced at once: a table that maps 1 to 2 and 2 to 1 swaps them.
Rbc rebuild(RebuildData &d, Rbc f)
{
  // Has to precede the traversal: rebuild_set takes gRef of a finished vertex as its result, so
  // leftovers of another operation must not be mistaken for this one's.
  Rbc_Dfs_clean_exported(f, d.manager);
  Dag_DfsFunctions funs = {rebuild_set, rebuild_first, rebuild_back, rebuild_last};
  d.result = nullptr;
  Dag_Dfs(f, &funs, &d);
  return d.result;
}

void init_data(RebuildData &d, Rbc_Manager *m, const char *name,
               Rbc (*replace)(RebuildData *, int))
{
  d.manager = m;
  d.name = name;
  d.replace = replace;
  d.shift = 0;
  d.subst = nullptr;
  d.log2phy = nullptr;
  d.phy2log = nullptr;
  d.substRbc = nullptr;
  d.sparse = nullptr;
  d.result = nullptr;
}

}  // namespace

Rbc Rbc_Shift(Rbc_Manager *m, Rbc f, int shift)
{
  RebuildData d;
  init_data(d, m, "ShiftLast", replace_shift);
  d.shift = shift;
  return rebuild(d, f);
}

Rbc Rbc_LogicalShift(Rbc_Manager *m, Rbc f, int shift, const int *log2phy, const int *phy2log)
{
  RebuildData d;
  init_data(d, m, "LogicalShiftLast", replace_logical_shift);
  d.shift = shift;
  d.log2phy = log2phy;
  d.phy2log = phy2log;
  return rebuild(d, f);
}

Rbc Rbc_Subst(Rbc_Manager *m, Rbc f, const int *subst)
{
  RebuildData d;
  init_data(d, m, "SubstLast", replace_subst);
  d.subst = subst;
  return rebuild(d, f);
}

Rbc Rbc_LogicalSubst(Rbc_Manager *m, Rbc f, const int *subst, const int *log2phy,
                     const int *phy2log)
{
  RebuildData d;
  init_data(d, m, "LogicalSubstLast", replace_logical_subst);
  d.subst = subst;
  d.log2phy = log2phy;
  d.phy2log = phy2log;
  return rebuild(d, f);
}

Rbc Rbc_SubstRbc(Rbc_Manager *m, Rbc f, Rbc *substRbc)
{
  // A constant contains no variable, so it is returned as it is and substRbc is not read.
  if (Rbc_IsConstant(m, f)) return f;
  RebuildData d;
  init_data(d, m, "SubstRbcLast", replace_subst_rbc);
  d.substRbc = substRbc;
  return rebuild(d, f);
}

Rbc rbc_subst_rbc_sparse(Rbc_Manager *m, Rbc f, const std::unordered_map<int, Rbc> &subst)
{
  if (Rbc_IsConstant(m, f)) return f;
  RebuildData d;
  init_data(d, m, "SubstRbcLast", replace_sparse_rbc);
  // Only the address is kept, and only while this call runs; the map stays the caller's.
  d.sparse = &subst;
  return rebuild(d, f);
}

Rbc Rbc_LogicalSubstRbc(Rbc_Manager *m, Rbc f, Rbc *substRbc, const int *phy2log)
{
  RebuildData d;
  init_data(d, m, "LogicalSubstRbcLast", replace_logical_subst_rbc);
  d.substRbc = substRbc;
  d.phy2log = phy2log;
  return rebuild(d, f);
}
