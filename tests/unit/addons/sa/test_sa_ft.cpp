// Fault-tree nodes and their writers, and the chunked reading of task files.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "addons/sa/ft/ft.h"
#include "addons/sa/tridex/tridex.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"

namespace {

// Fixture that gives each test a new environment and a temporary directory of its own. Files
// written through prefix land in that directory, so tests don't see each other's output, and
// removing the directory clears them.
class SaFt : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The environment comes first because the stream, logger and option packages are set up inside
    // it. TearDown takes them down in the reverse order.
    env = TamrixEnv_create();
    Stream_init(env);
    Logger_init(env);
    Opt_Pkg_init(env);
    // mkdtemp replaces the six X characters in place, so the template has to be a writable array
    // and not a string literal.
    char tmpl[] = "/tmp/sa_ft_unit_XXXXXX";
    dir = mkdtemp(tmpl);
    // The prefix ends in part of a file name, not in a slash: the writers append to it, so
    // "gates.txt" becomes "t_gates.txt" inside dir.
    prefix = dir + "/t_";
  }
  void TearDown() override
  {
    // Nodes and the task record are reached without the environment as an argument, so they are
    // released here explicitly, while the environment they were made with still exists.
    ft_release_all();
    TRIDEX_reset_task_file();
    std::string cmd = "rm -rf " + dir;
    (void)std::system(cmd.c_str());
    Opt_Pkg_deinit(env);
    Logger_quit(env);
    Stream_quit(env);
    TamrixEnv_destroy(env);
  }
  // The fourth argument is built from the name, so E1 is paired with v_E1. The temporary string
  // lives until the call returns.
  ft_ptr leaf(const std::string &name, const std::string &desc)
  {
    return ft_make_leaf(env, name.c_str(), desc.c_str(), ("v_" + name).c_str(), "TRUE");
  }
  // Builds a gate whose child i is kids[i]. The type picks the constructor, and a type without a
  // case of its own goes to ft_make_ng; the tests use that for FT_NULL.
  ft_ptr gate(int type, const std::string &name, const std::string &desc, std::vector<ft_ptr> kids)
  {
    ft_list *l = ft_list_init();
    // Despite its name, ft_list_cons appends at the end, which is what keeps the order of kids.
    for (ft_ptr k : kids) ft_list_cons(k, l);
    switch (type) {
      case FT_AND: return ft_make_and(env, name.c_str(), desc.c_str(), l);
      case FT_OR: return ft_make_or(env, name.c_str(), desc.c_str(), l);
      case FT_PAND: return ft_make_pand(env, name.c_str(), desc.c_str(), l);
      default: return ft_make_ng(env, name.c_str(), desc.c_str(), l);
    }
  }
  // Binary mode keeps the CRLF pairs as they were written. A file that can't be opened gives an
  // empty string, so the caller's check on the content fails instead.
  static std::string slurp(const std::string &file)
  {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Splits at CRLF and marks a tail without one: "a\r\nb" gives "a" and "b<no CRLF>". A final CRLF
  // adds no empty line, empty text gives no lines, and a bare \n stays inside its line.
  static std::vector<std::string> crlf_lines(const std::string &text)
  {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t e = text.find("\r\n", pos);
      if (e == std::string::npos) {
        out.push_back(text.substr(pos) + "<no CRLF>");
        break;
      }
      out.push_back(text.substr(pos, e - pos));
      pos = e + 2;
    }
    return out;
  }
  // Splits at tabs and keeps empty fields, so a row with 21 tabs has 22 fields. Quotes have no
  // meaning here: a tab inside a quoted description splits it too.
  static std::vector<std::string> fields(const std::string &row)
  {
    std::vector<std::string> out;
    std::string cur;
    for (char c : row) {
      if (c == '\t') {
        out.push_back(cur);
        cur.clear();
      }
      else {
        cur += c;
      }
    }
    // The last field has no tab after it. It is added even when empty, so a row ending in a tab
    // still has its full number of columns.
    out.push_back(cur);
    return out;
  }
  TamrixEnv_ptr env = nullptr;
  std::string dir, prefix;
};

