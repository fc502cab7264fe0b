// Fault-tree nodes, canonical order and the XML and FaultTree+ writers.
#include <algorithm>
#include "addons/sa/ft/ft.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <string_view>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "addons/sa/tridex/tridex.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

void set_cut(std::string &to, const char *s)
{
  if (s == nullptr)
    to.clear();
  else
    to.assign(s, strnlen(s, 1023));
}

ft_ptr fill(TamrixEnv_ptr env, int type, const char *name, const char *desc, const char *node, const char *value,
            ft_list *children)
{
  ft_ptr n = ft_init(env);
  n->type = type;
  n->page = 1;
  n->probability = -1.0;
  set_cut(n->name, name);
  set_cut(n->description, desc);
  if (node != nullptr) n->tamrix_node = node;
  if (value != nullptr) n->tamrix_value = value;
  n->children = children;
  return n;
}

void check_type(int type)
{
  if (type < FT_BASIC || type > FT_NULL) error_unreachable_code();
}

}  // namespace

namespace {
// Trees are never released one by one; the add-on's end releases them all.
// Kept in blocks of 256 that never move: a tree of thousands of nodes costs
// no allocation per node (a deque's blocks hold two or three of these).
template <class T>
class BlockPool {
 public:
  T *make()
  {
    if (used_ == kBlock) {
      blocks_.emplace_back(new T[kBlock]());  // value-initialised, as before
      used_ = 0;
    }
    return &blocks_.back()[used_++];
  }
  void clear()
  {
    blocks_.clear();
    used_ = kBlock;
  }

 private:
  static constexpr size_t kBlock = 256;
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t used_ = kBlock;
};
BlockPool<ft> g_nodes;
BlockPool<ft_list> g_lists;
ft_list *new_chunk() { return g_lists.make(); }
}  // namespace

void ft_release_all()
{
  g_nodes.clear();
  g_lists.clear();
}

ft_ptr ft_init(TamrixEnv_ptr env)
{
  ft_ptr n = g_nodes.make();
  n->env = env;
  return n;
}

ft_ptr ft_make_leaf(TamrixEnv_ptr env, const char *name, const char *desc, const char *node, const char *value)
{
  return fill(env, FT_BASIC, name, desc, node, value, nullptr);
}
ft_ptr ft_make_and(TamrixEnv_ptr env, const char *name, const char *desc, ft_list *c)
{
  return fill(env, FT_AND, name, desc, "", "", c);
}
ft_ptr ft_make_or(TamrixEnv_ptr env, const char *name, const char *desc, ft_list *c)
{
  return fill(env, FT_OR, name, desc, "", "", c);
}
ft_ptr ft_make_pand(TamrixEnv_ptr env, const char *name, const char *desc, ft_list *c)
{
  return fill(env, FT_PAND, name, desc, "", "", c);
}
ft_ptr ft_make_ng(TamrixEnv_ptr env, const char *name, const char *desc, ft_list *c)
{
  return fill(env, FT_NULL, name, desc, "", "", c);
}
ft_ptr ft_make_true_leaf(TamrixEnv_ptr env) { return ft_make_leaf(env, "true", "true", "true", "true"); }
ft_ptr ft_make_false_leaf(TamrixEnv_ptr env) { return ft_make_leaf(env, "false", "false", "false", "false"); }

const char *ft_type2string(int type)
{
  switch (type) {
    case FT_BASIC: return "BASIC";
    case FT_AND: return "AND";
    case FT_PAND: return "PAND";
    case FT_OR: return "OR";
    case FT_NULL: return "NULL";
    default: error_unreachable_code();
  }
}

bool ft_is_leaf(ft_ptr n) { return n->type == FT_BASIC; }
bool ft_has_children(ft_ptr n) { return n->children != nullptr && ft_list_get_size(n->children) > 0; }

void ft_add_child(ft_ptr n, ft_ptr child)
{
  if (n->children == nullptr) n->children = ft_list_init();
  ft_list_cons(child, n->children);
}

