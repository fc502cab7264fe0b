// ERC string formulas decided as a model-checking problem: every string
// variable becomes a sequence of characters over time with an end marker,
// and the formula a PSL property whose counterexample is a witness.
// URLO formulas (equations over URL accessors) are translated towards ERC.
#include "addons/virelda/erc.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "addons/virelda/ercNodes.h"
#include "core/cmd/cmd.h"
#include "core/fsm/compileBuild.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"

struct Erc_TAG {
  node_ptr formula = nullptr;
  int preprocess = 0;
};

struct Urlo_TAG {
  node_ptr urlo = nullptr;
  node_ptr cl = nullptr;
  node_ptr erc = nullptr;
};

namespace {

// Fresh letters of preprocessing and fresh names run for the whole process.
int new_letter = 256;
unsigned long long new_var_counter = 0;

// Walkers recurse; formulas deeper than this are refused up front.
constexpr int kMaxDepth = 2000;

struct ErcError {
  std::string msg;
};

[[noreturn]] void unexpected(const char *where, node_ptr n)
{
  throw ErcError{std::string(where) + ": symbol not expected: " + std::to_string(node_get_type(n))};
}

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }

const char *text_of(node_ptr n) { return UStringMgr_get_string_text((string_ptr)car(n)); }
bool is_char_node(node_ptr n) { return node_get_type(n) == ERC_STRING && car(n) == nullptr; }
int char_code(node_ptr n) { return NODE_TO_INT(cdr(n)); }

// Iterative depth of a tree, so that the recursive walkers stay bounded.
bool depth_ok(node_ptr root)
{
  std::vector<std::pair<node_ptr, int>> stack{{root, 1}};
  while (!stack.empty()) {
    auto [n, d] = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (d > kMaxDepth) return false;
    const int t = node_get_type(n);
    if (t == ERC_ID || t == ERC_STRING) continue;  // leaves carry texts or codes
    stack.push_back({car(n), d + 1});
    stack.push_back({cdr(n), d + 1});
  }
  return true;
}

// ---- the ERC fragment -------------------------------------------------------

int term_check(node_ptr n)
{
  switch (node_get_type(n)) {
    case ERC_ID:
    case ERC_STRING: return 1;
    case ERC_CONCAT: case ERC_AND: case ERC_OR: case ERC_NOT: case ERC_FALSE: case ERC_TRUE:
    case ERC_IN: case ERC_EQUAL: case ERC_EMPTY: case ERC_STAR: case ERC_SEQ: case ERC_UNION:
    case ERC_INTER: return 0;
    default: unexpected("erc_term_check_syntax_recur", n);
  }
}

int rex_check(node_ptr n)
{
  switch (node_get_type(n)) {
    case ERC_STRING: return 1;
    case ERC_EMPTY: return 1;
    case ERC_STAR: return term_check(car(n));
    case ERC_SEQ: case ERC_UNION: case ERC_INTER: return term_check(car(n)) && term_check(cdr(n));
    case ERC_ID: case ERC_AND: case ERC_OR: case ERC_NOT: case ERC_TRUE: case ERC_FALSE: return 0;
    default: unexpected("erc_rex_check_syntax_recur", n);
  }
}

int check_recur(node_ptr n)
{
  switch (node_get_type(n)) {
    case ERC_TRUE: case ERC_FALSE: return 1;
    case ERC_AND: case ERC_OR: return check_recur(car(n)) && check_recur(cdr(n));
    case ERC_NOT: return check_recur(car(n));
    case ERC_EQUAL: return term_check(car(n)) && term_check(cdr(n));
    case ERC_IN: return term_check(car(n)) && rex_check(cdr(n));
    case ERC_ID: case ERC_STRING: case ERC_CONCAT: case ERC_EMPTY: case ERC_STAR: case ERC_SEQ:
    case ERC_UNION: case ERC_INTER: return 0;
    default: unexpected("erc_check_syntax_recur", n);
  }
}

// ---- constant terms ----------------------------------------------------------
// The encoding models variables only: an equation with a constant becomes a
// membership, and a constant's membership is decided here.

