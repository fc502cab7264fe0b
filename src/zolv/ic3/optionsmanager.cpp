// Engine options and solver roles: registration, copying and help are loops
// over the rows of ic3options.def.
#include "zolv/ic3/optionsmanager.h"

#include <fstream>
#include <sstream>

#include "zolv/utils/exception.h"

namespace zolv::ic3 {

namespace {

// Indexed by ZolvaneMode, so the order has to follow that enum. The same strings serve as the
// section names set_option accepts and update_zolv_options looks up.
const char* const k_role_names[OptionsManager::NUM_ROLES] = {"zolvane-solver", "zolvane-qelim", "zolvane-itp",
                                                             "zolvane-itpgen", "zolvane-dualrail"};

// The row macros paste a row's type word onto opt_type_, so each word used there needs a constant
// here. INT rows are parsed as unsigned; a signed option has to use SINT.
constexpr OptionType opt_type_BOOL = OPT_BOOL;
constexpr OptionType opt_type_INT = OPT_UINT;
constexpr OptionType opt_type_SINT = OPT_INT;
constexpr OptionType opt_type_FLOAT = OPT_FLOAT;
constexpr OptionType opt_type_STR = OPT_STR;

// The type of the record field picks the overload, and with it the parser getter. A row's type
// word therefore has to agree with the C++ type of the field it fills.
void fetch(const OptionParser& p, const char* key, bool& field) { p.get_bool_option(key, &field); }
void fetch(const OptionParser& p, const char* key, int& field) { p.get_int_option(key, &field); }
void fetch(const OptionParser& p, const char* key, float& field) { p.get_float_option(key, &field); }
void fetch(const OptionParser& p, const char* key, std::string& field) { p.get_str_option(key, &field); }

struct Row {
  const char* section;
  const char* name;
  OptionType type;
  const char* help;
  void (*copy)(OptionsManager& m, const OptionParser& p);
  bool rimsat;
};

struct Section {
  const char* name;
  const char* group;
  bool rimsat;
};

// Row order matters: update_ic3_options ties its solver name check to the first row.
const Row k_rows[] = {
#define IC3_SECTION(S, R, G)
#define IC3_OPTION(S, N, F, T, H) {S, N, opt_type_##T, H, [](OptionsManager& m, const OptionParser& p) { fetch(p, N, m.F); }, false},
#define IC3_RIMSAT_SECTION(S, R, G)
#define IC3_RIMSAT_OPTION(S, N, F, T, H) {S, N, opt_type_##T, H, [](OptionsManager& m, const OptionParser& p) { fetch(p, N, m.F); }, true},
#include "zolv/ic3/ic3options.def"
};

// The same list expanded again, this time keeping the section lines only, so a section without
// options still gets a parser.
const Section k_sections[] = {
#define IC3_SECTION(S, R, G) {S, G, false},
#define IC3_OPTION(S, N, F, T, H)
#define IC3_RIMSAT_SECTION(S, R, G) {S, G, true},
#define IC3_RIMSAT_OPTION(S, N, F, T, H)
#include "zolv/ic3/ic3options.def"
};

const char k_reset_frequency_help[] = "Solver reset frequency in IC3.";

// A solver option set of one role: values given for other roles never
// reach it.
class RoleSetter : public ConfigurationSetter {
 public:
  // Registers the same options as initialize_zolv_options, so that reset_frequency can be given
  // per role and read back from this parser.
  RoleSetter()
  {
    initialize_options();
    d_parser.add_option("reset_frequency", OPT_UINT, k_reset_frequency_help);
  }
  void set_unnamed(const std::vector<OptEntry>* entries)
  {
    if (entries) d_sections[""] = *entries;
  }
};

}  // namespace

const char* OptionsManager::role_name(int role) { return k_role_names[role]; }

// Section parsers have to exist before options are registered on them, and the role configurations
// before load, which ends in update_options and indexes d_roles.
OptionsManager::OptionsManager()
{
  for (const Section& s : k_sections) d_section_parsers[s.name] = std::make_unique<OptionParser>(BOOL_VALUE);
  for (int i = 0; i < NUM_ROLES; ++i) d_roles.push_back(std::make_unique<Configuration>());
  initialize_ic3_options();
  initialize_zolv_options();
  load(std::string());
  // Set after load, because update_zolv_options may have assigned this field.
  zolvane.reset_frequency = 1000;
}

OptionsManager::~OptionsManager() = default;

// Throws std::out_of_range for a name that is not in k_sections. The parser comes back non-const
// even from const methods, since the map holds pointers.
OptionParser& OptionsManager::section_parser(const std::string& name) const
{
  return *d_section_parsers.at(name);
}

void OptionsManager::initialize_ic3_options()
{
  const char* current = nullptr;
  for (const Row& r : k_rows) {
    if (r.rimsat) continue;
    OptionParser& p = section_parser(r.section);
    // Compares text, not pointers, and sets the help group once per run of rows of one section.
    if (!current || std::string(current) != r.section) {
      current = r.section;
      for (const Section& s : k_sections)
        if (std::string(s.name) == r.section) p.set_cur_help_group(s.group);
    }
    p.add_option(r.name, r.type, r.help);
  }
}

// The constructor does not call this; rimsat options are unknown to their parser until a caller
// does.
void OptionsManager::initialize_rimsat_options()
{
  OptionParser& p = section_parser("rimsat");
  for (const Section& s : k_sections)
    if (s.rimsat) p.set_cur_help_group(s.group);
  for (const Row& r : k_rows)
    if (r.rimsat) p.add_option(r.name, r.type, r.help);
}

void OptionsManager::initialize_zolv_options()
{
  initialize_options();
  // Registered last, so it shows in the last group of the solver options.
  d_parser.add_option("reset_frequency", OPT_UINT, k_reset_frequency_help);
}

void OptionsManager::set_option(const std::string& section, const std::string& name, const std::string& value)
{
  // A prefix test: "zolvane-itp" is stored, while "zolvane-foo" throws here and never reaches the
  // engine parsers.
  if (section.rfind("zolvane", 0) == 0) {
    bool known = section == "zolvane";
    for (const char* r : k_role_names) known = known || section == r;
    if (!known) throw Exception("unknown options section ") << section;
    // Entries are appended, so a repeated name keeps all its values in the order given.
    d_sections[section].push_back(OptEntry{name, value, 0});
    return;
  }
  auto it = d_section_parsers.find(section);
  if (it == d_section_parsers.end()) throw Exception("unknown options section ") << section;
  it->second->parse_option(name, value, 0);
}

// Replaces the objects, so references obtained from role_config dangle afterwards. Stored settings
// are untouched and return with the next update.
void OptionsManager::reset()
{
  for (auto& c : d_roles) c = std::make_unique<Configuration>();
}

bool OptionsManager::load(std::istream& in)
{
  // Nothing is rolled back on failure: what was stored or applied before the throw stays.
  // Exceptions of other types pass through to the caller.
  try {
    reset();
    load_default();
    ConfigurationSetter::load(in, 2);
    update_options(0);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool OptionsManager::load(const std::string& path)
{
  // An empty path and a file that cannot be opened both load empty text, which leaves the defaults
  // and the settings already stored.
  if (path.empty()) {
    std::istringstream empty;
    return load(empty);
  }
  std::ifstream file(path);
  if (!file) {
    std::istringstream empty;
    return load(empty);
  }
  return load(file);
}

void OptionsManager::update_options(unsigned features)
{
  // Runs first, so a bad engine value throws before any role configuration is changed.
  update_ic3_options();
  for (int role = 0; role < NUM_ROLES; ++role) update_zolv_options(role, features);
}

void OptionsManager::do_parse_config(const std::string& name)
{
  const std::vector<OptEntry>* entries = section(name);
  if (!entries) return;
  OptionParser& p = section_parser(name);
  for (const OptEntry& e : *entries) p.parse_option(e.name, e.value, e.priority);
}

void OptionsManager::update_ic3_options()
{
  for (const Section& s : k_sections) {
    if (s.rimsat) continue;
    do_parse_config(s.name);
    const OptionParser& p = section_parser(s.name);
    for (const Row& r : k_rows) {
      if (r.rimsat || std::string(r.section) != s.name) continue;
      r.copy(*this, p);
      // Runs once per update, right after the first row is copied. The row that fills
      // ic3core.sat_solver has to stay first, or the check would see the value from before this
      // update.
      if (&r == &k_rows[0] && ic3core.sat_solver != "zolvane" && ic3core.sat_solver != "rimsat")
        throw Exception("unknown solver: ") << ic3core.sat_solver;
    }
    if (std::string(s.name) == "ic3ipa" && ic3ipa.refiner.refinement_mode > 2)
      throw Exception("invalid value for ic3ipa.refinement_mode");
  }
}

// update_options skips rimsat rows, so parsed values reach the rimsat record only through this
// call.
void OptionsManager::update_rimsat_options()
{
  do_parse_config("rimsat");
  const OptionParser& p = section_parser("rimsat");
  for (const Row& r : k_rows)
    if (r.rimsat) r.copy(*this, p);
}

// Three layers, later ones winning: init_config gives role defaults, the user's options go over
// them, and finish_config forces what the role cannot work without.
void OptionsManager::update_zolv_options(int role, unsigned features)
{
  RoleSetter rs;
  // The shared section goes in before the role's own: for role 2, "zolvane" and then
  // "zolvane-itp".
  for (const std::string& name : {std::string("zolvane"), std::string(k_role_names[role])}) {
    const std::vector<OptEntry>* entries = section(name);
    if (!entries) continue;
    for (const OptEntry& e : *entries) rs.set_option(e.name, e.value, e.priority);
  }
  Configuration* c = d_roles[role].get();
  init_config(c, role, features);
  rs.set_unnamed(section(""));
  rs.update_config(c);
  finish_config(c, role);
  int rf = 0;
  if (rs.parser().get_int_option("reset_frequency", &rf)) zolvane.reset_frequency = rf;
}

void OptionsManager::init_config(Configuration* c, int role, unsigned features)
{
  // The array solver extends EUF (its axioms are over terms EUF decides),
  // so arrays keep EUF on as uninterpreted functions do.
  const bool keep_uf = features == 0 || (features & (4 | 16)) != 0;
  // With features 0 or either of bits 4 and 16 set, EUF is left as it is; with features 1, 1 & 20
  // is 0 and it is turned off. Users can still override these values.
  switch (role) {
    case ZOLVANE_SOLVER:
      c->theory.bv.eager = true;
      c->theory.la.split_rat_eq = false;
      if (!keep_uf) c->theory.euf.enabled = false;
      break;
    case ZOLVANE_ITP:
    case ZOLVANE_ITPGEN:
      c->theory.la.split_rat_eq = false;
      if (!keep_uf) c->theory.euf.enabled = false;
      if (role == ZOLVANE_ITPGEN) c->theory.la.interpolation_mode = 2;
      break;
    case ZOLVANE_DUALRAIL: c->dpll.branching_random_frequency = 0.0; break;
    default: break;
  }
}

// The solver's configuration has no permanent-simplification switch: input
// clauses are never dropped by simplification there, which is what the roles
// that turn it off ask for.
void OptionsManager::finish_config(Configuration* c, int role)
{
  // Applied after the user's options: a user who turns split_rat_eq off for the quantifier
  // elimination role still gets it on. The main solver has no case, so nothing is forced there.
  switch (role) {
    case ZOLVANE_QELIM:
      c->theory.eq_propagation = false;
      c->theory.euf.enabled = false;
      c->theory.arr.enabled = false;
      c->theory.bv.enabled = false;
      c->theory.fp.enabled = false;
      c->dpll.allsat_minimize_model = true;
      c->model_generation = true;
      c->preprocessor.toplevel_propagation = false;
      c->theory.la.split_rat_eq = true;
      break;
    case ZOLVANE_ITP:
    case ZOLVANE_ITPGEN:
      c->proof_generation = true;
      c->interpolation = true;
      c->preprocessor.toplevel_propagation = false;
      c->theory.bv.eager = false;
      break;
    case ZOLVANE_DUALRAIL:
      c->dpll.ghost_filtering = false;
      c->dpll.branching_cache_phase = 0;
      c->dpll.branching_initial_phase = 0;
      break;
    default: break;
  }
}

ZolvaneOptions* OptionsManager::zolvaneopts(ZolvaneMode role)
{
  // The search settings below change this copy, not d_roles, so role_config stays as updated and
  // clearing bmc_search takes effect at the next call. The manager keeps ownership of the returned
  // record.
  d_roles[role]->copy_to(&zolvane.config);
  if (role == ZOLVANE_SOLVER && bmc_search) bmc_search_settings(&zolvane.config);
  return &zolvane;
}

void OptionsManager::bmc_search_settings(Configuration* c) const
{
  // A value the user gave in any section that reaches the role wins.
  auto named = [&](const char* name) {
    // Only the presence of the full dotted name counts, not its value, so naming an option with
    // its default also blocks the override.
    for (const std::string& s : {std::string(), std::string("zolvane"), std::string(k_role_names[ZOLVANE_SOLVER])})
      if (const std::vector<OptEntry>* entries = section(s))
        for (const OptEntry& e : *entries)
          if (e.name == name) return true;
    return false;
  };
  // The preprocessor rewrites clauses a proof would mention.
  if (!named("dpll.preprocessor.mode") && !c->proof_generation) c->dpll.preprocessor.mode = 2;
  // Each option is decided separately: a user who sets only restart_initial to 50 keeps 50 but
  // still gets strategy 1.
  if (!named("dpll.restart_strategy")) c->dpll.restart_strategy = 1;
  if (!named("dpll.restart_initial")) c->dpll.restart_initial = 100;
}

void OptionsManager::print_help(std::ostream& out, bool ic3, bool zolv, bool) const
{
  if (ic3) {
    out << "\n* IC3 OPTIONS:\n";
    for (const Section& s : k_sections)
      if (!s.rimsat) section_parser(s.name).print_help(out, "", ORDER_GROUP, STYLE_BELOW);
  }
  if (zolv) {
    std::string heading = "\n* Zolvane OPTIONS (sections [zolvane]";
    for (const char* r : k_role_names) heading += std::string(", [") + r + "]";
    heading += "):\n";
    d_parser.print_help(out, heading, ORDER_GROUP, STYLE_BELOW);
  }
  out << "\n";
}

}  // namespace zolv::ic3
