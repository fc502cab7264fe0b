// Conversion of circuits to CNF: the preparation shared by both algorithms,
// the numbering of CNF variables that persists across conversions, and the
// classic Tseitin conversion (one CNF variable and its defining clauses per
// vertex).
#include "core/rbc/rbc.h"
#include "core/rbc/rbcInt.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Slist.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

#include <cstring>

namespace {

// Stands for "no vertex" among the fresh CNF variables.
Dag_Vertex g_noVertexMarker;
// Only the address counts: comparing with it tells a number that deliberately stands for no vertex
// from a null slot, which was never recorded.
Rbc const kNoVertex = &g_noVertexMarker;

// Slot k holds the vertex of CNF variable freshBase + 1 + k: with freshBase 5, variable 6 goes to
// slot 0. cnf must exceed freshBase, or the unsigned index wraps. Skipped slots stay null.
void record_fresh(Rbc_Manager *m, int cnf, Rbc v)
{
  size_t k = (size_t)(cnf - m->freshBase - 1);
  if (k >= m->freshCnf2Rbc.size()) m->freshCnf2Rbc.resize(k + 1, nullptr);
  m->freshCnf2Rbc[k] = v;
}

Rbc fresh_vertex_of(Rbc_Manager *m, int cnf)
{
  if (cnf <= m->freshBase) return nullptr;
  size_t k = (size_t)(cnf - m->freshBase - 1);
  return k < m->freshCnf2Rbc.size() ? m->freshCnf2Rbc[k] : nullptr;
}

// The terminating 0 is part of the format, so no literal may be 0; an empty list yields just the
// terminator, the clause that is false.
int *new_clause(std::initializer_list<int> lits)
{
  int *c = ALLOC(int, lits.size() + 1);
  size_t i = 0;
  for (int l : lits) c[i++] = l;
  c[i] = 0;
  return c;
}

// ---- Tseitin --------------------------------------------------------------------

struct SimpleData {
  Rbc_Manager *manager;
  Slist_ptr clauses;
  Slist_ptr vars;
  int literal;
  // A buffer is borrowed in simple_first, hangs on the vertex's gRef while its sons are visited,
  // and goes back in simple_last.
  RbcSonPool pool;  // the negated son literals of each vertex on the stack
};

// Picks up the number simple_last left in iRef, which matters when a shared vertex is met again;
// on a first visit simple_last overwrites the literal afterwards.
int simple_set(Dag_Vertex *v, void *data, int sign)
{
  SimpleData *d = (SimpleData *)data;
  d->literal = sign ? -v->iRef : v->iRef;
  return 0;
}

void simple_first(Dag_Vertex *v, void *data, int)
{
  if (v->symbol == RBCVAR) return;
  RbcSonBuffer *b = ((SimpleData *)data)->pool.get();
  v->gRef = b;
}

// Runs after each son, when d->literal still holds that son's literal, so the slots fill in son
// order.
void simple_back(Dag_Vertex *v, void *data, int)
{
  RbcSonBuffer *b = (RbcSonBuffer *)v->gRef;
  // Literals are kept in the son slots as small integers.
  b->sons[b->count++] = (Rbc)(intptr_t)(-((SimpleData *)data)->literal);
}

void simple_last(Dag_Vertex *v, void *data, int sign)
{
  SimpleData *d = (SimpleData *)data;
  Rbc_Manager *m = d->manager;
  int cv = Rbc_get_node_cnf(m, v, &m->maxCnfVariable);
  v->iRef = cv;
  if (v->symbol == RBCVAR) {
    Slist_push(d->vars, PTR_FROM_INT(void *, cv));
  } else {
    RbcSonBuffer *b = (RbcSonBuffer *)v->gRef;
    int n = b->count;
    int neg[3];  // -l1, -l2, -l3
    for (int i = 0; i < n; ++i) neg[i] = (int)(intptr_t)b->sons[i];
    d->pool.put(b);
    v->gRef = nullptr;
    switch (v->symbol) {
      // With cv = 5 and sons 1 and -2, neg is {-1, 2} and the clauses are (-5 1), (-5 -2) and (-1
      // 2 5).
      case RBCAND: {
        for (int i = 0; i < n; ++i) Slist_push(d->clauses, new_clause({-cv, -neg[i]}));
        int *c = ALLOC(int, n + 2);
        for (int i = 0; i < n; ++i) c[i] = neg[i];
        c[n] = cv;
        c[n + 1] = 0;
        Slist_push(d->clauses, c);
        break;
      }
      case RBCIFF: {
        int l1 = -neg[0], l2 = -neg[1];
        Slist_push(d->clauses, new_clause({-cv, l1, -l2}));
        Slist_push(d->clauses, new_clause({-cv, -l1, l2}));
        Slist_push(d->clauses, new_clause({l1, l2, cv}));
        Slist_push(d->clauses, new_clause({-l1, -l2, cv}));
        break;
      }
      // The condition picks the branch: the first two clauses make cv imply the chosen son, the
      // last two make the chosen son imply cv.
      case RBCITE: {
        if (n != 3) error_unreachable_code();
        int li = -neg[0], lt = -neg[1], le = -neg[2];
        Slist_push(d->clauses, new_clause({-cv, -li, lt}));
        Slist_push(d->clauses, new_clause({-cv, li, le}));
        Slist_push(d->clauses, new_clause({cv, -li, -lt}));
        Slist_push(d->clauses, new_clause({cv, li, -le}));
        break;
      }
      default:
        ErrorMgr_internal_error(rbc_error_mgr(m), "CnfLast: unkown RBC symbol");
    }
  }
  // A complemented edge only flips the literal; the vertex keeps one variable and one set of
  // clauses for both signs.
  d->literal = sign ? -cv : cv;
}

}  // namespace