bool all_repeats(const std::string &s, const std::string &unit)
{
  if (unit.empty()) return s.empty();
  if (s.size() % unit.size() != 0) return false;
  for (std::size_t i = 0; i < s.size(); i += unit.size())
    if (s.compare(i, unit.size(), unit) != 0) return false;
  return true;
}

bool constant_in(const std::string &s, node_ptr rex)
{
  switch (node_get_type(rex)) {
    case ERC_STRING: return s == text_of(rex);
    case ERC_EMPTY: return s.empty();
    case ERC_STAR: return all_repeats(s, text_of(car(rex)));
    case ERC_SEQ: return s == std::string(text_of(car(rex))) + text_of(cdr(rex));
    case ERC_UNION: return s == text_of(car(rex)) || s == text_of(cdr(rex));
    case ERC_INTER: return s == text_of(car(rex)) && s == text_of(cdr(rex));
    default: unexpected("erc_constant_in", rex);
  }
}

void refuse_variables_in_rex(node_ptr rex)
{
  const int t = node_get_type(rex);
  if (t == ERC_STAR || t == ERC_SEQ || t == ERC_UNION || t == ERC_INTER) {
    if (node_get_type(car(rex)) == ERC_ID ||
        (t != ERC_STAR && node_get_type(cdr(rex)) == ERC_ID))
      throw ErcError{"a string variable inside a regular expression is not supported"};
  }
}

node_ptr bool_node(NodeMgr_ptr nm, bool v) { return NodeMgr_new_node(nm, v ? ERC_TRUE : ERC_FALSE, nullptr, nullptr); }

node_ptr lift_constants(NodeMgr_ptr nm, node_ptr n)
{
  switch (node_get_type(n)) {
    case ERC_AND: case ERC_OR:
      return NodeMgr_new_node(nm, node_get_type(n), lift_constants(nm, car(n)), lift_constants(nm, cdr(n)));
    case ERC_NOT: return NodeMgr_new_node(nm, ERC_NOT, lift_constants(nm, car(n)), nullptr);
    case ERC_IN:
      refuse_variables_in_rex(cdr(n));
      if (node_get_type(car(n)) == ERC_STRING) return bool_node(nm, constant_in(text_of(car(n)), cdr(n)));
      return n;
    case ERC_EQUAL: {
      node_ptr a = car(n), b = cdr(n);
      const bool sa = node_get_type(a) == ERC_STRING, sb = node_get_type(b) == ERC_STRING;
      if (sa && sb) return bool_node(nm, std::strcmp(text_of(a), text_of(b)) == 0);
      if (sa) return NodeMgr_new_node(nm, ERC_IN, b, a);
      if (sb) return NodeMgr_new_node(nm, ERC_IN, a, b);
      return n;
    }
    default: return n;
  }
}

// ---- variables, preprocessing, SMV and PSL text ------------------------------

void extract_vars(node_ptr n, std::vector<const char *> &vars)
{
  auto add = [&](node_ptr term) {
    const char *name = text_of(term);
    for (const char *v : vars)
      if (std::strcmp(v, name) == 0) return;
    vars.insert(vars.begin(), name);  // newest first
  };
  switch (node_get_type(n)) {
    case ERC_AND: case ERC_OR: extract_vars(car(n), vars); extract_vars(cdr(n), vars); break;
    case ERC_NOT: extract_vars(car(n), vars); break;
    case ERC_TRUE: case ERC_FALSE: break;
    case ERC_IN: add(car(n)); break;
    case ERC_EQUAL: add(car(n)); add(cdr(n)); break;
    default: unexpected("erc_extract_var_list", n);
  }
}

node_ptr char_node(NodeMgr_ptr nm, int code) { return NodeMgr_new_node(nm, ERC_STRING, nullptr, NODE_FROM_INT(code)); }

bool is_atomic(node_ptr n)
{
  switch (node_get_type(n)) {
    case ERC_STRING: return is_char_node(n) || std::strlen(text_of(n)) == 1;
    case ERC_UNION: case ERC_INTER: return is_atomic(car(n)) && is_atomic(cdr(n));
    case ERC_EMPTY: case ERC_STAR: case ERC_SEQ: return false;
    default: unexpected("erc_is_atomic", n);
  }
}

