// Graph writers: dot, daVinci, BLIF (whole model or body), DDcal and a
// factored Boolean form of a vector of BDDs or ADDs. Leaves are printed
// through the manager's print callback; names are escaped for each format.
#include "kdd/kddOps.h"

#include <algorithm>
#include <cstdarg>
#include <string>
#include <unordered_set>
#include <vector>

#include "kdd/kddOpsInt.h"

namespace {

// Formatted output that remembers the first failed write and skips the rest.
struct Out {
  // The stream is borrowed: it is neither closed nor flushed here.
  FILE* fp;
  bool ok = true;
  explicit Out(FILE* f) : fp(f) {}
  // The object itself is the hidden first argument of a member function, so the format string is
  // number 2 and the checked values begin at 3.
  void operator()(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (!ok) return;
    va_list ap;
    va_start(ap, fmt);
    if (std::vfprintf(fp, fmt, ap) < 0) ok = false;
    va_end(ap);
  }
};

// Text inside a double-quoted dot or daVinci string.
std::string quoted(const char* s) {
  std::string r;
  for (const char* p = s; *p != '\0'; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    // Quote and backslash are the characters that could end the string early or start an escape,
    // so each gets a backslash in front.
    if (c == '"' || c == '\\') {
      r.push_back('\\');
      r.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      r += "\\n";
    } else if (c < 0x20 || c == 0x7f) {
      // Other control bytes become one space each; bytes from 0x80 up pass unchanged, so UTF-8
      // names stay whole.
      r.push_back(' ');
    } else {
      r.push_back(static_cast<char>(c));
    }
  }
  return r;
}

// A BLIF or DDcal token: no whitespace, comment, continuation or operator
// characters (each such byte becomes _HH_).
std::string token(const char* s) {
  std::string r;
  char buf[8];
  for (const char* p = s; *p != '\0'; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c == 0x7f || c == '#' || c == '\\' || c == '=' || c == '*' || c == '+' || c == '\'' ||
        c == '[' || c == ']' || c == '!' || c == '(' || c == ')') {
      // The name a b, with one space, becomes a_20_b. The result is four characters and a
      // terminator, which fits buf. The unsigned type of c matters: a sign-extended byte would
      // print more digits.
      std::snprintf(buf, sizeof buf, "_%02X_", c);
      r += buf;
    } else {
      r.push_back(static_cast<char>(c));
    }
  }
  return r;
}

