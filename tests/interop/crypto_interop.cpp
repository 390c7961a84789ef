// Opens and verifies values made by the web client, and makes values of the
// same kinds for the web client to open, using the system's libsodium.
//
//   crypto_interop open <vectors.json>   prints what it opened or verified
//   crypto_interop make <params.json>    prints values it made
//
// Formats: "v1." nonce "." secretbox for wrapped keys, "v1." sealed box for
// sealed values, "v1." nonce "." XChaCha20-Poly1305 for JSON values, all parts
// unpadded base64url; files are a secret-stream header and 4 MiB chunks.

#include <sodium.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;
using Bytes = std::vector<unsigned char>;

// Counts plain bytes; each encrypted chunk is longer by the stream's own overhead. Only make_file
// cuts by this size, while open_file takes chunks of whatever length they come in.
constexpr std::size_t chunk_size = 4194304;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string b64u(const Bytes& bytes) {
  constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // The macro's length includes the terminating zero that sodium_bin2base64 writes: 2 bytes need 3
  // characters and the zero, so 4. The resize below cuts the zero off again.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), variant);
  out.resize(out.find('\0'));
  return out;
}

Bytes unb64u(const std::string& text) {
  // Four characters carry three bytes, so this is always enough room: 43 characters give 33 bytes
  // of space for 32 decoded ones. The extra byte also keeps the buffer from being empty for empty
  // text.
  Bytes out(text.size() * 3 / 4 + 1);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder stops at the first foreign character and still reports
  // success. Comparing end with the end of the text is what rejects trailing junk, "=" padding
  // included.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      end != text.data() + text.size()) {
    throw std::runtime_error("not base64url: " + text);
  }
  out.resize(length);
  return out;
}

Bytes random_bytes(std::size_t length) {
  Bytes out(length);
  randombytes_buf(out.data(), out.size());
  return out;
}

