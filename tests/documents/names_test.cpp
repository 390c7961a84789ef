#include <gtest/gtest.h>

#include "lib/documents/file_names.h"
#include "lib/documents/utf8.h"
#include "lib/downloads/download_names.h"

namespace tessalock {
namespace {

using documents::clean_file_name;
using documents::percent_decode;

TEST(PercentDecode, Table) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain.txt", "plain.txt"},
      {"a%20b", "a b"},
      {"%2e%2E", ".."},
      {"%41%4a%4A", "AJJ"},
      {"%%41", "%A"},  // a percent sign before an escape is kept
      {"%4", "%4"},    // fewer than two bytes follow
      {"50%", "50%"},
      {"%zz%4g", "%zz%4g"},  // not hexadecimal digits
      {"%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
      {"%FF", "\xEF\xBF\xBD"},     // invalid UTF-8 becomes U+FFFD
      {"%E2%82", "\xEF\xBF\xBD"},  // one replacement per ill-formed subpart
      {"%E2%82x", "\xEF\xBF\xBDx"},
      {"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong forms are refused
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogates too
      {"%F0%9F%94%92", "\xF0\x9F\x94\x92"},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

TEST(CleanFileName, Table) {
  const struct {
    std::optional<std::string> header;
    std::string out;
  } cases[] = {
      {std::nullopt, "document"},
      {"", "document"},
      {"report.pdf", "report.pdf"},
      {"..%2F..%2Fetc%2Fpasswd", "passwd"},
      {"../../etc/passwd", "passwd"},
      {"C%3A%5CUsers%5Cme%5Cnotes.txt", "notes.txt"},
      {"C:\\Users\\me\\notes.txt", "notes.txt"},
      {".env", "env"},
      {"...", "document"},
      {"%2E%2E%2E", "document"},
      {"folder/", "document"},
      {"folder%5C", "document"},
      {"  notes.txt\t", "notes.txt"},
      {"%E2%80%83name%E3%80%80", "name"},  // Unicode white space is trimmed too
      {"%C2%A0. a.txt", " a.txt"},         // trimmed first, then the dots go
      {"name..", "name.."},                // trailing dots stay
      {"caf\xC3\xA9.txt", "document"},     // raw UTF-8 in the header counts as missing
      {"a\x01.txt", "document"},           // so do control bytes
      {"tab\there.txt", "tab_here.txt"},   // a tab is allowed, then replaced
      {"a%0Ab.txt", "a_b.txt"},            // decoded control characters are replaced
      {"%1B%5B31mred%7F%01.txt", "_[31mred__.txt"},
      {"%0D%0Aname%0A.txt%09", "name_.txt"},  // white space at either end goes first
      {"%0A%0D", "document"},
      {"%1F%20%7E%C2%80", "_ ~\xC2\x80"},  // U+0080 and up are kept
      {"a%00b", std::string("a\0b", 3)},   // a NUL stays for the caller to refuse
  };
  for (const auto& c : cases)
    EXPECT_EQ(clean_file_name(c.header, "document"), c.out) << c.header.value_or("<missing>");
}

TEST(Utf8, ValidityAndTrim) {
  EXPECT_TRUE(documents::is_valid_utf8("tessalock-doc-\xC3\xA9"));
  EXPECT_FALSE(documents::is_valid_utf8("tessalock-doc-\xFF"));
  EXPECT_EQ(documents::trim_white_space("\xC2\x85 x \xE2\x80\xA8"), "x");
  EXPECT_EQ(documents::trim_white_space(" \xE2\x80\x8B "),
            "\xE2\x80\x8B");  // zero-width space is not white space
}

TEST(DownloadNames, SplitAndNumber) {
  const struct {
    std::string name, second, third;
  } cases[] = {
      {"report.pdf", "report (2).pdf", "report (3).pdf"},
      {"archive.tar.gz", "archive.tar (2).gz", "archive.tar (3).gz"},
      {"README", "README (2)", "README (3)"},
      {"name.", "name (2).", "name (3)."},
      {"env", "env (2)", "env (3)"},
      {".hidden", ".hidden (2)", ".hidden (3)"},  // a leading dot is not an extension
  };
  for (const auto& c : cases) {
    const auto split = downloads::split_name(c.name);
    EXPECT_EQ(downloads::numbered_name(split, 2), c.second);
    EXPECT_EQ(downloads::numbered_name(split, 3), c.third);
  }
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

TEST(DownloadNames, LongNamesAreCutOnACharacterBoundaryKeepingTheExtension) {
  const std::string u = "\xC3\x9C";                // two bytes
  const std::string euro = "\xE2\x82\xAC";         // three bytes
  const std::string lock = "\xF0\x9F\x94\x92";     // four bytes
  const std::string x300 = std::string(300, 'x');  // an "extension" longer than any name
  const struct {
    std::string name, fitted, second;
  } cases[] = {
      {"report.pdf", "report.pdf", "report (2).pdf"},
      {std::string(251, 'a') + ".pdf", std::string(251, 'a') + ".pdf",
       std::string(247, 'a') + " (2).pdf"},
      {repeated(u, 200) + ".png", repeated(u, 125) + ".png", repeated(u, 123) + " (2).png"},
      {repeated(euro, 100) + ".md", repeated(euro, 84) + ".md", repeated(euro, 82) + " (2).md"},
      {repeated(lock, 70), repeated(lock, 63), repeated(lock, 62) + " (2)"},
      {"a." + x300, "a." + x300.substr(0, 253), "a." + x300.substr(0, 249) + " (2)"},
  };
  for (const auto& c : cases) {
    const std::string fitted = downloads::fitting_name(c.name);
    EXPECT_EQ(fitted, c.fitted) << c.name;
    const std::string second = downloads::numbered_name(downloads::split_name(fitted), 2);
    EXPECT_EQ(second, c.second) << c.name;
    EXPECT_LE(second.size(), downloads::max_name_bytes);
  }
}

}  // namespace
}  // namespace tessalock
