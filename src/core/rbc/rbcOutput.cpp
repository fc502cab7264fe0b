// Circuit writers: s-expressions (every occurrence in full), daVinci terms
// and GDL graphs (every shared vertex drawn once, named in its gRef).
#include "core/rbc/rbc.h"
#include "core/rbc/rbcInt.h"

#include <deque>
#include <string>

namespace {

// ---- S-expressions ---------------------------------------------------------------

int sexpr_set(Dag_Vertex *, void *, int) { return -1; }

// A complement is written as a NOT around the vertex and closed in sexpr_last: NOT (x1 AND x2)
// comes out as (NOT (AND X1 X2)).
void sexpr_first(Dag_Vertex *v, void *data, int sign)
{
  FILE *out = (FILE *)data;
  if (sign) std::fputs("(NOT ", out);
  switch (v->symbol) {
    case RBCTOP: std::fputs("TRUE", out); break;
    case RBCVAR: std::fprintf(out, "X%d", (int)v->data); break;
    case RBCAND: std::fputs("(AND ", out); break;
    case RBCIFF: std::fputs("(IFF ", out); break;
    case RBCITE: std::fputs("(ITE ", out); break;
    default: break;
  }
  // Sons still to come; a vertex is on the stack once at a time.
  v->iRef = v->numSons;
}

void sexpr_back(Dag_Vertex *v, void *data, int)
{
  // Runs after each son and writes a space unless that was the last: an ITE goes from 3 to 2 and
  // to 1 with a space each, then to 0 without.
  if (--v->iRef > 0) std::fputc(' ', (FILE *)data);
}

void sexpr_last(Dag_Vertex *v, void *data, int sign)
{
  FILE *out = (FILE *)data;
  // Closing runs inside out: first the operator's parenthesis, then the one of NOT. Constants and
  // variables opened none of their own.
  if (v->symbol == RBCAND || v->symbol == RBCIFF || v->symbol == RBCITE) std::fputc(')', out);
  if (sign) std::fputc(')', out);
}

// ---- Graphs ------------------------------------------------------------------------

struct GraphData {
  FILE *out;
  // Raised at each arrival at a vertex, repeated ones included, so the numbers in operator names
  // are unique but may have gaps. daVinci edges take their labels from it too.
  int counter = 0;
  // A deque does not move its elements when it grows at the end, so the pointers in gRef and
  // sources stay valid.
  std::deque<std::string> names;        // gRef points into this
  std::vector<const std::string *> sources;  // GDL: the current source on top
};

const std::string *name_vertex(GraphData *d, Dag_Vertex *v)
{
  char buf[64];
  switch (v->symbol) {
    case RBCAND: std::snprintf(buf, sizeof buf, "and_%d", d->counter); break;
    case RBCIFF: std::snprintf(buf, sizeof buf, "iff_%d", d->counter); break;
    case RBCITE: std::snprintf(buf, sizeof buf, "ite_%d", d->counter); break;
    case RBCVAR: std::snprintf(buf, sizeof buf, "x%d", (int)v->data); break;
    default: std::snprintf(buf, sizeof buf, "err"); break;
  }
  d->names.emplace_back(buf);
  v->gRef = &d->names.back();
  return &d->names.back();
}

int davinci_set(Dag_Vertex *v, void *data, int sign)
{
  GraphData *d = (GraphData *)data;
  d->counter += 1;
  if (sign)
    std::fprintf(d->out,
                 "l(\"e_%d\",e(\"\",[a(\"EDGECOLOR\",\"#e0e0e0\"),a(\"EDGEPATTERN\",\"dashed\")],",
                 d->counter);
  else
    std::fprintf(d->out, "l(\"e_%d\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],", d->counter);
  // A vertex with a name was drawn before, so only a reference to it is written, and 1 keeps the
  // traversal out of its sons.
  if (v->gRef != nullptr) {
    std::fprintf(d->out, "r(\"%s\")))", ((const std::string *)v->gRef)->c_str());
    return 1;
  }
  const char *name = name_vertex(d, v)->c_str();
  // A variable has no sons, so its term is closed here; after the return of 1, davinci_last adds
  // no brackets.
  if (v->symbol == RBCVAR) {
    std::fprintf(d->out,
                 "l(\"%s\",n(\"\",[a(\"OBJECT\",\"%s\"),a(\"COLOR\",\"#FFDDDD\"),"
                 "a(\"BORDER\",\"double\"),a(\"_GO\",\"box\")],[]))))",
                 name, name);
    return 1;
  }
  const char *object = "";
  const char *colour = "#CCCCCC";
  if (v->symbol == RBCAND) {
    object = "/\\\\";
    colour = "#EEEEFF";
  } else if (v->symbol == RBCIFF) {
    object = "<-->";
    colour = "#CCCCD7";
  } else if (v->symbol == RBCITE) {
    object = "ITE";
    colour = "#DDEEDD";
  }
  std::fprintf(d->out,
               "l(\"%s\",n(\"\",[a(\"OBJECT\",\"%s\"),a(\"COLOR\",\"%s\"),"
               "a(\"FONTFAMILY\",\"lucida\"),a(\"_GO\",\"ellipse\")],[",
               name, object, colour);
  // The list of sons is left open: the sons write into it, davinci_back separates them and
  // davinci_last closes it.
  return 0;
}

void davinci_first(Dag_Vertex *v, void *, int) { v->iRef = v->numSons; }

void davinci_back(Dag_Vertex *v, void *data, int)
{
  // With two sons, the first finds 2, writes the comma and leaves 1; the second finds 1 and writes
  // nothing.
  if (v->iRef > 1) {
    std::fputc(',', ((GraphData *)data)->out);
    v->iRef -= 1;
  }
}

void davinci_last(Dag_Vertex *, void *data, int)
{
  std::fputs("]))))", ((GraphData *)data)->out);
}

void gdl_edge(GraphData *d, const std::string *target)
{
  // The root is reached with no source on the stack and gets no edge.
  if (d->sources.empty()) return;
  std::fprintf(d->out, "edge: { sourcename: \"%s\" targetname: \"%s\" }\n",
               d->sources.back()->c_str(), target->c_str());
}

int gdl_set(Dag_Vertex *v, void *data, int)
{
  GraphData *d = (GraphData *)data;
  d->counter += 1;
  if (v->gRef != nullptr) {
    gdl_edge(d, (const std::string *)v->gRef);
    return 1;
  }
  const std::string *name = name_vertex(d, v);
  // Written before name is pushed, so the source on top is still the father.
  gdl_edge(d, name);
  std::fprintf(d->out, "    node: { title: \"%s\" }\n", name->c_str());
  if (v->symbol == RBCVAR) return 1;
  d->sources.push_back(name);
  return 0;
}

void gdl_nothing(Dag_Vertex *, void *, int) {}

void gdl_last(Dag_Vertex *v, void *data, int)
{
  GraphData *d = (GraphData *)data;
  // Mirrors gdl_set, which pushes everything but variables; after the pop the father is again the
  // source for its next son.
  if (v->symbol != RBCVAR && !d->sources.empty()) d->sources.pop_back();
}

}  // namespace

