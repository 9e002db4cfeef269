#include "recording/recording_path.h"

#include <cstddef>
#include <vector>

namespace {

// One character of GBK text: a lead byte 0x81-0xFE takes the next byte with it.
size_t characterLength(const std::string& text, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  return lead >= 0x81 && lead <= 0xFE && at + 1 < text.size() ? 2 : 1;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string upperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Windows opens the device, not a file, when the name up to its first dot
// (spaces before the dot dropped) is one of these, whatever follows.
bool isDeviceName(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  stem = upperAscii(stem);
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$") {
    return true;
  }
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '0' &&
         stem[3] <= '9';
}

bool isPlainFileName(const std::string& name) {
  constexpr size_t kMostCharacters = 255;  // what NTFS and FAT keep of one name
  size_t characters = 0;
  for (size_t at = 0; at < name.size(); ++characters) {
    const size_t length = characterLength(name, at);
    const unsigned char c = static_cast<unsigned char>(name[at]);
    if (length == 1 && (c < 0x20 || std::string("<>:\"|?*").find(static_cast<char>(c)) != std::string::npos)) {
      return false;  // '?' is also what a character GBK lacks became
    }
    at += length;
  }
  return characters > 0 && characters <= kMostCharacters && !isDeviceName(name);
}

}  // namespace

bool isWritableRecordingPath(const std::string& gbkPath) {
  std::vector<std::string> parts(1);
  for (size_t at = 0; at < gbkPath.size();) {
    const size_t length = characterLength(gbkPath, at);
    if (length == 1 && isSeparator(gbkPath[at])) {
      parts.emplace_back();
    } else {
      parts.back().append(gbkPath, at, length);
    }
    at += length;
  }
  // A colon only in a drive ("C:" first, or after "\\?\"): anywhere else it
  // names a data stream of a file.
  const size_t drivePart = gbkPath.compare(0, 4, "\\\\?\\") == 0 ? 3 : 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (!part.empty() && (part.back() == '.' || part.back() == ' ')) return false;
    const size_t colon = part.find(':');
    if (colon != std::string::npos && !(i == drivePart && colon == 1 && part.size() == 2)) return false;
  }
  return isPlainFileName(parts.back());
}
