// The variable handler: a forest of level ranges (groups) over the order of
// one manager. Top-level groups and the children of every group are kept
// sorted by low level and never overlap; a child lies strictly inside its
// parent. Walks over the forest use explicit stacks, since its depth is
// bounded only by the number of variables.
#include "core/dd/VarsHandler.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/dd/DDMgr_private.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/utils.h"
#include "kdd/kdd.h"

typedef struct VarsReservation_TAG {
  uint64_t id;
  int low;
  int high;
} VarsReservation;

namespace {

struct VarsGroup {
  int low;
  int high;  // inclusive
  int index;  // variable at the low level when the group was made
  int chunk;
  dd_block_ptr block;  // none for a logical group
  std::vector<VarsReservation_ptr> users;  // by id
  VarsGroup *parent;
  std::vector<VarsGroup *> children;  // by low level
};

typedef std::vector<VarsGroup *> GroupList;

enum SearchAnswer { FOUND_EXACT = 0, FOUND_INSIDE = 1, DISJOINT = 2, OVERLAPPING = 3, DIFFERENT_CHUNK = 4 };

}  // namespace

typedef struct VarsHandler_TAG {
  DDMgr_ptr dd;
  GroupList groups;
  uint64_t next_id;
  bool had_empty_group;  // see search_group
} VarsHandler;

namespace {

TamrixEnv_ptr env_of(const VarsHandler_ptr h) { return DDMgr_get_environment(h->dd); }

bool verbose_above(const VarsHandler_ptr h, int level)
{
  return opt_verbose_level_gt(OPTS_HANDLER(TamrixEnv_get_value(env_of(h), ENV_OPTS_HANDLER)),
                              level);
}

Logger_ptr logger_of(const VarsHandler_ptr h)
{
  return LOGGER(TamrixEnv_get_value(env_of(h), ENV_LOGGER));
}

ErrorMgr_ptr errors_of(const VarsHandler_ptr h)
{
  return ERROR_MGR(TamrixEnv_get_value(env_of(h), ENV_ERROR_MANAGER));
}

// Automatic reordering suspended while the guard lives (if it was on).
class ReorderSuspension {
 public:
  explicit ReorderSuspension(DDMgr_ptr dd) : d_dd(dd)
  {
    d_on = dd_reordering_status(dd, &d_method) != 0;
    if (d_on) dd_autodyn_disable(dd);
  }
  ~ReorderSuspension() { resume(); }
  // Straight to the package: this also runs while an error unwinds.
  void resume()
  {
    if (d_on) Kdd_AutodynEnable(DDMgr_get_dd_manager(d_dd), d_method);
    d_on = false;
  }
  ReorderSuspension(const ReorderSuspension &) = delete;
  ReorderSuspension &operator=(const ReorderSuspension &) = delete;

