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
"""

import argparse
import asyncio
import os
import signal
import sys


async def pump(reader, writer, delay):
    """Copies reader to writer, each chunk delay seconds after it arrived."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def deliver():
        while True:
            due, data = await queue.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if data is None:
                try:
                    writer.write_eof()
                except (OSError, RuntimeError):
                    pass
                return
            writer.write(data)
            try:
                await writer.drain()
            except OSError:
                return

    sender = asyncio.create_task(deliver())
    try:
        while True:
            data = await reader.read(65536)
            queue.put_nowait((loop.time() + delay, data or None))
            if not data:
                break
    except OSError:
        queue.put_nowait((loop.time() + delay, None))
    await sender


async def serve(args):
    delay = args.delay_ms / 1000.0

    async def handle(client_reader, client_writer):
        await asyncio.sleep(2 * delay)
        try:
            relay_reader, relay_writer = await asyncio.open_connection("127.0.0.1", args.target_port)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(pump(client_reader, relay_writer, delay),
                             pump(relay_reader, client_writer, delay))
        for writer in (client_writer, relay_writer):
            writer.close()

    server = await asyncio.start_server(handle, host="127.0.0.1", port=args.port)
    port = server.sockets[0].getsockname()[1]
    if args.ready_file:
        temporary = args.ready_file + ".tmp"
        with open(temporary, "w") as f:
            f.write(f"{port}\n")
        os.replace(temporary, args.ready_file)
    print(f"ready {port}", flush=True)

    loop = asyncio.get_running_loop()
    stopped = asyncio.Event()
    for signum in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(signum, stopped.set)
    parent = os.getppid()
    while not stopped.is_set():
        if os.getppid() != parent:
            break
        try:
            await asyncio.wait_for(stopped.wait(), 0.2)
        except asyncio.TimeoutError:
            pass
    server.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--target-port", type=int, required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--delay-ms", type=float, default=50)
    parser.add_argument("--ready-file")
    asyncio.run(serve(parser.parse_args()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
