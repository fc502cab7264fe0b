"""What the contract-analysis scripts share: one interactive qorvy session
over a list of commands, the report schema, and the contract systems more
than one script checks."""

import os
import subprocess

SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "addons", "kesto",
                      "KestoOutput.xsd")

DISCRETE = ("-kesto-discrete-time",)


def session(qorvy, cmds, cwd, flags=DISCRETE, timeout=600):
    """qorvy -int -quiet (and flags) on the commands, then quit: (out, err)."""
    p = subprocess.run([qorvy, "-int", "-quiet", *flags], input="\n".join(cmds + ["quit"]) + "\n", cwd=cwd,
                       capture_output=True, text=True, timeout=timeout)
    return p.stdout, p.stderr


def guarded_session(qorvy, cmds, cwd, check):
    """A discrete-time session whose end check() requires clean: no
    sanitizer report, no internal error."""
    out, err = session(qorvy, cmds, cwd)
    check("Sanitizer" not in err and "internal error" not in err.lower(), "bad end of %s:\n%s" % (cmds, err[-2000:]))
    return out, err


# A leaf over variables of the types {X} (input) and {Y} (output), and the
# ranged types of its finite twin, where every value the contracts and the
# implementations speak of lies.
TWIN = ("-3..3", "-4..3")


def typed(text, types):
    return text.replace("{X}", types[0]).replace("{Y}", types[1])


# An event input and a Boolean output: the implementation of c is NOT OK,
# s.d lets o be false when e occurs.
EVENT_SPEC = """COMPONENT system
INTERFACE
  INPUT PORT e: event;
  OUTPUT PORT o: boolean;
  CONTRACT c
    assume: TRUE;
    guarantee: always (e -> o);
REFINEMENT
  SUB s: L;
  DEFINE s.x := e;
  DEFINE o := s.y;
  CONTRACT c REFINEDBY s.d;

COMPONENT L
INTERFACE
  INPUT PORT x: event;
  OUTPUT PORT y: boolean;
  CONTRACT d
    assume: TRUE;
    guarantee: always in the future y;
"""

# The main module of a leaf implementation L(x) over an input of type {X}.
LEAF_MAIN = "MODULE main\nVAR x : {X};\nVAR a : L(x);\nDEFINE y := a.y;\n"


# A system refined by one leaf L with the contracts d, e and f, over the
# types {X} and {Y}: the guarantees are the caller's ("true" by default).
LEAF_SYSTEM = """COMPONENT system
INTERFACE
  INPUT PORT i: {X};
  OUTPUT PORT o: {Y};
  CONTRACT c
    assume: always (i >= 0);
    guarantee: {Gc};
REFINEMENT
  SUB s: L;
  DEFINE s.x := i;
  DEFINE o := s.y;
  CONTRACT c REFINEDBY s.d;

COMPONENT L
INTERFACE
  INPUT PORT x: {X};
  OUTPUT PORT y: {Y};
  CONTRACT d
    assume: always (x >= 0);
    guarantee: {Gd};
  CONTRACT e
    assume: true;
    guarantee: {Ge};
  CONTRACT f
    assume: always (in the future (x > 0));
    guarantee: {Gf};
"""


def leaf_system(gc="true", gd="true", ge="true", gf="true"):
    return LEAF_SYSTEM.replace("{Gc}", gc).replace("{Gd}", gd).replace("{Ge}", ge).replace("{Gf}", gf)
