"""An X connection with latency, as `ssh -X` gives one: a proxy between a program and a private X server that
holds every chunk back a fixed time in each direction, and counts the round trips the program makes.

A program that waits for a reply (an atom, a property, the pointer) sends nothing until it has it, so each such
wait costs it twice the delay. The proxy counts a round trip whenever a reply or an error reaches the program
after it has sent something since the last one: a run of requests answered together counts once, as it costs
once. The setup of the connection counts too.
"""

import collections
import os
import select
import socket
import struct
import threading
import time


def free_display_number(first=40, last=99):
    """A display number whose TCP port is free, for a display of our own on localhost."""
    for number in range(first, last + 1):
        probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            probe.bind(("127.0.0.1", 6000 + number))
            return number, probe
        except OSError:
            probe.close()
    raise RuntimeError("no free display number")


class _ReplyCounter:
    """Parses what the server sends on one connection into messages and notes the replies and errors that
    end a wait of the client."""

    def __init__(self, connection):
        self.connection = connection
        self.buffer = b""
        self.setup_done = False
        self.order = "<"

    def feed(self, data, when):
        self.buffer += data
        while True:
            if not self.setup_done:
                if len(self.buffer) < 8:
                    return
                extra = struct.unpack(self.order + "H", self.buffer[6:8])[0] * 4
                if len(self.buffer) < 8 + extra:
                    return
                self.buffer = self.buffer[8 + extra:]
                self.setup_done = True
                self.connection.answered(when)
                continue
            if len(self.buffer) < 32:
                return
            kind = self.buffer[0] & 0x7F
            size = 32
            if kind == 1 or kind == 35:  # a reply, or a generic event: both say how long they are
                size += struct.unpack(self.order + "I", self.buffer[4:8])[0] * 4
            if len(self.buffer) < size:
                return
            self.buffer = self.buffer[size:]
            if kind in (0, 1):
                self.connection.answered(when)


class _Connection:
    def __init__(self, proxy, client, server):
        self.proxy = proxy
        self.client = client
        self.server = server
        self.asked = False  # the client has sent something since its last answer
        self.counter = _ReplyCounter(self)
        self.first_bytes = True
        self.ended = 0  # directions that have reached their end of file

    def end_direction(self):
        with self.proxy.lock:
            self.ended += 1
            both = self.ended == 2
        if both:
            self.client.close()
            self.server.close()

    def answered(self, when):
        if self.asked:
            self.asked = False
            with self.proxy.lock:
                self.proxy.round_trips.append(when)


class XLatencyProxy:
    """Listens on a display of its own on localhost and forwards each client to the X server `target` (":N"),
    `delay` seconds late each way. `display` is the name for a program's DISPLAY."""

    def __init__(self, target, delay):
        self.target = "/tmp/.X11-unix/X" + target.lstrip(":").split(".")[0]
        self.delay = delay
        self.lock = threading.Lock()
        self.round_trips = []  # the times (time.monotonic) at which a round trip ended
        number, self.listener = free_display_number()
        self.display = f"127.0.0.1:{number}"
        self.listener.listen(16)
        self.stopping = False
        self.threads = []
        accepting = threading.Thread(target=self._accept, daemon=True)
        accepting.start()
        self.threads.append(accepting)

    def reset(self):
        with self.lock:
            self.round_trips = []

    def round_trips_before(self, moment):
        with self.lock:
            return sum(1 for when in self.round_trips if when <= moment)

    def _accept(self):
        while not self.stopping:
            ready, _, _ = select.select([self.listener], [], [], 0.1)
            if not ready:
                continue
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.target)
            connection = _Connection(self, client, server)
            for source, sink, upstream in ((client, server, True), (server, client, False)):
                pending = collections.deque()
                ready_to_send = threading.Condition()
                reader = threading.Thread(target=self._read, args=(connection, source, pending, ready_to_send,
                                                                   upstream), daemon=True)
                writer = threading.Thread(target=self._write, args=(connection, sink, pending, ready_to_send),
                                          daemon=True)
                reader.start()
                writer.start()
                self.threads += [reader, writer]

    def _read(self, connection, source, pending, ready_to_send, upstream):
        while True:
            try:
                data = source.recv(1 << 16)
            except OSError:
                data = b""
            now = time.monotonic()
            if upstream and data:
                if connection.first_bytes:
                    connection.counter.order = "<" if data[:1] == b"l" else ">"
                    connection.first_bytes = False
                connection.asked = True
            elif data:
                connection.counter.feed(data, now + self.delay)
            with ready_to_send:
                pending.append((now + self.delay, data))
                ready_to_send.notify()
            if not data:
                return

    @staticmethod
    def _write(connection, sink, pending, ready_to_send):
        while True:
            with ready_to_send:
                while not pending:
                    ready_to_send.wait()
                due, data = pending.popleft()
            wait = due - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            if data:
                try:
                    sink.sendall(data)
                    continue
                except OSError:
                    pass
            try:
                sink.shutdown(socket.SHUT_WR)
            except OSError:
                pass
            connection.end_direction()
            return

    def stop(self):
        self.stopping = True
        self.listener.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def environment_through(proxy, env):
    """A run's environment with its display reached through the proxy."""
    changed = dict(env)
    changed["DISPLAY"] = proxy.display
    return changed
