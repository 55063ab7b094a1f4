#!/usr/bin/python3
"""Local FTP server for the tests, the benchmark and the demo.

One account whose rights are only to change directory and to append ("ea"): it can neither list, read,
delete nor store over a file. Prints "listening on <port>" on stdout once it accepts connections, so
callers may ask for port 0 and read the port that the system chose. Ends cleanly on SIGTERM or Ctrl-C.

With --tls-cert and --tls-key it speaks FTP over TLS (RFC 4217, explicit "AUTH TLS") through pyftpdlib's
TLS handler, which needs Debian's python3-openssl. --tls required (the default then) refuses the login
and every data connection without protection; --tls optional lets plain clients in as well.

Run it with Debian's /usr/bin/python3, which sees the python3-pyftpdlib package.
"""

import argparse
import logging
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=0, help="port to listen on; 0 picks a free one")
    parser.add_argument("--root", required=True, help="home directory of the account")
    parser.add_argument("--user", required=True, help="account name")
    parser.add_argument("--password", required=True, help="account password")
    parser.add_argument("--perm", default="ea",
                        help="rights of the account in pyftpdlib letters (default ea: change directory, append)")
    parser.add_argument("--folder", action="append", default=[],
                        help="folder to create below the root, e.g. the host name that names the order folder")
    parser.add_argument("--extra-user", action="append", default=[], metavar="USER:PASSWORD:PERM",
                        help="a further account on the same root")
    parser.add_argument("--tls-cert", help="PEM certificate chain of the server: turns on FTP over TLS")
    parser.add_argument("--tls-key", help="PEM private key of --tls-cert")
    parser.add_argument("--tls", choices=("required", "optional"), default="required",
                        help="with a certificate: whether clients must use TLS (default required)")
    parser.add_argument("--tls-session-reuse", choices=("required", "any"), default="any",
                        help="required: refuse a protected data connection that does not resume the "
                             "control connection's TLS session, with 522 as vsftpd does (default any)")
    parser.add_argument("--data-via", type=int, metavar="PORT",
                        help="for tests: open active data connections to this loopback port (a recording "
                             "relay) instead of the address in PORT")
    parser.add_argument("--permit-foreign-addresses", action="store_true",
                        help="for tests: accept a PORT that names another address than the client's (no "
                             "bounce protection), as some servers do")
    parser.add_argument("--active-timeout", type=float, metavar="SECONDS",
                        help="how long an active data connection may take to connect (pyftpdlib: 30)")
    parser.add_argument("--masquerade-address", metavar="ADDRESS",
                        help="for tests: the address to name in PASV replies, as a server behind its own "
                             "router names its public (or a wrong, private) address")
    parser.add_argument("--no-epsv", action="store_true",
                        help="for tests: answer EPSV as an unknown command, as servers without RFC 2428 do")
    parser.add_argument("--passive-ports", metavar="LOW-HIGH",
                        help="the range of ports to listen on for passive data connections")
    parser.add_argument("--port-file", metavar="FILE",
                        help="also write the port into FILE once listening, for a caller that cannot read "
                             "this program's output (a Windows test under Wine)")
    parser.add_argument("--while-exists", metavar="FILE",
                        help="end when FILE no longer exists or the parent process ends, for a caller that "
                             "cannot signal this program")
    parser.add_argument("--verbose", action="store_true", help="log every command on stderr")
    return parser.parse_args()


def make_handler(arguments):
    if not arguments.tls_cert:
        base = FTPHandler
    else:
        from OpenSSL import SSL
        from OpenSSL._util import lib as openssl
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class DataHandler(TLS_DTPHandler):
            def handle_ssl_established(self):
                # A data connection that does not resume the control connection's session could come
                # from anyone who saw the port go by.
                if arguments.tls_session_reuse == "required" and not openssl.SSL_session_reused(self.socket._ssl):
                    self.cmd_channel.respond("522 SSL connection failed: session reuse required")
                    self.cmd_channel.log("TLS data connection without session reuse refused")
                    self._error = True
                    self.close()

        class TlsHandler(TLS_FTPHandler):
            dtp_handler = DataHandler

        TlsHandler.certfile = arguments.tls_cert
        TlsHandler.keyfile = arguments.tls_key or arguments.tls_cert
        TlsHandler.tls_control_required = arguments.tls == "required"
        TlsHandler.tls_data_required = arguments.tls == "required"
        TlsHandler.ssl_options = SSL.OP_NO_SSLv2 | SSL.OP_NO_SSLv3 | SSL.OP_NO_COMPRESSION
        base = TlsHandler

    class DataPortHandler(base):
        permit_foreign_addresses = arguments.permit_foreign_addresses
        masquerade_address = arguments.masquerade_address
        if arguments.active_timeout is not None:
            class active_dtp(base.active_dtp):
                timeout = arguments.active_timeout
        if arguments.no_epsv:
            proto_cmds = {name: value for name, value in base.proto_cmds.items() if name != "EPSV"}
        if arguments.passive_ports:
            low, high = (int(port) for port in arguments.passive_ports.split("-"))
            passive_ports = range(low, high + 1)

    base = DataPortHandler
    if arguments.data_via is None:
        return base

    class RelayedHandler(base):
        def _make_eport(self, ip, port):
            super()._make_eport("127.0.0.1", arguments.data_via)

    return RelayedHandler


def main():
    arguments = parse_arguments()
    logging.basicConfig(stream=sys.stderr, level=logging.INFO if arguments.verbose else logging.WARNING)

    root = os.path.abspath(arguments.root)
    os.makedirs(root, exist_ok=True)
    for folder in arguments.folder:
        os.makedirs(os.path.join(root, folder), exist_ok=True)

    authorizer = DummyAuthorizer()
    authorizer.add_user(arguments.user, arguments.password, root, perm=arguments.perm)
    for extra in arguments.extra_user:
        user, password, perm = extra.rsplit(":", 2)
        authorizer.add_user(user, password, root, perm=perm)

    handler = make_handler(arguments)
    handler.authorizer = authorizer
    handler.banner = "FTP server ready."

    # One thread per connection: pyftpdlib's single-threaded server, with fifty customers ordering at once,
    # left a few of their connections unserved (a command or a data connection never answered) until the
    # customers' waits ran out and the orders were lost.
    server = ThreadedFTPServer((arguments.host, arguments.port), handler)

    def stop(_signal_number, _frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    port = server.socket.getsockname()[1]
    if arguments.port_file:
        with open(arguments.port_file + ".part", "w") as out:
            out.write("%d\n" % port)
        os.replace(arguments.port_file + ".part", arguments.port_file)
    print("listening on %d" % port, flush=True)
    if arguments.while_exists:
        # Ends with its lifeline file, or when the program that started it is gone without removing it.
        parent = os.getppid()
        try:
            while os.path.exists(arguments.while_exists) and os.getppid() == parent:
                server.serve_forever(timeout=0.2, blocking=False, handle_exit=False)
        except (KeyboardInterrupt, SystemExit):
            pass
        finally:
            server.close_all()
        return 0
    # serve_forever closes every connection when SystemExit or KeyboardInterrupt ends it.
    server.serve_forever(handle_exit=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