 private:
  DDMgr_ptr d_dd;
  int d_method = 0;
  bool d_on = false;
};

int group_size(const VarsGroup *g) { return g->high - g->low + 1; }

void insert_sorted(GroupList &list, VarsGroup *g)
{
  auto pos = std::upper_bound(list.begin(), list.end(), g,
                              [](const VarsGroup *a, const VarsGroup *b) { return a->low < b->low; });
  list.insert(pos, g);
}

// The first group of an ordered list of disjoint groups whose high level is
// at least level.
GroupList::const_iterator first_reaching(const GroupList &list, int level)
{
  return std::lower_bound(list.begin(), list.end(), level,
                          [](const VarsGroup *g, int l) { return g->high < l; });
}

// The shared search of [from, high] with the chunk in one top-level group.
// A group of no levels (high = low - 1) can sit after a group of the same
// low level, which breaks the order of high levels; the searches then walk
// the lists (ordered false).
SearchAnswer search_group(VarsGroup *g, int from, int high, int chunk, bool ordered,
                          VarsGroup **found)
{
  for (;;) {
    if (g->low == from && g->high == high && g->chunk == chunk) {
      *found = g;
      return FOUND_EXACT;
    }
    if (g->high < from || g->low > high) return DISJOINT;
    if (g->low > from || g->high < high) return OVERLAPPING;
    if (g->chunk != chunk) return DIFFERENT_CHUNK;
    // The children are ordered and disjoint, so their high levels are
    // ordered too: only the first that reaches high can hold the range.
    VarsGroup *next = nullptr;
    if (ordered) {
      auto c = first_reaching(g->children, high);
      if (c != g->children.end() && (*c)->low <= from) next = *c;
    } else {
      for (VarsGroup *c : g->children) {
        if (c->low > from) break;
        if (c->high < high) continue;
        next = c;
        break;
      }
    }
    if (next == nullptr) {
      *found = g;
      return FOUND_INSIDE;
    }
    g = next;
  }
}

SearchAnswer search_groups(const GroupList &groups, int from, int size, int chunk, bool ordered,
                           VarsGroup **found)
{
  const int high = from + size - 1;
  if (!ordered) {
    for (VarsGroup *g : groups) {
      SearchAnswer a = search_group(g, from, high, chunk, false, found);
      if (a != DISJOINT) return a;
    }
    return DISJOINT;
  }
  // The groups before the first that reaches from are disjoint from the
  // range; if that one is too, so are all after it.
  auto g = first_reaching(groups, from);
  if (g == groups.end()) return DISJOINT;
  return search_group(*g, from, high, chunk, true, found);
}

VarsGroup *group_create(int low, int size, int index, int chunk, VarsGroup *parent)
{
  VarsGroup *g = new VarsGroup;
  g->low = low;
  g->high = low + size - 1;
  g->index = index;
  g->chunk = chunk;
  g->block = nullptr;
  g->parent = parent;
  return g;
}

// Its block dissolved, its reservations invalidated, its subtree freed.
void group_destroy_one(DDMgr_ptr dd, VarsGroup *g)
{
  if (g->block != nullptr) (void)dd_free_var_block(dd, g->block);
  for (VarsReservation_ptr r : g->users) {
    r->low = -1;
    r->high = -1;
  }
  delete g;
}

void group_destroy(DDMgr_ptr dd, VarsGroup *root)
{
  // Most groups (one per variable) have no children: no walk is set up.
  if (root->children.empty()) {
    group_destroy_one(dd, root);
    return;
  }
  std::vector<VarsGroup *> stack{root};
  while (!stack.empty()) {
    VarsGroup *g = stack.back();
    stack.pop_back();
    for (VarsGroup *c : g->children) stack.push_back(c);
    group_destroy_one(dd, g);
  }
}

// A fixed block for size variables from the index. A failure of the
// package is turned into the handler's internal error after the
// reordering status was restored.
dd_block_ptr make_block(VarsHandler_ptr h, int index, int size, ReorderSuspension *suspension,
                        const char *log_format)
{
  if (verbose_above(h, 9)) Logger_log(logger_of(h), log_format, index, size);
  dd_block_ptr block = nullptr;
  ErrorMgr_ptr errors = errors_of(h);
  ERRMGR_TRY(errors) { block = dd_new_var_block(h->dd, index, size); }
  ERRMGR_FAIL
  {
    if (suspension != nullptr) suspension->resume();
    ErrorMgr_internal_error(errors, "vars_handler: Failure during variable group construction\n");
  }
  return block;
}

// The group (in list, or below it) whose range contains the reservation's
// and whose users hold its id, with the path of lists leading to it.
struct PathStep {
  GroupList *list;
  size_t pos;
};

bool contains(const VarsGroup *g, const VarsReservation_ptr r)
{
  return g->low <= r->low && g->high >= r->high;
}

std::vector<VarsReservation_ptr>::iterator find_user(VarsGroup *g, const VarsReservation_ptr r)
{
  auto it = std::lower_bound(g->users.begin(), g->users.end(), r,
                             [](const VarsReservation_ptr a, const VarsReservation_ptr b) {
                               return a->id < b->id;
                             });
  if (it != g->users.end() && (*it)->id == r->id) return it;
  return g->users.end();
}

// Path from the top to the group that holds the reservation; empty when
// none does. Only groups whose range contains the reservation's can hold it
// (its own group's range equals the reservation's, its ancestors' contain
// it), so the walk goes down one chain. On ordered lists (see search_group)
// the one candidate of each list is found by bisection.
std::vector<PathStep> find_holder(GroupList &top, const VarsReservation_ptr r, bool ordered)
{
  std::vector<PathStep> path;
  GroupList *list = &top;
  for (;;) {
    bool descended = false;
    size_t i = ordered ? static_cast<size_t>(first_reaching(*list, r->high) - list->cbegin()) : 0;
    for (; i < list->size(); ++i) {
      VarsGroup *g = (*list)[i];
      if (g->low > r->high) break;
      if (!contains(g, r)) {
        if (ordered) break;
        continue;
      }
      path.push_back(PathStep{list, i});
      if (g->low == r->low && g->high == r->high && find_user(g, r) != g->users.end()) return path;
      list = &g->children;
      descended = true;
      break;
    }
    if (!descended) return {};
  }
}

// Where a top-level group sits in the list.
GroupList::iterator top_position(GroupList &top, VarsGroup *g, bool ordered)
{
  if (ordered) {
    auto it = std::lower_bound(top.begin(), top.end(), g->low,
                               [](const VarsGroup *a, int low) { return a->low < low; });
    if (it != top.end() && *it == g) return it;
  }
  return std::find(top.begin(), top.end(), g);
}

// Replaces the group at pos of list by its children (which get its parent).
void promote_children(GroupList &list, size_t pos)
{
  VarsGroup *g = list[pos];
  for (VarsGroup *c : g->children) c->parent = g->parent;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(pos));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(pos), g->children.begin(), g->children.end());
  g->children.clear();
}

}  // namespace

