// The XML form of a refinement report and its validation against a schema.
#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>
#include <libxml/xmlwriter.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "addons/kesto/kestoInt.h"
#include "addons/kesto/kestoImplementation.h"
#include "addons/kesto/kestoRefinement.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"

// Writes check results as an indented UTF-8 XML document, and checks an XML document against a
// schema, both through libxml2. Each public writer pairs a check type with a Body closure;
// write_report then opens the output, draws the frame and runs the closures in order. The closures
// pass the return codes of their writer calls to a Check callback, which folds them into one
// success flag, so a failure part-way surfaces once at the end. The closures point at the caller's
// results instead of copying them, which works because write_report has run them all before it
// returns.
#define KESTO_REPORT_NS "urn:qorvy:kesto:output:1"

struct CheckRefinementResult_TAG;

// The setting is stored inverted, as the presence of a key: "ekestonotext" exists while text is
// off. The env pointer stored as its value is a mere placeholder here. Testing for the key first
// makes repeated calls harmless: a second call with on=false finds the key and changes nothing.
void Kesto_set_report_text(TamrixEnv_ptr env, bool on)
{
  const bool off = TamrixEnv_has_value(env, "ekestonotext");
  if (on && off) TamrixEnv_remove_value(env, "ekestonotext");
  if (!on && !off) TamrixEnv_set_value(env, "ekestonotext", env);
}

namespace {

using Check = std::function<void(int)>;
using Body = std::function<void(xmlTextWriterPtr, const Check &)>;

// A result's Trace element, as the XML trace plugin wrote it. A witness
// whose XML form was lost (the plugin's writer failed) makes the report
// fail rather than stand without its evidence.
void write_witness(xmlTextWriterPtr w, const Check &check, const std::string &text, const std::string &xml)
{
  // The raw write does no escaping, so xml must already be well-formed markup. When both strings
  // are empty the result simply has no witness, and nothing is written or marked as failed.
  if (!xml.empty()) check(xmlTextWriterWriteRaw(w, BAD_CAST xml.c_str()));
  else if (!text.empty()) check(-1);
}

// Opens the report file, writes the document frame around one KestoResult
// per (check type, body) and closes it; 1 after a message when it cannot
// be written.
int write_report(TamrixEnv_ptr env, const char *file, const std::vector<std::pair<const char *, Body>> &results)
{
  StreamMgr_ptr s = kesto_streams(env);
  // Opened here: a file that cannot be created is this command's error,
  // reported once, and the shell goes on.
  const bool to_stdout = std::string(file) == "-";
  // Mode "w" truncates an existing file at once, so a later failure leaves a partial report
  // behind, not the old one.
  FILE *out = to_stdout ? stdout : std::fopen(file, "w");
  // A null from one step carries into the next, so the single test of w covers a failed open,
  // buffer or writer.
  xmlOutputBufferPtr buffer = out != nullptr ? xmlOutputBufferCreateFile(out, nullptr) : nullptr;
  xmlTextWriterPtr w = buffer != nullptr ? xmlNewTextWriter(buffer) : nullptr;
  if (w == nullptr) {
    // Without a writer nobody else owns the buffer, so it is closed here; the FILE is separate and
    // needs its own close.
    if (buffer != nullptr) xmlOutputBufferClose(buffer);
    if (out != nullptr && !to_stdout) std::fclose(out);
    StreamMgr_print_error(s, "Error: file %s cannot be written\n", file);
    return 1;
  }
  bool ok = xmlTextWriterSetIndent(w, 1) >= 0;
  // The flag is sticky: once a call returns a negative code, later successes cannot set it back.
  // Writing still goes on after a failure, so the bodies need no early exits.
  auto check = [&](int rc) { ok = ok && rc >= 0; };
  check(xmlTextWriterStartDocument(w, nullptr, "UTF-8", nullptr));
  // Only the root carries the ns prefix. The inner elements are started without a prefix and no
  // default namespace is declared, so they belong to no namespace.
  check(xmlTextWriterStartElementNS(w, BAD_CAST "ns", BAD_CAST "KestoOutput", BAD_CAST KESTO_REPORT_NS));
  check(xmlTextWriterWriteAttribute(w, BAD_CAST "xmlns:xsi", BAD_CAST "http://www.w3.org/2001/XMLSchema-instance"));
  check(xmlTextWriterWriteAttribute(w, BAD_CAST "xsi:schemaLocation", BAD_CAST "KestoOutput.xsd"));
  for (const auto &[check_type, body] : results) {
    check(xmlTextWriterStartElement(w, BAD_CAST "KestoResult"));
    check(xmlTextWriterWriteAttribute(w, BAD_CAST "checkType", BAD_CAST check_type));
    check(xmlTextWriterWriteAttribute(w, BAD_CAST "timestamp", BAD_CAST ""));
    // A body must close every element it opens, because the end call below closes whichever
    // element is innermost.
    body(w, check);
    check(xmlTextWriterEndElement(w));
  }
  // Ending the document also closes elements still open, which is how the root gets its end tag.
  check(xmlTextWriterEndDocument(w));
  xmlFreeTextWriter(w);  // closes the buffer, not the file
  // The flush or close stands left of && so that it runs even when ok is already false. Buffered
  // data may reach the disk only now, so a full disk can first show here. Standard output stays
  // open for the shell.
  if (to_stdout) ok = std::fflush(stdout) == 0 && ok;
  else ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    StreamMgr_print_error(s, "Error: file %s cannot be written\n", file);
    return 1;
  }
  return 0;
}

}  // namespace

