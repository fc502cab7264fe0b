// The compact, polarity-aware CNF conversion after D. Sheridan, "The optimality
// of a fast CNF conversion and its use with SAT" (SAT 2004). A first pass
// counts how often each vertex is needed in each polarity; a second builds
// each needed form as a clause graph, giving a CNF variable only to
// variables, to vertices needed more than once in one polarity, and to split
// points where distributing a disjunction would multiply clauses; the graph
// is expanded into clauses at the end.
#include "core/rbc/rbc.h"
#include "core/rbc/rbcInt.h"

#include "core/node/node.h"
#include "core/rbc/clg.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Slist.h"
#include "core/utils/utils.h"

#include <deque>

namespace {

struct CnfRecord {
  int negCount = 0;
  int posCount = 0;
  bool pending = true;
  int sonsDone = 0;
  clause_graph posForm = nullptr;
  clause_graph negForm = nullptr;
  clause_graph condForm = nullptr;
};

// Tagged polarities (iRef below -1) mark an ITE, or an IFF reached in both
// polarities, whose sons need special polarities.
constexpr int kTag = 10;
inline bool tagged(int iRef) { return iRef < -1; }

// ---- Polarity pass ----------------------------------------------------------------

struct PolarityData {
  int p;
  bool doubled;
  std::deque<CnfRecord> *records;
};

int polarity_set(Dag_Vertex *v, void *data, int sign)
{
  PolarityData *d = (PolarityData *)data;
  int e = sign ? -d->p : d->p;
  CnfRecord *r = (CnfRecord *)v->gRef;
  int answer;
  if (r == nullptr) {
    d->records->emplace_back();
    r = &d->records->back();
    v->gRef = r;
    v->iRef = v->symbol == RBCIFF ? 0 : e;
    answer = -1;
  } else {
    bool covered = e > 0 ? r->posCount > 0 : e < 0 ? r->negCount > 0
                                                   : r->posCount > 0 && r->negCount > 0;
    if (covered) {
      answer = 1;
    } else {
      answer = -1;
      if (v->symbol != RBCIFF) {
        int missing = e;
        if (e == 0) {
          if (r->posCount > 0 && r->negCount == 0) missing = -1;
          else if (r->negCount > 0 && r->posCount == 0) missing = 1;
          else missing = 0;
        }
        v->iRef = missing;
      }
    }
  }
  if (d->doubled) {
    r->posCount += 2;
    r->negCount += 2;
  } else {
    if (e >= 0) r->posCount += 1;
    if (e <= 0) r->negCount += 1;
  }
  // Only a vertex about to be entered carries a tag into its visit.
  if (answer == -1 && (v->symbol == RBCITE || (v->symbol == RBCIFF && d->p == 0)))
    v->iRef -= kTag;
  return answer;
}

// Sets the polarity for the next son of v.
void polarity_enter(Dag_Vertex *v, void *data, int)
{
  PolarityData *d = (PolarityData *)data;
  if (!tagged(v->iRef)) {
    d->p = v->iRef;
    d->doubled = false;
  } else if (v->symbol == RBCITE) {
    // The condition is needed both ways, twice when the ITE is.
    v->iRef += kTag;
    d->p = 0;
    if (v->iRef == 0) d->doubled = true;
  } else {
    // An IFF needed both ways needs each son twice both ways.
    d->p = 0;
    d->doubled = true;
  }
}

void polarity_nothing(Dag_Vertex *, void *, int) {}

// ---- Build pass --------------------------------------------------------------------

struct BuildData {
  Rbc_Manager *manager;
  ClgManager_ptr clg;
  int counter;
  clause_graph side;  // S: the definitions
  Slist_ptr vars;
  clause_graph P;
  clause_graph N;
};

int fresh_var(BuildData *d) { return Rbc_get_node_cnf(d->manager, RBC_NO_VERTEX, &d->counter); }

// The pair test: both operands of at least two clauses and one of three or
// more make distributing expensive, so the bigger one is named.
bool worth_split(clause_graph x, clause_graph y)
{
  int sx = Clg_Size(x), sy = Clg_Size(y);
  int lo = sx < sy ? sx : sy, hi = sx < sy ? sy : sx;
  return lo >= 2 && hi >= 3;
}

// A single clause copied into every clause of the other operand costs its
// width each time: a long one (a disjunction over many variables under a
// conjunction over as many) would make the clauses quadratic.
constexpr int kWideClause = 16;
clause_graph *wide_single(clause_graph &x, clause_graph &y)
{
  if (Clg_Size(x) == 1 && Clg_Width(x) > kWideClause && Clg_Size(y) >= 2) return &x;
  if (Clg_Size(y) == 1 && Clg_Width(y) > kWideClause && Clg_Size(x) >= 2) return &y;
  return nullptr;
}

// Replaces g by a literal l standing for it: the clause (-l OR g).
void name_form(BuildData *d, clause_graph &g, int l)
{
  d->side = Clg_Conj(d->clg, d->side, Clg_Disj(d->clg, Clg_Lit(d->clg, -l), g));
  g = Clg_Lit(d->clg, l);
}

void split(BuildData *d, clause_graph &x, clause_graph &y)
{
  if (clause_graph *w = wide_single(x, y)) {
    name_form(d, *w, fresh_var(d));
    return;
  }
  if (!worth_split(x, y)) return;
  clause_graph &big = Clg_Size(x) >= Clg_Size(y) ? x : y;
  name_form(d, big, fresh_var(d));
}

int build_set(Dag_Vertex *v, void *data, int sign)
{
  BuildData *d = (BuildData *)data;
  CnfRecord *r = (CnfRecord *)v->gRef;
  if (r->pending) return -1;
  d->P = sign ? r->negForm : r->posForm;
  d->N = sign ? r->posForm : r->negForm;
  return 1;
}

void build_first(Dag_Vertex *, void *, int) {}

void build_back(Dag_Vertex *v, void *data, int)
{
  BuildData *d = (BuildData *)data;
  CnfRecord *r = (CnfRecord *)v->gRef;
  r->sonsDone += 1;
  if (r->sonsDone == 1) {
    r->posForm = d->P;
    r->negForm = d->N;
  } else if (v->symbol == RBCITE && r->sonsDone == 2) {
    // Condition c and then-son t: keep c's positive form for the else part
    // and build (NOT c OR t) and (NOT c OR NOT t).
    r->condForm = r->posForm;
    clause_graph notC = r->negForm;
    clause_graph tPos = d->P, tNeg = d->N;
    if (r->posCount > 0) {
      split(d, notC, tPos);
      r->posForm = Clg_Disj(d->clg, notC, tPos);
    } else {
      r->posForm = nullptr;
    }
    if (r->negCount > 0) {
      split(d, notC, tNeg);
      r->negForm = Clg_Disj(d->clg, notC, tNeg);
    } else {
      r->negForm = nullptr;
    }
  }
}

void build_last(Dag_Vertex *v, void *data, int sign)
{
  BuildData *d = (BuildData *)data;
  CnfRecord *r = (CnfRecord *)v->gRef;
  ClgManager_ptr cm = d->clg;
  clause_graph aPos = r->posForm, aNeg = r->negForm;
  clause_graph bPos = d->P, bNeg = d->N;
  clause_graph pos = nullptr, neg = nullptr;
  int cv = 0;
  bool isVar = v->symbol == RBCVAR;
  if (r->posCount > 1 || r->negCount > 1 || isVar) cv = Rbc_get_node_cnf(d->manager, v, &d->counter);

  switch (v->symbol) {
    case RBCVAR:
      Slist_push(d->vars, PTR_FROM_INT(void *, cv));
      pos = Clg_Lit(cm, cv);
      neg = Clg_Lit(cm, -cv);
      break;
    case RBCAND:
      if (r->posCount > 0) pos = Clg_Conj(cm, aPos, bPos);
      if (r->negCount > 0) {
        split(d, aNeg, bNeg);
        neg = Clg_Disj(cm, aNeg, bNeg);
      }
      break;
    case RBCIFF:
      if (r->posCount > 0) {
        // (NOT a OR b) AND (a OR NOT b); name operands on the cheaper side.
        if (Clg_Size(aNeg) + Clg_Size(aPos) < Clg_Size(bPos) + Clg_Size(bNeg)) {
          if (worth_split(aNeg, bPos)) name_form(d, bPos, fresh_var(d));
          if (worth_split(aPos, bNeg)) name_form(d, bNeg, -fresh_var(d));
        } else {
          if (worth_split(aNeg, bPos)) name_form(d, aNeg, fresh_var(d));
          if (worth_split(aPos, bNeg)) name_form(d, aPos, -fresh_var(d));
        }
        pos = Clg_Conj(cm, Clg_Disj(cm, aNeg, bPos), Clg_Disj(cm, aPos, bNeg));
      }
      if (r->negCount > 0) {
        // (a OR b) AND (NOT a OR NOT b).
        if (Clg_Size(aPos) + Clg_Size(aNeg) < Clg_Size(bPos) + Clg_Size(bNeg)) {
          if (worth_split(aPos, bPos)) name_form(d, bPos, fresh_var(d));
          if (worth_split(aNeg, bNeg)) name_form(d, bNeg, -fresh_var(d));
        } else {
          if (worth_split(aPos, bPos)) name_form(d, aPos, fresh_var(d));
          if (worth_split(aNeg, bNeg)) name_form(d, aNeg, -fresh_var(d));
        }
        neg = Clg_Conj(cm, Clg_Disj(cm, aPos, bPos), Clg_Disj(cm, aNeg, bNeg));
      }
      break;
    case RBCITE: {
      // (NOT c OR t) AND (c OR e), and (NOT c OR NOT t) AND (c OR NOT e).
      clause_graph c = r->condForm;
      if (r->posCount > 0) {
        split(d, c, bPos);
        pos = Clg_Conj(cm, r->posForm, Clg_Disj(cm, c, bPos));
      }
      if (r->negCount > 0) {
        split(d, c, bNeg);
        neg = Clg_Conj(cm, r->negForm, Clg_Disj(cm, c, bNeg));
      }
      break;
    }
    default:
      ErrorMgr_internal_error(rbc_error_mgr(d->manager), "rbcCnf: unexpected node %d\n",
                              v->symbol);
  }

  // A form needed more than once is named by the vertex's own variable (a
  // variable is its own name already).
  if (!isVar) {
    if (r->posCount > 1) name_form(d, pos, cv);
    if (r->negCount > 1) name_form(d, neg, -cv);
  }
  r->posForm = pos;
  r->negForm = neg;
  d->P = sign ? neg : pos;
  d->N = sign ? pos : neg;
  r->pending = false;
}

// Clauses come out of the extraction with their literals reversed.
void commit_clause(void *data, int *clause, int len)
{
  if (len == 0) return;
  int *c = ALLOC(int, len + 1);
  for (int i = 0; i < len; ++i) c[i] = clause[len - 1 - i];
  c[len] = 0;
  Slist_push((Slist_ptr)data, c);
}

int release_set(Dag_Vertex *, void *, int) { return 0; }
void release_first(Dag_Vertex *v, void *, int)
{
  v->gRef = nullptr;
  v->iRef = 0;
}
void release_nothing(Dag_Vertex *, void *, int) {}

}  // namespace

