// Recordings for transcript's tests, as Tallowick writes them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gbk_utf8.h"

// Tests are written in UTF-8; recordings and tables hold GBK.
inline std::string gbk(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(utf8ToGbk(utf8, out)) << utf8;
  return out;
}

// A recording file as Tallowick writes it: "[number]", "s=", "c=", CRLF.
inline std::string recordingFile(const std::vector<std::vector<std::string>>& sections) {
  std::string file;
  for (const auto& section : sections) {
    file += "[" + section[0] + "]\r\ns=" + gbk(section[1]) + "\r\nc=" + gbk(section[2]) + "\r\n";
  }
  return file;
}

