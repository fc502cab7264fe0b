// The native model writer read back: each VAR line's constant is declared
// through the C interface in a fresh solver environment, each FORMULA line
// is read with zolv_from_zolv_string, and z3 proves the conjunction of each
// section's lines equivalent to the encoder's translation of the same
// constraint at that step.
#include <fstream>
#include <map>

#include "addons/zolvane/enc/zolv_compat.h"
#include "addons/zolvane/zolvaneWrite.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr_simplify.h"
#include "zolv_enc_env.h"

namespace qorvy_test {
namespace {

// Fixture that compares the written file with the encoder in four stages: check_model builds and
// writes a model, read_back turns the file into one term per section, smt2 prints terms from both
// solver environments as text, and z3 compares them. Text is the meeting point because the two
// sides' terms live in different environments.
class WriteRoundTrip : public ZolvEncEnv {
 protected:
  // Section header -> conjunction of its FORMULA lines read back.
  std::map<std::string, zolv_term> read_back(zolv_env z, const std::string &file)
  {
    std::ifstream in(file);
    std::string line, section, more;
    std::map<std::string, zolv_term> sections;
    while (std::getline(in, line)) {
      if (line.rfind("# ", 0) == 0) {
        section = line.substr(2);
        // Starting at true lets a section with no FORMULA lines stand for an empty conjunction.
        // VARs and DEFINEs headers get no entry, so the map holds constraint sections only.
        if (section.rfind("VARs", 0) != 0 && section.rfind("DEFINEs", 0) != 0) sections[section] = zolv_make_true(z);
      } else if (line.rfind("VAR ", 0) == 0) {
        // The last " : " splits name from type: "VAR u : unsigned word[8]" gives "u" and "unsigned
        // word[8]".
        const size_t colon = line.rfind(" : ");
        const std::string name = line.substr(4, colon - 4), type = line.substr(colon + 3);
        const std::string word = "unsigned word[";
        // stoul stops at the closing bracket, so "8]" yields 8; width 0 means the type is not a
        // word.
        const size_t width = type.rfind(word, 0) == 0 ? std::stoul(type.substr(word.size())) : 0;
        zolv_type t = width > 0             ? zolv_get_bv_type(z, width)
                      : type == "boolean" ? zolv_get_bool_type(z)
                      : type == "integer" ? zolv_get_integer_type(z)
                                          : zolv_get_rational_type(z);
        // An unknown type has already fallen through to rational above, so this check is what
        // reports it.
        EXPECT_TRUE(width > 0 || type == "boolean" || type == "integer" || type == "real") << line;
        EXPECT_FALSE(ZOLV_ERROR_DECL(zolv_declare_function(z, name.c_str(), t))) << line;
        // The same constant is declared again in SMT-LIB form, because z3 sees only the script
        // text.
        decls += "(declare-fun " + name + " () " +
                 (width > 0           ? "(_ BitVec " + std::to_string(width) + ")"
                  : type == "boolean" ? std::string("Bool")
                  : type == "integer" ? std::string("Int")
                                      : std::string("Real")) +
                 ")\n";
      } else if (line.rfind("FORMULA ", 0) == 0) {
        // An if-then-else starts on a line of its own: the formula goes on
        // up to the next line that opens an entry.
        while (in.peek() != EOF && in.peek() != '#' && in.peek() != '\n' && in.peek() != 'V' &&
               in.peek() != 'F' && std::getline(in, more))
          line += "\n" + more;
        // Skips the 8 characters of "FORMULA "; continuation lines are already joined on.
        zolv_term t = zolv_from_zolv_string(z, line.c_str() + 8);
        EXPECT_FALSE(ZOLV_ERROR_TERM(t)) << line << ": " << zolv_last_error_message(z);
        if (!ZOLV_ERROR_TERM(t)) sections[section] = zolv_make_and(z, sections[section], t);
      } else {
        EXPECT_TRUE(line.empty()) << line;
      }
    }
    return sections;
  }

  // The printed string is owned here and freed after copying. A null result becomes "(error)",
  // which shows up in the script.
  static std::string smt2(zolv_env z, zolv_term t)
  {
    char *s = zolv_to_smtlib2_term(z, t);
    std::string r = s != nullptr ? s : "(error)";
    zolv_free(s);
    return r;
  }

  // Filled by read_back and placed at the head of every z3 script. It is never cleared, so
  // check_model should run once per test.
  std::string decls;

  void TearDown() override
  {
    // The global encoder belongs to the add-on, not to the fixture.
    Zolv_quit_encodings(env);
    zolvane_reset_model_built(env);
    ZolvEncEnv::TearDown();
  }

