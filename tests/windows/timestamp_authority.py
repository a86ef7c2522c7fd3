"""A time-stamp authority (RFC 3161) on 127.0.0.1 for the signing test: answers every POSTed
time-stamp query with `openssl ts -reply`, signed with the key and certificate it is given.

    timestamp_authority.py --key K --cert C --chain CA --work DIR --ready-file FILE

It binds port 0 and writes the URL it serves to the ready file once it listens. It serves until
it is killed, one request at a time, and answers nothing but a query to / (404 elsewhere, 400
for anything that is not a time-stamp query).
"""
import argparse
import http.server
import os
import subprocess
import tempfile

MAX_QUERY_BYTES = 64 * 1024


def write_config(work, key, cert, chain):
    config = os.path.join(work, "tsa.cnf")
    with open(config, "w", encoding="utf-8") as out:
        out.write(f"""[tsa]
default_tsa = test_tsa
[test_tsa]
serial = {work}/tsa-serial
signer_cert = {cert}
signer_key = {key}
certs = {chain}
signer_digest = sha256
default_policy = 1.3.6.1.4.1.4146.2.3
digests = sha256, sha384, sha512, sha1
accuracy = secs:1
ordering = no
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
""")
    with open(os.path.join(work, "tsa-serial"), "w", encoding="ascii") as out:
        out.write("01\n")
    return config


def main():
    parser = argparse.ArgumentParser()
    for name in ("--key", "--cert", "--chain", "--work", "--ready-file"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    config = write_config(args.work, args.key, args.cert, args.chain)

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            if self.path != "/":
                self.send_error(404, "this authority serves /")
                return
            length = int(self.headers.get("Content-Length", "0"))
            if self.headers.get("Content-Type") != "application/timestamp-query" or not 0 < length <= MAX_QUERY_BYTES:
                self.send_error(400, "expected a time-stamp query")
                return
            with tempfile.TemporaryDirectory(dir=args.work) as scratch:
                query = os.path.join(scratch, "query.tsq")
                reply = os.path.join(scratch, "reply.tsr")
                with open(query, "wb") as out:
                    out.write(self.rfile.read(length))
                result = subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile", query,
                                         "-out", reply], capture_output=True)
                if result.returncode != 0:
                    self.send_error(500, result.stderr.decode(errors="replace")[-200:])
                    return
                with open(reply, "rb") as answer:
                    body = answer.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *_):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    ready = args.ready_file + ".part"
    with open(ready, "w", encoding="ascii") as out:
        out.write(f"http://127.0.0.1:{server.server_port}/\n")
    os.replace(ready, args.ready_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
