#include <errno.h>
#include <iconv.h>

#include "common/gbk_utf8.h"

namespace {

// One converter per direction, opened once: opening costs more than
// converting a line, and a transcript converts every line on its own.
struct Converter {
  iconv_t cd;
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

// Converts with iconv; on an invalid sequence either replaces it with U+FFFD
// (one byte skipped) or gives up.
bool convert(Converter& converter, const std::string& in, std::string& out, bool replaceInvalid) {
  out.clear();
  iconv_t cd = converter.cd;
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  bool clean = true;
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (result != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    clean = false;
    if (!replaceInvalid) break;
    out += "\xEF\xBF\xBD";  // U+FFFD
    ++inPtr;
    --inLeft;
  }
  return clean;
}

}  // namespace

bool gbkToUtf8(const std::string& gbk, std::string& utf8) {
  thread_local Converter converter("UTF-8", "CP936");
  return convert(converter, gbk, utf8, true);
}

bool utf8ToGbk(const std::string& utf8, std::string& gbk) {
  thread_local Converter converter("CP936", "UTF-8");
  return convert(converter, utf8, gbk, false);
}
