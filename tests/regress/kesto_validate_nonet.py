#!/usr/bin/env python3
"""_kesto_validate_xml reads nothing from the network: a schema that
includes, and a document whose DTD and entity point at, a local HTTP
listener; the validation answers, and the listener sees no connection.
A valid report still validates (answer 0, silent).
"""

import argparse
import os
import socket
import subprocess
import sys
import tempfile
import threading

SCHEMA = """<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:include schemaLocation="http://127.0.0.1:%d/more.xsd"/>
  <xs:element name="r" type="xs:string"/>
</xs:schema>
"""

DOC = """<?xml version="1.0"?>
<!DOCTYPE r SYSTEM "http://127.0.0.1:%d/r.dtd" [
  <!ENTITY e SYSTEM "http://127.0.0.1:%d/e.txt">
]>
<r>&e;</r>
"""

PLAIN_SCHEMA = """<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="r" type="xs:string"/>
</xs:schema>
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    args = ap.parse_args()
    args.qorvy = os.path.abspath(args.qorvy)
    srv = socket.socket()
    srv.bind(("127.0.0.1", 0))
    srv.listen(8)
    srv.settimeout(0.2)
    port = srv.getsockname()[1]
    hits = []
    stop = threading.Event()

    def accept():
        while not stop.is_set():
            try:
                c, _ = srv.accept()
            except socket.timeout:
                continue
            hits.append(1)
            c.close()

    t = threading.Thread(target=accept)
    t.start()
    failures = []
    try:
        with tempfile.TemporaryDirectory() as d:
            for name, text in (("s.xsd", SCHEMA % port), ("d.xml", DOC % (port, port)),
                               ("p.xsd", PLAIN_SCHEMA), ("ok.xml", "<?xml version=\"1.0\"?>\n<r>x</r>\n")):
                with open(os.path.join(d, name), "w") as fh:
                    fh.write(text)
            cmds = ["_kesto_validate_xml -x ok.xml -s s.xsd", "_kesto_validate_xml -x d.xml -s p.xsd",
                    "_kesto_validate_xml -x ok.xml -s p.xsd", "echo end", "quit"]
            p = subprocess.run([args.qorvy, "-int", "-quiet"], input="\n".join(cmds) + "\n", cwd=d,
                               capture_output=True, text=True, timeout=120)
            if "end" not in p.stdout:
                failures.append("the shell did not go on:\n%s%s" % (p.stdout, p.stderr))
            if p.stderr.count("The document is not valid\n") + p.stderr.count("the schema itself is not valid\n") < 2:
                failures.append("expected two refusals:\n%s" % p.stderr)
            # The valid pair alone prints nothing and answers 0.
            q = subprocess.run([args.qorvy, "-int", "-quiet"],
                               input="_kesto_validate_xml -x ok.xml -s p.xsd\nquit\n", cwd=d,
                               capture_output=True, text=True, timeout=120)
            if q.stderr.strip() != "":
                failures.append("valid document: %r" % q.stderr)
    finally:
        stop.set()
        t.join()
        srv.close()
    if hits:
        failures.append("%d network connection(s) made" % len(hits))
    for f in failures:
        print("FAIL", f)
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