// The list is a chain of chunks of 20 nodes. 41 appends fill two chunks and put one node in a
// third, so the indexes must carry across two boundaries.
TEST_F(SaFt, ChunkedChildList)
{
  ft_list *l = ft_list_init();
  EXPECT_TRUE(ft_list_is_empty(l));
  std::vector<ft_ptr> nodes;
  for (int i = 0; i < 41; ++i) {
    nodes.push_back(leaf("E" + std::to_string(i), "d"));
    ft_list_cons(nodes.back(), l);
    EXPECT_EQ(ft_list_get_size(l), i + 1);
  }
  // In the head chunk, last is the index of the last used slot, 19 when the chunk is full, not the
  // size of the whole list.
  EXPECT_EQ(l->last, 19);
  ASSERT_NE(l->next, nullptr);
  EXPECT_EQ(l->next->nodes[0], nodes[20]);
  for (int i = 0; i < 41; ++i) EXPECT_EQ(ft_list_get(l, i), nodes[i]);
  // The index found counts from the head of the list: 33 is slot 13 of the second chunk.
  EXPECT_EQ(ft_list_find(l, nodes[33]), 33);
}

// Appends, reads and writes in every order (forward, backward, jumps) on
// a list of many chunks, against a vector.
TEST_F(SaFt, ChunkedListAgreesWithAVector)
{
  ft_list *l = ft_list_init();
  std::vector<ft_ptr> want;
  std::vector<ft_ptr> pool;
  // With only eight distinct nodes the same pointer appears many times, so the list must keep
  // duplicates and not treat a node as already present.
  for (int i = 0; i < 8; ++i) pool.push_back(leaf("P" + std::to_string(i), "d"));
  unsigned seed = 12345u;
  // A fixed seed makes a failing step repeatable. Unsigned arithmetic wraps by definition, and the
  // low bits are shifted out because they repeat with a short period in this kind of generator.
  auto next = [&seed](unsigned bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  for (int step = 0; step < 20000; ++step) {
    const unsigned op = next(10);
    // An empty list forces an append. Without that, the other branches would call next(0) and
    // divide by zero.
    if (op < 3 || want.empty()) {
      ft_ptr x = pool[next(8)];
      ft_list_cons(x, l);
      want.push_back(x);
    }
    else if (op < 6) {
      const int i = static_cast<int>(next(static_cast<unsigned>(want.size())));
      ASSERT_EQ(ft_list_get(l, i), want[i]) << "step " << step << " at " << i;
    }
    else if (op < 8) {
      const int i = static_cast<int>(next(static_cast<unsigned>(want.size())));
      ft_ptr x = pool[next(8)];
      ft_list_set_child(l, i, x);
      want[i] = x;
    }
    else {
      // A run backwards from somewhere, then forwards again.
      const int from = static_cast<int>(next(static_cast<unsigned>(want.size())));
      // A run of up to 45 indexes is longer than two chunks, so a full run crosses at least two
      // chunk boundaries in each direction.
      for (int i = from; i >= 0 && i > from - 45; --i) ASSERT_EQ(ft_list_get(l, i), want[i]);
      for (int i = from; i < static_cast<int>(want.size()) && i < from + 45; ++i) ASSERT_EQ(ft_list_get(l, i), want[i]);
    }
    ASSERT_EQ(ft_list_get_size(l), static_cast<int>(want.size()));
  }
  // About three steps in ten append, so roughly 6000 nodes are expected. This check makes sure
  // that the list really grew over many chunks.
  ASSERT_GT(want.size(), 4000u);
  for (int i = static_cast<int>(want.size()) - 1; i >= 0; --i) ASSERT_EQ(ft_list_get(l, i), want[i]);
  ft_list *copy = ft_list_init();
  // The first list is the source and the second receives its nodes. The result equals the source's
  // size here because copy starts empty.
  EXPECT_EQ(ft_list_concat(l, copy), static_cast<int>(want.size()));
  for (int i = 0; i < static_cast<int>(want.size()); ++i) ASSERT_EQ(ft_list_get(copy, i), want[i]);
}

// Ordering goes down through the tree and sorts leaves by description, not by name. A PAND gate
// keeps its own children in place, because their sequence is part of its meaning.
TEST_F(SaFt, CanonicalOrder)
{
  ft_ptr e1 = leaf("E1", "alpha"), e3 = leaf("E3", "gamma"), e2 = leaf("E2", "delta"), e4 = leaf("E4", "beta");
  ft_ptr inner = gate(FT_AND, "g", "", {e2, e4});
  ft_ptr top = gate(FT_OR, "top", "", {e3, e1, inner});
  ft_order(top);
  EXPECT_EQ(ft_list_get(top->children, 0), e1);
  EXPECT_EQ(ft_list_get(top->children, 1), e3);
  // The gate comes after both leaves although its empty description is smaller than "alpha" as
  // text, so the description alone doesn't decide between a leaf and a gate.
  EXPECT_EQ(ft_list_get(top->children, 2), inner);
  EXPECT_EQ(ft_list_get(inner->children, 0), e4);  // beta before delta
  ft_ptr p1 = leaf("P1", "z"), p2 = leaf("P2", "a");
  ft_ptr q1 = leaf("Q1", "y"), q2 = leaf("Q2", "b");
  ft_ptr sub = gate(FT_OR, "s", "", {q1, q2});
  ft_ptr pand = gate(FT_PAND, "p", "", {p1, p2, sub});
  ft_order(pand);
  EXPECT_EQ(ft_list_get(pand->children, 0), p1);  // the order of failures stays
  EXPECT_EQ(ft_list_get(sub->children, 0), q2);   // but subtrees are ordered
  ft_ptr x = leaf("X", "same"), y = leaf("Y", "same");
  ft_ptr eq = gate(FT_AND, "e", "", {x, y});
  ft_order(eq);
  EXPECT_EQ(ft_list_get(eq->children, 0), x);
}

// Children of every count around the chunk size, with repeated keys: the
// order is the stable order of the descriptions whatever path sorts them.
TEST_F(SaFt, CanonicalOrderIsStableAtEverySize)
{
  // 19, 20, 21, 40 and 41 lie on and beside the chunk boundaries; 137 is six full chunks and 17
  // nodes more.
  for (int n : {2, 3, 19, 20, 21, 40, 41, 137}) {
    std::vector<ft_ptr> kids;
    std::vector<std::pair<std::string, ft_ptr>> want;
    unsigned seed = 7u * static_cast<unsigned>(n);
    for (int i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      // There are seven possible keys, so eight or more children must include a tie, and ties are
      // where an unstable sort would show.
      const std::string desc = "d" + std::to_string((seed >> 16) % 7);
      kids.push_back(leaf("E" + std::to_string(i), desc));
      want.emplace_back(desc, kids.back());
    }
    // Only the descriptions are compared. Comparing whole pairs would settle ties by node address
    // and lose the order of insertion.
    std::stable_sort(want.begin(), want.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    ft_ptr g = gate(FT_AND, "g", "", kids);
    ft_order(g);
    ASSERT_EQ(ft_list_get_size(g->children), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(ft_list_get(g->children, i), want[i].second) << n << " at " << i;
  }
}

// A top over many cut-set gates (shared leaves, equal descriptions, sizes
// from one to five, bare events among them) is ordered as a stable sort by
// ft_cmp orders it, and so is one whose gates hold a gate (the general path).
TEST_F(SaFt, CutSetGatesOrderAsTheStableSortByComparison)
{
  for (int round = 0; round < 6; ++round) {
    std::vector<ft_ptr> events;
    // The nine events share six descriptions: i = 0 to 8 gives d0, d5, d4, d3, d2, d1, d0, d5, d4.
    // E0 and E6 therefore compare equal by description while having different names.
    for (int i = 0; i < 9; ++i) events.push_back(leaf("E" + std::to_string(i), "d" + std::to_string((i * 5) % 6)));
    unsigned seed = 41u + static_cast<unsigned>(round);
    auto next = [&](unsigned n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    // Makes the top gate from the current seed and then puts the seed back, so two calls with the
    // same argument give trees of the same shape with separate gates over the same leaves.
    // Separate gates are needed because ordering rewrites child lists in place.
    auto build = [&](bool nested) {
      std::vector<ft_ptr> kids;
      const unsigned saved = seed;
      for (int g = 0; g < 60; ++g) {
        if (next(7) == 0) {
          kids.push_back(events[next(9)]);
          continue;
        }
        std::vector<ft_ptr> members;
        const unsigned size = 1 + next(round < 3 ? 5 : 8);  // longer keys compare as lists
        // Members are drawn with replacement, so a gate can hold the same event more than once.
        for (unsigned k = 0; k < size; ++k) members.push_back(events[next(9)]);
        if (nested && g == 30) members.push_back(gate(FT_OR, "inner", "", {events[0], events[1]}));
        kids.push_back(gate(next(3) == 0 ? FT_NULL : FT_AND, "g" + std::to_string(g), "", members));
      }
      seed = saved;
      return gate(FT_OR, "top", "", kids);
    };
    for (bool nested : {false, true}) {
      ft_ptr got = build(nested);
      ft_ptr want = build(nested);
      ft_order(got);
      // The reference: each gate's children, then the top's, by ft_cmp.
      std::vector<ft_ptr> top;
      for (int i = 0; i < ft_list_get_size(want->children); ++i) {
        ft_ptr c = ft_list_get(want->children, i);
        if (c->type != FT_BASIC) {
          std::vector<ft_ptr> v;
          for (int j = 0; j < ft_list_get_size(c->children); ++j) v.push_back(ft_list_get(c->children, j));
          // An inner gate is ordered by ft_order itself; the reference sorts only the two levels
          // above it independently.
          for (ft_ptr x : v)
            if (x->type != FT_BASIC) ft_order(x);
          std::stable_sort(v.begin(), v.end(), [](ft_ptr a, ft_ptr b) { return ft_cmp(a, b) < 0; });
          // The sorted children go back into the gate before the top is sorted, so ft_cmp compares
          // gates whose children are already in order.
          for (size_t j = 0; j < v.size(); ++j) ft_list_set_child(c->children, static_cast<int>(j), v[j]);
        }
        top.push_back(c);
      }
      std::stable_sort(top.begin(), top.end(), [](ft_ptr a, ft_ptr b) { return ft_cmp(a, b) < 0; });
      ASSERT_EQ(ft_list_get_size(got->children), static_cast<int>(top.size()));
      for (size_t i = 0; i < top.size(); ++i) {
        ft_ptr g = ft_list_get(got->children, static_cast<int>(i));
        // The two trees have different gate nodes, so pointers can't be compared. The name shows
        // which gate landed here, also among ties, and ft_cmp then checks that its children were
        // ordered alike.
        EXPECT_EQ(g->name, top[i]->name) << round << nested << " at " << i;
        EXPECT_EQ(ft_cmp(g, top[i]), 0) << round << nested << " at " << i;
      }
    }
  }
}

// The probability column prints as "%.2e" does, rounding and carries too.
// Gates without events: the events table then reads no model.
TEST_F(SaFt, GateProbabilitiesPrintAsPercentE)
{
  // 0.999999 has to carry into the exponent and print as 1.00e+00, 2.5e-310 is a subnormal number,
  // and 1e-300 needs three exponent digits. With na added, the 16 values give the top 17 children,
  // the most that fit in one row; one more value would add a continuation row and shift the lines
  // checked below.
  const double values[] = {0.5, 1.0, 0.0, 1.0 / 3.0, 9.995e-5, 9.9949e-5, 1.125e-3, 1.135e-3, 2.5e-310,
                           5.07942409290457e-4, 0.999999, 1e-300, 123.456, 123.456, 1.0 / 3.0, 1.0 / 3.0};  // repeats reuse the text
  std::vector<ft_ptr> gates;
  for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i) {
    ft_ptr g = gate(FT_AND, "g" + std::to_string(i), "", {});
    g->probability = values[i];
    gates.push_back(g);
  }
  // This gate's probability is never assigned, which is the case that prints as NA.
  ft_ptr na = gate(FT_AND, "na", "", {});
  gates.push_back(na);
  ft_ptr top = gate(FT_OR, "top", "", gates);
  top->probability = 0.25;
  // The last argument asks for the probability column, which ends each gate row. The calls that
  // pass false get rows ending in the page flag.
  ASSERT_EQ(fault_tree2FTPlus(env, nullptr, prefix, top, true), 0);
  const auto lines = crlf_lines(slurp(prefix + "gates.txt"));
  // One header, one row for the top and one for each gate: 17 gates make 19 lines.
  ASSERT_EQ(lines.size(), gates.size() + 2);
  auto prob_field = [&](const std::string &row) { return fields(row).back(); };
  EXPECT_EQ(prob_field(lines[1]), "Tamrix-SA probability: 2.50e-01");
  // The bound leaves out na, the last gate. Value i is on line i + 2, after the header and the
  // top's row.
  for (size_t i = 0; i + 1 < gates.size(); ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "Tamrix-SA probability: %.2e", values[i]);
    EXPECT_EQ(prob_field(lines[i + 2]), text) << values[i];
  }
  EXPECT_EQ(prob_field(lines.back()), "Tamrix-SA probability: NA");
}

TEST_F(SaFt, ConstantTrees)
{
  // An FT_NULL gate with a single constant child has the value of that child; with two children it
  // counts as neither constant, as checked below.
  EXPECT_TRUE(ft_is_false(gate(FT_NULL, "t", "", {ft_make_false_leaf(env)})));
  EXPECT_TRUE(ft_is_true(gate(FT_NULL, "t", "", {ft_make_true_leaf(env)})));
  ft_ptr two = gate(FT_NULL, "t", "", {ft_make_true_leaf(env), ft_make_false_leaf(env)});
  EXPECT_FALSE(ft_is_true(two));
  EXPECT_FALSE(ft_is_false(two));
  const std::string longname(1500, 'n');
  ft_ptr cut = leaf(longname, "d");
  // Names are cut to 1023 characters, while the description passed with the long name is
  // untouched.
  EXPECT_EQ(cut->name.size(), 1023u);
  EXPECT_EQ(cut->description, "d");
}

// Rows of gates.txt by the number of children of one gate.
struct GateRow {
  // The vectors below run in parallel, with one entry for each row that the gate is expected to
  // take.
  int children;
  std::vector<std::string> names;   // the row names
  std::vector<std::string> pages;   // the page flags
  std::vector<std::string> last_in; // the 18th input of each row
};

// A row has 22 columns: name, type, description, 18 inputs and the page flag. Up to 17 children
// fit; beyond that the 18th input names a continuation gate that carries on with the rest. 35
// children thus split as 17, 17 and 1.
TEST_F(SaFt, GatesTableContinuations)
{
  const GateRow rows[] = {
      {17, {"g"}, {"Off"}, {""}},
      {18, {"g", "gate_0"}, {"Off", "On"}, {"G:gate_0", ""}},
      {35, {"g", "gate_0", "gate_1"}, {"Off", "On", "On"}, {"G:gate_0", "G:gate_1", ""}},
  };
  for (const GateRow &r : rows) {
    std::vector<ft_ptr> kids;
    // Names count from E1 and descriptions from fm0. As text fm10 sorts before fm2, so finding the
    // names in number order below also shows that the writer keeps the list order.
    for (int i = 0; i < r.children; ++i) kids.push_back(leaf("E" + std::to_string(i + 1), "fm" + std::to_string(i)));
    ft_ptr g = gate(FT_AND, "g", "", kids);
    ASSERT_EQ(fault_tree2FTPlus(env, nullptr, prefix, g, false), 0);
    const auto lines = crlf_lines(slurp(prefix + "gates.txt"));
    ASSERT_EQ(lines.size(), r.names.size() + 1) << r.children;
    EXPECT_EQ(fields(lines[0]).size(), 22u);
    int written = 0;
    for (size_t k = 0; k < r.names.size(); ++k) {
      const auto f = fields(lines[k + 1]);
      ASSERT_EQ(f.size(), 22u) << r.children << " row " << k;
      EXPECT_EQ(f[0], r.names[k]);
      EXPECT_EQ(f[1], "AND");
      // An empty description is written as a pair of quotes in the gate's first row, but a
      // continuation row leaves the column blank.
      EXPECT_EQ(f[2], k == 0 ? "\"\"" : "");
      EXPECT_EQ(f[20], r.last_in[k]) << r.children << " row " << k;
      EXPECT_EQ(f[21], r.pages[k]);
      // Columns 3 to 19 are the 17 inputs that hold children; column 20, the link, was checked
      // above. The counter runs on across rows, so a child lost or repeated at a row break shifts
      // the names.
      for (int c = 3; c < 20; ++c)
        if (!f[c].empty()) {
          ++written;
          EXPECT_EQ(f[c], "E:E" + std::to_string(written));
        }
    }
    // Blank cells are skipped in the loop, so only this total catches children missing from the
    // end.
    EXPECT_EQ(written, r.children);
  }
}

TEST_F(SaFt, WritersEscapeAndShareEvents)
{
  // The text holds a tab, quotes, an ampersand and angle brackets: each needs escaping in an XML
  // attribute, and the tab is also the separator of the tables.
  const std::string odd = "tab\there \"quoted\" a&b <c>";
  ft_ptr shared = leaf("E1", odd);
  ft_ptr e2 = leaf("E2", "plain");
  ft_ptr g1 = gate(FT_AND, "fault_cfg_1", odd, {shared, e2});
  ft_ptr g2 = gate(FT_NULL, "fault_cfg_2", "", {shared});
  ft_ptr top = gate(FT_OR, "Top_Level_Event", "x < 2 & y", {g1, g2});
  // A page set by hand turns into page="On"; fault_cfg_1, left as it was made, is written as
  // "Off".
  top->page = 2;
  ASSERT_EQ(fault_tree2xml(env, prefix, top), 0);
  ASSERT_EQ(fault_tree2FTPlus(env, nullptr, prefix, top, false), 0);
  const std::string xml = slurp(prefix + "ft.xml");
  // rfind with position 0 can match only at the start, so this tests how the file begins.
  EXPECT_EQ(xml.rfind("<fault-tree>\n    <gate type=\"OR\" name=\"Top_Level_Event\" description=\"x &lt; 2 &amp; y\" page=\"On\">\n", 0), 0u) << xml;
  // The tab must be written as a character reference: an XML parser turns a literal tab in an
  // attribute into a space, and the description read back below would differ.
  EXPECT_NE(xml.find("      <gate type=\"AND\" name=\"fault_cfg_1\" description=\"tab&#9;here &quot;quoted&quot; a&amp;b &lt;c&gt;\" page=\"Off\">\n"), std::string::npos) << xml;
  EXPECT_NE(xml.find("        <event name=\"E2\" description=\"plain\"/>\n"), std::string::npos);
  // Well formed, and it reads back into the same tree.
  xmlDocPtr doc = xmlReadFile((prefix + "ft.xml").c_str(), nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr);
  xmlNodePtr root = xmlDocGetRootElement(doc);
  EXPECT_STREQ(reinterpret_cast<const char *>(root->name), "fault-tree");
  xmlNodePtr t = xmlFirstElementChild(root);
  // xmlGetProp returns a copy that the caller has to release with xmlFree.
  xmlChar *d = xmlGetProp(xmlFirstElementChild(t), BAD_CAST "description");
  EXPECT_EQ(std::string(reinterpret_cast<char *>(d)), odd);
  xmlFree(d);
  xmlNodePtr ev = xmlFirstElementChild(xmlFirstElementChild(t));
  d = xmlGetProp(ev, BAD_CAST "description");
  EXPECT_EQ(std::string(reinterpret_cast<char *>(d)), odd);
  xmlFree(d);
  EXPECT_EQ(xmlChildElementCount(t), 2u);
  xmlFreeDoc(doc);
  // Tables keep the text as it is; the shared event has one row.
  const auto events = crlf_lines(slurp(prefix + "events.txt"));
  // The header and two events: E1 hangs under both gates but is listed once.
  ASSERT_EQ(events.size(), 3u);
  // The whole line is compared, because the raw tab in the description would make fields() split
  // it into an extra column.
  EXPECT_EQ(events[1], "E1\tBasic\t" + odd);
  EXPECT_EQ(events[2], "E2\tBasic\tplain");
  const std::string gates = slurp(prefix + "gates.txt");
  EXPECT_NE(gates.find("fault_cfg_1\tAND\t\"" + odd + "\"\tE:E1\tE:E2"), std::string::npos);
  EXPECT_NE(gates.find("Top_Level_Event\tOR\t\"x < 2 & y\"\tG:fault_cfg_1\tG:fault_cfg_2"), std::string::npos);
}

TEST_F(SaFt, RootThatIsOneEvent)
{
  // With no gate in the tree, the gates table is left with its header alone, while the event still
  // gets its row.
  ft_ptr e = leaf("E1", "only");
  ASSERT_EQ(fault_tree2xml(env, prefix, e), 0);
  ASSERT_EQ(fault_tree2FTPlus(env, nullptr, prefix, e, false), 0);
  EXPECT_EQ(slurp(prefix + "ft.xml"), "<fault-tree>\n    <event name=\"E1\" description=\"only\"/>\n</fault-tree>\n");
  EXPECT_EQ(crlf_lines(slurp(prefix + "gates.txt")).size(), 1u);
  EXPECT_EQ(crlf_lines(slurp(prefix + "events.txt")).size(), 2u);
}

TEST_F(SaFt, UnwritableFilesAreReported)
{
  ft_ptr e = leaf("E1", "only");
  // A missing directory makes opening fail even for a privileged user, which a read-only directory
  // would not.
  EXPECT_NE(fault_tree2xml(env, dir + "/missing/dir/", e), 0);
  EXPECT_NE(fault_tree2FTPlus(env, nullptr, dir + "/missing/dir/", e, false), 0);
}

// The observer is a plain function with no place for state, so it records into these globals;
// g_count must be set to zero before each load.
int g_chunks[8];
bool g_last[8];
int g_count = 0;
void observe(int size, bool last)
{
  // Chunks past the eighth are still counted but not stored, so too many chunks show up as a wrong
  // count and not as a write past the arrays.
  if (g_count < 8) {
    g_chunks[g_count] = size;
    g_last[g_count] = last;
  }
  ++g_count;
}

TEST_F(SaFt, TaskFileChunks)
{
  struct Row {
    size_t bytes;
    std::vector<int> chunks;
  };
  // Files are read 1024 bytes at a time, and the chunk that falls short is the last: 2500 is 1024
  // + 1024 + 452. At 2048 the second chunk is full, so the end shows only in a third chunk of size
  // 0.
  const Row rows[] = {{2500, {1024, 1024, 452}}, {2048, {1024, 1024, 0}}, {100, {100}}};
  for (const Row &r : rows) {
    std::string text = "<tridex><fmlist><fm name=\"a\" nominal_value=\"FALSE\" probability=\"0.5\"/></fmlist>";
    const std::string end = "</tridex>\n";
    // The padding length is an unsigned subtraction, which would wrap to a huge number if the
    // markup were longer than the row's size.
    ASSERT_LE(text.size() + end.size(), r.bytes);
    // The padding is white space between two closing tags, so it changes the file's size but not
    // what is read from it.
    text += std::string(r.bytes - text.size() - end.size(), ' ') + end;
    const std::string file = dir + "/task.xml";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load opens the file.
    std::ofstream(file) << text;
    TridexTaskInfo task;
    task.env = env;
    g_count = 0;
    TRIDEX_chunk_observer = observe;
    EXPECT_EQ(TRIDEX_task_load(&task, file.c_str()), 0);
    // The observer is cleared before the first ASSERT, which could leave the test early with it
    // still set.
    TRIDEX_chunk_observer = nullptr;
    ASSERT_EQ(g_count, static_cast<int>(r.chunks.size())) << r.bytes;
    for (size_t i = 0; i < r.chunks.size(); ++i) {
      EXPECT_EQ(g_chunks[i], r.chunks[i]);
      EXPECT_EQ(g_last[i], i + 1 == r.chunks.size());
    }
    ASSERT_EQ(task.fms.size(), 1u);
    EXPECT_EQ(task.fms[0].probability, 0.5);
  }
}

// Reading the same path again keeps the record in memory, additions included; a different path
// replaces it.
TEST_F(SaFt, SameTaskFileKeepsTheRecord)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  OptsHandler_register_generic_option(opts, "sa_tridex_task_file", nullptr, true);
  const std::string a = dir + "/a.xml", b = dir + "/b.xml";
  std::ofstream(a) << "<tridex><fmlist><fm name=\"x\" nominal_value=\"FALSE\"/></fmlist></tridex>\n";
  std::ofstream(b) << "<tridex><fmlist><fm name=\"y\" nominal_value=\"FALSE\"/><fm name=\"z\" nominal_value=\"FALSE\"/></fmlist></tridex>\n";
  OptsHandler_set_option_value(opts, "sa_tridex_task_file", a.c_str());
  ASSERT_EQ(TRIDEX_read_task_file(env), 0);
  TridexTaskInfo *first = TRIDEX_task_info;
  // This monitor and its index entry aren't in the file, so they serve as a mark: a second parse
  // of a.xml would lose them.
  first->fms[0].monitors.push_back({"TRUE", "h"});
  first->monitor_index["h"] = "x";
  ASSERT_EQ(TRIDEX_read_task_file(env), 0);
  EXPECT_EQ(TRIDEX_task_info, first);
  // The pointer alone could match if the record were refilled in place, so the mark is looked up
  // as well.
  EXPECT_EQ(TRIDEX_get_number_from_history(TRIDEX_task_info, "h"), 1);
  EXPECT_STREQ(TRIDEX_get_name_from_history(TRIDEX_task_info, "h"), "x");
  // From here on the record may be another object, so the pointer in first is no longer used.
  OptsHandler_set_option_value(opts, "sa_tridex_task_file", b.c_str());
  ASSERT_EQ(TRIDEX_read_task_file(env), 0);
  EXPECT_EQ(TRIDEX_task_info->fms.size(), 2u);
  // The history added by hand went with the old record, and an unknown history gives null.
  EXPECT_EQ(TRIDEX_get_name_from_history(TRIDEX_task_info, "h"), nullptr);
}

}  // namespace
