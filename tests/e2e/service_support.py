"""What the account suites need beside the app: the reference service on a
free loopback port with a throw-away database, a test phone, and the codes an
authenticator app would show."""

import base64
import hashlib
import hmac
import json
import os
import re
import struct
import subprocess
import time
from pathlib import Path

from harness import CEILING, ROOT, Sandbox, free_port, wait_for

TSX = ROOT / "node_modules" / ".bin" / "tsx"


class ReferenceService:
    """The service of service/, on its own port and database; it can be
    stopped and started again on the same port with the same data."""

    def __init__(self, folder, mail=False, **env):
        """With `mail`, the service drops its mails as files in folder/mail."""
        self.mail = Path(folder) / "mail" if mail else None
        if self.mail:
            env["TESSALOCK_SERVICE_MAIL_DIR"] = str(self.mail)
        self.extra_env = env
        self.port = free_port()
        self.origin = f"http://127.0.0.1:{self.port}"
        self.db = Path(folder) / "service.sqlite"
        self.process = None
        self.start()

    def start(self):
        env = {**os.environ, "TESSALOCK_SERVICE_PORT": str(self.port),
               "TESSALOCK_SERVICE_DB": str(self.db), **self.extra_env}
        self.process = subprocess.Popen([str(TSX), "service/main.ts"], cwd=ROOT, env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True)
        line = self.process.stdout.readline()
        if "listening" not in line:
            raise RuntimeError(f"the reference service did not start: {line}")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=CEILING)
        if self.process:
            self.process.stdout.close()
        self.process = None

    def sql(self, statement):
        """Runs one statement on the database, as an operator would."""
        subprocess.run(["sqlite3", str(self.db), statement], check=True, timeout=CEILING)

    def value(self, statement):
        """What one query on the database reads, as sqlite3 prints it."""
        read = subprocess.run(["sqlite3", str(self.db), statement], capture_output=True,
                              text=True, timeout=CEILING, check=True)
        return read.stdout.strip()

    def mailed_link(self, email, pattern):
        """Waits for a mail to `email` holding the pattern, and answers what matched."""
        def find():
            for path in sorted(self.mail.glob("*.txt")) if self.mail.exists() else []:
                text = path.read_text()
                found = re.search(pattern, text)
                if text.startswith(f"To: {email}\n") and found:
                    return found.group(0)
            return None
        return wait_for(find, what=f"a link {pattern!r} mailed to {email}")


class Phone:
    """The test device program of tests/e2e/device: a phone of one account."""

    def __init__(self, service):
        self.process = subprocess.Popen([str(TSX), "tests/e2e/device/phone.ts", service.origin],
                                        cwd=ROOT, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)

    def do(self, command, **fields):
        self.process.stdin.write(json.dumps({"do": command, **fields}) + "\n")
        self.process.stdin.flush()
        reply = json.loads(self.process.stdout.readline())
        if "error" in reply:
            raise RuntimeError(reply["error"])
        return reply

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=CEILING)
        self.process.stdout.close()


class PhoneAccount:
    """An account with a fresh address, signed up by its own test phone,
    which then acts for it."""

    def __init__(self, service, name, password, enrol=False):
        self.email = f"{name}{time.monotonic_ns()}@example.org"
        self.phone = Phone(service)
        try:
            created = self.phone.do("create", email=self.email, password=password)
            if enrol:
                self.phone.do("enrol", mode="code")
        except BaseException:
            self.phone.close()
            raise
        self.authenticator = Authenticator(created["totpSecret"])
        # The phone confirmed the sign-up with the code of this step.
        self.authenticator.last_step = int(time.time()) // 30

    def close(self):
        self.phone.close()


def cleanup(case, close):
    """Closes something with the test, or with the class when given the class
    (from setUpClass)."""
    if isinstance(case, type):
        case.addClassCleanup(close)
    else:
        case.addCleanup(close)


def start_service(case, display=True, mail=False, **env):
    """Gives a test (or its class) a sandbox and its own reference service,
    case.sandbox and case.service, closed with it. Without `display` the
    sandbox is only a folder, for suites whose apps each bring their own."""
    case.sandbox = Sandbox(display=display, bus=display)
    cleanup(case, case.sandbox.close)
    case.service = ReferenceService(case.sandbox.root, mail=mail, **env)
    cleanup(case, case.service.stop)
    return case.service


def new_account(case, service, name, password, enrol=False):
    """An account of its own phone (see PhoneAccount), closed with the test."""
    account = PhoneAccount(service, name, password, enrol=enrol)
    cleanup(case, account.close)
    return account


def start_with_account(case, name, password):
    """Gives a test class a sandbox, its own reference service and an
    enrolled account (case.sandbox, .service, .phone, .email), all closed
    with the class. Answers the account, for its authenticator."""
    start_service(case)
    account = new_account(case, case.service, name, password, enrol=True)
    case.phone, case.email = account.phone, account.email
    return account


class Authenticator:
    """An authenticator app holding one secret. The service takes each code
    once and one step either side of now, so a code newer than the last one
    used is handed out, waiting for the clock when there is none. It is the
    code of the step ahead where it can be: the service takes that one for the
    longest, which a busy machine may need to type and send it."""

    def __init__(self, secret):
        self.key = base64.b32decode(secret + "=" * (-len(secret) % 8))
        self.last_step = -1

    def code_at(self, step):
        digest = hmac.new(self.key, struct.pack(">Q", step), hashlib.sha1).digest()
        offset = digest[-1] & 0x0F
        number = struct.unpack(">I", digest[offset:offset + 4])[0] & 0x7FFFFFFF
        return f"{number % 1_000_000:06d}"

    def next_code(self):
        now = int(time.time()) // 30
        step = max(now + 1, self.last_step + 1)
        while step > int(time.time()) // 30 + 1:
            time.sleep(0.5)
        self.last_step = step
        return self.code_at(step)

    def wrong_code(self):
        code = self.code_at(int(time.time()) // 30)
        return f"{(int(code) + 500_000) % 1_000_000:06d}"