VarsHandler_ptr VarsHandler_create(DDMgr_ptr dd)
{
  VarsHandler_ptr self = new VarsHandler;
  self->dd = dd;
  self->next_id = 0;
  self->had_empty_group = false;
  return self;
}

void VarsHandler_destroy(VarsHandler_ptr self)
{
  for (VarsGroup *g : self->groups) group_destroy(self->dd, g);
  delete self;
}

DDMgr_ptr VarsHandler_get_dd_manager(const VarsHandler_ptr self) { return self->dd; }

VarsReservation_ptr VarsHandler_reserve_group(VarsHandler_ptr self, int from_level, int size,
                                              int chunk, bool can_share, int *low)
{
  VarsGroup *group = nullptr;
  if (size <= 0) self->had_empty_group = true;
  const bool ordered = !self->had_empty_group;
  if (can_share && from_level >= 0) {
    VarsGroup *found = nullptr;
    switch (search_groups(self->groups, from_level, size, chunk, ordered, &found)) {
      case FOUND_EXACT: group = found; break;
      case FOUND_INSIDE:
        group = group_create(from_level, size, dd_get_index_at_level(self->dd, from_level), chunk,
                             found);
        insert_sorted(found->children, group);
        break;
      default: break;
    }
  }

  if (group == nullptr) {
    ReorderSuspension suspension(self->dd);
    int start = -1;
    if (from_level >= 0) {
      // First fit at or after from_level. A group that holds the candidate
      // level pushes it past its end, so that no level of another group is
      // handed out again.
      int cand = from_level;
      bool placed = false;
      auto it = ordered ? first_reaching(self->groups, cand) : self->groups.begin();
      for (; it != self->groups.end(); ++it) {
        const VarsGroup *g = *it;
        if (g->high < cand) continue;
        if (g->low - cand >= size) {
          placed = true;
          break;
        }
        cand = g->high + 1;
      }
      if (placed || static_cast<long>(cand) + size <= dd_get_size(self->dd)) start = cand;
    }
    if (start < 0) {
      // New variables at the bottom; index 0 stays outside every group.
      long n = dd_get_size(self->dd);
      if (n == 0) n = 1;
      if (n > 0x7ffffffe || n + size - 1 > 0x7ffffffd) ErrorMgr_error_too_many_vars(errors_of(self));
      for (long i = n; i < n + size; ++i) {
        add_free(self->dd, add_new_var_with_index(self->dd, static_cast<int>(i)));
      }
      start = size > 0 ? dd_get_level_at_index(self->dd, static_cast<int>(n)) : static_cast<int>(n);
    }
    const int index = size > 0 ? dd_get_index_at_level(self->dd, start) : start;
    group = group_create(start, size, index, chunk, nullptr);
    if (size > 0) {
      // Freed again if the block cannot be made.
      struct Guard {
        VarsGroup *g;
        ~Guard() { delete g; }
      } guard{group};
      group->block = make_block(self, index, size, &suspension,
                                "VarsHandler: creating physical var block at index %d, size %d\n");
      guard.g = nullptr;
    }
    suspension.resume();
    insert_sorted(self->groups, group);
  }

  VarsReservation_ptr res = new VarsReservation;
  res->id = self->next_id++;
  res->low = group->low;
  res->high = group->low + size - 1;
  group->users.push_back(res);  // ids grow: the users stay sorted
  *low = group->low;
  return res;
}