ft_list *ft_list_init() { return new_chunk(); }

void ft_list_cons(ft_ptr node, ft_list *list)
{
  ft_list *c = list->tail != nullptr ? list->tail : list;
  if (c->last == 19) {
    c->next = new_chunk();
    c = c->next;
    list->tail = c;
  }
  c->nodes[++c->last] = node;
  ++list->size;
}

namespace {

// The chunk of position i, from the latest one reached when i is not before it.
ft_list *chunk_of(ft_list *list, int i)
{
  const int first = i - i % 20;
  ft_list *c = list;
  int at = 0;
  if (list->seen != nullptr && list->seen_first <= first) {
    c = list->seen;
    at = list->seen_first;
  }
  for (; at < first; at += 20) c = c->next;
  list->seen = c;
  list->seen_first = at;
  return c;
}

}  // namespace

ft_ptr ft_list_get(ft_list *list, int i) { return chunk_of(list, i)->nodes[i % 20]; }

void ft_list_set_child(ft_list *list, int i, ft_ptr node) { chunk_of(list, i)->nodes[i % 20] = node; }

int ft_list_get_size(ft_list *list) { return list == nullptr ? 0 : list->size; }

bool ft_list_is_empty(ft_list *list) { return list->last == -1; }

int ft_list_find(ft_list *list, ft_ptr node)
{
  const int n = ft_list_get_size(list);
  for (int i = 0; i < n; ++i)
    if (ft_list_get(list, i)->name == node->name) return i;
  return -1;
}

int ft_list_concat(ft_list *src, ft_list *dst)
{
  const int n = ft_list_get_size(src);
  for (int i = 0; i < n; ++i) ft_list_cons(ft_list_get(src, i), dst);
  return n;
}

