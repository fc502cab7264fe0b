// The option table: fields, registration, aliases, defaults and help are
// loops over the rows of opts.def.
#include "pelkor/opts.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "pelkor/prover.h"
#include "pelkor/satsolver.h"

namespace pelkor {

namespace {

// strtol-style number, cut to its low 32 bits.
int32_t getopt(const std::string &name, const std::string &value)
{
  // Only number kinds come through here, so an empty text value is accepted while an empty number
  // is an error.
  if (value.empty()) throw Options::error("missing argument for option" + name);
  // Reads the leading decimal part and ignores the rest: "12abc" gives 12, and text with no
  // leading number gives 0.
  long x = std::strtol(value.c_str(), nullptr, 10);
  // Where long has 64 bits, 4294967297 becomes 1 and 4294967295 becomes -1.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(x)));
}

}  // namespace

// The casts rely on kind matching the real type behind field; the add_opt overloads set both
// together.
void Options::OptElem::set(const std::string &value, const std::string &name)
{
  switch (kind) {
    case INT:
      *static_cast<int32_t *>(field) = getopt(name, value);
      break;
    // A nonzero number means true, so "2" and "-1" both switch the option on.
    case BOOL:
      *static_cast<bool *>(field) = getopt(name, value) != 0;
      break;
    case TEXT:
      *static_cast<std::string *>(field) = value;
      break;
  }
}

std::string Options::OptElem::get() const
{
  if (field == nullptr) return "<ERR>";
  switch (kind) {
    case INT:
      return std::to_string(*static_cast<const int32_t *>(field));
    case BOOL:
      // Printed as a digit because set reads booleans as numbers; the text can be passed back to
      // set.
      return *static_cast<const bool *>(field) ? "1" : "0";
    case TEXT:
      return *static_cast<const std::string *>(field);
  }
  return "<ERR>";
}

// Each table row expands to one member initialiser with its trailing comma, which is why the
// initialisers written by hand must follow the include.
Options::Options()
    :
#define PELKOR_OPT_INIT_INT(field, def) field(def),
#define PELKOR_OPT_INIT_BOOL(field, def) field((def) != 0),
#define PELKOR_OPT_INIT_TEXT(field, def) field(def),
#define PELKOR_OPT(name, alias, kind, field, def, help) PELKOR_OPT_INIT_##kind(field, def)
#include "pelkor/opts.def"
#undef PELKOR_OPT
      algorithm("ic3"),
      solver("rimsat"),
      tsim_abstract_start(200),
      td_prefix_bmc(true)
{
  // Runs in the body, when the fields, registry and names are all constructed.
  register_all();
}

// Delegating first builds a registry over this object's own fields; a memberwise copy would keep
// pointers into o.
Options::Options(const Options &o) : Options()
{
  copy_values(o);
}

Options &Options::operator=(const Options &o)
{
  if (this != &o) copy_values(o);
  return *this;
}

void Options::copy_values(const Options &o)
{
  // The registry of this table keeps pointing at its own fields.
#define PELKOR_OPT(name, alias, kind, field, def, help) field = o.field;
#include "pelkor/opts.def"
#undef PELKOR_OPT
  // These four have no row in the table, so the loop above misses them. A field added outside
  // opts.def needs its own line here.
  algorithm = o.algorithm;
  solver = o.solver;
  tsim_abstract_start = o.tsim_abstract_start;
  td_prefix_bmc = o.td_prefix_bmc;
}

void Options::register_all()
{
// The field's type picks the add_opt overload and so the kind. The alias comes second because
// add_alias looks the name up.
#define PELKOR_OPT(name, alias, kind, field, def, help) \
  add_opt(field, name, help);                           \
  if (alias != nullptr) add_alias(name, alias);
#include "pelkor/opts.def"
#undef PELKOR_OPT
}

void Options::add_opt(int32_t &field, const char *name, const char *help)
{
  registry.push_back(OptElem{INT, &field, help});
  // Positions count from 1, since the sign marks an alias and 0 has none. The map keeps the
  // pointer, not the characters, so name must outlive the table.
  names[name] = static_cast<int32_t>(registry.size());
}

void Options::add_opt(bool &field, const char *name, const char *help)
{
  registry.push_back(OptElem{BOOL, &field, help});
  names[name] = static_cast<int32_t>(registry.size());
}

void Options::add_opt(std::string &field, const char *name, const char *help)
{
  registry.push_back(OptElem{TEXT, &field, help});
  names[name] = static_cast<int32_t>(registry.size());
}

// An alias holds the negated position: for an option at 3 it stores -3. The name must be a
// registered main name, as at throws for a missing one.
void Options::add_alias(const char *name, const char *alias) { names[alias] = -names.at(name); }

const Options::OptElem *Options::lookup(const std::string &name) const
{
  auto it = names.find(name.c_str());
  if (it == names.end()) return nullptr;
  // Main name and alias meet here: 3 and -3 both give registry[2].
  int32_t v = it->second < 0 ? -it->second : it->second;
  return &registry[static_cast<size_t>(v - 1)];
}

bool Options::set(const std::string &name, const std::string &value)
{
  if (name == "-a") {
    algorithm = value;
    std::vector<std::string> known = Prover::getnames();
    if (std::find(known.begin(), known.end(), value) == known.end())
      throw error("unknown algorithm `" + value + "'");
    return true;
  }
  if (name == "-s") {
    solver = value;
    std::vector<std::string> known = SatSolverFactory::getnames();
    if (std::find(known.begin(), known.end(), value) == known.end())
      throw error("unknown solver `" + value + "'");
    return true;
  }
  const OptElem *e = lookup(name);
  if (e == nullptr) throw error("unknown option `" + name + "'");
  // lookup is const so that get can share it; this table is not const here, so the cast is sound.
  const_cast<OptElem *>(e)->set(value, name);
  return true;
}

std::string Options::get(const std::string &name) const
{
  if (name == "-s") return solver;
  const OptElem *e = lookup(name);
  if (e == nullptr) throw error("unknown option `" + name + "'");
  return e->get();
}

std::vector<std::string> Options::parse(const std::vector<std::string> &args)
{
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size();) {
    if (args[i] == "-h") {
      // Never takes the next argument as its value.
      if (set(args[i], ""))
        i++;
      else
        rest.push_back(args[i++]);
      continue;
    }
    // A name in last place gets an empty value, which a number option rejects and a text option
    // stores.
    const std::string value = i + 1 < args.size() ? args[i + 1] : std::string();
    if (set(args[i], value)) {
      i += 2;
    } else {
      rest.push_back(args[i]);
      i++;
    }
  }
  return rest;
}

