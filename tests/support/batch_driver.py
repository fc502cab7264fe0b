"""A test driver's runs in one process: the drivers of the SMT checkers
(zolv_script_driver, smt2_driver) take run after run with -b, each in
environments of its own, and a sanitized start costs more than most runs."""
import atexit
import fcntl
import os
import re
import select
import subprocess
import tempfile
import time


# The end of a stand-in driver (a checker's own test) that defines
# answer(path): its runs alone or, with -b, in one process.
STAND_IN_MAIN = r'''
# The checker's one-process mode (-b): a line of tab-separated arguments
# per run, each run's output ended by "done STATUS".
if sys.argv[1:] == ['-b']:
    for run in sys.stdin:
        answer(run.rstrip('\n').split('\t')[-1])
        print('\ndone 0', flush=True)
else:
    answer(sys.argv[-1])
'''


def exchange(p, data, end, finished):
    """Writes data to the process's standard input (set non-blocking) while
    reading its output, until finished(output) gives a match ('done', out,
    match), the deadline on time.monotonic() passes ('late', out, None) or
    the output ends ('died', out, None)."""
    out = b''
    stdin, stdout = p.stdin.fileno(), p.stdout.fileno()
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return 'late', out, None
        r, w, _ = select.select([stdout], [stdin] if data else [], [], left)
        if w:
            try:
                data = data[os.write(stdin, data):]
            except BlockingIOError:
                pass
            except BrokenPipeError:
                data = b''
        if r:
            chunk = os.read(stdout, 65536)
            if not chunk:
                return 'died', out, None
            out += chunk
            m = finished(out)
            if m:
                return 'done', out, m


def run(argv, timeout):
    try:
        p = subprocess.run(argv, capture_output=True, text=True, timeout=timeout)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        return None, '', 'timeout'


class Driver:
    """A driver's runs in one process (its -b mode: a line of arguments
    separated by tabs in, the run's output, a line break and "done STATUS"
    out). A run past its limit kills the process (the next run starts
    another). A process that dies in a run fails that run, which is run
    again alone for its own output (a death it does not repeat alone still
    fails); one that ends with a nonzero status (the leak check at exit)
    fails every run of it that fails alone, or the process itself.
    result(ok, what) takes the failures."""

    def __init__(self, program, result):
        self.program = program
        self.result = result
        self.p = None
        self.err = None
        # The runs of the current process, for its exit.
        self.runs = []
        atexit.register(self.kill)

    def kill(self):
        if self.p is not None:
            try:
                self.p.kill()
            except OSError:
                pass
            self.p.wait()
            self.p = None
            self.err.close()

    def alone(self, args, timeout):
        return run([self.program] + args, timeout)

    def run(self, args, timeout):
        """(status, output, error output) of the run, status None past the limit."""
        if any('\t' in a or '\n' in a for a in args):
            return self.alone(args, timeout)
        if self.p is None:
            self.err = tempfile.TemporaryFile()
            # Appended to whatever offset this side reads at.
            fcntl.fcntl(self.err.fileno(), fcntl.F_SETFL, os.O_APPEND)
            self.p = subprocess.Popen([self.program, '-b'], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=self.err)
            os.set_blocking(self.p.stdin.fileno(), False)
            self.runs = []
        self.runs.append(args)
        start = os.fstat(self.err.fileno()).st_size
        data = ('\t'.join(args) + '\n').encode()
        # A line "done STATUS" after a line break of its own ends the run.
        how, out, m = exchange(self.p, data, time.monotonic() + timeout,
                               lambda out: re.search(rb'\ndone (-?\d+)\n$', out))
        if how == 'late':
            self.kill()
            return None, '', 'timeout'
        if how == 'done':
            self.err.seek(start)
            err = self.err.read().decode(errors='replace')
            return int(m.group(1)), out[:m.start()].decode(errors='replace'), err
        # Died in the run.
        self.p.wait()
        status = self.p.returncode
        self.err.seek(start)
        err = self.err.read().decode(errors='replace')
        self.p = None
        self.err.close()
        rc, out2, err2 = self.alone(args, timeout)
        if rc == 0:
            self.result(False, '%s: the driver died (status %s) running it after %d others; alone it ends well: %s'
                        % (' '.join(args), status, len(self.runs) - 1, err[-1000:]))
        return rc, out2, err2

    def close(self):
        """The end of the current process: a nonzero status fails."""
        if self.p is None:
            return
        p, runs = self.p, self.runs
        p.stdin.close()
        try:
            p.wait(timeout=300)
        except subprocess.TimeoutExpired:
            pass
        status = p.returncode
        self.err.seek(0)
        err = self.err.read().decode(errors='replace')
        self.kill()
        if status == 0:
            return
        named = 0
        for args in runs:
            rc, _, e = self.alone(args, 600)
            if rc != 0:
                named += 1
                self.result(False, '%s: exit %s alone: %s' % (' '.join(args), rc, e[-1000:]))
        if not named:
            self.result(False, 'the driver ended with status %s after %d runs: %s' % (status, len(runs), err[-2000:]))