bool VarsHandler_can_group(const VarsHandler_ptr self, int from_level, int size, int chunk)
{
  VarsGroup *found = nullptr;
  SearchAnswer a =
      search_groups(self->groups, from_level, size, chunk, !self->had_empty_group && size > 0, &found);
  return a != OVERLAPPING && a != DIFFERENT_CHUNK;
}

bool VarsHandler_release_group(VarsHandler_ptr self, VarsReservation_ptr reservation)
{
  // An invalid reservation outlived its group (perhaps its handler): it is
  // only freed.
  if (reservation->low < 0 || reservation->high < 0) {
    delete reservation;
    return false;
  }
  if (verbose_above(self, 9)) {
    Logger_log(logger_of(self), "VarsHandler: freeing group: id=%lu low=%d, len=%d\n",
               static_cast<unsigned long>(reservation->id), reservation->low,
               reservation->high - reservation->low + 1);
  }
  bool removed = false;
  std::vector<PathStep> path = find_holder(self->groups, reservation, !self->had_empty_group);
  if (!path.empty()) {
    GroupList &list = *path.back().list;
    const size_t pos = path.back().pos;
    VarsGroup *g = list[pos];
    g->users.erase(find_user(g, reservation));
    if (g->users.empty()) {
      if (verbose_above(self, 9)) {
        Logger_log(logger_of(self), "VarsHandler: removing %s group at level %d, size %d\n",
                   g->block != nullptr ? "physical" : "logical", g->low, group_size(g));
      }
      promote_children(list, pos);
      if (g->block != nullptr) (void)dd_free_var_block(self->dd, g->block);
      g->block = nullptr;
      group_destroy(self->dd, g);
      removed = true;
    }
  }
  delete reservation;
  return removed;
}

