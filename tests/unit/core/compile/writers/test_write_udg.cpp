// The graph-term writer: the list parses as one list of terms whatever
// kinds of node the model holds, a variable is drawn once and referenced
// afterwards, constants are drawn at each occurrence.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "../../wff/expr_env.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileWriteUdg.h"
#include "shell/compile/compileCmd.h"
#include "shell/parser/parserCmd.h"

namespace {

using qorvy_test::ExprEnv;
using qorvy_test::FrameworkEnv;

// A reader of the term language: term := l(S,n(S,[attrs],[edges])) | r(S);
// edge := e(S,[attrs],term); attr := a(S,S).
struct Terms {
  explicit Terms(const std::string &text) : s(text) {}
  const std::string &s;
  size_t i = 0;
  std::map<std::string, std::string> labels;  // id -> OBJECT of the nodes with an id
  std::set<std::string> refs;
  int nodes = 0;
  std::map<std::string, int> drawn;  // OBJECT -> nodes drawn with that label

  void ws()
  {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\n')) ++i;
  }
  bool lit(const char *t)
  {
    ws();
    const size_t n = std::char_traits<char>::length(t);
    if (s.compare(i, n, t) != 0) return false;
    i += n;
    return true;
  }
  bool str(std::string *out)
  {
    ws();
    if (i >= s.size() || s[i] != '"') return false;
    std::string v;
    for (++i; i < s.size() && s[i] != '"'; ++i) {
      if (s[i] == '\\') ++i;
      v.push_back(s[i]);
    }
    if (i >= s.size()) return false;
    ++i;
    *out = v;
    return true;
  }
  bool attrs(std::map<std::string, std::string> *out)
  {
    if (!lit("[")) return false;
    if (lit("]")) return true;
    do {
      std::string k, v;
      if (!lit("a(") || !str(&k) || !lit(",") || !str(&v) || !lit(")")) return false;
      (*out)[k] = v;
    } while (lit(","));
    return lit("]");
  }
  bool term()
  {
    std::string id;
    if (lit("r(")) {
      if (!str(&id) || !lit(")")) return false;
      refs.insert(id);
      return true;
    }
    std::map<std::string, std::string> a;
    if (!lit("l(") || !str(&id) || !lit(",") || !lit("n(") || !str(&id2) || !lit(",") || !attrs(&a) || !lit(",") ||
        !lit("["))
      return false;
    ++nodes;
    ++drawn[a["OBJECT"]];
    if (!id.empty()) labels[id] = a["OBJECT"];
    if (!lit("]")) {
      do {
        std::map<std::string, std::string> ea;
        std::string any;
        if (!lit("e(") || !str(&any) || !lit(",") || !attrs(&ea) || !lit(",") || !term() || !lit(")")) return false;
      } while (lit(","));
      if (!lit("]")) return false;
    }
    return lit(")") && lit(")");
  }
  bool list()
  {
    if (!lit("[")) return false;
    if (lit("]")) return true;
    do {
      if (!term()) return false;
    } while (lit(","));
    return lit("]");
  }
  std::string id2;
};

class UdgWriterTest : public ExprEnv {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    Parser_Cmd_init(env);
    Compile_init_cmd(env);
  }
  void TearDown() override
  {
    if (!path.empty()) std::remove(path.c_str());
    ExprEnv::TearDown();
  }
  std::string dump(const std::string &model)
  {
    char tmpl[] = "/tmp/qorvy-udg-XXXXXX.smv";
    int fd = mkstemps(tmpl, 4);
    EXPECT_GE(fd, 0);
    path = tmpl;
    EXPECT_EQ(write(fd, model.data(), model.size()), static_cast<ssize_t>(model.size()));
    close(fd);
    EXPECT_EQ(Cmd_CommandExecute(env, ("read_model -i " + path).c_str()), 0) << err();
    EXPECT_EQ(Cmd_CommandExecute(env, "flatten_hierarchy"), 0) << err();
    SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
    std::FILE *f = std::tmpfile();
    Compile_WriteFlattenModel_udg(env, f, st, SymbTable_get_class_layer_names(st, nullptr), "MODULE main",
                                  FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY)));
    std::string text = FrameworkEnv::read_file(f);
    std::fclose(f);
    return text;
  }
  std::string path;
};

TEST_F(UdgWriterTest, EveryKindOfNodeGivesOneWellFormedList)
{
  const std::string text = dump(
      "MODULE main\n"
      "VAR x : 0..3; b : boolean; w : unsigned word[4];\n"
      "DEFINE tbl := [[1, 2], [3, 4]];\n"
      "  sel := w[2:1]; ext := extend(w, 2); cat := w :: w; sz := resize(w, 2); c := uwconst(3, 4);\n"
      "  pick := case b : 1; x = 2 : 2; esac;\n"
      "ASSIGN next(x) := x + 1 mod 4;\n"
      "INVAR b -> x < 3\n"
      "INVAR x != 3 | b\n"
      "TRANS next(b) = !b\n");
  ASSERT_FALSE(text.empty());
  Terms t(text);
  ASSERT_TRUE(t.list()) << "the list breaks at offset " << t.i << ":\n" << text.substr(t.i > 60 ? t.i - 60 : 0, 160);
  // Each variable has one node; every later use is a reference to it.
  int x_nodes = 0;
  for (const auto &[id, label] : t.labels) x_nodes += label == "x";
  EXPECT_EQ(x_nodes, 1);
  std::string x_id;
  for (const auto &[id, label] : t.labels)
    if (label == "x") x_id = id;
  EXPECT_EQ(t.refs.count(x_id), 1u);
  // Constants are drawn anew at each occurrence.
  EXPECT_GE(t.drawn["3"], 2);
  // The array define and the case without default are drawn.
  EXPECT_GE(t.drawn["[ ]"], 3);
  EXPECT_EQ(t.drawn["case"], 1);
  // INIT constraints are not drawn; INVAR edges carry their colour.
  EXPECT_NE(text.find("a(\"EDGECOLOR\",\"#ff8000\")"), std::string::npos);
}

TEST_F(UdgWriterTest, NamedSubexpressionsAreDrawnAfterTheList)
{
  const std::string text = dump(
      "MODULE main\nVAR x : boolean; y : boolean; z : 0..3;\n"
      "ASSIGN next(x) := (y & z < 2) | !x; next(y) := (y & z < 2) | x;\n"
      "INVAR (y & z < 2) | z = 3\nTRANS next(z) = z | (y & z < 2)\n");
  const size_t after = text.find("]\n-- Symbols introduced by the dumper:\n");
  ASSERT_NE(after, std::string::npos) << text;
  Terms list(text);
  ASSERT_TRUE(list.list());
  Terms def(text);
  def.i = after + std::string("]\n-- Symbols introduced by the dumper:\n").size();
  ASSERT_TRUE(def.term()) << text.substr(def.i);
  EXPECT_EQ(def.drawn["__expr0"], 1);
  EXPECT_EQ(def.drawn["&"], 1);
}

}  // namespace
