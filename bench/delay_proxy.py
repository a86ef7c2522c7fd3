"""A TCP proxy on the loopback that holds every chunk of bytes for a fixed time in each direction,
so that a relay on this machine answers as one far away does: with 50 ms each way, every round
trip of the SMTP dialogue costs 100 ms, as from a customer in one country to a relay in another.
The connection itself costs one round trip too, as the TCP handshake does: the proxy connects to
the relay only that long after it accepted the client.

    /usr/bin/python3 bench/delay_proxy.py --target-port P [--port 0] [--delay-ms 50] \
        [--ready-file F]

  --target-port P  where the real relay listens, on 127.0.0.1.
  --port 0         picks a free port; the port in use is written to --ready-file (temporary name,
                   then renamed) and printed as "ready <port>".
  --delay-ms D     how long every chunk is held, in each direction (also the end of a stream);
                   the connection to the relay is made 2 D after the client's.

Bytes keep their order; nothing else about them changes. SIGTERM or SIGINT stops the proxy, and
so does the end of the process that started it.

Each direction of a connection has a reading and a delivering thread, and the deliverer waits
until a chunk is due by sleeping and then spinning for the last moment: an event loop's timers
(asyncio's epoll wait is rounded up to whole milliseconds) and a plain sleep's wake-up latency
would hold each chunk longer than asked, which adds up over the dozen legs of a session and shows
in the bench as a fraction of a round trip that the program does not spend.
"""

import argparse
import os
import queue
import signal
import socket
import sys
import threading
import time


# A sleep overshoots its time by the scheduler's wake-up latency (a tenth of a millisecond or more
# on a virtual machine); the last stretch is waited for by spinning instead.
SPIN = 0.0015


def wait_until(due):
    wait = due - time.monotonic() - SPIN
    if wait > 0:
        time.sleep(wait)
    while time.monotonic() < due:
        pass


def pump(source, target, delay):
    """Copies source to target, each chunk delay seconds after it arrived; then ends target's
    sending side."""
    chunks = queue.Queue()

    def deliver():
        while True:
            due, data = chunks.get()
            wait_until(due)
            try:
                if data is None:
                    target.shutdown(socket.SHUT_WR)
                    return
                target.sendall(data)
            except OSError:
                return

    deliverer = threading.Thread(target=deliver, daemon=True)
    deliverer.start()
    while True:
        try:
            data = source.recv(65536)
        except OSError:
            data = b""
        chunks.put((time.monotonic() + delay, data or None))
        if not data:
            break
    deliverer.join()


def handle(client, target_port, delay):
    accepted = time.monotonic()
    with client:
        wait_until(accepted + 2 * delay)
        try:
            relay = socket.create_connection(("127.0.0.1", target_port))
        except OSError:
            return
        with relay:
            for s in (client, relay):
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            upstream = threading.Thread(target=pump, args=(client, relay, delay), daemon=True)
            upstream.start()
            pump(relay, client, delay)
            upstream.join()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--target-port", type=int, required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--delay-ms", type=float, default=50)
    parser.add_argument("--ready-file")
    args = parser.parse_args()
    delay = args.delay_ms / 1000.0

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(16)
    port = listener.getsockname()[1]

    def accept():
        while True:
            try:
                client, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=handle, args=(client, args.target_port, delay), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    if args.ready_file:
        temporary = args.ready_file + ".tmp"
        with open(temporary, "w") as f:
            f.write(f"{port}\n")
        os.replace(temporary, args.ready_file)
    print(f"ready {port}", flush=True)

    stopped = threading.Event()
    for signum in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signum, lambda *_: stopped.set())
    parent = os.getppid()
    while not stopped.wait(0.2):
        if os.getppid() != parent:
            break
    listener.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
