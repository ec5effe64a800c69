"""The crash harness's checks of what the program reads but did not write
itself: forged and damaged files planted beside the books, and reads that
end early in the commands that only read (see crash_harness)."""

import os
import shutil
import struct
import time

WIDE = ["--from", "2000-01-01", "--through", "2099-12-31"]
TABLES = ["INC5", "EXP5", "ACC", "ACCI", "FOLDER", "KPR1"]


class PlantedFiles:
    """Mixed into the harness, whose processes, books and failures it uses."""

    # -- forged and damaged files the program finds beside the books ---------------
    @staticmethod
    def journal_hash(data):
        """The journal's checksum (data/journal_file.h), to forge one that matches."""
        mask = (1 << 64) - 1

        def mixed(h, word):
            h = ((h ^ word) * 0x100000001b3) & mask
            return h ^ (h >> 32)

        h = 0xcbf29ce484222325
        whole = len(data) - len(data) % 8
        for i in range(0, whole, 8):
            h = mixed(h, struct.unpack_from("<Q", data, i)[0])
        if whole < len(data):
            h = mixed(h, int.from_bytes(data[whole:], "little"))
        return mixed(h, len(data))

    def forge_journal(self, jnl, table_name=None, count_before=None):
        """An unfinished journal rebuilt from a finished one with its first
        table's name or record count changed and its checksum made to match."""
        data = open(jnl, "rb").read()
        tables = struct.unpack_from("<I", data, 12)[0]
        # Every part is followed by its check, which the forger makes match.
        body = bytearray()

        def part(b):
            body.extend(b + struct.pack("<Q", self.journal_hash(bytes(b))))

        at = 48
        n = struct.unpack_from("<I", data, at)[0]
        part(data[at:at + 4 + n])
        at += 4 + n + 8
        for i in range(tables):
            n = struct.unpack_from("<I", data, at)[0]
            name = data[at + 4:at + 4 + n]
            at += 4 + n
            length, before, images = struct.unpack_from("<III", data, at)
            at += 12 + 8
            if i == 0:
                name = table_name.encode() if table_name is not None else name
                before = count_before if count_before is not None else before
            part(struct.pack("<I", len(name)) + name + struct.pack("<III", length, before, images))
            for _ in range(images):
                part(data[at:at + 4 + length])
                at += 4 + length + 8
        header = bytearray(data[:48])
        header[8:9] = b"U"
        struct.pack_into("<QQ", header, 24, len(body), self.journal_hash(bytes(body)))
        with open(jnl, "wb") as f:
            f.write(bytes(header) + bytes(body))

    def forged(self):
        """Each forged or damaged file planted beside the books: check --repair
        sets it aside or refuses it with nothing written, the start and the
        check then pass, the books are as they were, nothing outside changes,
        and a later change writes only the books."""
        t0 = time.monotonic()
        base = os.path.join(self.work, "forged", "pristine")
        d0 = os.path.join(base, "data")
        shutil.copytree(self.bases["small"], d0)
        self.start(d0, check=True)
        before = self.state(d0)
        outside = os.path.join(self.work, "forged", "outside")

        def journal(d, **kw):
            self.kpr("rate-change", d, "--account", "1", *WIDE, "--old", "1", "--new", "1.5",
                     check=True)
            self.forge_journal(os.path.join(d, "KPRUNDO.JNL"), **kw)

        def plant(name, content):
            def go(d):
                p = os.path.join(d, name)
                if content == "dir":
                    os.mkdir(p)
                elif content == "fifo":
                    os.mkfifo(p)
                elif isinstance(content, tuple):
                    os.symlink(os.path.join(outside, content[0]), p)
                else:
                    open(p, "wb").write(content)
            return go

        def both(*steps):
            def go(d):
                for step in steps:
                    step(d)
            return go

        cases = [
            ("an empty journal", plant("KPRUNDO.JNL", b"")),
            ("a directory as the journal", plant("KPRUNDO.JNL", "dir")),
            ("a named pipe as the journal", plant("KPRUNDO.JNL", "fifo")),
            ("a journal of noise", plant("KPRUNDO.JNL", b"KPRJNL2\nU" + os.urandom(400))),
            ("a journal naming a table outside",
             lambda d: journal(d, table_name=os.path.join(outside, "EXP5"))),
            ("a journal naming a table by a relative path",
             lambda d: journal(d, table_name="../outside/EXP5")),
            ("a journal counting no records before", lambda d: journal(d, count_before=0)),
            ("a list renaming the settings over INC5", plant("KPRSWAP.LST", b"KPR1.dbf/INC5.dbf\n")),
            ("a list exchanging two tables", plant("KPRSWAP.LST", b"EXP5.dbf/INC5.dbf\n")),
            ("a list renaming itself", plant("KPRSWAP.LST", b"KPRSWAP.LST/ACC.dbf\n")),
            ("a list putting a link in place of EXP5",
             both(plant("EXP5.dbf.kprnew", ("victim.dbf",)),
                  plant("KPRSWAP.LST", b"EXP5.dbf.kprnew/EXP5.dbf\n"))),
            ("a list that is a link", plant("KPRSWAP.LST", ("secret",))),
        ]
        problems_before = len(self.failures)
        for name, setup in cases:
            run = os.path.join(self.work, "forged", "run")
            shutil.rmtree(run, ignore_errors=True)
            shutil.rmtree(outside, ignore_errors=True)
            os.makedirs(outside)
            shutil.copytree(d0, os.path.join(run, "data"), symlinks=True)
            d = os.path.join(run, "data")
            # The outside: a copy of EXP5 (what a path in a journal would
            # reach), a table a link may point to, a secret line.
            shutil.copy(self.table_file(d, "EXP5"), os.path.join(outside, "EXP5.dbf"))
            shutil.copy(self.table_file(d, "EXP5"), os.path.join(outside, "victim.dbf"))
            open(os.path.join(outside, "secret"), "w").write("a secret line\n")
            outside_before = {n: open(os.path.join(outside, n), "rb").read() for n in os.listdir(outside)}
            setup(d)
            planted = self.state(d)
            r = self.kpr("check", d, "--repair")
            said = (r.stdout + r.stderr).strip().replace("\n", "; ")
            fail = []
            if r.returncode != 0:
                fail.append(f"check --repair failed: {said[:300]}")
            if "secret" in said:
                fail.append("a message shows what a link points to")
            if self.start(d).returncode != 0:
                fail.append("the start failed after check --repair")
            c = self.kpr("check", d)
            if c.returncode != 0:
                fail.append("check: " + (c.stdout + c.stderr).strip().replace("\n", "; ")[:300])
            now = self.state(d)
            if now != before and now != planted:
                fail.append("the books changed: " + ", ".join(t for t in TABLES if now[t] != planted[t]))
            for t in TABLES:
                p = self.table_file(d, t)
                if p is None or os.path.islink(p):
                    fail.append(f"{t}.dbf is missing or a link")
            # A change now writes the books only.
            self.kpr("archive", d, *WIDE)
            outside_now = {n: open(os.path.join(outside, n), "rb").read() for n in os.listdir(outside)}
            if outside_now != outside_before:
                fail.append("a file outside the data directory changed")
            self.failures += [f"forged: {name}: {f}" for f in fail]
        problems = len(self.failures) - problems_before
        print(f"  {'forged files':<17} {len(cases):>5} cases  {problems} problems  "
              f"{time.monotonic() - t0:.0f} s", flush=True)

    # -- reads that end early in the commands that only read -----------------------
    def readers(self):
        """The commands that only read (dump, check, reports), each with the
        reads of one table or index ending early at several offsets: each
        must fail, or succeed with exactly the output of a run without the
        fault; no table changes, and the books pass the start and the check
        afterwards."""
        t0 = time.monotonic()
        d = os.path.join(self.work, "readers")
        shutil.copytree(self.bases["large"], d)
        self.start(d, check=True)
        # The tables: a report or dump may rebuild an index it could not
        # read (as the program's start re-creates what is missing), never
        # write a table.
        tables = sorted(n for n in os.listdir(d) if n.lower().endswith(".dbf"))
        before = {n: open(os.path.join(d, n), "rb").read() for n in tables}
        commands = [
            ["dump", d, "INC5"], ["dump", d, "EXP5", "--tag", "EDate"], ["check", d],
            ["report", d, "general-ledger", *WIDE, "--format", "txt"],
            ["report", d, "expense-summary", *WIDE, "--format", "tsv"],
            ["report", d, "income-detail", *WIDE, "--format", "txt"],
        ]
        files = ["INC5.dbf", "EXP5.dbf", "ACC.dbf", "FOLDER.dbf", "EDate.ntx", "IncDate.ntx",
                 "INC5.cgp", "KPR1.dbf"]
        runs = failed = 0
        problems_before = len(self.failures)
        for cmd in commands:
            clean = self.kpr(*cmd)
            if clean.returncode != 0:
                self.failures.append(f"readers: {' '.join(cmd[:1] + cmd[2:])} failed without a fault")
                continue
            for name in files:
                path = os.path.join(d, name)
                if not os.path.exists(path):
                    continue
                size = os.path.getsize(path)
                for at in sorted({0, 31, size // 3, size // 2, size - 2}):
                    if not 0 <= at < size:
                        continue
                    runs += 1
                    r = self.kpr(*cmd, plan=f"short:{name}:{at}")
                    what = f"readers: {' '.join(cmd[:1] + cmd[2:3])} with reads of {name} ending at {at}"
                    if r.returncode != 0:
                        failed += 1
                    elif r.stdout != clean.stdout:
                        self.failures.append(what + ": success with another output")
        after = {n: open(os.path.join(d, n), "rb").read() for n in tables}
        changed = [n for n in tables if before.get(n) != after.get(n)]
        if changed:
            self.failures.append("readers: a command that only reads changed " + ", ".join(changed))
        if self.start(d).returncode != 0 or self.kpr("check", d).returncode != 0:
            self.failures.append("readers: the start or the check failed after the faulted reads")
        self.end_read_phase("readers", "read-only", "read faults", runs, failed, problems_before, t0)

    def end_read_phase(self, name, kind, what, runs, failed, problems_before, t0):
        """Adds a phase of faulted reads to the summary and prints its line."""
        problems = len(self.failures) - problems_before
        secs = time.monotonic() - t0
        self.summary.append((name, kind, 0, 0, 0, 0, failed, runs - failed, problems, secs, runs))
        print(f"  {name:<17} {runs:>5} {what}  ({failed} failed, {runs - failed} finished as "
              f"without them)  {problems} problems  {secs:.0f} s", flush=True)


    # -- every read of a command failing, one at a time ----------------------------
    def read_faults(self):
        """Each command (a dump, the check, two reports, an archive) with its
        N-th read failing (EIO) or coming back short, for N over every read
        it makes on small books. Each run either ends as the run without the
        fault did (the same output; the archive the same books), or fails
        with a message that names a file of the books; an archive that fails
        leaves the books as they were or as the archive leaves them, and the
        start and the check pass afterwards."""
        t0 = time.monotonic()
        problems_before = len(self.failures)
        runs = failed = 0
        base = os.path.join(self.work, "read-faults-base")
        shutil.copytree(self.bases["small"], base)
        self.start(base, check=True)
        before = self.state(base)
        names = {n.lower() for n in os.listdir(base)}
        commands = [
            ["dump", None, "INC5"], ["check", None],
            ["report", None, "general-ledger", *WIDE, "--format", "txt"],
            ["report", None, "income-summary", *WIDE, "--format", "tsv"],
            ["archive", None, *WIDE],
        ]
        for template in commands:
            what = template[0] + (" " + template[2] if template[0] in ("dump", "report") else "")
            d = os.path.join(self.work, "read-faults")
            shutil.rmtree(d, ignore_errors=True)
            shutil.copytree(base, d)
            count_file = os.path.join(self.work, "reads.count")
            cmd = [d if a is None else a for a in template]
            clean = self.kpr(*cmd, plan="countreads:" + count_file)
            if clean.returncode != 0:
                self.failures.append(f"read faults: {what} failed without a fault: {clean.stderr[:200]}")
                continue
            after = self.state(d)
            reads = int(open(count_file).read())
            for n in range(1, reads + 1):
                for kind in ("readfail", "readshort"):
                    shutil.rmtree(d)
                    shutil.copytree(base, d)
                    runs += 1
                    r = self.kpr(*cmd, plan=f"{kind}:{n}")
                    where = f"read faults: {what} at {kind}:{n} of {reads}"
                    now = self.state(d)
                    if r.returncode == 0:
                        if r.stdout != clean.stdout or now != after:
                            self.failures.append(where + ": success with another result")
                        continue
                    failed += 1
                    # The check reports what it found on stdout, the others on stderr.
                    said = (r.stdout + r.stderr).lower()
                    named = any(name in said for name in names)
                    if r.returncode != 1 or not named:
                        self.failures.append(f"{where}: exit {r.returncode} without naming a file "
                                             f"of the books: {r.stderr.strip()[:200]}")
                    if self.start(d).returncode != 0 or self.kpr("check", d).returncode != 0:
                        self.failures.append(where + ": the start or the check failed afterwards")
                        continue
                    now = self.state(d)
                    if now != before and now != after:
                        self.failures.append(where + ": the books are neither as before nor as after")
        self.end_read_phase("read faults", "readers", "faulted reads", runs, failed,
                            problems_before, t0)
