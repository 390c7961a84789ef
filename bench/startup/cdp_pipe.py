"""A Chromium started with --remote-debugging-pipe and spoken to over that pipe:
DevTools protocol messages as JSON, each ended by a NUL byte (the browser reads
fd 3 and writes fd 4)."""

import fcntl
import itertools
import json
import os
import select
import signal
import time


class CdpError(Exception):
    pass


class PipedBrowser:
    def __init__(self, path, args, env):
        commands_in, self._commands = os.pipe()
        self._answers, answers_out = os.pipe()
        # Spare descriptors, above the ones the child is to get.
        spare = [fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10) for fd in (commands_in, answers_out)]
        for fd in (commands_in, answers_out):
            os.close(fd)
        null = os.open(os.devnull, os.O_RDWR | os.O_CLOEXEC)
        try:
            self.pid = os.posix_spawn(path, [path, *args, "--remote-debugging-pipe"], env,
                                      # /dev/null first: it may sit on 3 or 4 itself.
                                      file_actions=[(os.POSIX_SPAWN_DUP2, null, 0),
                                                    (os.POSIX_SPAWN_DUP2, null, 1),
                                                    (os.POSIX_SPAWN_DUP2, null, 2),
                                                    (os.POSIX_SPAWN_DUP2, spare[0], 3),
                                                    (os.POSIX_SPAWN_DUP2, spare[1], 4)],
                                      setsid=True)
        finally:
            for fd in (*spare, null):
                os.close(fd)
        self._ids = itertools.count(1)
        self._buffer = b""
        self._status = None

    def send(self, method, params=None, session=None, timeout=30.0):
        """Sends a command and returns its result, skipping events meanwhile."""
        number = next(self._ids)
        message = {"id": number, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._commands, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._receive(deadline)
            if answer.get("id") == number:
                if "error" in answer:
                    raise CdpError(f"{method}: {answer['error'].get('message')}")
                return answer["result"]

    def _receive(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._answers], [], [], left)[0]:
                raise TimeoutError("no answer from the browser")
            chunk = os.read(self._answers, 1 << 16)
            if not chunk:
                raise CdpError("the browser closed its pipe")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def running(self):
        if self._status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self._status = status
        return self._status is None

    def stop(self, grace=10.0):
        """Asks the browser to quit (it takes its helpers along), killing it if it lingers."""
        for number in (signal.SIGTERM, signal.SIGKILL):
            if self.running():
                os.kill(self.pid, number)
            deadline = time.monotonic() + grace
            while self.running() and time.monotonic() < deadline:
                time.sleep(0.05)
        for fd in (self._commands, self._answers):
            os.close(fd)
