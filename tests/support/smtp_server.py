"""A real SMTP server for the tests: aiosmtpd on the loopback, offering AUTH LOGIN (and PLAIN)
over plain TCP, or with STARTTLS or implicit TLS, with aiosmtpd's stock LOGIN challenges
("User Name", "Password").

Usage (Debian's python3-aiosmtpd is seen only by Debian's own interpreter):

    /usr/bin/python3 tests/support/smtp_server.py --port P --user U --password W \
        --maildir DIR [--ready-file F] [--host 127.0.0.1] [--refuse-messages] [--pipelining]
        [--hold-data-reply SECONDS]
        [--tls starttls|implicit --tls-dir DIR [--certificate KIND] [--tls-max-version 1.1|1.2]
         [--tls-ciphers LIST] [--ca-dir DIR]]

  --port 0       picks a free port; the port in use is reported as below.
  --user/--password
                 the one account that AUTH accepts; anything else gets 535. Test values only:
                 the command line of a process is visible to every user of the machine.
  --maildir DIR  created if missing. For every accepted message N (0001, 0002, ...):
                   DIR/N.eml   the message bytes as received after DATA, dot-stuffing removed,
                               line ends exactly as they came (CRLF), the final CRLF included;
                   DIR/N.body  the body as Python's email parser decodes it by its
                               Content-Transfer-Encoding (base64 decoded, 8bit as it came);
                   DIR/N.summary  UTF-8 lines "<field> <value>": "mail_from", "rcpt_to"
                               (one line per recipient), "login", "header" (one line per
                               header name, in order) and "subject" (decoded with
                               email.header; no line when the mail has none); in a value a
                               backslash is written as two, a line feed as a backslash and
                               "n", a carriage return as a backslash and "r".
                 N.summary is written after N.eml and N.body, each to a temporary name and
                 then renamed, so a reader that sees N.summary sees all three complete.
                 DIR/events.log gets one line per event, in order: "<peer port> connect",
                 "... auth-ok <user>", "... auth-fail <user>", "... message N",
                 "... refused", "... quit", "... disconnect", and with --tls
                 "... tls <version>" ("tls TLSv1.3") once a session's TLS is up: right after
                 "connect" for implicit TLS, after STARTTLS otherwise; and "- sni <name>" (or
                 "- sni -" when the client sent none) when a TLS handshake reads the client's
                 server name indication, exactly as it came.
  --pipelining   offers PIPELINING (RFC 2920) in the EHLO reply.
  --refuse-messages
                 answers every message with "554 5.6.0 Message refused" after its data, and
                 keeps none of them (the session up to that point is normal).
  --hold-data-reply SECONDS
                 a slow relay: the reply to a message's data goes out only SECONDS after the
                 data has arrived (events.log gets "... holding" then); the session is normal
                 otherwise.
  --ready-file F once listening, the port number and a newline are written to F (temporary name,
                 then renamed); "ready <port>" is printed on stdout as well.
  --stop-file F  the server stops once F exists, and writes F + ".done" when it has. For a parent
                 that cannot send signals: a Windows test program under Wine starts this server
                 as a Unix process, and gets no handle of it.
  --tls starttls the server offers STARTTLS and is hardened the usual way: it refuses every
                 command but EHLO, HELO, NOOP, QUIT and STARTTLS before TLS, and offers AUTH only
                 inside TLS.
  --tls implicit TLS from the first byte (as on the submission port 465), AUTH inside it.
  --tls-dir DIR  with --tls: where the certificates are made (openssl, at start), created if
                 missing. DIR/ca.pem is a certificate authority of this server's own, the one a
                 client is to trust; the server's certificate is for "relay.test" and 127.0.0.1
                 and chains to it, unless --certificate says otherwise.
  --certificate KIND
                 what the server shows: trusted (the default), self-signed (its own, not from
                 DIR/ca.pem), wrong-host (from DIR/ca.pem, for "other.test" and 192.0.2.1 with
                 "relay.test" only as its common name), expired (from DIR/ca.pem, for relay.test,
                 no longer valid), common-name-only (from DIR/ca.pem, "relay.test" as its common
                 name and no subject alternative names); and with an RSA key instead of an
                 elliptic-curve one, each from DIR/ca.pem for the relay's names: rsa (2048 bits,
                 for signing and key encipherment, the usual RSA server certificate), weak-rsa
                 (the same with 1024 bits; the server itself then takes keys of any size),
                 rsa-key-encipherment (2048 bits, its key usage keyEncipherment only),
                 rsa-key-agreement (2048 bits, keyAgreement only).
  --ca-dir DIR   with --tls: the certificate authority is DIR/ca.pem with its key DIR/ca.key,
                 made beforehand (copied into the --tls-dir), instead of one made at start.
  --tls-max-version 1.1|1.2
                 the newest TLS version the server speaks (it then also speaks the old ones).
  --tls-ciphers LIST
                 the only TLS 1.2 (and older) cipher suites the server takes, in OpenSSL's names
                 ("AES128-GCM-SHA256" for RSA key transport).

SIGTERM or SIGINT stops the server, and so does the end of the process that started it (the
server is then an orphan); it exits with status 0.
"""

