// Clause graphs and their iterative expansion into clauses.
#include "core/rbc/clg.h"

#include "core/utils/TamrixEnv.h"
#include "core/utils/ErrorMgr.h"

#include <climits>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

enum ClgKind { kLeaf, kConj, kDisj };

}  // namespace

struct Clg_Vertex {
  int label;
  int size;
  int width;  // literals of the longest clause
  ClgKind kind;
  clause_graph left;
  clause_graph right;
};

// Vertices in blocks that never move: the first of 4096, then doubling.
struct ClgManager {
  std::vector<Clg_Vertex *> blocks;
  size_t used = 0;      // in the last block
  size_t capacity = 0;  // of the last block
};

namespace {

clause_graph clg_new(ClgManager_ptr cm, int label, ClgKind kind, clause_graph l,
                     clause_graph r, int size, int width)
{
  if (cm->used == cm->capacity) {
    size_t cap = cm->blocks.empty() ? 4096 : cm->capacity * 2;
    cm->blocks.push_back(new Clg_Vertex[cap]);
    cm->capacity = cap;
    cm->used = 0;
  }
  Clg_Vertex *v = &cm->blocks.back()[cm->used++];
  v->label = label;
  v->kind = kind;
  v->left = l;
  v->right = r;
  v->size = size;
  v->width = width;
  return v;
}

int sat_add(int a, int b) { return a > INT_MAX - b ? INT_MAX : a + b; }
int sat_mul(int a, int b)
{
  if (a == 0 || b == 0) return 0;
  return a > INT_MAX / b ? INT_MAX : a * b;
}

}  // namespace

ClgManager_ptr ClgManager_create(void) { return new ClgManager(); }

void ClgManager_destroy(ClgManager_ptr cm)
{
  if (cm == nullptr) return;
  for (Clg_Vertex *b : cm->blocks) delete[] b;
  delete cm;
}

clause_graph Clg_Lit(ClgManager_ptr cm, int literal)
{
  return clg_new(cm, literal, kLeaf, nullptr, nullptr, 1, 1);
}

clause_graph Clg_Conj(ClgManager_ptr cm, clause_graph a, clause_graph b)
{
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  return clg_new(cm, CLG_CONJ, kConj, a, b, sat_add(a->size, b->size),
                 a->width > b->width ? a->width : b->width);
}

clause_graph Clg_Disj(ClgManager_ptr cm, clause_graph a, clause_graph b)
{
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  return clg_new(cm, CLG_DISJ, kDisj, a, b, sat_mul(a->size, b->size),
                 sat_add(a->width, b->width));
}

int Clg_Size(clause_graph g) { return g == nullptr ? 0 : g->size; }
int Clg_Width(clause_graph g) { return g == nullptr ? 0 : g->width; }

void Clg_Extract(TamrixEnv_ptr environment, clause_graph g, int type, Clg_Commit commit,
                 void *data)
{
  ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(environment, ENV_ERROR_MANAGER));
  if (type != CLG_DIMACS && type != CLG_ZCHAFF && type != CLG_NUSMV)
    ErrorMgr_internal_error(errmgr, "Clg_Extract: Bad extract type\n");
  if (g == nullptr) return;

  // Deferred operands form shared lists; a disjunction's cell is freed by
  // the marker task it leaves behind, always the newest cell by then.
  struct Cell {
    clause_graph elem;
    int next;
  };
  struct Task {
    clause_graph x;  // null: a marker that frees the first cell of rest
    int rest;        // first cell, -1 for none
    int len;
  };
  std::vector<Cell> cells;
  std::vector<Task> tasks;
  std::vector<int> clause(256);
  constexpr int kScanLimit = 32;
  bool indexed = false;
  std::unordered_map<int, int> place;
  // The variable of a written literal (zChaff form is 2v or 2v + 1).
  auto key = [type](int lit) { return type == CLG_ZCHAFF ? lit / 2 : std::abs(lit); };
  tasks.push_back({g, -1, 0});
  while (!tasks.empty()) {
    Task t = tasks.back();
    if (t.x == nullptr) {
      if (t.rest >= 0 && t.rest + 1 == (int)cells.size()) cells.pop_back();
      tasks.pop_back();
      continue;
    }
    switch (t.x->kind) {
      case kConj:
        tasks.back() = {t.x->right, t.rest, t.len};
        tasks.push_back({t.x->left, t.rest, t.len});
        break;
      case kDisj: {
        clause_graph deferred, first;
        if (Clg_Size(t.x->right) <= Clg_Size(t.x->left)) {
          deferred = t.x->left;
          first = t.x->right;
        } else {
          deferred = t.x->right;
          first = t.x->left;
        }
        cells.push_back({deferred, t.rest});
        int c = (int)cells.size() - 1;
        tasks.back() = {nullptr, c, t.len};
        tasks.push_back({first, c, t.len});
        break;
      }
      case kLeaf: {
        int l = t.x->label;
        int lit, comp;
        if (type == CLG_ZCHAFF) {
          if (l >= 0) {
            lit = 2 * l;
            comp = 2 * l + 1;
          } else {
            lit = -2 * l + 1;
            comp = -2 * l;
          }
        } else {
          lit = l;
          comp = -l;
        }
        int len = t.len;
        bool tautology = false, present = false;
        if (!indexed && t.len > kScanLimit) {
          // A wide clause: a scan per literal would be quadratic in its
          // width. From now on every literal's place is kept by variable.
          indexed = true;
          for (int i = 0; i < t.len; ++i) place[key(clause[(size_t)i])] = i;
        }
        if (indexed) {
          // The recorded place holds the variable only while it is in the
          // clause's prefix (a later, shorter prefix may have overwritten it).
          auto it = place.find(key(lit));
          if (it != place.end() && it->second < t.len) {
            const int other = clause[(size_t)it->second];
            present = other == lit;
            tautology = other == comp;
          }
        } else {
          for (int i = 0; i < t.len; ++i) {
            if (clause[(size_t)i] == lit) {
              present = true;
              break;
            }
            if (clause[(size_t)i] == comp) {
              tautology = true;
              break;
            }
          }
        }
        if (tautology) {
          tasks.pop_back();
          break;
        }
        if (!present) {
          if ((size_t)len == clause.size()) clause.resize(clause.size() * 2);
          if (indexed) place[key(lit)] = len;
          clause[(size_t)len++] = lit;
        }
        if (t.rest >= 0) {
          tasks.back() = {cells[(size_t)t.rest].elem, cells[(size_t)t.rest].next, len};
        } else {
          commit(data, clause.data(), len);
          tasks.pop_back();
        }
        break;
      }
      default:
        ErrorMgr_internal_error(errmgr, "Clg_Extract: Nonsense clause graph vertex\n");
    }
  }
}