int first_code(node_ptr n) { return is_char_node(n) ? char_code(n) : (unsigned char)text_of(n)[0]; }

void be_print(FILE *f, node_ptr n, const char *var)
{
  switch (node_get_type(n)) {
    case ERC_STRING: std::fprintf(f, "(%s_eq_%d)", var, first_code(n)); break;
    case ERC_UNION: case ERC_INTER:
      std::fputs("(", f);
      be_print(f, car(n), var);
      std::fputs(node_get_type(n) == ERC_UNION ? "|" : "&", f);
      be_print(f, cdr(n), var);
      std::fputs(")", f);
      break;
    default: unexpected("erc_be_print_smv", n);
  }
}

node_ptr preprocess(NodeMgr_ptr nm, node_ptr n, const char *var, FILE *f)
{
  const int t = node_get_type(n);
  switch (t) {
    case ERC_STRING: {
      if (is_char_node(n)) return n;
      const char *s = text_of(n);
      const std::size_t len = std::strlen(s);
      if (len == 0) return NodeMgr_new_node(nm, ERC_EMPTY, nullptr, nullptr);
      node_ptr r = char_node(nm, (unsigned char)s[0]);
      for (std::size_t i = 1; i < len; ++i) r = NodeMgr_new_node(nm, ERC_SEQ, r, char_node(nm, (unsigned char)s[i]));
      return r;
    }
    case ERC_IN: return NodeMgr_new_node(nm, ERC_IN, car(n), preprocess(nm, cdr(n), text_of(car(n)), f));
    case ERC_NOT: case ERC_STAR: return NodeMgr_new_node(nm, t, preprocess(nm, car(n), var, f), nullptr);
    case ERC_UNION: case ERC_INTER:
      if (is_atomic(n)) {
        const int letter = new_letter++;
        std::fprintf(f, "DEFINE\n%s_eq_%d:=(", var, letter);
        be_print(f, n, var);
        std::fputs(");\n", f);
        return char_node(nm, letter);
      }
      [[fallthrough]];
    case ERC_AND: case ERC_OR: case ERC_SEQ:
      return NodeMgr_new_node(nm, t, preprocess(nm, car(n), var, f), preprocess(nm, cdr(n), var, f));
    case ERC_LT: case ERC_CONCAT: case 275: case 277: unexpected("erc_preprocess", n);
    default:
      if (t < 266 || t > 284) unexpected("erc_preprocess", n);
      return n;
  }
}

struct PslWriter {
  FILE *f;
  const std::vector<const char *> &vars;

  int position(const char *name) const
  {
    for (std::size_t i = 0; i < vars.size(); ++i)
      if (std::strcmp(vars[i], name) == 0) return (int)i;
    return -1;
  }

  void rex(node_ptr n, const char *v)
  {
    switch (node_get_type(n)) {
      case ERC_STRING: {
        if (is_char_node(n)) {
          std::fprintf(f, "{%s_eq_%d}", v, char_code(n));
          break;
        }
        const unsigned char *s = (const unsigned char *)text_of(n);
        if (*s == '\0') {  // the empty string matches the empty word
          std::fputs("{TRUE[*0]}", f);
          break;
        }
        std::fprintf(f, "{%s_eq_%d", v, s[0]);
        for (++s; *s != '\0'; ++s) std::fprintf(f, ";%s_eq_%d", v, *s);
        std::fputs("}", f);
        break;
      }
      case ERC_EMPTY: std::fputs("{TRUE[*0]}", f); break;
      case ERC_STAR:
        std::fputs("{", f);
        rex(car(n), v);
        std::fputs("[*]}", f);
        break;
      case ERC_SEQ: case ERC_UNION: case ERC_INTER: {
        const int t = node_get_type(n);
        std::fputs("{", f);
        rex(car(n), v);
        std::fputs(t == ERC_SEQ ? ";" : t == ERC_UNION ? "|" : "&&", f);
        rex(cdr(n), v);
        std::fputs("}", f);
        break;
      }
      default: unexpected("erc_check_satisfiability", n);
    }
  }