import argparse
import asyncio
import email.header
import email.parser
import email.policy
import os
import secrets
import signal
import logging
import ssl
import shutil
import subprocess
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def write_atomically(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


def escape_value(value):
    # One value per line: the line ends of a value (a decoded subject may hold them) are escaped.
    return value.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")


def decode_subject(raw_value):
    # Folding whitespace between encoded words is not part of the text (RFC 2047, section 6.2).
    unfolded = raw_value.replace("\r\n", "").replace("\n", "")
    words = email.header.decode_header(unfolded)
    try:
        return str(email.header.make_header(words))
    except UnicodeDecodeError:
        # Bytes that are not in the charset their word names (a reply address in a Windows code
        # page inside a subject labelled UTF-8) come back as U+FFFD, not as a refused message.
        return "".join(text.decode(charset or "ascii", errors="replace") if isinstance(text, bytes) else text
                       for text, charset in words)


# Absolute: under Wine the PATH this process inherits is a Windows one.
OPENSSL = "/usr/bin/openssl"

# The names of a certificate that is right for the relay the tests aim at.
RELAY_NAMES = "DNS:relay.test,IP:127.0.0.1"


def openssl(*args):
    subprocess.run([OPENSSL, *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def write_config(path, lines):
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


# The server's key and its key usage, for each kind of certificate that does not have the default
# (an elliptic-curve key for signing).
RSA_KINDS = {
    "rsa": (2048, "digitalSignature, keyEncipherment"),
    "weak-rsa": (1024, "digitalSignature, keyEncipherment"),
    "rsa-key-encipherment": (2048, "keyEncipherment"),
    "rsa-key-agreement": (2048, "keyAgreement"),
}


def make_certificates(directory, kind, ca_dir=None):
    """Makes DIR/ca.pem (with its key) and the server's DIR/server.pem and DIR/server.key as
    --certificate KIND says. Every file comes from configurations written here, so the system's
    openssl.cnf changes nothing. Elliptic-curve keys: made in milliseconds; RSA keys for the kinds
    that ask for them."""
    os.makedirs(directory, exist_ok=True)
    path = lambda name: os.path.join(directory, name)
    new_key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"]
    rsa_bits, key_usage = RSA_KINDS.get(kind, (None, "digitalSignature"))
    server_key = ["-newkey", f"rsa:{rsa_bits}", "-nodes"] if rsa_bits else new_key
    serial = lambda: "0x" + secrets.token_hex(8)

    write_config(path("ca.cnf"), [
        "[req]", "prompt = no", "distinguished_name = dn", "x509_extensions = ca",
        "[dn]", "CN = Test Relay CA",
        "[ca]", "basicConstraints = critical, CA:TRUE", "keyUsage = critical, keyCertSign, cRLSign",
        "subjectKeyIdentifier = hash"])
    if ca_dir:
        for name in ("ca.pem", "ca.key"):
            shutil.copyfile(os.path.join(ca_dir, name), path(name))
    else:
        openssl("req", "-x509", "-config", path("ca.cnf"), *new_key, "-keyout", path("ca.key"),
                "-out", path("ca.pem"), "-days", "2", "-set_serial", serial())

    names = {"self-signed": RELAY_NAMES, "expired": RELAY_NAMES,
             "wrong-host": "DNS:other.test,IP:192.0.2.1", "common-name-only": None}.get(kind, RELAY_NAMES)
    write_config(path("server.cnf"), [
        "[req]", "prompt = no", "distinguished_name = dn", "[dn]", "CN = relay.test"])
    write_config(path("server.ext"), [
        "basicConstraints = CA:FALSE", f"keyUsage = critical, {key_usage}",
        "extendedKeyUsage = serverAuth"] + ([f"subjectAltName = {names}"] if names else []))
    openssl("req", "-new", "-config", path("server.cnf"), *server_key, "-keyout", path("server.key"),
            "-out", path("server.csr"))
    # Expired: valid from now until a day ago, so it has run out whatever the clock says.
    days = "-1" if kind == "expired" else "2"
    signer = (["-signkey", path("server.key")] if kind == "self-signed"
              else ["-CA", path("ca.pem"), "-CAkey", path("ca.key")])
    openssl("x509", "-req", "-in", path("server.csr"), *signer, "-set_serial", serial(),
            "-days", days, "-extfile", path("server.ext"), "-out", path("server.pem"))


def make_tls_context(directory, kind, max_version, ciphers, on_server_name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    # Old versions and small keys need OpenSSL's lowest security level, before the key is loaded.
    lowest_level = max_version == "1.1" or kind == "weak-rsa"
    if ciphers or lowest_level:
        context.set_ciphers((ciphers or "DEFAULT") + (":@SECLEVEL=0" if lowest_level else ""))
    context.load_cert_chain(os.path.join(directory, "server.pem"), os.path.join(directory, "server.key"))
    if max_version == "1.1":
        # Python and OpenSSL refuse these old versions unless told otherwise, warnings included.
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            context.minimum_version = ssl.TLSVersion.TLSv1
            context.maximum_version = ssl.TLSVersion.TLSv1_1
    elif max_version == "1.2":
        context.maximum_version = ssl.TLSVersion.TLSv1_2
    context.sni_callback = lambda ssl_object, server_name, original: on_server_name(server_name)
    return context


def tls_version(ssl_object):
    return ssl_object.version() if ssl_object is not None else "unknown"


class Mailbox:
    def __init__(self, maildir, user, password, refuse_messages, pipelining=False, hold_data_reply=0.0):
        self.maildir = maildir
        self.refuse_messages = refuse_messages
        self.pipelining = pipelining
        self.hold_data_reply = hold_data_reply
        self.user = user.encode()
        self.password = password.encode()
        self.count = 0
        self.events = open(os.path.join(maildir, "events.log"), "a", buffering=1)

    def event(self, session, text):
        port = session.peer[1] if session and session.peer else "-"
        self.events.write(f"{port} {text}\n")

    # With this hook aiosmtpd hands over its EHLO reply lines and sends what it returns; the hook
    # must record the client's name itself. aiosmtpd reads commands one at a time from its
    # stream, so it serves pipelined commands as they are; it only does not say so by itself.
    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if self.pipelining:
            responses.insert(len(responses) - 1, "250-PIPELINING")
        return responses

    # aiosmtpd calls this for AUTH LOGIN and AUTH PLAIN alike.
    def authenticate(self, server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        login = auth_data.login.decode(errors="replace")
        ok = auth_data.login == self.user and auth_data.password == self.password
        self.event(session, ("auth-ok " if ok else "auth-fail ") + login)
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

    async def handle_DATA(self, server, session, envelope):
        if self.hold_data_reply > 0:
            self.event(session, "holding")
            await asyncio.sleep(self.hold_data_reply)
        if self.refuse_messages:
            self.event(session, "refused")
            return "554 5.6.0 Message refused"
        self.count += 1
        name = f"{self.count:04d}"
        raw = envelope.original_content
        parsed = email.parser.BytesParser(policy=email.policy.compat32).parsebytes(raw)
        login = ""
        if session.auth_data is not None and isinstance(session.auth_data, LoginPassword):
            login = session.auth_data.login.decode(errors="replace")
        summary = [("mail_from", envelope.mail_from)]
        summary += [("rcpt_to", recipient) for recipient in envelope.rcpt_tos]
        summary.append(("login", login))
        summary += [("header", name) for name in parsed.keys()]
        if parsed["Subject"] is not None:
            summary.append(("subject", decode_subject(parsed["Subject"])))
        write_atomically(os.path.join(self.maildir, name + ".eml"), raw)
        write_atomically(os.path.join(self.maildir, name + ".body"),
                         parsed.get_payload(decode=True) or b"")
        write_atomically(os.path.join(self.maildir, name + ".summary"),
                         "".join(f"{field} {escape_value(value)}\n" for field, value in summary).encode())
        self.event(session, "message " + name)
        return "250 OK"

    # aiosmtpd calls this once the STARTTLS handshake is done; True lets the session go on.
    def handle_STARTTLS(self, server, session, envelope):
        self.event(session, "tls " + tls_version(session.ssl.get("ssl_object") if session.ssl else None))
        return True

    async def handle_QUIT(self, server, session, envelope):
        self.event(session, "quit")
        return "221 Bye"


class RecordingSMTP(SMTP):
    def __init__(self, mailbox, **kwargs):
        super().__init__(mailbox, **kwargs)
        self.mailbox = mailbox

    def connection_made(self, transport):
        # Called again, with the TLS transport, when STARTTLS has succeeded.
        starttls_done = self._original_transport is not None
        super().connection_made(transport)
        if not starttls_done:
            self.mailbox.event(self.session, "connect")
            implicit = transport.get_extra_info("ssl_object")
            if implicit is not None:
                self.mailbox.event(self.session, "tls " + tls_version(implicit))

    def connection_lost(self, error):
        self.mailbox.event(self.session, "disconnect")
        super().connection_lost(error)


async def serve(args):
    os.makedirs(args.maildir, exist_ok=True)
    mailbox = Mailbox(args.maildir, args.user, args.password, args.refuse_messages, args.pipelining,
                      args.hold_data_reply)
    loop = asyncio.get_running_loop()

    tls_context = None
    if args.tls:
        make_certificates(args.tls_dir, args.certificate, args.ca_dir)
        tls_context = make_tls_context(args.tls_dir, args.certificate, args.tls_max_version, args.tls_ciphers,
                                       lambda name: mailbox.event(None, "sni " + (name if name is not None else "-")))
    starttls = args.tls == "starttls"

    def make_protocol():
        return RecordingSMTP(mailbox, hostname="smtp.test", authenticator=mailbox.authenticate,
                             auth_require_tls=starttls, auth_required=False,
                             tls_context=tls_context if starttls else None,
                             require_starttls=starttls, loop=loop)

    server = await loop.create_server(make_protocol, host=args.host, port=args.port,
                                      ssl=tls_context if args.tls == "implicit" else None)
    port = server.sockets[0].getsockname()[1]
    if args.ready_file:
        write_atomically(args.ready_file, f"{port}\n".encode())
    print(f"ready {port}", flush=True)

    stopped = asyncio.Event()
    for signum in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(signum, stopped.set)
    parent = os.getppid()

    async def watch():
        while not stopped.is_set():
            if os.getppid() != parent or (args.stop_file and os.path.exists(args.stop_file)):
                stopped.set()
            await asyncio.sleep(0.02)

    watcher = asyncio.create_task(watch())
    await stopped.wait()
    server.close()
    await server.wait_closed()
    await watcher
    mailbox.events.close()
    if args.stop_file:
        write_atomically(args.stop_file + ".done", b"")


def main():
    # aiosmtpd itself sets the deprecated Session.login_data and logs a warning each time; that
    # is noise in a test's output. Errors still show.
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--maildir", required=True)
    parser.add_argument("--ready-file")
    parser.add_argument("--refuse-messages", action="store_true")
    parser.add_argument("--pipelining", action="store_true")
    parser.add_argument("--hold-data-reply", type=float, default=0.0)
    parser.add_argument("--stop-file")
    parser.add_argument("--tls", choices=["starttls", "implicit"])
    parser.add_argument("--tls-dir")
    parser.add_argument("--ca-dir")
    parser.add_argument("--certificate", default="trusted",
                        choices=["trusted", "self-signed", "wrong-host", "expired", "common-name-only",
                                 *RSA_KINDS])
    parser.add_argument("--tls-max-version", choices=["1.1", "1.2"])
    parser.add_argument("--tls-ciphers")
    args = parser.parse_args()
    if args.tls and not args.tls_dir:
        parser.error("--tls needs --tls-dir")
    asyncio.run(serve(args))
    return 0


if __name__ == "__main__":
    sys.exit(main())
