"""A display of our own in front of a private X server that passes a client's requests on and closes the
connection, both ways, just before a chosen request: the X server as a client sees it when the server goes
away, or the network between them breaks, at exactly that point of the client's work."""

import os
import select
import socket
import struct
import threading

from session import display_numbers, note_display

SOCKET_DIRECTORY = "/tmp/.X11-unix"


class CuttingProxy:
    """Listens as the display ":N" (N reserved as an X server reserves it, by its lock file) and relays every
    connection to the server, counting the requests of all of them in `requests`. The connection whose
    request would be number `cut_before` is closed, both ways, before that request reaches the server."""

    def __init__(self, server_name, cut_before=None):
        self.cut_before = cut_before
        self.requests = 0
        self.cut = threading.Event()
        self.target = f"{SOCKET_DIRECTORY}/X{server_name.lstrip(':')}"
        self.number, self.lock = self._reserve_number()
        self.name = f":{self.number}"
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        # In the abstract name space that Xlib tries first on Linux: nothing is left in the file system.
        self.listener.bind(f"\0{SOCKET_DIRECTORY}/X{self.number}")
        self.listener.listen(8)
        self.closed = False
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    @staticmethod
    def _reserve_number():
        for number in display_numbers() or range(600 + os.getpid() % 300, 2000):
            lock = f"/tmp/.X{number}-lock"
            try:
                fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                continue
            os.write(fd, f"{os.getpid():10d}\n".encode())
            os.close(fd)
            note_display(number, os.getpid())
            return number, lock
        raise RuntimeError("no free display number for the proxy")

    def close(self):
        self.closed = True
        # Shut down first: closing alone would leave the name bound while the accepting thread waits on it.
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.listener.close()
        self.thread.join()
        try:
            os.unlink(self.lock)
        except FileNotFoundError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _accept(self):
        while not self.closed:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._relay, args=(client,), daemon=True).start()

    def _relay(self, client):
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            server.connect(self.target)
            self._pass_on(client, server)
        except OSError:
            pass
        finally:
            client.close()
            server.close()

    def _pass_on(self, client, server):
        pending = b""
        order = None  # the client's byte order, from its connection setup
        while True:
            readable, _, _ = select.select([client, server], [], [])
            if server in readable:
                data = server.recv(65536)
                if not data:
                    return
                client.sendall(data)
            if client not in readable:
                continue
            data = client.recv(65536)
            if not data:
                return
            pending += data
            whole = b""
            while True:
                if order is None:
                    size = self._setup_size(pending)
                    if size is None:
                        break
                    order = "<" if pending[:1] == b"l" else ">"
                else:
                    size = self._request_size(pending, order)
                    if size is None:
                        break
                    self.requests += 1
                    if self.requests == self.cut_before:
                        server.sendall(whole)
                        self.cut.set()
                        return
                whole += pending[:size]
                pending = pending[size:]
            server.sendall(whole)

    @staticmethod
    def _setup_size(data):
        """The byte order, the protocol version, then the lengths of the authorization's name and data."""
        if len(data) < 12:
            return None
        order = "<" if data[:1] == b"l" else ">"
        name, value = struct.unpack(order + "HH", data[6:10])
        size = 12 + (name + 3) // 4 * 4 + (value + 3) // 4 * 4
        return size if len(data) >= size else None

    @staticmethod
    def _request_size(data, order):
        """A request's length in four-byte units; 0 there means BIG-REQUESTS, with the length in the next four."""
        if len(data) < 4:
            return None
        units = struct.unpack(order + "H", data[2:4])[0]
        if units == 0:
            if len(data) < 8:
                return None
            units = struct.unpack(order + "I", data[4:8])[0]
        size = units * 4
        return size if len(data) >= size else None
