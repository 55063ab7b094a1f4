#!/usr/bin/python3
"""Measures the order program's exchange against FTP servers on loopback and prints README's server table.

Run by tools/server-matrix, which installs or unpacks the servers and builds the two programs used here:
the program's own FTP client in send_order (one order; many at once for the concurrency columns; active
and passive data connections) and check_server (the program's exchange as built by default, with an empty order file). Each server runs in
turn in the foreground on a free loopback port, with its own configuration in a temporary folder and TLS
with a test certificate; each is ended by its PID before the next starts.
"""

import argparse
import datetime
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

ORDERS_AT_ONCE = 50
USER = "orders"
PASSWORD = "order-test-2026"
SEED = b"earlier orders\r\n"  # the order file exists before the first order: appends must keep it


def order_record(number):
    """A ten-line order record as the program writes it: code page 1252, CR LF, one blank line after."""
    n = "%02d" % number
    lines = [
        " %0& ORDINE:",
        " %1& 13/12/2026-10:" + n + ":00",
        " %2& 192.168.1." + str(number),
        " %3& Niccolò - Cliente " + n,
        " %4& ",
        " %5&   ",
        " %6& cliente" + n + "@example.com",
        " %7& " + ("PRG03_SI_Word" if number % 2 else "PRG07"),
        " %8& " + "%08X" % (0x1A2B3C00 + number),
        " %9& 6f1c2b3a-4d5e-11ee-8c90-0242ac1200" + n,
    ]
    return ("\r\n".join(lines) + "\r\n\r\n").encode("cp1252")