int ft_cmp(ft_ptr a, ft_ptr b)
{
  check_type(a->type);
  check_type(b->type);
  // Basic events are shared among the gates: the same leaf on both sides
  // is most comparisons of cut sets, and needs no walk of the texts.
  if (a == b) return 0;
  if (a->type != b->type) return a->type < b->type ? -1 : 1;
  if (a->type == FT_BASIC) {
    const int c = std::strcmp(a->description.c_str(), b->description.c_str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  const int na = ft_list_get_size(a->children), nb = ft_list_get_size(b->children);
  if (na != nb) return na < nb ? -1 : 1;
  // Lists of one size have the same chunks: walked side by side.
  for (ft_list *x = a->children, *y = b->children; x != nullptr && y != nullptr; x = x->next, y = y->next)
    for (int i = 0; i <= x->last; ++i) {
      const int c = ft_cmp(x->nodes[i], y->nodes[i]);
      if (c != 0) return c;
    }
  return 0;
}

namespace {

// The stable sort by ft_cmp of children that are basic events or gates over
// basic events only (the gates of cut sets): each leaf is ranked once by its
// description, and each child compares as (type, rank) or (type, size,
// ranks of its children), which is ft_cmp's order. False, with kids as they
// were, for other children.
bool sort_by_leaf_ranks(std::vector<ft_ptr> &kids)
{
  // Each distinct leaf once (a few per failure mode), then its rank.
  std::unordered_map<const ft *, int> id;
  std::vector<ft_ptr> leaves;
  std::vector<int> keys;  // leaf ids first, ranks after
  std::vector<size_t> start;
  start.reserve(kids.size() + 1);
  auto leaf_id = [&](ft_ptr leaf) {
    auto it = id.find(leaf);
    if (it != id.end()) return it->second;
    id.emplace(leaf, static_cast<int>(leaves.size()));
    leaves.push_back(leaf);
    return static_cast<int>(leaves.size()) - 1;
  };
  for (ft_ptr k : kids) {
    start.push_back(keys.size());
    keys.push_back(k->type);
    if (k->type == FT_BASIC) {
      keys.push_back(leaf_id(k));
      continue;
    }
    keys.push_back(ft_list_get_size(k->children));
    for (ft_list *c = k->children; c != nullptr; c = c->next)
      for (int i = 0; i <= c->last; ++i) {
        if (c->nodes[i]->type != FT_BASIC) return false;
        keys.push_back(leaf_id(c->nodes[i]));
      }
  }
  start.push_back(keys.size());
  std::vector<int> by_text(leaves.size());
  for (size_t i = 0; i < by_text.size(); ++i) by_text[i] = static_cast<int>(i);
  std::stable_sort(by_text.begin(), by_text.end(), [&](int a, int b) {
    return std::strcmp(leaves[a]->description.c_str(), leaves[b]->description.c_str()) < 0;
  });
  std::vector<int> rank(leaves.size());
  for (size_t i = 0; i < by_text.size(); ++i)
    rank[by_text[i]] = i > 0 && leaves[by_text[i]]->description == leaves[by_text[i - 1]]->description
                           ? rank[by_text[i - 1]]
                           : static_cast<int>(i);
  for (size_t k = 0; k < kids.size(); ++k) {
    const size_t from = start[k] + (kids[k]->type == FT_BASIC ? 1 : 2);
    for (size_t j = from; j < start[k + 1]; ++j) keys[j] = rank[keys[j]];
  }
  std::vector<size_t> order(kids.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Keys of at most 8 values below 256 (cut sets of up to six events over
  // fewer than 256 leaves) compare as one integer, most significant value
  // first: keys of different lengths differ in their type or size.
  bool packed = leaves.size() < 256;
  for (size_t k = 0; packed && k < kids.size(); ++k)
    packed = start[k + 1] - start[k] <= 8 && keys[start[k]] < 256 && keys[start[k] + 1] < 256;
  if (packed) {
    std::vector<std::pair<uint64_t, size_t>> by_key(kids.size());
    for (size_t k = 0; k < kids.size(); ++k) {
      uint64_t key = 0;
      for (size_t j = start[k]; j < start[k + 1]; ++j) key = key << 8 | static_cast<uint64_t>(keys[j]);
      key <<= 8 * (8 - (start[k + 1] - start[k]));
      by_key[k] = {key, k};
    }
    std::sort(by_key.begin(), by_key.end());  // equal keys by position: stable
    for (size_t i = 0; i < order.size(); ++i) order[i] = by_key[i].second;
  }
  else {
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return std::lexicographical_compare(keys.begin() + static_cast<long>(start[a]),
                                          keys.begin() + static_cast<long>(start[a + 1]),
                                          keys.begin() + static_cast<long>(start[b]),
                                          keys.begin() + static_cast<long>(start[b + 1]));
    });
  }
  std::vector<ft_ptr> sorted(kids.size());
  for (size_t i = 0; i < order.size(); ++i) sorted[i] = kids[order[i]];
  kids.swap(sorted);
  return true;
}

}  // namespace

void ft_order(ft_ptr tree)
{
  check_type(tree->type);
  if (tree->type == FT_BASIC) return;
  const int n = ft_list_get_size(tree->children);
  for (int i = 0; i < n; ++i) ft_order(ft_list_get(tree->children, i));
  if (tree->type == FT_PAND) return;
  // A stable sort (equal children keep their order), n log n in the number
  // of cut sets. On a copy: element access in the chunked list is linear.
  if (n < 2) return;
  if (n <= 20) {
    // One chunk: a stable insertion sort in place (a gate of a cut set has
    // few children, and the library sort takes a buffer for each).
    ft_ptr *kids = tree->children->nodes;
    for (int i = 1; i < n; ++i) {
      ft_ptr x = kids[i];
      int j = i;
      for (; j > 0 && ft_cmp(kids[j - 1], x) > 0; --j) kids[j] = kids[j - 1];
      kids[j] = x;
    }
    return;
  }
  std::vector<ft_ptr> kids(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) kids[i] = ft_list_get(tree->children, i);
  if (!sort_by_leaf_ranks(kids)) std::stable_sort(kids.begin(), kids.end(), [](ft_ptr x, ft_ptr y) { return ft_cmp(x, y) < 0; });
  for (int i = 0; i < n; ++i) ft_list_set_child(tree->children, i, kids[i]);
}

bool ft_is_true_leaf(ft_ptr n) { return n->type == FT_BASIC && n->name == "true" && n->description == "true"; }
bool ft_is_false_leaf(ft_ptr n) { return n->type == FT_BASIC && n->name == "false" && n->description == "false"; }
bool ft_is_true(ft_ptr t)
{
  return t->type == FT_NULL && ft_list_get_size(t->children) == 1 && ft_is_true_leaf(ft_list_get(t->children, 0));
}
bool ft_is_false(ft_ptr t)
{
  return t->type == FT_NULL && ft_list_get_size(t->children) == 1 && ft_is_false_leaf(ft_list_get(t->children, 0));
}

namespace {
struct LeavesSeen {
  std::unordered_set<const ft *> nodes;  // a node shared by many gates is looked at once
  std::unordered_set<std::string> names;
};

void leaves_rec(ft_ptr t, ft_list *out, LeavesSeen &seen)
{
  check_type(t->type);
  if (t->type == FT_BASIC) {
    if (seen.nodes.insert(t).second && seen.names.insert(t->name).second) ft_list_cons(t, out);
    return;
  }
  for (ft_list *c = t->children; c != nullptr; c = c->next)
    for (int i = 0; i <= c->last; ++i) leaves_rec(c->nodes[i], out, seen);
}
}  // namespace

ft_list *ft_get_leaves(ft_ptr tree)
{
  ft_list *out = ft_list_init();
  LeavesSeen seen;
  leaves_rec(tree, out, seen);
  return out;
}

ft_ptr ft_search_by_name(ft_ptr tree, const char *name)
{
  if (tree->name == name) return tree;
  const int n = ft_list_get_size(tree->children);
  for (int i = 0; i < n; ++i)
    if (ft_ptr r = ft_search_by_name(ft_list_get(tree->children, i), name)) return r;
  return nullptr;
}

// ---- Writers ------------------------------------------------------------------

// The entity of a character escaped in attribute values, or none.
static const char *xml_entity(char c)
{
  switch (c) {
    case '\t': return "&#9;";
    case '\n': return "&#10;";
    case '\r': return "&#13;";
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
  }
}

namespace {

// The writers' text: appends without the string's general path (most are
// a few bytes).
class TextBuf {
 public:
  TextBuf &operator+=(std::string_view v)
  {
    put(v.data(), v.size());
    return *this;
  }
  TextBuf &operator+=(char c)
  {
    room(1);
    buf_[len_++] = c;
    return *this;
  }
  TextBuf() = default;
  TextBuf(const TextBuf &) = delete;
  TextBuf &operator=(const TextBuf &) = delete;
  void append(const char *p, size_t n) { put(p, n); }
  void append(size_t n, char c)
  {
    room(n);
    std::memset(buf_.get() + len_, c, n);
    len_ += n;
  }
  const char *data() const { return buf_.get(); }
  size_t size() const { return len_; }

 private:
  void room(size_t n)
  {
    if (len_ + n <= cap_) return;
    cap_ = std::max(2 * cap_, len_ + n + 4096);
    std::unique_ptr<char[]> bigger(new char[cap_]);  // not cleared: written before it is read
    if (len_ > 0) std::memcpy(bigger.get(), buf_.get(), len_);
    buf_.swap(bigger);
  }
  void put(const char *p, size_t n)
  {
    room(n);
    char *to = buf_.get() + len_;
    if (n <= 16)
      for (size_t i = 0; i < n; ++i) to[i] = p[i];  // names and fields: shorter than a library call
    else
      std::memcpy(to, p, n);
    len_ += n;
  }
  std::unique_ptr<char[]> buf_;
  size_t cap_ = 0;
  size_t len_ = 0;
};

template <class Out>
void put_escaped(Out &out, const std::string &text)
{
  if (std::none_of(text.begin(), text.end(), [](char c) { return xml_entity(c) != nullptr; })) {
    out += text;
    return;
  }
  for (char c : text) {
    const char *e = xml_entity(c);
    if (e != nullptr)
      out += e;
    else
      out += c;
  }
}

}  // namespace

std::string ft_xml_escape(const std::string &text)
{
  std::string r;
  put_escaped(r, text);
  return r;
}

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

void unable(TamrixEnv_ptr env, const std::string &file)
{
  StreamMgr_print_output(streams_of(env), "Unable to open file \"%s\".\n", file.c_str());
}

// The writers build each file's text in memory and write it at once: a tree
// of thousands of nodes costs no formatted print per field.
using namespace std::string_view_literals;

// A basic event shared by many gates is written once per depth, then copied.
using EventLines = std::unordered_map<const ft *, std::pair<int, std::string>>;

void element2xml(TextBuf &out, ft_ptr n, int depth, EventLines &events)
{
  check_type(n->type);
  if (n->type == FT_BASIC) {
    auto it = events.find(n);
    if (it != events.end() && it->second.first == depth) {
      out += it->second.second;
      return;
    }
    std::string line(static_cast<size_t>(2 * (depth + 1)), ' ');
    line += "<event name=\""sv;
    put_escaped(line, n->name);
    line += "\" description=\""sv;
    put_escaped(line, n->description);
    line += "\"/>\n"sv;
    out += line;
    events[n] = {depth, std::move(line)};
    return;
  }
  out.append(static_cast<size_t>(2 * (depth + 1)), ' ');
  out += "<gate type=\""sv;
  out += ft_type2string(n->type);
  out += "\" name=\""sv;
  put_escaped(out, n->name);
  out += "\" description=\""sv;
  put_escaped(out, n->description);
  out += n->page == 2 ? "\" page=\"On\">\n"sv : "\" page=\"Off\">\n"sv;
  for (ft_list *c = n->children; c != nullptr; c = c->next)
    for (int i = 0; i <= c->last; ++i) element2xml(out, c->nodes[i], depth + 1, events);
  out.append(static_cast<size_t>(2 * (depth + 1)), ' ');
  out += "</gate>\n"sv;
}

struct GatesWriter {
  TextBuf &out;
  bool with_prob;
  int internal_gate_id = 0;

  void prob_columns(ft_ptr gate)
  {
    if (!with_prob) return;
    if (gate->probability == -1.0) {
      out += "\tOn\tTamrix-SA probability: NA"sv;
      return;
    }
    // As "%.2e" prints it, without the cost of a formatted print per gate;
    // the gates of cut sets of one order often share their value.
    if (!has_last || std::memcmp(&last, &gate->probability, sizeof last) != 0) {
      const std::to_chars_result r =
          std::to_chars(text, text + sizeof text, gate->probability, std::chars_format::scientific, 2);
      text_size = static_cast<size_t>(r.ptr - text);
      last = gate->probability;
      has_last = true;
    }
    out += "\tOn\tTamrix-SA probability: "sv;
    out.append(text, text_size);
  }
  bool has_last = false;
  double last = 0.0;
  char text[64] = {};
  size_t text_size = 0;

  void gate(ft_ptr g)
  {
    const char *type = ft_type2string(g->type);
    out += g->name;
    out += '\t';
    out += type;
    out += "\t\""sv;
    out += g->description;
    out += '"';
    const int n = ft_list_get_size(g->children);
    bool continuation = false;
    int in_row = 0;
    for (int i = 0; i < n; ++i) {
      ft_ptr c = ft_list_get(g->children, i);
      out += c->type == FT_BASIC ? "\tE:"sv : "\tG:"sv;
      out += c->name;
      ++in_row;
      if (in_row == 17 && i + 1 < n) {
        const std::string cont = "gate_" + std::to_string(internal_gate_id++);
        out += "\tG:"sv;
        out += cont;
        out += continuation ? "\tOn"sv : "\tOff"sv;
        prob_columns(g);
        out += "\r\n"sv;
        out += cont;
        out += '\t';
        out += type;
        out += '\t';
        continuation = true;
        in_row = 0;
      }
    }
    if (in_row < 18) out.append(static_cast<size_t>(18 - in_row), '\t');
    out += continuation ? "\tOn"sv : "\tOff"sv;
    prob_columns(g);
    out += "\r\n"sv;
    for (int i = 0; i < n; ++i) {
      ft_ptr c = ft_list_get(g->children, i);
      if (c->type != FT_BASIC) gate(c);
    }
  }
};

}  // namespace

int fault_tree2xml(TamrixEnv_ptr env, const std::string &prefix, ft_ptr tree)
{
  const std::string file = prefix + "ft.xml";
  FILE *f = std::fopen(file.c_str(), "w");
  if (f == nullptr) {
    unable(env, file);
    return 1;
  }
  TextBuf out;
  out += "<fault-tree>\n"sv;
  EventLines events;
  element2xml(out, tree, 1, events);
  out += "</fault-tree>\n";
  if (out.size() > 0) std::fwrite(out.data(), 1, out.size(), f);
  if (std::fclose(f) != 0) {
    unable(env, file);
    return 1;
  }
  return 0;
}

// The OCAS tool reads the same document under the same name.
int fault_tree2OCASxml(TamrixEnv_ptr env, const std::string &prefix, ft_ptr tree)
{
  return fault_tree2xml(env, prefix, tree);
}

int fault_tree2FTPlus(TamrixEnv_ptr env, const TridexTaskInfo *task, const std::string &prefix, ft_ptr tree,
                      bool with_probabilities)
{
  int result = 0;
  const std::string gates = prefix + "gates.txt";
  FILE *f = std::fopen(gates.c_str(), "wb");
  if (f == nullptr) {
    unable(env, gates);
    result = 1;
  }
  else {
    std::fprintf(f, "Name\tType\tDescription");
    for (int i = 0; i < 18; ++i) std::fprintf(f, "\tInput  %d Type and Name", i);
    std::fprintf(f, "\tPage Flag");
    if (with_probabilities) std::fprintf(f, "\tRetain Results\tNotes1");
    std::fprintf(f, "\r\n");
    TextBuf out;
    GatesWriter w{out, with_probabilities};
    if (tree->type != FT_BASIC) w.gate(tree);
    if (out.size() > 0) std::fwrite(out.data(), 1, out.size(), f);
    if (std::fclose(f) != 0) {
      unable(env, gates);
      result = 1;
    }
  }
  const std::string events = prefix + "events.txt";
  f = std::fopen(events.c_str(), "wb");
  if (f == nullptr) {
    unable(env, events);
    return 1;
  }
  SymbTable_ptr st = with_probabilities ? SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)) : nullptr;
  std::fprintf(f, "Name\tSymbol Type\tDescription");
  if (with_probabilities) std::fprintf(f, "\tFailure Model Type\tFailure Model Parameter 0");
  std::fprintf(f, "\r\n");
  ft_list *leaves = ft_get_leaves(tree);
  const int n = ft_list_get_size(leaves);
  for (int i = 0; i < n; ++i) {
    ft_ptr e = ft_list_get(leaves, i);
    std::fprintf(f, "%s\tBasic\t%s", e->name.c_str(), e->description.c_str());
    if (with_probabilities) {
      const double p = get_event_probability(env, st, task, e->tamrix_node.c_str(), e->tamrix_value.c_str());
      char text[64];
      std::snprintf(text, sizeof text, "%.2e", p);
      if (char *dot = std::strchr(text, '.')) *dot = ',';
      std::fprintf(f, "\tFixed\t%s", text);
    }
    std::fprintf(f, "\r\n");
  }
  if (std::fclose(f) != 0) {
    unable(env, events);
    return 1;
  }
  return result;
}