  void formula(node_ptr n)
  {
    switch (node_get_type(n)) {
      case ERC_AND: case ERC_OR:
        std::fputs("(", f);
        formula(car(n));
        std::fputs(node_get_type(n) == ERC_AND ? "&" : "|", f);
        formula(cdr(n));
        std::fputs(")", f);
        break;
      case ERC_NOT:
        std::fputs("(!", f);
        formula(car(n));
        std::fputs(")", f);
        break;
      case ERC_FALSE: std::fputs("FALSE", f); break;
      case ERC_TRUE: std::fputs("TRUE", f); break;
      case ERC_IN: {
        // The characters before the end marker are matched by the
        // expression; the marker's own position carries no character.
        const char *x = text_of(car(n));
        std::fputs("(!({{", f);
        rex(cdr(n), x);
        std::fprintf(f, ";TRUE} && {{!acc_%s}[*];acc_%s}}|->{FALSE}))", x, x);
        break;
      }
      case ERC_EQUAL: {
        const char *x = text_of(car(n)), *y = text_of(cdr(n));
        // Only the pair in list order has its DEFINE; a variable equals itself.
        std::string eq;
        if (std::strcmp(x, y) == 0)
          eq = "TRUE";
        else if (position(x) < position(y))
          eq = std::string(x) + "_eq_" + y;
        else
          eq = std::string(y) + "_eq_" + x;
        // The PSL reader takes one && per brace level.
        std::fprintf(f, "(!({{{%s}[*];TRUE} && {{{!acc_%s}[*];acc_%s} && {{!acc_%s}[*];acc_%s}}}|->{FALSE}))",
                     eq.c_str(), x, x, y, y);
        break;
      }
      default: unexpected("erc_check_satisfiability", n);
    }
  }
};

void print_smv(TamrixEnv_ptr env, node_ptr formula, int preprocess_flag, FILE *f)
{
  NodeMgr_ptr nm = nodes_of(env);
  node_ptr lifted = lift_constants(nm, formula);
  std::vector<const char *> vars;
  extract_vars(lifted, vars);
  std::fputs("MODULE main\n", f);
  for (std::size_t i = 0; i < vars.size(); ++i) {
    const char *v = vars[i];
    std::fprintf(f, "VAR\n%s: 0..255;\nacc_%s: boolean;\n", v, v);
    for (int c = 0; c <= 255; ++c) std::fprintf(f, "DEFINE\n%s_eq_%d:=(%s=%d);\n", v, c, v, c);
    for (std::size_t j = i + 1; j < vars.size(); ++j)
      std::fprintf(f, "DEFINE\n%s_eq_%s:=(%s=%s);\n", v, vars[j], v, vars[j]);
  }
  if (preprocess_flag) lifted = preprocess(nm, lifted, nullptr, f);
  std::fputs("PSLSPEC\n!(", f);
  PslWriter{f, vars}.formula(lifted);
  std::fputs(");\n", f);
}

bool run(TamrixEnv_ptr env, const char *line)
{
  return Cmd_CommandExecute(env, line) == 0;
}

}  // namespace

char *Virelda_Utils_new_var_name(void)
{
  char *name = (char *)std::malloc(48);
  std::snprintf(name, 48, "__virelda_var_%llu", new_var_counter++);
  return name;
}

Erc_ptr Erc_create(void) { return new Erc_TAG(); }
void Erc_destroy(Erc_ptr self) { delete self; }
void Erc_set_formula(Erc_ptr self, node_ptr formula) { self->formula = formula; }
node_ptr Erc_get_erc_formula(Erc_ptr self) { return self->formula; }
void Erc_set_preprocess(Erc_ptr self, int flag) { self->preprocess = flag != 0 ? 1 : 0; }
int Erc_get_preprocess(Erc_ptr self) { return self->preprocess; }