int Rbc_Convert2CnfCompact(Rbc_Manager *m, Rbc f, int polarity, Slist_ptr clauses,
                           Slist_ptr vars, int *literal)
{
  int pol = polarity > 0 ? 1 : polarity < 0 ? -1 : 0;
  std::deque<CnfRecord> records;

  PolarityData pd = {pol, false, &records};
  Dag_DfsFunctions polFuns = {polarity_set, polarity_enter, polarity_enter, polarity_nothing};
  Dag_Dfs(f, &polFuns, &pd);

  ClgManager_ptr cm = ClgManager_create();
  BuildData bd = {m, cm, m->maxCnfVariable, nullptr, vars, nullptr, nullptr};
  Dag_DfsFunctions buildFuns = {build_set, build_first, build_back, build_last};
  try {
    Dag_Dfs(f, &buildFuns, &bd);

    int w = fresh_var(&bd);
    if (pol >= 0) name_form(&bd, bd.P, w);
    if (pol <= 0) name_form(&bd, bd.N, -w);
    *literal = w;

    Clg_Extract(m->environment, bd.side, CLG_NUSMV, commit_clause, clauses);
  } catch (...) {
    ClgManager_destroy(cm);
    throw;
  }
  ClgManager_destroy(cm);

  Dag_DfsFunctions releaseFuns = {release_set, release_first, release_nothing, release_nothing};
  Dag_Dfs(f, &releaseFuns, nullptr);
  m->maxCnfVariable = bd.counter;
  return bd.counter;
}