def account(data, records):
    """How many records the data hold whole and once, and what else is wrong with them."""
    seen = [False] * len(records)
    faults = []
    at = 0
    while at < len(data):
        match = next((i for i, r in enumerate(records) if data.startswith(r, at)), None)
        if match is None:
            faults.append("bytes at %d belong to no whole record" % at)
            break
        if seen[match]:
            faults.append("record %d twice" % (match + 1))
        seen[match] = True
        at += len(records[match])
    kept = sum(seen)
    if kept < len(records):
        faults.append("%d records lost" % (len(records) - kept))
    return kept, faults


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, process, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return False
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return True
        except OSError:
            time.sleep(0.1)
    return False


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Server:
    """One server under test: how to reach it and where its order file lies."""

    def __init__(self, name, version, process, port, order_file, tls, ca, note=""):
        self.name, self.version, self.process, self.port = name, version, process, port
        self.order_file, self.tls, self.ca, self.note = order_file, tls, ca, note

    def stop(self):
        """Ends the server and every session process that it forked: they share its process group."""
        group = self.process.pid
        try:
            os.killpg(group, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            pass
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                os.killpg(group, 0)
            except ProcessLookupError:
                break
            time.sleep(0.1)
        else:
            try:
                os.killpg(group, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.process.poll() is None:
            self.process.wait(5)


class Matrix:
    def __init__(self, arguments):
        self.a = arguments
        self.work = tempfile.mkdtemp(prefix="server-matrix-")
        os.chmod(self.work, 0o755)
        self.pki = os.path.join(self.work, "pki")
        subprocess.run([os.path.join(arguments.top, "tools/make-test-certs"), self.pki], check=True)
        self.ca = os.path.join(self.pki, "ca.pem")
        self.cert = os.path.join(self.pki, "localhost.pem")
        self.key = os.path.join(self.pki, "localhost.key")
        self.ftp_uid = int(subprocess.run(["id", "-u", "ftp"], capture_output=True, text=True).stdout or 65534)
        self.ftp_gid = int(subprocess.run(["id", "-g", "ftp"], capture_output=True, text=True).stdout or 65534)
        self.next_record = 1

    def folder(self, name):
        """An order root for a server: <root>/localhost/xLomberkAcq.txt holding SEED, the account's."""
        root = os.path.join(self.work, name, "root")
        os.makedirs(os.path.join(root, "localhost"))
        order_file = os.path.join(root, "localhost", "xLomberkAcq.txt")
        with open(order_file, "wb") as f:
            f.write(SEED)
        for path in (os.path.join(root, "localhost"), order_file):
            os.chown(path, self.ftp_uid, self.ftp_gid)
        return os.path.join(self.work, name), root, order_file

    # The servers.

    def pyftpdlib(self):
        base, root, order_file = self.folder("pyftpdlib")
        process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(self.a.top, "tools/ftp_server.py"), "--port", "0", "--root", root,
             "--user", USER, "--password", PASSWORD, "--tls-cert", self.cert, "--tls-key", self.key,
             "--tls", "optional"], stdout=subprocess.PIPE, text=True, start_new_session=True)
        line = process.stdout.readline()
        port = int(line.split()[-1]) if line.startswith("listening on") else 0
        version = package_version("python3-pyftpdlib")
        return Server("pyftpdlib " + version + " (the demo server, tools/ftp_server.py)", version, process, port,
                      order_file, "optional", self.ca)

    def vsftpd(self):
        base = os.path.join(self.work, "vsftpd")
        os.makedirs(base)
        shutil.copytree(self.pki, os.path.join(base, "pki"))
        port = free_port()
        process = subprocess.Popen([os.path.join(self.a.top, "tools/recommended-vsftpd"), "--work", base,
                                    "--port", str(port), "--password", PASSWORD], start_new_session=True)
        wait_listening(port, process)
        order_file = os.path.join(base, "srv/orders/localhost/xLomberkAcq.txt")
        with open(order_file, "ab") as f:
            f.write(SEED)
        version = package_version("vsftpd")
        return Server("vsftpd " + version + " (server/vsftpd/, the recommended set-up)", version, process, port,
                      order_file, "required", self.ca)

    def proftpd(self, store_restart):
        name = "proftpd-restart" if store_restart else "proftpd"
        base, root, order_file = self.folder(name)
        port = free_port()
        hashed = sha512_crypt(PASSWORD)
        with open(os.path.join(base, "passwd"), "w") as f:
            f.write("%s:%s:%d:%d::%s:/bin/false\n" % (USER, hashed, self.ftp_uid, self.ftp_gid, root))
        os.chmod(os.path.join(base, "passwd"), 0o600)
        with open(os.path.join(base, "group"), "w") as f:
            f.write("orders:x:%d:\n" % self.ftp_gid)
        modules = os.path.join(self.a.unpacked, "usr/lib/proftpd")
        config = os.path.join(base, "proftpd.conf")
        with open(config, "w") as f:
            f.write(f"""ServerName "server matrix"
ServerType standalone
Port {port}
DefaultAddress 127.0.0.1
SocketBindTight on
UseIPv6 off
User nobody
Group nogroup
PidFile {base}/proftpd.pid
ScoreboardFile {base}/proftpd.scoreboard
SystemLog {base}/proftpd.log
WtmpLog off
UseReverseDNS off
MaxInstances 200
ModulePath {modules}
<IfModule mod_dso.c>
  LoadModule mod_tls.c
</IfModule>
<IfModule mod_delay.c>
  DelayEngine off
</IfModule>
AuthOrder mod_auth_file.c
AuthUserFile {base}/passwd
AuthGroupFile {base}/group
RequireValidShell off
DefaultRoot ~
TLSEngine on
TLSRequired off
TLSProtocol TLSv1.2 TLSv1.3
TLSECCertificateFile {self.cert}
TLSECCertificateKeyFile {self.key}
TLSVerifyClient off
TLSLog {base}/tls.log
{"AllowStoreRestart on" if store_restart else ""}
""")
        program = os.path.join(self.a.unpacked, "usr/sbin/proftpd")
        process = subprocess.Popen([program, "-n", "-q", "-c", config], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        wait_listening(port, process)
        version = self.a.versions["proftpd-core"]
        label = "proftpd " + version + (", `AllowStoreRestart on`" if store_restart else ", its defaults")
        return Server(label, version, process, port, order_file, "optional", self.ca)

    def pure_ftpd(self):
        base, root, order_file = self.folder("pure-ftpd")
        port = free_port()
        bin_dir = os.path.join(self.a.unpacked, "usr")
        passwd = os.path.join(base, "pureftpd.passwd")
        database = os.path.join(base, "pureftpd.pdb")
        # pure-pw hashes with argon2id at a cost of about 4 s of CPU per login on this machine, so that fifty
        # logins at once would time out before any order is sent; a SHA-512 crypt hash, which pure-ftpd
        # takes as well, measures the appends instead.
        with open(passwd, "w") as f:
            f.write("%s:%s:%d:%d::%s/./::::::::::::\n" % (USER, sha512_crypt(PASSWORD), self.ftp_uid,
                                                          self.ftp_gid, root))
        subprocess.run([os.path.join(bin_dir, "bin/pure-pw"), "mkdb", database, "-f", passwd], check=True)
        process = subprocess.Popen(
            [os.path.join(bin_dir, "sbin/pure-ftpd"), "-S", "127.0.0.1,%d" % port, "-4", "-l",
             "puredb:" + database, "-E", "-A", "-H", "-u", "1", "-c", "200", "-C", "200", "-Y", "1", "-2",
             "%s,%s" % (self.cert, self.key)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        wait_listening(port, process)
        version = self.a.versions["pure-ftpd"]
        return Server("pure-ftpd " + version, version, process, port, order_file, "optional", self.ca)

    # The measurements, each with the program's own client.

    def send(self, server, directory, record, tls, extra=()):
        """One order through send_order; (went through, what it said, the lines it printed)."""
        local = os.path.join(self.work, "order-%d.txt" % self.next_record)
        self.next_record += 1
        with open(local, "wb") as f:
            f.write(record)
        command = [self.a.send_order, "--port", str(server.port), "--user", USER, "--password", PASSWORD,
                   "--file", local, "--directory", directory, "--timeout", "20"]
        if tls:
            command += ["--ca", server.ca]
        result = subprocess.run(command + list(extra), capture_output=True, text=True, timeout=120)
        return (result.returncode == 0, result.stderr.strip().removeprefix("send_order: "),
                result.stdout.splitlines())

    def designed_change_dir(self, server):
        """The reply to the empty "CWD " of the program's exchange, from check_server."""
        tls = "required" if server.tls == "required" else "off"
        result = subprocess.run([self.a.check_server, "--host", "localhost", "--port", str(server.port), "--user",
                                 USER, "--password", PASSWORD, "--tls", tls, "--ca", server.ca, "--timeout", "20"],
                                capture_output=True, text=True, timeout=120)
        lines = result.stdout.splitlines()
        for i, line in enumerate(lines):
            if line == "-> CWD " and i + 1 < len(lines) and lines[i + 1].startswith("<- "):
                reply = lines[i + 1][3:]
                return ("accepted (`%s`)" if reply[:1] in "123" else "**refused** (`%s`)") % reply
        return "not reached: " + (lines[-1] if lines else result.stderr.strip())

    def directory_and_append(self, server, tls):
        """The first folder value whose "CWD" the server takes, and how an order then arrives:
        (value or None, its text, the append's text, whether the append went through byte for byte)."""
        tried = []
        for directory in ("", ".", "/"):
            record = order_record(90 + len(tried))
            before = read(server.order_file)
            ok, said, _ = self.send(server, directory, record, tls)
            shown = "empty (the design)" if directory == "" else "`%s`" % directory
            if ok:
                if read(server.order_file) == before + record:
                    return directory, shown, "byte for byte, onto the existing file", True
                return directory, shown, "went through, but the file holds other bytes", False
            if not said.startswith("CWD: "):
                return directory, shown, "**refused**: `%s`" % said, False
            tried.append("`CWD %s`: %s" % (directory, said[5:]))
        return None, "none: " + "; ".join(tried), "-", False

    def at_once(self, server, directory, tls, data="active"):
        """Orders sent at the same moment: (records kept, faults, seconds)."""
        records = [order_record(n) for n in range(1, ORDERS_AT_ONCE + 1)]
        before = read(server.order_file)
        started = time.monotonic()
        senders = []
        for n, record in enumerate(records, 1):
            local = os.path.join(self.work, "at-once-%d.txt" % n)
            with open(local, "wb") as f:
                f.write(record)
            command = [self.a.send_order, "--port", str(server.port), "--user", USER, "--password", PASSWORD,
                       "--file", local, "--directory", directory, "--data", data, "--wait-for-go", "--timeout", "60"]
            if tls:
                command += ["--ca", server.ca]
            senders.append(subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE, text=True))
        for sender in senders:  # each says "ready" once logged in, or ends
            sender.stdout.readline()
        for sender in senders:
            try:
                sender.stdin.write("go\n")
                sender.stdin.close()
            except BrokenPipeError:
                pass
        told_success = 0
        errors = {}
        for sender in senders:
            try:
                sender.wait(120)
            except subprocess.TimeoutExpired:
                sender.kill()
                sender.wait()
            told_success += sender.returncode == 0
            if sender.returncode != 0:
                error = sender.stderr.read().strip().removeprefix("send_order: ")
                errors[error] = errors.get(error, 0) + 1
            sender.stdout.close()
            sender.stderr.close()
        seconds = time.monotonic() - started
        after = read(server.order_file)
        if not after.startswith(before):
            return 0, ["the earlier orders were changed"], told_success, seconds
        kept, faults = account(after[len(before):], records)
        faults += ["%d senders: %s" % (count, error) for error, count in errors.items()]
        return kept, faults, told_success, seconds

    def tls_reuse(self, server, directory):
        if directory is None:
            return "-"
        ok, said, _ = self.send(server, directory, order_record(80), True)
        if not ok:
            return "fails: " + said
        ok, said, _ = self.send(server, directory, order_record(81), True, ["--no-session-reuse"])
        return "yes; session reuse **required** (`%s`)" % said.split(": ", 1)[-1] if not ok else \
            "yes; session reuse not required"

    def passive(self, server, directory):
        """An order with passive data connections, over TLS, through the program's own client: the passive
        command that the server took (the client asks "PASV" only where "EPSV" is not known) and whether the
        order arrived byte for byte."""
        if directory is None:
            return "-"
        record = order_record(70)
        before = read(server.order_file)
        ok, said, exchange = self.send(server, directory, record, True, ["--data", "passive", "--show-exchange"])
        if not ok:
            return "**fails**: `%s`" % said
        asked = [line[3:] for line in exchange if line in ("-> EPSV", "-> PASV")]
        taken = asked[-1] if asked else "?"
        if len(asked) > 1:
            taken += " (`EPSV` unknown)"
        arrived = "byte for byte" if read(server.order_file) == before + record else "**the file holds other bytes**"
        return "%s, %s" % (taken, arrived)


def sha512_crypt(password):
    return subprocess.run(["openssl", "passwd", "-6", "-stdin"], input=password, capture_output=True, text=True,
                          check=True).stdout.strip()


def package_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True,
                          text=True).stdout.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--top", required=True)
    parser.add_argument("--send-order", required=True)
    parser.add_argument("--check-server", required=True)
    parser.add_argument("--unpacked", required=True, help="root of the unpacked proftpd and pure-ftpd packages")
    parser.add_argument("--version", action="append", default=[], metavar="PACKAGE=VERSION")
    arguments = parser.parse_args()
    arguments.versions = dict(v.split("=", 1) for v in arguments.version)

    matrix = Matrix(arguments)
    rows, details = [], []
    starters = [("pyftpdlib", matrix.pyftpdlib), ("vsftpd", matrix.vsftpd),
                ("proftpd", lambda: matrix.proftpd(False)), ("proftpd", lambda: matrix.proftpd(True)),
                ("pure-ftpd", matrix.pure_ftpd)]
    started = time.monotonic()
    try:
        for _, start in starters:
            server = start()
            try:
                print("measuring: %s on 127.0.0.1:%d" % (server.name, server.port), file=sys.stderr, flush=True)
                cwd = matrix.designed_change_dir(server)
                clear_ok = server.tls != "required"
                directory, directory_text, append, append_ok = matrix.directory_and_append(server, not clear_ok)
                if not append_ok:
                    directory = None
                cells = []
                for tls, data in ((False, "active"), (True, "active"), (True, "passive")):
                    if directory is None or (not tls and not clear_ok):
                        cells.append("-" if directory is None else "- (TLS required)")
                        continue
                    kept, faults, told, seconds = matrix.at_once(server, directory, tls, data)
                    cell = "%d of %d" % (kept, ORDERS_AT_ONCE)
                    if kept < ORDERS_AT_ONCE or faults:
                        # A sender told of an error may try again; one told of success never will.
                        silent = max(0, told - kept)
                        cell = "**%s**: %d lost silently (their senders were told of success)" % (cell, silent)
                        if told < ORDERS_AT_ONCE:
                            cell += ", %d senders told of an error" % (ORDERS_AT_ONCE - told)
                    cells.append(cell)
                    details.append("%s, %s, %s: %d of %d kept in %.1f s%s" % (
                        server.name, "TLS" if tls else "clear text", data, kept, ORDERS_AT_ONCE, seconds,
                        ("; " + "; ".join(faults)) if faults else ""))
                reuse = matrix.tls_reuse(server, directory)
                passive = matrix.passive(server, directory)
                rows.append([server.name, cwd, directory_text, append] + cells + [reuse, passive])
            finally:
                server.stop()
    finally:
        shutil.rmtree(matrix.work, ignore_errors=True)

    header = ["server", "the designed empty `CWD `", "folder value that works", "append",
              "50 orders at once, clear text", "50 orders at once, TLS", "50 orders at once, TLS, passive", "TLS",
              "passive mode, TLS"]
    print("Measured %s by `tools/server-matrix` on Debian %s, %s, in %.0f s:" % (
        datetime.date.today().isoformat(), read("/etc/debian_version").decode().strip(),
        "loopback", time.monotonic() - started))
    print()
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()
    for line in details:
        print("- " + line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
