// The circuit manager: the DAG, the constant, the variable table and the
// inspection functions.
#include "core/rbc/rbc.h"
#include "core/rbc/rbcInt.h"

#include "core/utils/TamrixEnv.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Slist.h"

// Creates, grows, resets and frees the circuit manager and answers questions about single handles.
// Variables are made on first request and kept by index in a table that grows together with the
// flags for unchanged CNF numbers. The constant and the variables are marked once at creation and
// stay for the manager's lifetime. Traversals and vertex storage are left to the DAG manager,
// which the circuit manager owns.
ErrorMgr_ptr rbc_error_mgr(Rbc_Manager *manager)
{
  return ERROR_MGR(TamrixEnv_get_value(manager->environment, ENV_ERROR_MANAGER));
}

Rbc_Manager *Rbc_ManagerAlloc(TamrixEnv_ptr environment, int varCapacity)
{
  // Capacity 0 is allowed, since the table grows on demand; a negative one gives null.
  if (varCapacity < 0) return nullptr;
  Rbc_Manager *m = new Rbc_Manager();
  m->environment = environment;
  m->inliningCache = nullptr;
  rbc_inlining_cache_init(m);
  m->dagManager = Dag_ManagerAlloc();
  m->varTable.assign((size_t)varCapacity, nullptr);
  m->varCapacity = varCapacity;
  m->unchangedVars.assign((size_t)varCapacity, false);
  m->freshBase = 0;
  m->maxUnchangedRbcVariable = 0;
  m->maxCnfVariable = 0;
  m->varCount = 0;
  m->maxVarIndex = -1;
  m->one = Dag_VertexInsert(m->dagManager, RBCTOP, 0, nullptr, 0);
  // The mark keeps the constant through garbage collection; zero is the same vertex complemented
  // and needs none of its own.
  Dag_VertexMark(m->one);
  m->zero = rbc_not(m->one);
  return m;
}

void Rbc_ManagerReserve(Rbc_Manager *m, int n)
{
  if (m->varCapacity >= n) return;
  m->varTable.resize((size_t)n, nullptr);
  m->unchangedVars.resize((size_t)n, false);
  m->varCapacity = n;
}

int Rbc_ManagerCapacity(Rbc_Manager *m) { return m->varCapacity; }
TamrixEnv_ptr Rbc_ManagerGetEnvironment(Rbc_Manager *m) { return m->environment; }
Dag_DfsFunctions *Rbc_ManagerGetDfsCleanFun(Rbc_Manager *m)
{
  return Dag_ManagerGetDfsCleanFun(m->dagManager);
}
int Rbc_ManagerGetVarCount(Rbc_Manager *m) { return m->varCount; }
Dag_Manager *Rbc_ManagerGetDagManager(Rbc_Manager *m) { return m->dagManager; }

void Rbc_ManagerReset(Rbc_Manager *m)
{
  m->freshRbc2Cnf.clear();
  m->freshCnf2Rbc.clear();
  m->freshCnf2Rbc.shrink_to_fit();
  // Slot k of freshCnf2Rbc stands for freshBase + 1 + k. With maxCnfVariable at 40, slot 0 now
  // means variable 41, so the emptied array does not overlap numbers already handed out.
  m->freshBase = m->maxCnfVariable;
}

void Rbc_ManagerGC(Rbc_Manager *m)
{
  if (m == nullptr) return;
  Dag_ManagerGC(m->dagManager, nullptr, nullptr);
}

void Rbc_ManagerFree(Rbc_Manager *m)
{
  if (m == nullptr) return;
  // The cache owns its table and results, which deleting the manager would not free.
  rbc_inlining_cache_quit(m);
  Dag_ManagerFree(m->dagManager, nullptr, nullptr);
  delete m;
}

void Rbc_pkg_init(void) {}
void Rbc_pkg_quit(void) {}

Rbc Rbc_GetOne(Rbc_Manager *m) { return m->one; }
Rbc Rbc_GetZero(Rbc_Manager *m) { return m->zero; }
bool Rbc_IsConstant(Rbc_Manager *m, Rbc f) { return f == m->one || f == m->zero; }

