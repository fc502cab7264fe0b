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
#include "core/fsm/compileWriteUdg.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/utils/NodeList.h"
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
  // Nodes drawn with a fresh dumper name: the name's number comes from a
  // counter of the whole process, so tests count by prefix.
  int drawn_fresh(const std::string &prefix) const
  {
    int n = 0;
    for (const auto &[label, count] : drawn)
      if (label.rfind(prefix, 0) == 0) n += count;
    return n;
  }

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
  EXPECT_EQ(def.drawn_fresh("__expr"), 1);
  EXPECT_EQ(def.drawn["&"], 1);
}

// The Boolean variants: variable sections and properties as SMV text, the
// constraints of the Boolean machine as terms after a comma each, the
// determinisation variables of a property, the named parts as terms.
TEST_F(UdgWriterTest, BooleanModelDrawsTheBooleanMachine)
{
  char tmpl[] = "/tmp/qorvy-udg-XXXXXX.smv";
  int fd = mkstemps(tmpl, 4);
  ASSERT_GE(fd, 0);
  path = tmpl;
  const std::string model =
      "MODULE main\nVAR x : 0..2; y : boolean;\nIVAR i : 0..2;\n"
      "INVAR (x = 1 & y) | (x = 1 & y) | (x = 1 & y) | x = 0\n"
      "TRANS next(x) = x | next(y) = !y\nJUSTICE x = 2\n"
      "INVARSPEC x = i\n";
  ASSERT_EQ(write(fd, model.data(), model.size()), static_cast<ssize_t>(model.size()));
  close(fd);
  for (const char *c : {"read_model -i ", "flatten_hierarchy", "encode_variables", "build_boolean_model"}) {
    const std::string cmd = std::string(c) + (c[0] == 'r' ? path : "");
    ASSERT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << cmd << err();
  }
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  BoolSexpFsm_ptr fsm = BOOL_SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM));
  NodeList_ptr layers = NodeList_create();
  NodeList_append(layers, reinterpret_cast<node_ptr>(SymbTable_get_layer(st, "model")));
  NodeList_append(layers, reinterpret_cast<node_ptr>(SymbTable_get_layer(st, "model_bool")));
  const size_t layers_before = static_cast<size_t>(array_size(SymbTable_get_class_layer_names(st, nullptr)));

  std::FILE *f = std::tmpfile();
  Compile_WriteBoolModel_udg(env, f, enc, layers, "MODULE main", fsm);
  const std::string text = FrameworkEnv::read_file(f);
  std::fclose(f);
  f = std::tmpfile();
  Compile_WriteBoolFsm_udg(env, f, st, layers, "MODULE main", fsm);
  const std::string plain = FrameworkEnv::read_file(f);
  std::fclose(f);
  NodeList_destroy(layers);

  EXPECT_EQ(text.rfind("-- Flattened Boolean FSM model  generated from ", 0), 0u) << text;
  EXPECT_NE(text.find("MODULE main\n-- Input variables from layer 'model'\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DEFINE\nx := "), std::string::npos) << text;
  EXPECT_NE(text.find("VAR\ny : boolean;\n"), std::string::npos) << text;
  // INVAR terms carry their colour; each constraint term follows a comma.
  const size_t first = text.find(",l(");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find("a(\"EDGECOLOR\",\"#ff8000\")"), std::string::npos);
  Terms t(text);
  t.i = first + 1;
  ASSERT_TRUE(t.term()) << text.substr(first);
  // The property over an input is determinised in a layer of its own.
  EXPECT_NE(text.find("\nINVARSPEC\n "), std::string::npos) << text;
  EXPECT_NE(text.find("-- Dumped layers are: model model_bool __TempLayer_"), std::string::npos) << text;
  // The repeated part is named, and drawn as a term after the list.
  const size_t defs = text.find("-- Symbols introduced by the dumper:\n");
  ASSERT_NE(defs, std::string::npos) << text;
  Terms d(text);
  d.i = defs + std::string("-- Symbols introduced by the dumper:\n").size();
  ASSERT_TRUE(d.term()) << text.substr(defs);
  EXPECT_EQ(d.drawn_fresh("__expr"), 1);
  // The writer's layer is gone afterwards.
  EXPECT_EQ(static_cast<size_t>(array_size(SymbTable_get_class_layer_names(st, nullptr))), layers_before);
  // Without properties and names.
  EXPECT_EQ(plain.find("INVARSPEC"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("__expr"), std::string::npos) << plain;
  EXPECT_NE(plain.find(",l("), std::string::npos) << plain;
}

}  // namespace
