#!/usr/bin/python3
"""Checks passkeys made by the desktop core with independent libraries.

Reads one JSON object on standard input:
  {"rpId": ..., "uv": true|false, "registration": <creation response>,
   "assertions": [<assertion response>, ...]}
and prints {"ok": true} or {"ok": false, "problems": [...]}; exits 1 on problems.
"""
import base64
import hashlib
import json
import struct
import sys

import cbor2
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec


def b64u(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def check(request):
    problems = []
    rp_hash = hashlib.sha256(request["rpId"].encode()).digest()
    uv = request.get("uv", True)
    reg = request["registration"]

    attestation = cbor2.loads(b64u(reg["attestationObject"]))
    if attestation.get("fmt") != "none" or attestation.get("attStmt") != {}:
        problems.append("attestation is not fmt none with an empty statement")
    auth = attestation["authData"]
    if auth != b64u(reg["authenticatorData"]):
        problems.append("authenticatorData differs from the attestation's")
    if auth[:32] != rp_hash:
        problems.append("rpId hash")
    want_flags = 0x5D if uv else 0x59
    if auth[32] != want_flags:
        problems.append("creation flags 0x%02x, expected 0x%02x" % (auth[32], want_flags))
    if struct.unpack(">I", auth[33:37])[0] != 0:
        problems.append("counter is not zero")
    if auth[37:53] != bytes(16):
        problems.append("AAGUID is not zero")
    (id_len,) = struct.unpack(">H", auth[53:55])
    cred_id = auth[55 : 55 + id_len]
    if cred_id != b64u(reg["rawId"]) or id_len != 16:
        problems.append("credential id")
    cose_bytes = auth[55 + id_len :]
    cose = cbor2.loads(cose_bytes)
    if len(auth) != 148:
        problems.append("authenticator data is %d bytes" % len(auth))
    if list(cose.keys()) != [1, 3, -1, -2, -3] or cose[1] != 2 or cose[3] != -7 or cose[-1] != 1:
        problems.append("COSE key header")
    spki = serialization.load_der_public_key(b64u(reg["publicKey"]))
    numbers = spki.public_numbers()
    if not isinstance(spki.curve, ec.SECP256R1):
        problems.append("public key is not P-256")
    if cose[-2] != numbers.x.to_bytes(32, "big") or cose[-3] != numbers.y.to_bytes(32, "big"):
        problems.append("COSE key differs from the SubjectPublicKeyInfo")
    if reg.get("publicKeyAlgorithm") != -7:
        problems.append("publicKeyAlgorithm")
    client = json.loads(b64u(reg["clientDataJSON"]))
    if client.get("type") != "webauthn.create":
        problems.append("creation client data type")

    for position, assertion in enumerate(request.get("assertions", [])):
        data = b64u(assertion["authenticatorData"])
        if data[:32] != rp_hash:
            problems.append("assertion %d: rpId hash" % position)
        want = 0x1D if assertion.get("uv", uv) else 0x19
        if len(data) != 37 or data[32] != want:
            problems.append("assertion %d: flags or length" % position)
        if assertion["id"] != reg["id"]:
            problems.append("assertion %d: credential id" % position)
        client_json = b64u(assertion["clientDataJSON"])
        if "clientDataHash" in assertion:
            client_hash = b64u(assertion["clientDataHash"])
        else:
            client_hash = hashlib.sha256(client_json).digest()
            if json.loads(client_json).get("type") != "webauthn.get":
                problems.append("assertion %d: client data type" % position)
        try:
            spki.verify(
                b64u(assertion["signature"]), data + client_hash, ec.ECDSA(hashes.SHA256())
            )
        except InvalidSignature:
            problems.append("assertion %d: signature does not verify" % position)
    return problems


def main():
    problems = check(json.load(sys.stdin))
    print(json.dumps({"ok": not problems, "problems": problems}))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
