// The same work as workload.ts, done by the system's libsodium: encrypting
// chunks of 4 MiB as a secret stream, and one Argon2id derivation with the
// default record (3 passes over 64 MiB, 64 bytes out), the best of some rounds.
// Usage: native_bench <chunk count> <rounds>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t chunk_size = 4194304;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double encrypt_seconds(std::size_t chunk_count) {
  std::vector<unsigned char> key(crypto_secretstream_xchacha20poly1305_KEYBYTES);
  randombytes_buf(key.data(), key.size());
  std::vector<unsigned char> chunk(chunk_size);
  // Fills the chunk with a repeating pattern; the cast keeps the low byte, so index 37 gives 259 -
  // 256 = 3.
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<unsigned char>(i * 7);
  // Each push adds ABYTES to its message. The buffer is overwritten by every chunk, so memory use
  // doesn't grow with the count.
  std::vector<unsigned char> out(chunk_size + crypto_secretstream_xchacha20poly1305_ABYTES);
  unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
  crypto_secretstream_xchacha20poly1305_state state;
  // Started after the buffers are allocated and filled, so that only the cipher's own work is
  // timed.
  const auto start = std::chrono::steady_clock::now();
  crypto_secretstream_xchacha20poly1305_init_push(&state, header, key.data());
  for (std::size_t i = 0; i < chunk_count; ++i) {
    // The last chunk carries the final tag, which marks the end of the stream: with 3 chunks, the
    // one at index 2.
    const unsigned char tag = i + 1 == chunk_count
                                  ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                  : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
    crypto_secretstream_xchacha20poly1305_push(&state, out.data(), nullptr, chunk.data(),
                                               chunk.size(), nullptr, 0, tag);
  }
  return seconds_since(start);
}

double derive_seconds() {
  unsigned char salt[crypto_pwhash_SALTBYTES];
  randombytes_buf(salt, sizeof salt);
  unsigned char out[64];
  const char password[] = "correct horse battery staple";
  const auto start = std::chrono::steady_clock::now();
  // The password's length leaves out the terminating null, giving 28 bytes. 67108864 is 64 * 1024
  // * 1024, the memory limit in bytes.
  if (crypto_pwhash(out, sizeof out, password, sizeof password - 1, salt, 3, 67108864,
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return -1;
  }
  return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure.
  if (argc != 3 || sodium_init() < 0) return 1;
  const std::size_t chunk_count = std::strtoul(argv[1], nullptr, 10);
  const int rounds = std::atoi(argv[2]);
  double encrypt = 1e9, derive = 1e9;
  for (int i = 0; i < rounds; ++i) {
    encrypt = std::min(encrypt, encrypt_seconds(chunk_count));
    // A failed derivation returns -1, which is below any real time. It therefore survives the
    // later rounds and turns the exit status into 1.
    derive = std::min(derive, derive_seconds());
  }
  // For example, 256 chunks in 0.5 seconds are 1024 MiB / 0.5 = 2048.0 MiB/s.
  std::printf("{\"encryptMiBps\":%.1f,\"argon2idMs\":%.1f}\n",
              chunk_count * chunk_size / 1048576.0 / encrypt, derive * 1000);
  return derive < 0 ? 1 : 0;
}