int Rbc_get_node_cnf(Rbc_Manager *m, Rbc vertex, int *counter)
{
  if (vertex == RBC_NO_VERTEX) {
    *counter += 1;
    record_fresh(m, *counter, kNoVertex);
    return *counter;
  }
  Dag_Vertex *v = rbc_vertex(vertex);
  int index = v->symbol == RBCVAR ? (int)v->data : -1;
  if (index >= 0 && index < m->varCapacity && m->unchangedVars[(size_t)index]) return index;
  // A number handed out earlier wins, so a vertex keeps it across conversions; find gives 0 for an
  // unnumbered vertex, and 0 is never a CNF variable.
  int known = m->freshRbc2Cnf.find(v);
  if (known != 0) return known;
  // Index 0 can't keep its own number, since 0 ends a clause and has no negation; it takes a fresh
  // one like any inner vertex.
  if (index > 0 && index <= m->maxUnchangedRbcVariable) {
    if (index >= m->varCapacity) Rbc_ManagerReserve(m, index + 1);
    m->unchangedVars[(size_t)index] = true;
    return index;
  }
  *counter += 1;
  m->freshRbc2Cnf.insert(v, *counter);
  record_fresh(m, *counter, v);
  return *counter;
}

int Rbc_RbcIndex2CnfVar(Rbc_Manager *m, int index)
{
  Rbc v = Rbc_GetIthVar(m, index);
  // The subscript needs no bounds check because Rbc_GetIthVar has already grown the table past
  // index.
  if (m->unchangedVars[(size_t)index]) return index;
  return m->freshRbc2Cnf.find(v);
}

int Rbc_CnfVar2RbcIndex(Rbc_Manager *m, int cnfVar)
{
  if (cnfVar > 0 && cnfVar < m->varCapacity && m->unchangedVars[(size_t)cnfVar]) return cnfVar;
  Rbc v = fresh_vertex_of(m, cnfVar);
  // The marker has to be caught before its index is asked for; an inner vertex also ends in -1,
  // through Rbc_GetVarIndex.
  if (v == nullptr || v == kNoVertex) return -1;
  return Rbc_GetVarIndex(v);
}

int Rbc_Convert2Cnf(Rbc_Manager *m, Rbc f, int polarity, Slist_ptr clauses, Slist_ptr vars,
                    int *literal)
{
  *literal = RBC_CONSTANT_LITERAL;
  // Constants must end here, as simple_last has no case for RBCTOP and would report an internal
  // error.
  if (f == m->one) return 0;
  if (f == m->zero) {
    Slist_push(clauses, new_clause({}));
    return 0;
  }
  // Circuit variables keep their own index as CNF variable as long as no
  // fresh number was handed out above them.
  int top = m->maxVarIndex > 0 ? m->maxVarIndex : 0;
  // If both maxima are 0 and the highest index is 4, both become 4 and the first inner vertex gets
  // 5. A variable 9 created later then takes a fresh number, because 5 has broken the equality.
  if (m->maxUnchangedRbcVariable == m->maxCnfVariable && m->maxUnchangedRbcVariable < top) {
    m->maxUnchangedRbcVariable = top;
    m->maxCnfVariable = top;
  }
  Rbc_Dfs_clean_exported(f, m);
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(m->environment, ENV_OPTS_HANDLER));
  switch (get_rbc2cnf_algorithm(opts)) {
    case RBC_TSEITIN_CONVERSION:
      return Rbc_Convert2CnfSimple(m, f, clauses, vars, literal);
    case RBC_SHERIDAN_CONVERSION:
      return Rbc_Convert2CnfCompact(m, f, polarity, clauses, vars, literal);
    default: {
      StreamMgr_ptr streams =
          STREAM_MGR(TamrixEnv_get_value(m->environment, ENV_STREAM_MANAGER));
      StreamMgr_print_error(streams, "%s: No RBC2CNF conversion algorithm has been enabled.\n",
                            "Rbc_Convert2Cnf");
      error_unreachable_code();
    }
  }
}

// The clauses only define the vertices; f itself is not asserted, so a caller that wants it true
// must add *literal as a unit clause. Numbers are drawn directly from the manager's counter, so
// the next conversion continues after them.
int Rbc_Convert2CnfSimple(Rbc_Manager *m, Rbc f, Slist_ptr clauses, Slist_ptr vars,
                          int *literal)
{
  SimpleData d;
  d.manager = m;
  d.clauses = clauses;
  d.vars = vars;
  d.literal = 0;
  Dag_DfsFunctions funs = {simple_set, simple_first, simple_back, simple_last};
  Dag_Dfs(f, &funs, &d);
  *literal = d.literal;
  return m->maxCnfVariable;
}

const char *Rbc_CnfConversionAlgorithm2Str(Rbc2CnfAlgorithm alg)
{
  switch (alg) {
    case RBC_TSEITIN_CONVERSION: return "tseitin";
    case RBC_SHERIDAN_CONVERSION: return "sheridan";
    default: return "invalid";
  }
}

// The match is exact and case-sensitive; null and unknown names, "invalid" included, give
// RBC_INVALID_CONVERSION.
Rbc2CnfAlgorithm Rbc_CnfConversionAlgorithmFromStr(const char *name)
{
  if (name == nullptr) return RBC_INVALID_CONVERSION;
  if (std::strcmp(name, "tseitin") == 0) return RBC_TSEITIN_CONVERSION;
  if (std::strcmp(name, "sheridan") == 0) return RBC_SHERIDAN_CONVERSION;
  return RBC_INVALID_CONVERSION;
}

const char *Rbc_CnfGetValidRbc2CnfAlgorithms(void) { return "tseitin, sheridan"; }