int Erc_check_syntax(TamrixEnv_ptr env, Erc_ptr self)
{
  if (self->formula == nullptr) return 0;
  if (!depth_ok(self->formula)) {
    StreamMgr_print_error(streams_of(env), "The formula is nested too deeply (more than %d levels).\n", kMaxDepth);
    return 0;
  }
  try {
    return check_recur(self->formula);
  } catch (const ErcError &e) {
    StreamMgr_print_error(streams_of(env), "%s\n", e.msg.c_str());
    return 0;
  }
}

int Erc_print_smv(TamrixEnv_ptr env, Erc_ptr self, FILE *file)
{
  try {
    if (!depth_ok(self->formula)) throw ErcError{"the formula is nested too deeply"};
    print_smv(env, self->formula, self->preprocess, file);
    return 0;
  } catch (const ErcError &e) {
    StreamMgr_print_error(streams_of(env), "%s\n", e.msg.c_str());
    return 1;
  }
}

int Erc_check_satisfiability(TamrixEnv_ptr env, Erc_ptr self, int *satisfiable)
{
  StreamMgr_ptr streams = streams_of(env);
  if (satisfiable != nullptr) *satisfiable = 0;
  char *name = Utils_get_temp_filename_in_dir(nullptr, "tmp_erc_XXXXXX");
  if (name == nullptr) {
    StreamMgr_print_error(streams, "Not able to create a name for a temporary file: %s\n", std::strerror(errno));
    return 1;
  }
  const std::string file(name);
  std::free(name);
  FILE *f = std::fopen(file.c_str(), "w");
  if (f == nullptr) {
    StreamMgr_print_error(streams, "open temp file failed: %s\n", std::strerror(errno));
    return 1;
  }
  StreamMgr_print_output(streams, "Converting the erc formula into equi-satisfiable psl formula.");
  const int written = Erc_print_smv(env, self, f);
  const bool closed = std::fclose(f) == 0;
  if (written != 0 || !closed) {
    if (!closed) StreamMgr_print_error(streams, "writing %s failed\n", file.c_str());
    return 1;
  }
  StreamMgr_print_output(streams, "The smv module with the psl formula has been written into the file %s.",
                         file.c_str());
  StreamMgr_print_output(streams, "\n");
  const char *argv[] = {"read_model", "-i", file.c_str()};
  if (Cmd_CommandExecuteArgv(env, 3, argv) != 0) return 1;
  const char *script[] = {"dynamic_var_ordering -e sift", "flatten_hierarchy", "encode_variables",
                          "build_model", "build_boolean_model", "bmc_setup",
                          "dynamic_var_ordering -e sift", "check_pslspec_ba -a -t -b -n 0"};
  for (const char *line : script)
    if (!run(env, line)) return 1;
  PropDb_ptr db = (PropDb_ptr)TamrixEnv_get_value(env, ENV_PROP_DB);
  Prop_ptr prop = PropDb_get_size(db) > 0 ? PropDb_get_prop_at_index(db, 0) : nullptr;
  // The property is !(formula): false exactly when the formula holds on some
  // string assignment. Anything else than a verdict decides nothing.
  const Prop_Status status = prop != nullptr ? Prop_get_status(prop) : Prop_Unchecked;
  if (status != Prop_False && status != Prop_True) {
    StreamMgr_print_error(streams, "The satisfiability of the formula could not be decided.\n");
    return 1;
  }
  if (satisfiable != nullptr) *satisfiable = status == Prop_False;
  return 0;
}

// ---- URLO ----------------------------------------------------------------------

Urlo_ptr Urlo_create(void) { return new Urlo_TAG(); }
void Urlo_destroy(Urlo_ptr self) { delete self; }
void Urlo_set_formula(Urlo_ptr self, node_ptr formula) { self->urlo = formula; }
node_ptr Urlo_get_urlo_formula(Urlo_ptr self) { return self->urlo; }
node_ptr Urlo_get_cl_formula(Urlo_ptr self) { return self->cl; }
node_ptr Urlo_get_erc_formula(Urlo_ptr self) { return self->erc; }

