// transcript --follow: what each change Tallowick, an editor or a player
// makes to a recording prints, and the follow itself on the folder's change
// notification. Also built into the Windows tests, where the files, the
// notification and the stop are Windows'.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "fakes/scratch_files.h"
#include "support/test_threads.h"
#include "transcript/follow.h"
#include "transcript/transcript_test_files.h"

namespace {

enum class Change { Look, Replace, Rewrite, Append, Remove, Later };

// What a look gives, as the follow prints it; a withdrawn line as "-section".
std::vector<std::string> shownLines(const std::vector<FollowedLine>& lines) {
  std::vector<std::string> out;
  for (const FollowedLine& line : lines) out.push_back(line.withdrawn ? "-" + line.section : followedLineText(line));
  return out;
}

// Replaced as Tallowick replaces it: a whole new file renamed over the old.
// Windows refuses to replace a file while any program has it open, even one
// that shares deleting, and the follow has it open for the moment of a read:
// the rename is tried again for up to 20 ms, as Tallowick waits out such a
// moment (and then tries again at its next tick).
void replaceByRename(const std::string& path, const std::string& bytes) {
  writeFileBytes(path + ".new", bytes);
  std::error_code error;
  for (int tries = 0; tries < 4; ++tries) {
    std::filesystem::rename(path + ".new", path, error);
    if (!error) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "a rename over the followed file: " << error.message();
}

void appendBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(Follow, EachChangeToTheRecordingPrintsExactlyWhatIsNew) {
  const std::string path = scratchDirectory() + "/scene-record.ini";
  const std::string first = recordingFile({{"50001", "沈青", "雨下得这么大。"}, {"50002", "陆鸣", "前面有家客栈。"}});
  const std::string three = first + recordingFile({{"50003", "掌柜", "里边请！"}});
  const std::string four = three + "[50004]\r\ns=\r\nc=" + gbk("门外传来敲门声。") + "\r\n";
  const std::string replayed = recordingFile({{"50001", "沈青", "雨下得这么大。"}, {"50002", "陆鸣", "灯还亮着。"},
                                              {"50003", "掌柜", "里边请！"}}) +
                               "[50004]\r\ns=\r\nc=" + gbk("门外传来敲门声。") + "\r\n";
  const std::string otherSpeaker = recordingFile({{"50001", "小童", "雨下得这么大。"}, {"50002", "陆鸣", "灯还亮着。"},
                                                  {"50003", "掌柜", "里边请！"}});
  const std::string halfWithdrawn = recordingFile({{"50001", "小童", "雨下得这么大。"}, {"50002", "陆鸣", "灯还亮着。"},
                                                   {"50003", "", "里边请！"}});
  const std::string withdrawn = recordingFile({{"50001", "小童", "雨下得这么大。"}, {"50002", "陆鸣", "灯还亮着。"},
                                               {"50003", "", ""}});
  // An editor's save: blank lines, blanks around "=", and one text corrected.
  const std::string edited = "[50001]\r\n s = " + gbk("小童") + "\r\nc=" + gbk("雨下得这么大。") + "\r\n\r\n" +
                             recordingFile({{"50002", "陆鸣", "灯还亮着！"}, {"50003", "", ""}});
  const struct {
    const char* label;
    Change change;
    std::string bytes;
    std::vector<std::string> shown;
  } steps[] = {
      {"not there yet", Change::Look, "", {}},
      {"made with two lines", Change::Replace, first, {"沈青：雨下得这么大。", "陆鸣：前面有家客栈。"}},
      {"a new line's header and speaker appended", Change::Append, "[50003]\r\ns=" + gbk("掌柜") + "\r\n", {}},
      {"and then its text", Change::Append, "c=" + gbk("里边请！") + "\r\n", {"掌柜：里边请！"}},
      {"half of a line without a speaker", Change::Append, "[50004]\r\ns=\r\nc=" + gbk("门外传来"), {}},
      {"the rest of it: the text alone", Change::Append, gbk("敲门声。") + "\r\n", {"门外传来敲门声。"}},
      {"a line recorded again with another text, by a rename", Change::Replace, replayed, {"陆鸣：灯还亮着。"}},
      {"recorded again by another speaker: the speaker first", Change::Replace, otherSpeaker, {}},
      {"its text stays: it counts once the moment passes", Change::Later, "", {"小童：雨下得这么大。"}},
      {"withdrawn: the speaker blanked first", Change::Replace, halfWithdrawn, {}},
      {"and then the text: nothing to print", Change::Replace, withdrawn, {"-50003"}},
      {"nothing more comes of it", Change::Later, "", {}},
      {"an editor's save with one text corrected", Change::Rewrite, edited, {"陆鸣：灯还亮着！"}},
      {"cut short", Change::Rewrite, recordingFile({{"50001", "小童", "雨下得这么大。"}}), {}},
      {"a NUL tail after a power loss", Change::Append, std::string(64, '\0'), {}},
      {"writing goes on after the NULs", Change::Append, recordingFile({{"50005", "柳絮", "多谢掌柜。"}}),
       {"柳絮：多谢掌柜。"}},
      {"a section again further down, which INI readers never look at", Change::Append,
       recordingFile({{"50001", "柳絮", "别的"}}), {}},
      {"removed", Change::Remove, "", {}},
      {"made again: a new recording", Change::Replace, recordingFile({{"50005", "柳絮", "多谢掌柜。"}}),
       {"柳絮：多谢掌柜。"}},
  };
  FollowState state;
  int64_t now = 1000;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.label);
    switch (step.change) {
      case Change::Look: break;
      case Change::Replace: replaceByRename(path, step.bytes); break;
      case Change::Rewrite: writeFileBytes(path, step.bytes); break;
      case Change::Append: appendBytes(path, step.bytes); break;
      case Change::Remove: std::filesystem::remove(path); break;
      case Change::Later: now += kHeldLineMs; break;
    }
    const uint64_t readBefore = state.bytesRead;
    const uint64_t unparsedBefore = state.stamp.size - state.parsedEnd;  // half a line, a NUL tail
    std::vector<FollowedLine> lines;
    followLook(state, path, now, lines);
    EXPECT_EQ(shownLines(lines), step.shown);
    if (step.change == Change::Append) {
      // Only the appended bytes, what was no whole line yet, and the last
      // section they may add to.
      EXPECT_LE(state.bytesRead - readBefore, step.bytes.size() + unparsedBefore + 64);
    }
    now += 1;
  }
}