namespace {

// VarsHandler_dissolve_group on levels already up to date.
void dissolve_current(VarsHandler_ptr self, VarsReservation_ptr reservation)
{
  if (reservation->low < 0 || reservation->high < 0) {
    delete reservation;
    return;
  }
  if (verbose_above(self, 9)) {
    Logger_log(logger_of(self), "VarsHandler: dissolving group: id=%lu low=%d, len=%d\n",
               static_cast<unsigned long>(reservation->id), reservation->low,
               reservation->high - reservation->low + 1);
  }
  std::vector<PathStep> path = find_holder(self->groups, reservation, !self->had_empty_group);
  if (!path.empty()) {
    VarsGroup *holder = (*path.back().list)[path.back().pos];
    // Every enclosing group, innermost first, is split into its parts,
    // each of which gets a block of its own; the holder ends at the top.
    for (size_t k = path.size() - 1; k-- > 0;) {
      GroupList &list = *path[k].list;
      const size_t pos = path[k].pos;
      VarsGroup *g = list[pos];
      if (g->block != nullptr) (void)dd_free_var_block(self->dd, g->block);
      g->block = nullptr;
      for (VarsGroup *c : g->children) {
        if (c->block != nullptr) continue;
        c->block = make_block(self, c->index, group_size(c), nullptr,
                              "VarsHandler: promoting physical var block at index %d, size %d\n");
      }
      for (VarsReservation_ptr r : g->users) {
        r->low = -1;
        r->high = -1;
      }
      g->users.clear();
      promote_children(list, pos);
      group_destroy(self->dd, g);
    }
    auto it = top_position(self->groups, holder, !self->had_empty_group);
    if (it != self->groups.end()) self->groups.erase(it);
    group_destroy(self->dd, holder);
  }
  delete reservation;
}

}  // namespace

void VarsHandler_dissolve_group(VarsHandler_ptr self, VarsReservation_ptr reservation)
{
  VarsHandler_update_levels(self);
  dissolve_current(self, reservation);
}

// Splitting groups moves no variable, so one update serves them all: a
// walk over every group per reservation would be quadratic in the groups.
// The last made go first: their groups sit at the end of the lists, where
// taking one out moves nothing.
void VarsHandler_dissolve_groups(VarsHandler_ptr self, VarsReservation_ptr *reservations, int n)
{
  VarsHandler_update_levels(self);
  for (int i = n; i-- > 0;) dissolve_current(self, reservations[i]);
}

void VarsHandler_update_levels(VarsHandler_ptr self)
{
  std::vector<GroupList *> lists{&self->groups};
  // Every list of siblings once: its groups shifted, then put back in
  // order of low level when the shifts changed it.
  while (!lists.empty()) {
    GroupList *list = lists.back();
    lists.pop_back();
    for (VarsGroup *g : *list) {
      const int shift = dd_get_level_at_index(self->dd, g->index) - g->low;
      if (shift != 0) {
        g->low += shift;
        g->high += shift;
        for (VarsReservation_ptr r : g->users) {
          if (r->low < 0 || r->high < 0) continue;
          r->low += shift;
          r->high += shift;
        }
      }
      if (!g->children.empty()) lists.push_back(&g->children);
    }
    auto by_low = [](const VarsGroup *a, const VarsGroup *b) { return a->low < b->low; };
    if (!std::is_sorted(list->begin(), list->end(), by_low)) {
      std::stable_sort(list->begin(), list->end(), by_low);
    }
  }
}

void VarsHandler_print(const VarsHandler_ptr self, FILE *file)
{
  std::vector<std::pair<const VarsGroup *, int>> stack;
  for (auto it = self->groups.rbegin(); it != self->groups.rend(); ++it) stack.emplace_back(*it, 0);
  while (!stack.empty()) {
    auto [g, depth] = stack.back();
    stack.pop_back();
    for (int i = 0; i < depth; ++i) std::fputs("  ", file);
    std::fprintf(file, "%s %d-%d idx:%d chunk:%d (%d users:", g->block != nullptr ? "P" : "L",
                 g->low, g->high, g->index, g->chunk, static_cast<int>(g->users.size()));
    for (const VarsReservation_ptr r : g->users) {
      std::fprintf(file, " %lu", static_cast<unsigned long>(r->id));
    }
    std::fprintf(file, ")\n");
    for (auto it = g->children.rbegin(); it != g->children.rend(); ++it)
      stack.emplace_back(*it, depth + 1);
  }
}

uint64_t VarsReservation_get_id(const VarsReservation_ptr self) { return self->id; }
int VarsReservation_get_low_level(const VarsReservation_ptr self) { return self->low; }
int VarsReservation_get_high_level(const VarsReservation_ptr self) { return self->high; }
bool VarsReservation_is_valid(const VarsReservation_ptr self)
{
  return self->low >= 0 && self->high >= 0;
}