// Cuts at each dot and keeps empty parts, so n dots always give n + 1 parts: "a..b" becomes "a",
// "" and "b", and empty text becomes one empty part.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t dot; (dot = text.find('.', start)) != std::string::npos; start = dot + 1) {
    parts.push_back(text.substr(start, dot - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Checks the version and the number of parts, then decodes the rest. part_count includes the
// leading "v1", so the result is one shorter: 3 yields nonce and box at indexes 0 and 1. Callers
// may use those indexes without checking, because a wrong count throws here.
std::vector<Bytes> envelope(const std::string& text, std::size_t part_count) {
  auto parts = split(text);
  if (parts.size() != part_count || parts[0] != "v1")
    throw std::runtime_error("unknown format: " + text);
  std::vector<Bytes> decoded;
  for (std::size_t i = 1; i < parts.size(); ++i) decoded.push_back(unb64u(parts[i]));
  return decoded;
}

// An unkeyed 32-byte BLAKE2b digest as base64url. Both open_file and make_file use it, so the two
// programs can compare file contents without printing them.
std::string hash(const Bytes& bytes) {
  Bytes out(32);
  crypto_generichash(out.data(), out.size(), bytes.data(), bytes.size(), nullptr, 0);
  return b64u(out);
}

// --- the value formats ---------------------------------------------------------

std::string wrap_key(const Bytes& secret, const Bytes& key) {
  // A fresh nonce for each call, since a nonce must not repeat under one key. It is no secret and
  // travels in front of the box, because unwrap_key needs it.
  Bytes nonce = random_bytes(crypto_secretbox_NONCEBYTES);
  Bytes box(secret.size() + crypto_secretbox_MACBYTES);
  // Only pointers to the nonce and key are passed, so the caller must supply a key of
  // crypto_secretbox_KEYBYTES bytes.
  crypto_secretbox_easy(box.data(), secret.data(), secret.size(), nonce.data(), key.data());
  return "v1." + b64u(nonce) + "." + b64u(box);
}

Bytes unwrap_key(const std::string& text, const Bytes& key) {
  auto parts = envelope(text, 3);
  const Bytes& nonce = parts[0];
  const Bytes& box = parts[1];
  // Checked before the subtraction below, which would wrap around to a huge size for a box shorter
  // than its authentication tag.
  if (nonce.size() != crypto_secretbox_NONCEBYTES || box.size() < crypto_secretbox_MACBYTES) {
    throw std::runtime_error("bad wrapped key");
  }
  Bytes out(box.size() - crypto_secretbox_MACBYTES);
  // Fails for a wrong key as well as for changed bytes; the two cases cannot be told apart.
  if (crypto_secretbox_open_easy(out.data(), box.data(), box.size(), nonce.data(), key.data()) !=
      0) {
    throw std::runtime_error("wrapped key did not open");
  }
  return out;
}

// Needs the recipient's public key alone. Each call makes a throw-away key pair inside libsodium
// and puts its public half into the output, so the text has no nonce part and the same message
// seals differently every time.
std::string seal_to(const Bytes& public_key, const Bytes& message) {
  Bytes sealed(message.size() + crypto_box_SEALBYTES);
  crypto_box_seal(sealed.data(), message.data(), message.size(), public_key.data());
  return "v1." + b64u(sealed);
}

Bytes open_sealed(const std::string& text, const Bytes& public_key, const Bytes& private_key) {
  Bytes sealed = envelope(text, 2)[0];
  if (sealed.size() < crypto_box_SEALBYTES) throw std::runtime_error("bad sealed value");
  Bytes out(sealed.size() - crypto_box_SEALBYTES);
  // The public key is needed beside the private one, because the nonce is derived from the
  // throw-away public key and the recipient's.
  if (crypto_box_seal_open(out.data(), sealed.data(), sealed.size(), public_key.data(),
                           private_key.data()) != 0) {
    throw std::runtime_error("sealed value did not open");
  }
  return out;
}

// The associated text is authenticated but not stored in the result, so decrypt_json succeeds only
// when its caller supplies exactly the same text again.
std::string encrypt_json(const Bytes& key, const std::string& associated,
                         const std::string& plain) {
  Bytes nonce = random_bytes(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
  Bytes out(plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  unsigned long long length = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      out.data(), &length, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
      reinterpret_cast<const unsigned char*>(associated.data()), associated.size(), nullptr,
      nonce.data(), key.data());
  return "v1." + b64u(nonce) + "." + b64u(out);
}

std::string decrypt_json(const Bytes& key, const std::string& associated, const std::string& text) {
  auto parts = envelope(text, 3);
  const Bytes& nonce = parts[0];
  const Bytes& cipher = parts[1];
  if (nonce.size() != crypto_aead_xchacha20poly1305_ietf_NPUBBYTES ||
      cipher.size() < crypto_aead_xchacha20poly1305_ietf_ABYTES) {
    throw std::runtime_error("bad encrypted value");
  }
  // The size check above keeps this from wrapping. A value holding just the tag is valid and
  // decrypts to empty text.
  Bytes out(cipher.size() - crypto_aead_xchacha20poly1305_ietf_ABYTES);
  unsigned long long length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          out.data(), &length, nullptr, cipher.data(), cipher.size(),
          reinterpret_cast<const unsigned char*>(associated.data()), associated.size(),
          nonce.data(), key.data()) != 0) {
    throw std::runtime_error("encrypted value did not open");
  }
  // Returned as text and not parsed, so the other side can compare the exact characters that were
  // encrypted.
  return text_of(out);
}

// Context, a zero byte, then each field as a 32-bit big-endian length and its bytes.
Bytes signed_message(const std::string& context, const std::vector<Bytes>& fields) {
  Bytes message = bytes_of(context);
  message.push_back(0);
  // The length in front of each field fixes where it ends. Without it the fields "ab", "c" and
  // "a", "bc" would give the same message, and a signature for one would fit the other.
  for (const Bytes& field : fields) {
    const auto length = static_cast<std::uint32_t>(field.size());
    // Writes the highest byte first: a length of 300 becomes 0, 0, 1, 44. The shift has to be
    // signed, because the loop ends when it drops below zero. Field sizes must fit in 32 bits.
    for (int shift = 24; shift >= 0; shift -= 8)
      message.push_back(static_cast<unsigned char>(length >> shift));
    message.insert(message.end(), field.begin(), field.end());
  }
  return message;
}

// Signs the bytes that signed_message builds, so verify must get the same context and the same
// fields in the same order.
std::string sign(const Bytes& private_key, const std::string& context,
                 const std::vector<Bytes>& fields) {
  Bytes message = signed_message(context, fields);
  Bytes signature(crypto_sign_BYTES);
  crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(),
                       private_key.data());
  return b64u(signature);
}