// The follow's outputs, kept for the test's eyes.
struct Seen {
  TestLock lock;
  std::string printed;
  std::vector<std::string> clipboard;
  std::vector<std::string> warnings;
} seen;

bool seePrint(const std::string& text) {
  std::lock_guard<TestLock> hold(seen.lock);
  seen.printed += text;
  return true;
}
bool seeClipboard(const std::string& text) {
  std::lock_guard<TestLock> hold(seen.lock);
  seen.clipboard.push_back(text);
  return true;
}
void seeWarning(const std::string& text) {
  std::lock_guard<TestLock> hold(seen.lock);
  seen.warnings.push_back(text);
}

// Waits, without limiting how fast the follow must be, for `lines` to be
// printed, each ended as on the system (CR LF on Windows).
bool printedBecomes(const std::vector<std::string>& lines) {
#ifdef _WIN32
  const char* end = "\r\n";
#else
  const char* end = "\n";
#endif
  std::string expected;
  for (const std::string& line : lines) expected += line + end;
  for (int i = 0; i < 1000; ++i) {
    {
      std::lock_guard<TestLock> hold(seen.lock);
      if (seen.printed == expected) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::lock_guard<TestLock> hold(seen.lock);
  ADD_FAILURE() << "printed: " << seen.printed;
  return false;
}

// The current-line file is written after the lines are printed: waited for too.
bool fileBecomes(const std::string& path, const std::string& expected) {
  for (int i = 0; i < 1000 && readFileBytes(path) != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return readFileBytes(path) == expected;
}

TEST(Follow, PrintsAsTheFolderChangesAndKeepsTheCurrentLineFileWhole) {
  const std::string folder = scratchDirectory();
  const std::string path = folder + "/follow-record.ini";
  const std::string current = folder + "/current.txt";
  writeFileBytes(path, recordingFile({{"50001", "沈青", "已经有的。"}}));
  FollowOptions options;
  options.fromStart = true;
  options.clipboard = true;
  options.currentPath = current;
  const FollowOutputs outputs = {seePrint, seeClipboard, replaceSmallFile, seeWarning};
  std::atomic<int> status(-1);
  TestThread follow;
  ASSERT_TRUE(follow.start([&] { status = runFollow(path, options, outputs); }));
  // A check that fails below ends the test at once: the follow is stopped
  // first, so that waiting for it cannot hang.
  struct StopOnEarlyEnd {
    bool armed = true;
    ~StopOnEarlyEnd() {
      if (armed) requestFollowStop();
    }
  } stopOnEarlyEnd;

  ASSERT_TRUE(printedBecomes({"沈青：已经有的。"}));
  appendBytes(path, recordingFile({{"50002", "陆鸣", "新的一句。"}}));
  ASSERT_TRUE(printedBecomes({"沈青：已经有的。", "陆鸣：新的一句。"}));
  EXPECT_TRUE(fileBecomes(current, "\xEF\xBB\xBF陆鸣：新的一句。")) << readFileBytes(current);
  // Tallowick's rewrite renames over the file while the follow runs.
  replaceByRename(path, recordingFile({{"50001", "沈青", "已经有的。"}, {"50002", "陆鸣", "改过的。"}}));
  ASSERT_TRUE(printedBecomes({"沈青：已经有的。", "陆鸣：新的一句。", "陆鸣：改过的。"}));
  // The current line withdrawn: the file shows nothing.
  replaceByRename(path, recordingFile({{"50001", "沈青", "已经有的。"}, {"50002", "", ""}}));
  EXPECT_TRUE(fileBecomes(current, "\xEF\xBB\xBF")) << readFileBytes(current);

  // Ctrl+C natively; on Windows the console's Ctrl+C would reach every
  // process on it, so the handler's own call stands in for it there.
  stopOnEarlyEnd.armed = false;
#ifdef _WIN32
  requestFollowStop();
#else
  std::raise(SIGINT);
#endif
  follow.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(seen.clipboard, (std::vector<std::string>{"已经有的。", "新的一句。", "改过的。"}));
  EXPECT_TRUE(seen.warnings.empty()) << seen.warnings[0];
  EXPECT_FALSE(std::filesystem::exists(current + ".tmp"));
}

}  // namespace