std::vector<std::string> Options::parse(int argc, const char *const *argv)
{
  std::vector<std::string> args;
  // Skips argv[0], the program name.
  for (int i = 1; i < argc; i++) args.push_back(argv[i]);
  return parse(args);
}

void Options::print_help(std::ostream &out, const std::string &header) const
{
  const Options defaults;
  if (!header.empty()) out << header << "\n";
  out << "  -a ALGORITHM : select algorithm to use. "
      << "Available algorithms:\n";
  for (const std::string &n : Prover::getnames()) out << std::string(18, ' ') << n << "\n";
  out << "  -s SOLVER : select SAT solver to use. "
      << "Available solvers:\n";
  for (const std::string &n : SatSolverFactory::getnames()) out << std::string(15, ' ') << n << "\n";
  // Indexed by Kind, so the letters must stay in the order INT, BOOL, TEXT.
  static const char kLetter[] = {'N', 'B', 'S'};
  for (const auto &[name, pos] : defaults.names) {
    // Aliases are printed with their main name below, not on lines of their own.
    if (pos < 0) continue;
    const OptElem &e = defaults.registry[static_cast<size_t>(pos - 1)];
    const char letter = kLetter[e.kind];
    out << "  " << name << " " << letter;
    for (const auto &[alias, apos] : defaults.names)
      if (apos == -pos) {
        out << ", " << alias << " " << letter;
        // Shows one alias per option, the first in strcmp order.
        break;
      }
    out << " : " << e.help << " [default: " << e.get() << "]\n";
  }
  out.flush();
}

}  // namespace pelkor