namespace {

Body refinement_body(CheckRefinementResult_ptr self)
{
  return [self](xmlTextWriterPtr w, const Check &check) {
    // Grouping goes by neighbouring rows with the same node pointers. Rows (A,c1), (A,c1), (A,c2),
    // (B,c3) give Component A holding c1 with two CheckResults and c2 with one, then Component B
    // with c3. Rows ordered A, B, A would open A twice.
    const std::vector<KestoObligationResult> &rs = CheckRefinementResult_get_results(self);
    TamrixEnv_ptr env = CheckRefinementResult_get_env(self);
    node_ptr comp = nullptr, contract = nullptr;
    for (const KestoObligationResult &r : rs) {
      if (r.component != comp) {
        // The contract is the inner element, so it has to be closed before its component.
        if (contract != nullptr) check(xmlTextWriterEndElement(w));
        if (comp != nullptr) check(xmlTextWriterEndElement(w));
        comp = r.component;
        // Forgetting the contract makes the next test open a new Contract even if the new
        // component's first row has the same contract node, and keeps the closed one from being
        // ended twice.
        contract = nullptr;
        check(xmlTextWriterStartElement(w, BAD_CAST "Component"));
        // The temporary string lives until the end of the full expression, so its c_str() stays
        // valid for the whole writer call.
        check(xmlTextWriterWriteAttribute(w, BAD_CAST "type", BAD_CAST kesto_node_text(env, comp).c_str()));
      }
      if (r.contract != contract) {
        if (contract != nullptr) check(xmlTextWriterEndElement(w));
        contract = r.contract;
        check(xmlTextWriterStartElement(w, BAD_CAST "Contract"));
        check(xmlTextWriterWriteAttribute(w, BAD_CAST "name", BAD_CAST kesto_node_text(env, contract).c_str()));
      }
      check(xmlTextWriterStartElement(w, BAD_CAST "CheckResult"));
      check(xmlTextWriterWriteAttribute(w, BAD_CAST "proofType", BAD_CAST r.proof_type));
      // A row without a subcontract is named after its enclosing contract.
      check(xmlTextWriterWriteAttribute(
          w, BAD_CAST "contractName",
          BAD_CAST kesto_node_text(env, r.subcontract != nullptr ? r.subcontract : r.contract).c_str()));
      write_witness(w, check, r.witness, r.witness_xml);
      check(xmlTextWriterStartElement(w, BAD_CAST "Value"));
      check(xmlTextWriterWriteAttribute(w, BAD_CAST "value", BAD_CAST KestoCheckValue_xml_name(r.value)));
      check(xmlTextWriterEndElement(w));
      check(xmlTextWriterEndElement(w));
    }
    // Closes the last group, which no later row did. With no rows both pointers are still null and
    // the body writes nothing.
    if (contract != nullptr) check(xmlTextWriterEndElement(w));
    if (comp != nullptr) check(xmlTextWriterEndElement(w));
  };
}

Body implementation_body(TamrixEnv_ptr env, node_ptr component, const std::vector<KestoImplResult> &rs)
{
  // The vector is captured by reference, so it must outlive the closure.
  return [env, component, &rs](xmlTextWriterPtr w, const Check &check) {
                        check(xmlTextWriterStartElement(w, BAD_CAST "Component"));
                        check(xmlTextWriterWriteAttribute(w, BAD_CAST "type", BAD_CAST kesto_node_text(env, component).c_str()));
                        // There is no grouping here: each result gets its own Contract element,
                        // even when two share a contract. An empty vector still yields the
                        // Component element.
                        for (const KestoImplResult &r : rs) {
                          check(xmlTextWriterStartElement(w, BAD_CAST "Contract"));
                          check(xmlTextWriterWriteAttribute(w, BAD_CAST "name",
                                                            BAD_CAST kesto_node_text(env, r.contract).c_str()));
                          check(xmlTextWriterStartElement(w, BAD_CAST "CheckResult"));
                          write_witness(w, check, r.witness, r.witness_xml);
                          check(xmlTextWriterStartElement(w, BAD_CAST "Value"));
                          // Whatever is neither OK nor NOT_OK is written as BOUNDED OK, so a value
                          // added later needs its own branch.
                          const char *v = r.value == KESTO_VALUE_OK       ? "OK"
                                          : r.value == KESTO_VALUE_NOT_OK ? "NOT_OK"
                                                                          : "BOUNDED OK";
                          check(xmlTextWriterWriteAttribute(w, BAD_CAST "value", BAD_CAST v));
                          check(xmlTextWriterEndElement(w));
                          check(xmlTextWriterEndElement(w));
                          check(xmlTextWriterEndElement(w));
                        }
                        check(xmlTextWriterEndElement(w));
  };
}

}  // namespace

