/*
 * Walks byte strings one UTF-8 sequence at a time: sequence_at judges the bytes at an offset, and
 * the loops advance by the length it gives. That length is at least 1 even for ill-formed bytes,
 * so the loops always move on. decode and the backward step in trim_white_space check nothing
 * themselves and need text that is already valid.
 */
#include "lib/documents/utf8.h"

namespace tessalock::documents {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct Sequence {
  std::size_t length;  // bytes taken: the whole sequence, or the ill-formed subpart
  bool valid;
};

// Reads the sequence that starts at `at`, following the well-formed byte
// ranges of the Unicode standard (no overlongs, surrogates or values above
// U+10FFFF).
Sequence sequence_at(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {1, true};
  std::size_t continuation = 0;
  // These bounds apply to the second byte alone. E0 raises the lower one because E0 80 80 would be
  // overlong; ED lowers the upper one because ED A0 would begin a surrogate.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF)
    continuation = 1;
  else if (lead == 0xE0)
    continuation = 2, low = 0xA0;
  else if (lead == 0xED)
    continuation = 2, high = 0x9F;
  else if (lead >= 0xE1 && lead <= 0xEF)
    continuation = 2;
  else if (lead == 0xF0)
    continuation = 3, low = 0x90;
  else if (lead == 0xF4)
    continuation = 3, high = 0x8F;
  else if (lead >= 0xF1 && lead <= 0xF3)
    continuation = 3;
  else
    return {1, false};
  for (std::size_t taken = 1; taken <= continuation; ++taken) {
    if (at + taken >= bytes.size()) return {taken, false};
    const auto next = static_cast<unsigned char>(bytes[at + taken]);
    // The offending byte is not counted: E2 82 41 gives length 2, and 41 is then read as a
    // character of its own.
    if (next < low || next > high) return {taken, false};
    low = 0x80, high = 0xBF;
  }
  return {continuation + 1, true};
}

char32_t decode(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead;
  // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. E3
  // 80 80 becomes 3, then 0xC0, then 0x3000.
  char32_t value = lead & (0x7F >> sequence.size());
  for (std::size_t i = 1; i < sequence.size(); ++i)
    value = (value << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  return value;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Sequence sequence = sequence_at(bytes, at);
    if (!sequence.valid) return false;
    at += sequence.length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string text;
  // Only a first estimate, since one bad byte grows to three.
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Sequence sequence = sequence_at(bytes, at);
    if (sequence.valid)
      text.append(bytes.substr(at, sequence.length));
    else
      text.append(replacement);
    at += sequence.length;
  }
  return text;
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const Sequence first = sequence_at(text, 0);
    if (!is_white_space(decode(text.substr(0, first.length)))) break;
    text.remove_prefix(first.length);
  }
  while (!text.empty()) {
    // Steps back to the last character's lead byte: for "a" followed by C2 A0 it moves from A0 to
    // C2, decodes U+00A0 and removes both bytes.
    std::size_t start = text.size() - 1;
    while (start > 0 && is_continuation(text[start])) --start;
    if (!is_white_space(decode(text.substr(start)))) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

}  // namespace tessalock::documents