bool verify(const std::string& public_key, const std::string& signature, const std::string& context,
            const std::vector<Bytes>& fields) {
  Bytes key = unb64u(public_key);
  Bytes sig = unb64u(signature);
  Bytes message = signed_message(context, fields);
  // The sizes are tested first because libsodium reads a fixed number of bytes from both pointers.
  // A wrong size gives false, whereas text that is not base64url has already thrown in unb64u.
  return key.size() == crypto_sign_PUBLICKEYBYTES && sig.size() == crypto_sign_BYTES &&
         crypto_sign_verify_detached(sig.data(), message.data(), message.size(), key.data()) == 0;
}

// Both buffers start at full size, since the libsodium key functions write through bare pointers
// and cannot grow them.
struct SignPair {
  Bytes public_key = Bytes(crypto_sign_PUBLICKEYBYTES);
  Bytes private_key = Bytes(crypto_sign_SECRETKEYBYTES);
};

// Derives a seed from vmk, the subkey id and the context, then a key pair from the seed. No
// randomness is involved, so equal input gives an equal pair on both sides, and open_vectors can
// compare public keys. vmk must hold crypto_kdf_KEYBYTES bytes, and libsodium reads
// crypto_kdf_CONTEXTBYTES characters of the context.
SignPair account_signing_pair(const Bytes& vmk, const json& contexts) {
  Bytes seed(crypto_sign_SEEDBYTES);
  const std::string context = contexts.at("accountSigningKdf");
  crypto_kdf_derive_from_key(seed.data(), seed.size(),
                             contexts.at("accountSigningSubkeyId").get<std::uint64_t>(),
                             context.c_str(), vmk.data());
  SignPair pair;
  crypto_sign_seed_keypair(pair.public_key.data(), pair.private_key.data(), seed.data());
  return pair;
}

// --- open: values made by the web client ----------------------------------------

json open_file(const json& file) {
  Bytes key = unb64u(file.at("key"));
  Bytes header = unb64u(file.at("header"));
  crypto_secretstream_xchacha20poly1305_state state;
  if (header.size() != crypto_secretstream_xchacha20poly1305_HEADERBYTES ||
      crypto_secretstream_xchacha20poly1305_init_pull(&state, header.data(), key.data()) != 0) {
    throw std::runtime_error("bad file header");
  }
  Bytes plain;
  // Becomes true at the chunk tagged final. A list that ends before it, or is empty, is not an
  // error but is reported as "complete": false; a chunk after it throws.
  bool finished = false;
  for (const auto& chunk_text : file.at("chunks")) {
    Bytes chunk = unb64u(chunk_text);
    if (finished || chunk.size() < crypto_secretstream_xchacha20poly1305_ABYTES) {
      throw std::runtime_error("bad file chunk");
    }
    Bytes out(chunk.size() - crypto_secretstream_xchacha20poly1305_ABYTES);
    unsigned char tag = 0;
    // Each pull advances the state, so the chunks have to be fed in their original order: a
    // swapped, repeated or skipped chunk fails authentication just like a changed one.
    if (crypto_secretstream_xchacha20poly1305_pull(&state, out.data(), nullptr, &tag, chunk.data(),
                                                   chunk.size(), nullptr, 0) != 0) {
      throw std::runtime_error("file chunk failed authentication");
    }
    finished = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
    plain.insert(plain.end(), out.begin(), out.end());
  }
  return {{"complete", finished}, {"length", plain.size()}, {"hash", hash(plain)}};
}

std::vector<Bytes> fields_of(const json& fields) {
  std::vector<Bytes> out;
  for (const auto& field : fields) {
    // A field is given either as base64url under "bytes" or as plain text under "text"; "bytes"
    // wins if both are present.
    out.push_back(field.contains("bytes") ? unb64u(field.at("bytes")) : bytes_of(field.at("text")));
  }
  return out;
}