void Rbc_OutputSexpr(Rbc_Manager *m, Rbc f, FILE *stream)
{
  // Clears gRef and iRef below f, so this must not run inside another traversal that keeps data
  // there.
  Rbc_Dfs_clean_exported(f, m);
  Dag_DfsFunctions funs = {sexpr_set, sexpr_first, sexpr_back, sexpr_last};
  Dag_Dfs(f, &funs, stream);
}

void Rbc_OutputDaVinci(Rbc_Manager *m, Rbc f, FILE *stream)
{
  GraphData d;
  d.out = stream;
  std::fputs("[ l(\"root\",n(\"\",[a(\"OBJECT\",\"\"),a(\"_GO\",\"box\")],[ ", stream);
  // davinci_set takes any gRef that is not null for a name, so leftovers have to go first.
  Rbc_Dfs_clean_exported(f, m);
  Dag_DfsFunctions funs = {davinci_set, davinci_first, davinci_back, davinci_last};
  Dag_Dfs(f, &funs, &d);
  std::fputs("])) ]", stream);
  Rbc_Dfs_clean_exported(f, m);  // no gRef may outlive the names
}

void Rbc_OutputGdl(Rbc_Manager *m, Rbc f, FILE *stream)
{
  GraphData d;
  d.out = stream;
  std::fputs("graph: {\n", stream);
  Rbc_Dfs_clean_exported(f, m);
  Dag_DfsFunctions funs = {gdl_set, gdl_nothing, gdl_nothing, gdl_last};
  Dag_Dfs(f, &funs, &d);
  std::fputs("}", stream);
  Rbc_Dfs_clean_exported(f, m);
}

void Rbc_PrintStats(Rbc_Manager *m, int clustSz, FILE *stream)
{
  Dag_PrintStats(m->dagManager, clustSz, stream);
}