// Leaf text through the print callback; the undefined leaf and a manager
// without callback get a text of ours.
void print_leaf(KddManager* m, Out& out, KddNode* leaf) {
  if (!out.ok) return;
  if (kddIsUndefinedLeaf(leaf)) {
    out("UNDEF");
  } else if (m->printNodeFn != nullptr) {
    // The callback writes straight to the stream, past the ok test in Out, which is why this
    // function checks ok first and turns a negative return into a failure.
    if (m->printNodeFn(m, out.fp, leaf->value, m->env) < 0) out.ok = false;
  } else {
    out("0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(leaf->value)));
  }
}

using NodeSet = std::unordered_set<KddNode*>;

// Gathers the nodes reachable from f, leaves included, as regular pointers. Its own stack replaces
// recursion, and calls for several roots can share one set so that common parts are walked once.
void collect(KddNode* f, NodeSet& set) {
  std::vector<KddNode*> stack{Kdd_Regular(f)};
  while (!stack.empty()) {
    KddNode* n = stack.back();
    stack.pop_back();
    // A node may be pushed several times before it is first popped; the failed insert drops the
    // repeats.
    if (!set.insert(n).second || kddIsConstant(n)) continue;
    stack.push_back(Kdd_Regular(n->elseChild));
    stack.push_back(Kdd_Regular(n->thenChild));
  }
}

// Finds how many low address bits are needed to tell the nodes apart, to keep identifiers short.
// diff collects the bits in which some node differs from root; if two nodes differ in a bit, at
// least one of them differs there from root, so diff covers pairs as well. A diff of 0xc0 selects
// the mask 0xff, and a single node gives mask 0.
unsigned long id_mask(KddNode* root, const NodeSet& nodes) {
  uintptr_t r = reinterpret_cast<uintptr_t>(root);
  uintptr_t diff = 0;
  for (KddNode* n : nodes) diff |= r ^ reinterpret_cast<uintptr_t>(n);
  for (unsigned long mask : {0x0ul, 0xful, 0xfful, 0xffful, 0xfffful, 0xffffful, 0xfffffful, 0xffffffful})
    if (mask >= diff) return mask;
  return ~0ul;
}

struct Ids {
  unsigned long mask;
  // The complement mark is removed first, so an edge and the node it leads to print the same
  // identifier.
  unsigned long operator()(KddNode* n) const {
    return (static_cast<unsigned long>(reinterpret_cast<uintptr_t>(Kdd_Regular(n))) & mask) / sizeof(KddNode);
  }
};

// Sets marks[i] to 1 for each variable index, not level, on which some f depends. False means the
// support could not be built.
bool support_marks(KddManager* m, int n, KddNode** f, std::vector<int>& marks) {
  KddNode* sup = Kdd_VectorSupport(m, f, n);
  if (sup == nullptr) return false;
  Kdd_Ref(sup);
  marks.assign(static_cast<size_t>(m->size), 0);
  // The support is a cube, a chain of variables linked by then edges, so following those edges
  // meets each of them. The reference taken above holds the chain during the walk.
  for (KddNode* c = sup; !kddIsConstant(Kdd_Regular(c)); c = Kdd_Regular(c)->thenChild)
    marks[Kdd_Regular(c)->index] = 1;
  Kdd_IterDerefBdd(m, sup);
  return true;
}

// needOne is set by the writers that read f[0] to form the identifier mask. The others accept n
// equal to 0, and then even a null f.
bool valid_args(KddManager* m, int n, KddNode** f, FILE* fp, bool needOne) {
  if (m == nullptr || fp == nullptr || n < 0 || (n > 0 && f == nullptr) || (needOne && n < 1)) {
    if (m != nullptr) m->errorCode = KDD_INVALID_ARG;
    return false;
  }
  for (int i = 0; i < n; i++)
    if (f[i] == nullptr) {
      m->errorCode = KDD_INVALID_ARG;
      return false;
    }
  return true;
}

// A null table or a null entry makes the writer fall back on a numbered name. A table that is
// given must reach up to the highest index asked for.
bool has_name(const char* const* names, unsigned i) { return names != nullptr && names[i] != nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// dot

int Kdd_DumpDot(KddManager* m, int n, KddNode** f, const char* const* inames, const char* const* onames,
                FILE* fp) {
  // The whole text comes from one pass after the nodes have been collected. On a failed write the
  // result is 0 and whatever was already written stays in the stream.
  if (!valid_args(m, n, f, fp, true)) return 0;
  std::vector<int> support;
  if (!support_marks(m, n, f, support)) return 0;
  NodeSet nodes;
  for (int i = 0; i < n; i++) collect(f[i], nodes);
  Ids id{id_mask(Kdd_Regular(f[0]), nodes)};
  Out out(fp);
  // Two formats are passed because the argument is a string in one case and an integer in the
  // other.
  auto var_name = [&](int index, const char* fmtName, const char* fmtIndex) {
    if (has_name(inames, static_cast<unsigned>(index)))
      out(fmtName, quoted(inames[index]).c_str());
    else
      out(fmtIndex, index);
  };
  auto out_name = [&](int i) {
    if (has_name(onames, static_cast<unsigned>(i)))
      out("\"  %s  \"", quoted(onames[i]).c_str());
    else
      out("\"F%d\"", i);
  };
  out("digraph \"DD\" {\n");
  out("size = \"7.5,10\"\ncenter = true;\nedge [dir = none];\n");
  out("{ node [shape = plaintext];\n");
  out("  edge [style = invis];\n");
  out("  \"CONST NODES\" [style = invis];\n");
  // The names form an invisible chain in level order. Dot ranks the tail of an edge above its
  // head, so this chain keeps the levels in the order of the diagram, with the constants last.
  for (int lev = 0; lev < m->size; lev++) {
    int idx = m->invperm[lev];
    if (support[idx]) var_name(idx, "\" %s \" -> ", "\" %d \" -> ");
  }
  out("\"CONST NODES\"; \n}\n");
  out("{ rank = same; node [shape = box]; edge [style = invis];\n");
  for (int i = 0; i < n; i++) {
    out_name(i);
    out(i == n - 1 ? "; }\n" : " -> ");
  }
  // Buckets are hashed by addresses (children, or a leaf's value), which
  // change from run to run: the nodes of a rank are written in identifier
  // order so that the same diagram gives the same text.
  auto by_id = [&](std::vector<KddNode*>& v, const auto& fn) {
    std::sort(v.begin(), v.end(), [&](KddNode* a, KddNode* b) { return id(a) < id(b); });
    for (KddNode* node : v) fn(node);
  };
  auto level_nodes = [&](int lev, const auto& fn) {
    // A level's subtable also holds nodes of other diagrams, so each one is checked against the
    // collected set.
    KddSubtable* sub = &m->subtables[lev];
    std::vector<KddNode*> v;
    for (unsigned j = 0; j < sub->slots; j++)
      for (KddNode* node = sub->buckets[j]; node != &m->sentinel; node = node->next)
        if (nodes.count(node) != 0) v.push_back(node);
    by_id(v, fn);
  };
  for (int lev = 0; lev < m->size; lev++) {
    int idx = m->invperm[lev];
    if (!support[idx]) continue;
    // Placing the variable's label in the same rank as its nodes ties the level to the chain of
    // names written above.
    out("{ rank = same; ");
    var_name(idx, "\" %s \";\n", "\" %d \";\n");
    level_nodes(lev, [&](KddNode* node) { out("\"%lx\";\n", id(node)); });
    out("}\n");
  }
  auto leaves = [&]() {
    std::vector<KddNode*> v;
    // Unlike the variable subtables, the chains of the constant table end in null and not in the
    // sentinel.
    for (unsigned j = 0; j < m->constants.slots; j++)
      for (KddNode* node = m->constants.buckets[j]; node != nullptr; node = node->next)
        if (nodes.count(node) != 0) v.push_back(node);
    by_id(v, [&](KddNode* node) {
      out("\"%lx\" [label = \"", id(node));
      print_leaf(m, out, node);
      out("\"];\n");
    });
  };
  out("{ rank = same; \"CONST NODES\";\n{ node [shape = box]; ");
  leaves();
  out("}\n}\n");
  for (int i = 0; i < n; i++) {
    out_name(i);
    // A dotted line marks a complemented edge here and below. Plain else edges are dashed, and
    // then edges have no style of their own, so they are drawn solid.
    out(Kdd_IsComplement(f[i]) ? " -> \"%lx\" [style = dotted];\n" : " -> \"%lx\" [style = solid];\n", id(f[i]));
  }
  for (int lev = 0; lev < m->size; lev++) {
    if (!support[m->invperm[lev]]) continue;
    level_nodes(lev, [&](KddNode* node) {
      out("\"%lx\" -> \"%lx\";\n", id(node), id(node->thenChild));
      out(Kdd_IsComplement(node->elseChild) ? "\"%lx\" -> \"%lx\" [style = dotted];\n"
                                            : "\"%lx\" -> \"%lx\" [style = dashed];\n",
          id(node), id(node->elseChild));
    });
  }
  leaves();
  out("}\n");
  return out.ok ? 1 : 0;
}

// ---------------------------------------------------------------------------
// daVinci

static void kdd_davinci_term(KddManager* m, Out& out, const Ids& id, KddNode* n, NodeSet& written,
                             const char* const* inames) {
  if (!out.ok) return;
  // The node is entered before its children are written. A later visit yields only a reference,
  // r(...), so a shared part is spelled out once.
  if (!written.insert(n).second) {
    out("r(\"%lx\")", id(n));
    return;
  }
  if (kddIsConstant(n)) {
    out("l(\"%lx\",n(\"constant\",[a(\"OBJECT\",\"", id(n));
    print_leaf(m, out, n);
    out("\")],[]))");
    return;
  }
  if (has_name(inames, n->index))
    out("l(\"%lx\",n(\"internal\",[a(\"OBJECT\",\"%s\"),", id(n), quoted(inames[n->index]).c_str());
  else
    out("l(\"%lx\",n(\"internal\",[a(\"OBJECT\",\"%d\"),", id(n), static_cast<int>(n->index));
  out("a(\"_GO\",\"ellipse\")],[e(\"then\",[a(\"EDGECOLOR\",\"blue\"),a(\"_DIR\",\"none\")],");
  kdd_davinci_term(m, out, id, Kdd_Regular(n->thenChild), written, inames);
  // The leading bracket closes the then edge opened before the recursive call. Edge colours carry
  // the structure: blue for then, green for a plain else and red for a complemented one.
  out("),e(\"else\",[a(\"EDGECOLOR\",\"%s\"),a(\"_DIR\",\"none\")],",
      Kdd_IsComplement(n->elseChild) ? "red" : "green");
  kdd_davinci_term(m, out, id, Kdd_Regular(n->elseChild), written, inames);
  out(")]))");
}

int Kdd_DumpDaVinci(KddManager* m, int n, KddNode** f, const char* const* inames, const char* const* onames,
                    FILE* fp) {
  if (!valid_args(m, n, f, fp, true)) return 0;
  NodeSet nodes;
  for (int i = 0; i < n; i++) collect(f[i], nodes);
  Ids id{id_mask(Kdd_Regular(f[0]), nodes)};
  Out out(fp);
  // One set serves all roots, so a later function refers back to nodes already written for an
  // earlier one.
  NodeSet written;
  out("[");
  for (int i = 0; i < n; i++) {
    if (has_name(onames, static_cast<unsigned>(i))) {
      std::string q = quoted(onames[i]);
      out("l(\"%s\",n(\"root\",[a(\"OBJECT\",\"%s\")],", q.c_str(), q.c_str());
    } else {
      out("l(\"f%d\",n(\"root\",[a(\"OBJECT\",\"f%d\")],", i, i);
    }
    out("[e(\"edge\",[a(\"EDGECOLOR\",\"%s\"),a(\"_DIR\",\"none\")],", Kdd_IsComplement(f[i]) ? "red" : "blue");
    kdd_davinci_term(m, out, id, Kdd_Regular(f[i]), written, inames);
    out(")]))%s", i == n - 1 ? "" : ",");
  }
  out("]\n");
  return out.ok ? 1 : 0;
}

// ---------------------------------------------------------------------------
// BLIF

static unsigned long kdd_blif_id(KddNode* n) {
  // The address is used without a mask, so the name of a live node does not depend on which
  // functions are dumped with it.
  return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(Kdd_Regular(n))) / sizeof(KddNode);
}

// Writes the table of n after those of its children. False means a failed write or a leaf other
// than the two constants, for which BLIF has no value.
static bool kdd_blif_node(KddManager* m, Out& out, KddNode* n, NodeSet& written, const char* const* inames) {
  if (!out.ok) return false;
  if (!written.insert(n).second) return true;
  if (kddIsConstant(n)) {
    if (n == m->trueLeaf) {
      // A table with no inputs and the single row 1 is the constant 1; without any row, as in the
      // next case, it is the constant 0.
      out(".names %lx\n1\n", kdd_blif_id(n));
      return out.ok;
    }
    if (n == m->falseLeaf) {
      out(".names %lx\n", kdd_blif_id(n));
      return out.ok;
    }
    return false;
  }
  if (!kdd_blif_node(m, out, Kdd_Regular(n->thenChild), written, inames)) return false;
  if (!kdd_blif_node(m, out, Kdd_Regular(n->elseChild), written, inames)) return false;
  if (has_name(inames, n->index))
    out(".names %s", token(inames[n->index]).c_str());
  else
    out(".names %d", static_cast<int>(n->index));
  // The columns are variable, then child, else child. Row 11- covers variable 1 with then 1. The
  // second row covers variable 0 and asks for 1 in the else column, or for 0 when the else edge is
  // complemented.
  out(Kdd_IsComplement(n->elseChild) ? " %lx %lx %lx\n11- 1\n0-0 1\n" : " %lx %lx %lx\n11- 1\n0-1 1\n",
      kdd_blif_id(n->thenChild), kdd_blif_id(n->elseChild), kdd_blif_id(n));
  return out.ok;
}

static int kdd_blif_body(KddManager* m, Out& out, int n, KddNode** f, const char* const* inames,
                         const char* const* onames) {
  NodeSet written;
  // All node tables come first, sharing one written set, and the output tables follow.
  for (int i = 0; i < n; i++)
    if (!kdd_blif_node(m, out, Kdd_Regular(f[i]), written, inames)) return 0;
  for (int i = 0; i < n; i++) {
    if (has_name(onames, static_cast<unsigned>(i)))
      out(".names %lx %s\n", kdd_blif_id(f[i]), token(onames[i]).c_str());
    else
      out(".names %lx f%d\n", kdd_blif_id(f[i]), i);
    // A complemented root needs an inverter, row 0 1, and a plain one a buffer, row 1 1, because
    // the node's own table gives the uncomplemented value.
    out(Kdd_IsComplement(f[i]) ? "0 1\n" : "1 1\n");
  }
  return out.ok ? 1 : 0;
}

int Kdd_DumpBlif(KddManager* m, int n, KddNode** f, const char* const* inames, const char* const* onames,
                 const char* mname, FILE* fp) {
  if (!valid_args(m, n, f, fp, false)) return 0;
  std::vector<int> support;
  if (!support_marks(m, n, f, support)) return 0;
  Out out(fp);
  if (mname != nullptr)
    out(".model %s\n.inputs", token(mname).c_str());
  else
    out(".model DD\n.inputs");
  // Inputs are listed by index, not by level. Names pass through token() here and in
  // kdd_blif_node(), so the two spellings agree.
  for (int i = 0; i < m->size; i++) {
    if (!support[i]) continue;
    if (has_name(inames, static_cast<unsigned>(i)))
      out(" %s", token(inames[i]).c_str());
    else
      out(" %d", i);
  }
  out("\n.outputs");
  for (int i = 0; i < n; i++) {
    if (has_name(onames, static_cast<unsigned>(i)))
      out(" %s", token(onames[i]).c_str());
    else
      out(" f%d", i);
  }
  out("\n");
  // An unsuitable leaf is discovered only now, when the header is already in the stream, so a 0
  // can leave an unfinished model behind.
  if (!out.ok || kdd_blif_body(m, out, n, f, inames, onames) == 0) return 0;
  out(".end\n");
  return out.ok ? 1 : 0;
}

int Kdd_DumpBlifBody(KddManager* m, int n, KddNode** f, const char* const* inames, const char* const* onames,
                     FILE* fp) {
  // No model line, input or output lists, or end line are written; the caller has to supply them
  // around the body.
  if (!valid_args(m, n, f, fp, false)) return 0;
  Out out(fp);
  return kdd_blif_body(m, out, n, f, inames, onames);
}

// ---------------------------------------------------------------------------
// DDcal

static bool kdd_ddcal_node(KddManager* m, Out& out, const Ids& id, KddNode* n, NodeSet& written,
                           const char* const* inames) {
  if (!out.ok) return false;
  if (!written.insert(n).second) return true;
  if (kddIsConstant(n)) {
    // Only the two constants are accepted, so an ADD with another leaf value makes the whole dump
    // fail.
    if (n != m->trueLeaf && n != m->falseLeaf) return false;
    out("n%lx = ", id(n));
    print_leaf(m, out, n);
    out("\n");
    return out.ok;
  }
  // Children come first, so each line refers to names defined earlier in the text.
  if (!kdd_ddcal_node(m, out, id, Kdd_Regular(n->thenChild), written, inames)) return false;
  if (!kdd_ddcal_node(m, out, id, Kdd_Regular(n->elseChild), written, inames)) return false;
  // The apostrophe is negation. A node on variable 2 with a complemented else edge reads v2 * nT +
  // v2' * nE', where nT and nE are the child identifiers.
  const char* tick = Kdd_IsComplement(n->elseChild) ? "'" : "";
  if (has_name(inames, n->index)) {
    std::string t = token(inames[n->index]);
    out("n%lx = %s * n%lx + %s' * n%lx%s\n", id(n), t.c_str(), id(n->thenChild), t.c_str(), id(n->elseChild), tick);
  } else {
    int v = static_cast<int>(n->index);
    out("n%lx = v%d * n%lx + v%d' * n%lx%s\n", id(n), v, id(n->thenChild), v, id(n->elseChild), tick);
  }
  return out.ok;
}

int Kdd_DumpDDcal(KddManager* m, int n, KddNode** f, const char* const* inames, const char* const* onames,
                  FILE* fp) {
  if (!valid_args(m, n, f, fp, true)) return 0;
  NodeSet nodes;
  for (int i = 0; i < n; i++) collect(f[i], nodes);
  Ids id{id_mask(Kdd_Regular(f[0]), nodes)};
  std::vector<int> support;
  if (!support_marks(m, n, f, support)) return 0;
  Out out(fp);
  for (int lev = 0; lev < m->size; lev++) {
    int idx = m->invperm[lev];
    if (support[idx]) {
      if (has_name(inames, static_cast<unsigned>(idx)))
        out("%s", token(inames[idx]).c_str());
      else
        out("v%d", idx);
    }
    out(lev == m->size - 1 ? "\n" : " * ");
  }
  NodeSet written;
  auto oname = [&](int i, const char* suffix) {
    if (has_name(onames, static_cast<unsigned>(i)))
      out("%s%s", token(onames[i]).c_str(), suffix);
    else
      out("f%d%s", i, suffix);
  };
  for (int i = 0; i < n; i++) {
    // The nodes a function needs are written just before its own line; those shared with earlier
    // functions are not repeated.
    if (!kdd_ddcal_node(m, out, id, Kdd_Regular(f[i]), written, inames)) return 0;
    oname(i, " = ");
    out("n%lx%s\n", id(f[i]), Kdd_IsComplement(f[i]) ? "'" : "");
  }
  out("[");
  // The closing line names the functions in the order given, for two unnamed ones [f0 f1].
  for (int i = 0; i < n; i++) oname(i, i == n - 1 ? "" : " ");
  out("]\n");
  return out.ok ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Factored form

static void kdd_factored(KddManager* m, Out& out, KddNode* N, const char* const* inames) {
  // There is no written set in this format: a shared node is expanded again at each place it is
  // used, so the text can grow far beyond the size of the diagram.
  if (!out.ok) return;
  if (kddIsConstant(N)) {  // an ADD leaf other than the constants
    print_leaf(m, out, N);
    return;
  }
  KddNode* one = m->trueLeaf;
  KddNode* zero = Kdd_Not(one);
  KddNode* T = N->thenChild;
  // T and E are the cofactors of x * T + !x * E. The code below prints this form with constant
  // factors left out: T one and E zero gives just x.
  KddNode* E = N->elseChild;
  auto var = [&](bool neg) {
    if (has_name(inames, N->index))
      out(neg ? "!%s" : "%s", inames[N->index]);
    else
      out(neg ? "!x%d" : "x%d", static_cast<int>(N->index));
  };
  if (T != m->falseLeaf) {
    // With E equal to one, x * T + !x simplifies to T + !x, so the variable is left out of the
    // first term.
    if (E != one) var(false);
    if (T != one) {
      out("%s(", E != one ? " * " : "");
      kdd_factored(m, out, Kdd_Regular(T), inames);
      out(")");
    }
    // Zero occurs in two forms, the complemented true leaf in BDDs and the false leaf in ADDs, and
    // either ends the expression here.
    if (E == zero || E == m->falseLeaf) return;
    out(" + ");
  }
  // With T equal to one, x + !x * E simplifies to x + E. The OR of variables 0 and 1 therefore
  // comes out as x0 + (x1).
  if (T != one) var(true);
  if (Kdd_Regular(E) == one) return;
  // The recursion expects a regular node, so the complement of the else edge is written as !
  // before the bracket.
  out("%s%s(", T != one ? " * " : "", Kdd_IsComplement(E) ? "!" : "");
  kdd_factored(m, out, Kdd_Regular(E), inames);
  out(")");
}

int Kdd_DumpFactoredForm(KddManager* m, int n, KddNode** f, const char* const* inames,
                         const char* const* onames, FILE* fp) {
  if (!valid_args(m, n, f, fp, false)) return 0;
  Out out(fp);
  KddNode* one = m->trueLeaf;
  for (int i = 0; i < n; i++) {
    if (has_name(onames, static_cast<unsigned>(i)))
      out("%s = ", onames[i]);
    else
      out("f%d = ", i);
    if (f[i] == one) {
      out("CONST1");
    } else if (f[i] == Kdd_Not(one) || f[i] == m->falseLeaf) {
      out("CONST0");
    } else {
      // A complemented function is printed as the negation of its regular node, with the whole
      // expression in brackets.
      if (Kdd_IsComplement(f[i])) out("!(");
      if (kddIsConstant(Kdd_Regular(f[i])))
        print_leaf(m, out, Kdd_Regular(f[i]));
      else
        kdd_factored(m, out, Kdd_Regular(f[i]), inames);
      if (Kdd_IsComplement(f[i])) out(")");
    }
    // Newlines separate the functions, so the last one is not followed by any.
    if (i != n - 1) out("\n");
  }
  return out.ok ? 1 : 0;
}
