/*
 * Small record rules: a new record's URL from its folder text, master password checks, and
 * restoring a note's line ends after editing. KeepLineEnds splits both texts into lines and picks
 * the old note's most common end. Lines unchanged at the start and the end then keep their own
 * ends.
 */
#include "core/vault/RecordRules.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace murokey {

std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string NewRecordUrl(const std::string& folderText) {
  const std::string upper = AsciiUpper(folderText);
  if (upper.find("FTP") != std::string::npos) return "ftp://";
  if (upper == "LOCAL APPLICATIONS") return "n/a";
  return "http://";
}

PasswordCheck CheckNewVaultPassword(const std::string& password, const std::string& confirm) {
  if (password != confirm) return PasswordCheck::Mismatch;
  if (password.size() < kMinPasswordLength) return PasswordCheck::TooShort;
  return PasswordCheck::Ok;
}

PasswordCheck CheckPasswordChange(const std::string& typedOld, const std::string& master,
                                  const std::string& newPassword, const std::string& confirm) {
  // The old password is tested first, so WrongOld is returned even when the new pair would fail
  // too.
  if (typedOld != master) return PasswordCheck::WrongOld;
  return CheckNewVaultPassword(newPassword, confirm);
}

namespace {

struct Line {
  std::string_view text;
  std::string_view end;  // empty for the last line
};

std::vector<Line> SplitLines(std::string_view note, bool crToo) {
  std::vector<Line> lines;
  size_t start = 0;
  for (size_t i = 0; i < note.size(); ++i) {
    const char c = note[i];
    // With crToo false a CR stays inside the line text, so an edited "a\rb" is one line.
    if (c != '\n' && !(crToo && c == '\r')) continue;
    // CR LF is one two-byte end, and the LF is skipped so it does not end an empty line as well.
    const size_t endLength = (c == '\r' && i + 1 < note.size() && note[i + 1] == '\n') ? 2 : 1;
    lines.push_back({note.substr(start, i - start), note.substr(i, endLength)});
    i += endLength - 1;
    start = i + 1;
  }
  // The text after the last end is always a line: "a\n" gives two lines, the second empty, and an
  // empty note gives one.
  lines.push_back({note.substr(start), {}});
  return lines;
}

std::string_view MostCommonEnd(const std::vector<Line>& lines) {
  const std::string_view kinds[] = {"\r\n", "\n", "\r"};
  int counts[3] = {0, 0, 0};
  int first[3] = {-1, -1, -1};
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    for (int k = 0; k < 3; ++k) {
      if (lines[i].end != kinds[k]) continue;
      ++counts[k];
      if (first[k] < 0) first[k] = i;
    }
  }
  int best = 1;  // LF when the note has no line end at all
  for (int k = 0; k < 3; ++k) {
    if (counts[k] == 0) continue;
    // A kind wins on a higher count, or on an equal count when it appeared first. With ends CR LF
    // then LF, each counts 1 and CR LF wins.
    if (counts[best] == 0 || counts[k] > counts[best] ||
        (counts[k] == counts[best] && first[k] < first[best])) {
      best = k;
    }
  }
  return kinds[best];
}

}  // namespace

std::string KeepLineEnds(std::string_view before, std::string_view edited) {
  const std::vector<Line> old = SplitLines(before, true);
  const std::vector<Line> now = SplitLines(edited, false);
  const std::string_view style = MostCommonEnd(old);
  // The lines an edit leaves alone are those before and after the part that
  // changed.
  const size_t limit = std::min(old.size(), now.size());
  size_t prefix = 0;
  while (prefix < limit && old[prefix].text == now[prefix].text) ++prefix;
  size_t suffix = 0;
  // Bounding by limit - prefix keeps the suffix off lines already matched as prefix. Old "a\na"
  // and new "a" give prefix 1 and suffix 0.
  while (suffix < limit - prefix &&
         old[old.size() - 1 - suffix].text == now[now.size() - 1 - suffix].text) {
    ++suffix;
  }
  std::string out;
  out.reserve(edited.size() + now.size());
  for (size_t i = 0; i < now.size(); ++i) {
    out.append(now[i].text);
    if (i + 1 == now.size()) break;
    std::string_view end = style;
    // Lines before the change take the end at the same index. Lines in the unchanged tail take the
    // end of the old line the same distance from the end.
    if (i < prefix) {
      end = old[i].end;
    } else if (i >= now.size() - suffix) {
      end = old[old.size() - (now.size() - i)].end;
    }
    // The old last line has no end, so if it no longer ends the note it gets the note's style.
    out.append(end.empty() ? style : end);
  }
  return out;
}

}  // namespace murokey