// Works through each section of the vectors and collects the results. A missing section or a value
// that does not open throws, and nothing is printed; a signature that does not match is recorded
// as false instead.
json open_vectors(const json& in) {
  json out;
  const json& wrapped = in.at("wrapped");
  out["wrapped"] = b64u(unwrap_key(wrapped.at("text"), unb64u(wrapped.at("key"))));

  const json& sealed = in.at("sealed");
  out["sealed"] = b64u(open_sealed(sealed.at("text"), unb64u(sealed.at("publicKey")),
                                   unb64u(sealed.at("privateKey"))));

  const json& value = in.at("json");
  out["json"] = decrypt_json(unb64u(value.at("key")), value.at("associatedData"), value.at("text"));

  // Starting from an array makes an empty input list come out as [] and not as null. The same
  // holds for the two lists below.
  out["files"] = json::array();
  for (const auto& file : in.at("files")) out["files"].push_back(open_file(file));

  out["signatures"] = json::array();
  for (const auto& s : in.at("signatures")) {
    out["signatures"].push_back(
        verify(s.at("publicKey"), s.at("signature"), s.at("context"), fields_of(s.at("fields"))));
  }

  out["canonical"] = json::array();
  // dump writes no spaces, and the library keeps object keys sorted, so {"b": 1, "a": 2} comes out
  // as {"a":2,"b":1}. The other side has to produce the same characters for signed documents to
  // match.
  for (const auto& document : in.at("canonical")) out["canonical"].push_back(document.dump());

  const json& kdf = in.at("kdf");
  Bytes password = unb64u(kdf.at("password"));
  Bytes salt = unb64u(kdf.at("salt"));
  // One slow hash yields 64 bytes that serve as two independent keys: bytes 0 to 31 become authKey
  // and bytes 32 to 63 wrapKey.
  Bytes derived(64);
  // Fails when the limits are out of range or the requested memory cannot be had. The salt must be
  // crypto_pwhash_SALTBYTES long.
  if (crypto_pwhash(derived.data(), derived.size(), reinterpret_cast<const char*>(password.data()),
                    password.size(), salt.data(), kdf.at("opslimit").get<unsigned long long>(),
                    kdf.at("memlimit").get<std::size_t>(), crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("password hash failed");
  }
  out["kdf"] = {{"authKey", b64u(Bytes(derived.begin(), derived.begin() + 32))},
                {"wrapKey", b64u(Bytes(derived.begin() + 32, derived.end()))}};

  const json& account = in.at("accountSigning");
  out["accountSigningPublicKey"] =
      b64u(account_signing_pair(unb64u(account.at("vmk")), in.at("contexts")).public_key);
  return out;
}

// --- make: values for the web client to open ------------------------------------

json make_file(std::size_t length) {
  Bytes key = random_bytes(crypto_secretstream_xchacha20poly1305_KEYBYTES);
  Bytes header(crypto_secretstream_xchacha20poly1305_HEADERBYTES);
  crypto_secretstream_xchacha20poly1305_state state;
  crypto_secretstream_xchacha20poly1305_init_push(&state, header.data(), key.data());
  Bytes plain(length);
  // A repeatable pattern: 13 is odd, so all 256 byte values occur before it starts over. Index 20
  // gives 260, which is stored as 4.
  for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<unsigned char>(i * 13);
  json chunks = json::array();
  std::size_t offset = 0;
  // The body runs before the test, so a length of 0 still yields one chunk, empty and tagged
  // final. With no chunk at all the reader could not tell an empty file from a cut one.
  do {
    const std::size_t size = std::min(chunk_size, length - offset);
    // For chunk_size + 1000 bytes the first round takes 4194304 and is not last; the second takes
    // the remaining 1000 and is. A length of exactly chunk_size makes one final chunk with no
    // empty one after it.
    const bool last = offset + size == length;
    Bytes out(size + crypto_secretstream_xchacha20poly1305_ABYTES);
    crypto_secretstream_xchacha20poly1305_push(
        &state, out.data(), nullptr, plain.data() + offset, size, nullptr, 0,
        last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
             : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    chunks.push_back(b64u(out));
    offset += size;
  } while (offset < length);
  return {{"key", b64u(key)},
          {"header", b64u(header)},
          {"chunks", chunks},
          {"length", length},
          {"hash", hash(plain)}};
}

// Builds a message with its chain of proof: the account key signs the device's id and public keys,
// and the device key signs the message. A receiver who knows the account's public key can check
// the certificate first and then the message.
json make_clip(const json& params) {
  const json& contexts = params.at("contexts");
  SignPair account = account_signing_pair(random_bytes(crypto_kdf_KEYBYTES), contexts);
  // Just the public half goes further, into the certificate and the sender record, as sealing
  // takes no key of the sender.
  Bytes box_public(crypto_box_PUBLICKEYBYTES), box_private(crypto_box_SECRETKEYBYTES);
  crypto_box_keypair(box_public.data(), box_private.data());
  SignPair device;
  crypto_sign_keypair(device.public_key.data(), device.private_key.data());
  const std::string sender = "native-device", target = params.at("targetDeviceId");
  const std::string certificate = sign(account.private_key, contexts.at("deviceCertificate"),
                                       {bytes_of(sender), box_public, device.public_key});
  const std::string id = b64u(random_bytes(16));
  // The ids are repeated inside the sealed text, so the receiver can compare them with those on
  // the outside.
  const json inner = {
      {"id", id},       {"from", sender},         {"to", target},          {"itemId", "item-7"},
      {"field", "pin"}, {"value", "2468 \u00e9"}, {"ts", params.at("now")}};
  const std::string sealed =
      seal_to(unb64u(params.at("targetBoxPublicKey")), bytes_of(inner.dump()));
  // Must follow the sealing, because it covers the finished "v1." text and not the plain one. It
  // also covers the target id, which the message record does not carry, so the receiver has to add
  // its own.
  const std::string signature =
      sign(device.private_key, contexts.at("clipMessage"),
           {bytes_of(id), bytes_of(sender), bytes_of(target), bytes_of(sealed)});
  return {{"userSignPublicKey", b64u(account.public_key)},
          {"sender",
           {{"deviceId", sender},
            {"boxPublicKey", b64u(box_public)},
            {"signPublicKey", b64u(device.public_key)},
            {"certificate", certificate}}},
          {"message",
           {{"id", id}, {"fromDeviceId", sender}, {"sealed", sealed}, {"signature", signature}}}};
}

// Prints each value together with its keys and expected plain content, so the web client can open
// it and compare. Keys are made anew for each run, so the output differs every time.
json make_vectors(const json& params) {
  json out;
  Bytes key = random_bytes(crypto_secretbox_KEYBYTES), secret = random_bytes(32);
  out["wrapped"] = {{"key", b64u(key)}, {"text", wrap_key(secret, key)}, {"plain", b64u(secret)}};

  Bytes public_key(crypto_box_PUBLICKEYBYTES), private_key(crypto_box_SECRETKEYBYTES);
  crypto_box_keypair(public_key.data(), private_key.data());
  Bytes message = bytes_of("sealed by native code");
  out["sealed"] = {{"publicKey", b64u(public_key)},
                   {"privateKey", b64u(private_key)},
                   {"text", seal_to(public_key, message)},
                   {"plain", b64u(message)}};

  const json value = {
      {"title", "Native \u00fcml\u00e4ut"}, {"n", 42}, {"list", {true, nullptr, "x"}}};
  // The key from the wrapped value serves here too, which works because both ciphers take 32-byte
  // keys.
  out["json"] = {{"key", b64u(key)},
                 {"associatedData", "item-native"},
                 {"text", encrypt_json(key, "item-native", value.dump())},
                 {"value", value}};

  // The two edge shapes: an empty file with a single chunk, and one that spills over into a second
  // chunk.
  out["files"] = {make_file(0), make_file(chunk_size + 1000)};

  SignPair pair;
  crypto_sign_keypair(pair.public_key.data(), pair.private_key.data());
  const std::string context = params.at("contexts").at("policy");
  // The dump sorts the keys, so the signed text is {"a":"z","b":[1,2],"version":2}. It is printed
  // as a string so that the verifier checks these exact bytes.
  const std::string document = json{{"version", 2}, {"b", {1, 2}}, {"a", "z"}}.dump();
  out["signature"] = {
      {"publicKey", b64u(pair.public_key)},
      {"context", context},
      {"document", document},
      {"signature", sign(pair.private_key, context, {bytes_of("org-1"), bytes_of(document)})}};

  out["clip"] = make_clip(params);
  return out;
}

json read_json(const char* path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error(std::string("cannot read ") + path);
  return json::parse(file);
}

}  // namespace

// Results go to standard output and messages to standard error, so the JSON can be piped on. The
// exit code is 2 for wrong arguments, 1 for a failure and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 3 || (std::string(argv[1]) != "open" && std::string(argv[1]) != "make")) {
    std::cerr << "usage: crypto_interop open|make <file.json>\n";
    return 2;
  }
  // Must come before the other libsodium calls. A negative result alone means failure; 1 means it
  // had been started already.
  if (sodium_init() < 0) {
    std::cerr << "crypto_interop: libsodium could not start\n";
    return 1;
  }
  try {
    const json in = read_json(argv[2]);
    std::cout << (std::string(argv[1]) == "open" ? open_vectors(in) : make_vectors(in)).dump()
              << '\n';
  } catch (const std::exception& error) {
    std::cerr << "crypto_interop: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