int CheckRefinementResult_write_xml(CheckRefinementResult_ptr self, const char *file)
{
  return write_report(CheckRefinementResult_get_env(self), file, {{"kesto_check_refinement", refinement_body(self)}});
}

int KestoImplementation_write_xml(TamrixEnv_ptr env, node_ptr component, const std::vector<KestoImplResult> &rs,
                                  const char *file)
{
  return write_report(env, file, {{"kesto_check_implementation", implementation_body(env, component, rs)}});
}

int Kesto_write_composite_xml(TamrixEnv_ptr env, CheckRefinementResult_ptr refinement,
                              const std::vector<std::pair<node_ptr, std::vector<KestoImplResult>>> &leaves,
                              const char *file)
{
  std::vector<std::pair<const char *, Body>> results;
  // A null refinement is left out; if leaves is empty too, the report is a frame without any
  // KestoResult.
  if (refinement != nullptr) results.emplace_back("kesto_check_refinement", refinement_body(refinement));
  // Binding by reference matters: the closure keeps a reference to rs, which must lie in the
  // caller's vector and not in a copy that dies with the iteration.
  for (const auto &[component, rs] : leaves)
    results.emplace_back("kesto_check_implementation", implementation_body(env, component, rs));
  return write_report(env, file, results);
}

int CheckRefinementResult_validate_xml(TamrixEnv_ptr env, const char *document, const char *schema)
{
  StreamMgr_ptr s = kesto_streams(env);
  // No network and no external entities for either file, nor for what the
  // schema includes or imports (its documents are read by the schema
  // parser through the entity loader).
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  // The entity loader is global to the process. The destructor of restore_loader puts the old one
  // back on return, so other users of libxml2 are not left with this restriction.
  const xmlExternalEntityLoader saved_loader = xmlGetExternalEntityLoader();
  xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
  struct RestoreLoader {
    xmlExternalEntityLoader l;
    ~RestoreLoader() { xmlSetExternalEntityLoader(l); }
  } restore_loader{saved_loader};
  const char *error = nullptr;
  // The schema is read as a document first so that the parse options apply to it, and only then
  // handed to the schema parser.
  xmlDocPtr sdoc = xmlReadFile(schema, nullptr, options);
  xmlSchemaParserCtxtPtr pctx = nullptr;
  xmlSchemaPtr parsed = nullptr;
  xmlSchemaValidCtxtPtr vctx = nullptr;
  xmlDocPtr doc = nullptr;
  // The chain stops at the first failure and leaves the later pointers null, which the release
  // code tests. The comma expression sets the error handlers between creating the context and
  // parsing.
  if (sdoc == nullptr) error = "the schema cannot be loaded or is not well-formed\n";
  else if ((pctx = xmlSchemaNewDocParserCtxt(sdoc)) == nullptr)
    error = "unable to create a parser context for the schema\n";
  else if ((xmlSchemaSetParserErrors(pctx, nullptr, nullptr, nullptr), parsed = xmlSchemaParse(pctx)) == nullptr)
    error = "the schema itself is not valid\n";
  else if ((vctx = xmlSchemaNewValidCtxt(parsed)) == nullptr)
    error = "unable to create a validation context for the schema\n";
  else {
    xmlSchemaSetValidErrors(vctx, nullptr, nullptr, nullptr);
    doc = xmlReadFile(document, nullptr, options);
    // Validation returns 0 only for a valid document; positive codes and internal errors alike
    // count as invalid, as does a document that cannot be read.
    if (doc == nullptr || xmlSchemaValidateDoc(vctx, doc) != 0) error = "The document is not valid\n";
  }
  // Released in reverse order of creation, since the validation context refers to the schema and
  // the schema was built from sdoc, which the caller of the parser context still owns.
  if (doc != nullptr) xmlFreeDoc(doc);
  if (vctx != nullptr) xmlSchemaFreeValidCtxt(vctx);
  if (parsed != nullptr) xmlSchemaFree(parsed);
  if (pctx != nullptr) xmlSchemaFreeParserCtxt(pctx);
  if (sdoc != nullptr) xmlFreeDoc(sdoc);
  if (error == nullptr) return 0;
  StreamMgr_print_error(s, "%s", error);
  return 1;
}