Rbc Rbc_GetIthVar(Rbc_Manager *m, int index)
{
  // Asking for index 7 with capacity 4 grows the table to 8. The slot reference is taken only
  // afterwards because resizing can move the table. index must not be negative.
  if (index >= m->varCapacity) Rbc_ManagerReserve(m, index + 1);
  Rbc &slot = m->varTable[(size_t)index];
  if (slot != nullptr) return slot;
  slot = Dag_VertexInsert(m->dagManager, RBCVAR, index, nullptr, 0);
  Dag_VertexMark(slot);
  m->varCount += 1;
  if (index > m->maxVarIndex) m->maxVarIndex = index;
  return slot;
}

Rbc Rbc_GetLeftOpnd(Rbc f)
{
  Dag_Vertex *v = rbc_vertex(f);
  // The son comes without the complement of f: for NOT (a AND b) this is the first son of the AND.
  // A leaf returns itself, sign included.
  return v->numSons > 0 ? v->outList[0] : f;
}

Rbc Rbc_GetRightOpnd(Rbc f)
{
  Dag_Vertex *v = rbc_vertex(f);
  // The last son, which for ITE is the else branch.
  return v->numSons > 0 ? v->outList[v->numSons - 1] : f;
}

int Rbc_GetVarIndex(Rbc f)
{
  Dag_Vertex *v = rbc_vertex(f);
  // The complement is ignored: x5 and NOT x5 both give 5. Anything but a variable gives -1.
  return v->symbol == RBCVAR ? (int)v->data : -1;
}

bool Rbc_is_top(Rbc f) { return rbc_vertex(f)->symbol == RBCTOP; }
bool Rbc_is_var(Rbc f) { return rbc_vertex(f)->symbol == RBCVAR; }
bool Rbc_is_and(Rbc f) { return rbc_vertex(f)->symbol == RBCAND; }
bool Rbc_is_iff(Rbc f) { return rbc_vertex(f)->symbol == RBCIFF; }
bool Rbc_is_ite(Rbc f) { return rbc_vertex(f)->symbol == RBCITE; }

void Rbc_Mark(Rbc_Manager *, Rbc f)
{
  Dag_Vertex *v = rbc_vertex(f);
  if (v->symbol == RBCTOP || v->symbol == RBCVAR) return;
  Dag_VertexMark(f);
}
int Rbc_Unmark(Rbc_Manager *, Rbc f)
{
  // The constant and the variables are never collected (the variable table
  // refers to them), so marks on them change nothing.
  Dag_Vertex *v = rbc_vertex(f);
  if (v->symbol == RBCTOP || v->symbol == RBCVAR) return v->mark;
  return Dag_VertexUnmark(f);
}

void Rbc_Dfs_exported(Rbc f, Dag_DfsFunctions *dfsFunctions, void *data, Rbc_Manager *)
{
  Dag_Dfs(f, dfsFunctions, data);
}

void Rbc_Dfs_clean_exported(Rbc f, Rbc_Manager *m)
{
  Dag_Dfs(f, Rbc_ManagerGetDfsCleanFun(m), nullptr);
}

namespace {

int deps_set(Dag_Vertex *, void *, int) { return 0; }
void deps_nothing(Dag_Vertex *, void *, int) {}
void deps_last(Dag_Vertex *v, void *data, int)
{
  if (v->symbol == RBCVAR) Slist_push((Slist_ptr)data, v);
}

}  // namespace

Slist_ptr RbcUtils_get_dependencies(Rbc_Manager *m, Rbc f, bool reset)
{
  Slist_ptr deps = Slist_create();
  if (Rbc_IsConstant(m, f)) return deps;
  if (reset) Rbc_Dfs_clean_exported(f, m);
  Dag_DfsFunctions funs = {deps_set, deps_nothing, deps_nothing, deps_last};
  Dag_Dfs(f, &funs, deps);
  return deps;
}