  void check_model(const char *model)
  {
    build(model);
    ASSERT_EQ(Cmd_CommandExecute(env, "build_flat_model"), 0) << err();
    ASSERT_EQ(Zolvane_compile_encode_variables(env), 0) << err();
    // mkstemp rewrites the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/qorvy-zwrite-XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string file = tmpl;
    // Starts nonzero so that a 0 can only come from the writer's return value.
    int written = 1;
    ASSERT_FALSE(fails([&] { written = Zolvane_write_model_flat(env, file.c_str()); })) << err();
    ASSERT_EQ(written, 0);

    zolv_config cfg = zolv_create_config();
    zolv_env z = zolv_create_env(cfg);
    zolv_destroy_config(cfg);
    std::map<std::string, zolv_term> sections = read_back(z, file);
    std::remove(file.c_str());

    SexpFsm_ptr fsm = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
    ExprMgr_ptr em = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
    // A missing constraint counts as true, matching the initial value of an empty section.
    auto orT = [&](node_ptr e) { return e != nullptr ? e : ExprMgr_true(em); };
    const std::vector<std::pair<std::string, node_ptr>> want = {
        {"INITIAL CONDITION", ExprMgr_attime(em, orT(SexpFsm_get_init(fsm)), 0, table())},
        {"INVARIANT at step 0", ExprMgr_attime(em, orT(SexpFsm_get_invar(fsm)), 0, table())},
        {"INVARIANT at step 1", ExprMgr_attime(em, orT(SexpFsm_get_invar(fsm)), 1, table())},
        {"TRANS at step 0-1", ExprMgr_attime(em, orT(SexpFsm_get_trans(fsm)), 0, table())},
    };
    // With the name lookups below, this size check demands exactly these four headers and no
    // extras.
    ASSERT_EQ(sections.size(), want.size());
    ZolvEnc_ptr enc = encoder();
    for (const auto &[name, expr] : want) {
      ASSERT_EQ(sections.count(name), 1u) << name;
      zolv_term theirs = ZolvEnc_expr_to_term(enc, expr);
      ASSERT_FALSE(ZOLV_ERROR_TERM(theirs)) << name;
      // Asserts that the two formulas differ, so "unsat" means no assignment tells them apart.
      const std::string script = decls + "(assert (not (= " + smt2(ZolvEnc_get_environment(enc), theirs) + " " +
                                 smt2(z, sections[name]) + ")))\n(check-sat)\n";
      // Checked only here, so reading back and the first translation are still tested without z3.
      if (!have_z3()) {
        zolv_destroy_env(z);
        GTEST_SKIP() << "z3 absent";
      }
      EXPECT_EQ(run_z3(script), "unsat\n") << name << "\n" << script;
    }
    zolv_destroy_env(z);
  }
};

TEST_F(WriteRoundTrip, IntegerCounter)
{
  // No INVAR is given, yet both invariant headers must still be written.
  check_model("MODULE main\nVAR i : integer; b : boolean;\nINIT i >= 0 & i <= 5 & !b\n"
              "TRANS next(i) = i + 1 | next(i) = i + 3\nASSIGN next(b) := !b;\n");
}

TEST_F(WriteRoundTrip, RealAccumulatorWithInput)
{
  // Compares a real with an integer in r <= n, and uses an input in TRANS.
  check_model("MODULE main\nIVAR d : real;\nVAR r : real; n : integer;\nINIT r = 0 & n = 0\nINVAR r >= 0 & r <= n\n"
              "TRANS next(r) = r + d & d >= 0 & d <= 1 & next(n) = n + 1 & (n > 2 -> next(r) != r)\n");
}

// Case expressions, fractions and words: the writer's ite, f'p/q and word
// constants read back.
TEST_F(WriteRoundTrip, CasesFractionsAndWords)
{
  // From 0, i runs up to 4 and then returns to 0, while b flips only in steps where u is above 9.
  check_model("MODULE main\nVAR r : real; i : integer; u : unsigned word[8]; b : boolean;\n"
              "INIT r = f'1/3 & i = 0 & u = 0ud8_5 & !b\nINVAR u < 0ud8_200 | r >= -f'7/2\n"
              "TRANS next(r) = (case b : r + f'1/2; i > 2 : r; TRUE : r - f'3/4; esac) & "
              "next(i) = (case i > 3 : 0; TRUE : i + 1; esac)\n"
              "ASSIGN next(u) := u + 0ud8_1; next(b) := (case u > 0ud8_9 : !b; TRUE : b; esac);\n");
}

}  // namespace
}  // namespace qorvy_test
