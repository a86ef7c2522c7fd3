"""A relay that accepts connections on the loopback and never says a word: no greeting, no reply.

    python3 bench/silent_listener.py --port P [--ready-file F] [--host 127.0.0.1]

Each connection is accepted and held open; whatever the client sends is read and dropped, so
the client waits for a greeting until its own time-out ends the call. Once listening, the port
number and a newline are written to F (temporary name, then renamed). SIGTERM or SIGINT stops it
with status 0. Standard library only.
"""

import argparse
import os
import selectors
import signal
import socket
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--ready-file")
    args = parser.parse_args()

    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    signal.signal(signal.SIGINT, lambda *_: stopping.append(True))

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.host, args.port))
    listener.listen(16)
    listener.setblocking(False)
    port = listener.getsockname()[1]

    if args.ready_file:
        temporary = args.ready_file + ".tmp"
        with open(temporary, "w") as f:
            f.write("%d\n" % port)
        os.replace(temporary, args.ready_file)
    print("ready %d" % port, flush=True)

    selector = selectors.DefaultSelector()
    selector.register(listener, selectors.EVENT_READ)
    while not stopping:
        # A short select keeps the signal flag seen promptly.
        for key, _ in selector.select(timeout=0.2):
            if key.fileobj is listener:
                try:
                    connection, _ = listener.accept()
                except BlockingIOError:
                    continue
                connection.setblocking(False)
                selector.register(connection, selectors.EVENT_READ)
                continue
            try:
                data = key.fileobj.recv(4096)
            except BlockingIOError:
                continue
            except ConnectionError:
                data = b""
            if data == b"":
                selector.unregister(key.fileobj)
                key.fileobj.close()
    for key in list(selector.get_map().values()):
        key.fileobj.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