namespace {

bool urlo_term(node_ptr n)
{
  const int t = node_get_type(n);
  return t == ERC_ID || t == ERC_STRING || (t >= ERC_FUN_FIRST && t <= ERC_FUN_LAST);
}

int urlo_check(node_ptr n)
{
  switch (node_get_type(n)) {
    case ERC_TRUE: case ERC_FALSE: return 1;
    case ERC_AND: case ERC_OR: return urlo_check(car(n)) && urlo_check(cdr(n));
    case ERC_NOT: return urlo_check(car(n));
    case ERC_EQUAL: return urlo_term(car(n)) && urlo_term(cdr(n));
    default: return 0;
  }
}

// A translated term, or NULL when the function has no translation.
node_ptr urlo_term_to_cl(TamrixEnv_ptr env, node_ptr t, node_ptr &defs)
{
  const int k = node_get_type(t);
  if (k == ERC_ID || k == ERC_STRING) return t;
  if (k != ERC_FUN_GETPROTOCOL) return nullptr;
  char *a = Virelda_Utils_new_var_name();
  char *b = Virelda_Utils_new_var_name();
  const char *u = text_of(car(t));
  std::string text = std::string(u) + "=" + a + ";" + b + " & " + a +
                     " in (!\":\" & !\"/\" & !\"?\" & !\"#\")+";
  std::free(a);
  std::free(b);
  node_ptr def = nullptr;
  if (Erc_parse_string(env, text.c_str(), &def) != 0 || def == nullptr)
    throw ErcError{"urlo_urlo_to_cl:error in parsing the string that defines the function \"getProtocol\""};
  defs = defs == nullptr ? def : NodeMgr_new_node(nodes_of(env), ERC_AND, defs, def);
  return car(t);
}

node_ptr urlo_to_cl(TamrixEnv_ptr env, node_ptr n)
{
  NodeMgr_ptr nm = nodes_of(env);
  switch (node_get_type(n)) {
    case ERC_AND: case ERC_OR: {
      node_ptr r = urlo_to_cl(env, cdr(n));
      node_ptr l = urlo_to_cl(env, car(n));
      if (l == nullptr || r == nullptr) return nullptr;
      return NodeMgr_new_node(nm, node_get_type(n), l, r);
    }
    case ERC_NOT: {
      node_ptr a = urlo_to_cl(env, car(n));
      return a == nullptr ? nullptr : NodeMgr_new_node(nm, ERC_NOT, a, nullptr);
    }
    case ERC_TRUE: case ERC_FALSE: case ERC_IN: return n;
    case ERC_EQUAL: {
      node_ptr defs = nullptr;
      node_ptr l = urlo_term_to_cl(env, car(n), defs);
      node_ptr r = l == nullptr ? nullptr : urlo_term_to_cl(env, cdr(n), defs);
      if (l == nullptr || r == nullptr) return nullptr;
      node_ptr eq = NodeMgr_new_node(nm, ERC_EQUAL, l, r);
      return defs == nullptr ? eq : NodeMgr_new_node(nm, ERC_AND, eq, defs);
    }
    default: unexpected("urlo_urlo_to_cl", n);
  }
}

}  // namespace

int Urlo_check_syntax(Urlo_ptr self)
{
  if (self->urlo == nullptr || !depth_ok(self->urlo)) return 0;
  return urlo_check(self->urlo);
}

int Urlo_check_satisfiability(TamrixEnv_ptr env, Urlo_ptr self, int *satisfiable)
{
  if (satisfiable != nullptr) *satisfiable = 0;
  try {
    self->cl = urlo_to_cl(env, self->urlo);
  } catch (const ErcError &e) {
    StreamMgr_print_error(streams_of(env), "%s\n", e.msg.c_str());
    return 1;
  }
  if (self->cl == nullptr) return -1;
  // A CL formula in the ERC fragment is its own ERC formula; concatenations
  // (the definitions of the accessors) have no ERC translation yet.
  Erc_TAG probe;
  probe.formula = self->cl;
  try {
    if (!check_recur(self->cl)) return -1;
  } catch (const ErcError &) {
    return -1;
  }
  self->erc = self->cl;
  return Erc_check_satisfiability(env, &probe, satisfiable);
}
