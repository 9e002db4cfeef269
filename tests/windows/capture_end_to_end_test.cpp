// The whole capture for real: the simulated game plays a scripted scene, and
// Tallowick, worked through its window with the driver, records it with
// lookup tables built by tabletool from the sample sources. The game is
// stepped through the holds of its scenario, so nothing depends on timing:
// at `hold LNNNNN` the test waits until the read-out shows line NNNNN.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/texts.h"
#include "common/gbk_utf8.h"
#include "driver/driver.h"
#include "ui/control_ids.h"
#include "windows/child_process.h"
#include "windows/fakegame_process.h"

namespace {

constexpr DWORD kWaitMs = 20000;

bool waitUntil(DWORD timeoutMs, bool (*done)(const std::string&), const std::string& argument) {
  DWORD start = GetTickCount();
  while (!done(argument)) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(10);
  }
  return true;
}

std::string gbkOf(const std::string& utf8) {
  std::string gbk;
  EXPECT_TRUE(utf8ToGbk(utf8, gbk)) << utf8;
  return gbk;
}

// The expected recording (UTF-8 in the repository) as the GBK bytes of the file.
std::string expectedRecording(const std::string& name) {
  return gbkOf(gbkFileBytes(sourceFile("tests/windows/expected/" + name)));
}

// What the read-out shows for each line of an expected recording.
std::map<std::string, std::string> readOutsOf(const std::string& recording) {
  std::map<std::string, std::string> readOuts;
  std::istringstream in(recording);
  std::string line, section, speaker;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("[", 0) == 0) section = line.substr(1, line.size() - 2);
    if (line.rfind("s=", 0) == 0) speaker = line.substr(2);
    if (line.rfind("c=", 0) == 0) readOuts[section] = speaker + kSpeakerSeparator + line.substr(2);
  }
  return readOuts;
}

// The names of a scenario's holds, in order.
std::vector<std::string> holdsOf(const std::string& scenario) {
  std::vector<std::string> holds;
  std::istringstream in(scenario);
  std::string command, name;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    if (words >> command >> name && command == "hold") holds.push_back(name);
  }
  return holds;
}

class CaptureEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = scratchFolder(std::string("capture-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    emptyFolder(folder);  // recordings, tables and hold files of an earlier run
    // Tallowick beside its two tables, built from the sample sources.
    std::string error;
    ASSERT_TRUE(placeToolBesideSampleTables(folder, error)) << error;
  }
  void TearDown() override {
    endChild(tallowick);
    endChild(game);
  }

  // Starts the simulated game (the first known build) on a scenario copied here.
  void startGame(const std::string& scenarioName, const std::string& scenario) {
    endChild(game);
    std::string path = folder + "\\" + scenarioName;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << scenario;
    ASSERT_TRUE(startChild("\"" + fakeGameExe("row1") + "\" " + gameOptions + "\"" + path + "\"", game));
  }
  void startTallowick() {
    ASSERT_TRUE(startChild("\"" + folder + "\\Tallowick.exe\"", tallowick));
    window = waitForTopWindow(kMainWindowCaption, tallowick.processId, kWaitMs);
    ASSERT_NE(window, nullptr);
  }
  HWND control(ControlId id) { return findChild(window, controlWindowId(id)); }
  void expectText(ControlId id, const std::string& text) {
    std::string last;
    EXPECT_TRUE(waitForText(control(id), text, kWaitMs, &last)) << "shows: " << last;
  }
  // Waits for the game at hold `name`; `release` lets it go on.
  void reachHold(const std::string& name) {
    ASSERT_TRUE(waitUntil(kWaitMs, gbkFileExists, folder + "\\" + name + ".waiting")) << "hold " << name;
  }
  void releaseHold(const std::string& name) {
    // Made under another name and renamed: the game must not see the file
    // while it is still open here, or its removal of it would fail.
    std::string path = folder + "\\" + name;
    std::ofstream(path + ".new", std::ios::binary).put('\n');
    ASSERT_TRUE(MoveFileA((path + ".new").c_str(), path.c_str())) << "hold " << name;
    ASSERT_TRUE(waitUntil(kWaitMs, [](const std::string& p) { return !gbkFileExists(p); }, path)) << "hold " << name;
  }
  void startRecording(const std::string& baseName) {
    ASSERT_TRUE(setText(control(ControlId::编辑框1), baseName));
    ASSERT_TRUE(clickButton(control(ControlId::按钮1)));
    expectText(ControlId::按钮1, kStopRecording);
  }
  void stopRecording() {
    ASSERT_TRUE(clickButton(control(ControlId::按钮1)));
    expectText(ControlId::按钮1, kStartRecording);
  }
  // Steps the game through its holds up to (not past) `last`: "start" starts
  // a recording into `baseName`, "LNNNNN" waits for line NNNNN on the read-out.
  void playUntil(const std::string& scenario, const std::string& last, const std::string& baseName,
                 const std::map<std::string, std::string>& readOuts) {
    for (const std::string& hold : holdsOf(scenario)) {
      reachHold(hold);
      if (hold == last) return;
      if (hold == "start") {
        startRecording(baseName);
        if (!noticeAtStart.empty()) expectText(ControlId::编辑框2, noticeAtStart);
      }
      if (hold[0] == 'L') {
        auto special = readOutAtHold.find(hold);
        expectText(ControlId::编辑框2, special != readOutAtHold.end() ? special->second : readOuts.at(hold.substr(1)));
      }
      auto action = actionAtHold.find(hold);
      if (action != actionAtHold.end()) action->second();
      releaseHold(hold);
      if (HasFatalFailure()) return;
    }
    FAIL() << "no hold " << last;
  }
  // Starts the game on `scenario` and Tallowick, and plays the scene up to
  // hold `last`, recording into `baseName` from hold "start".
  void recordUntil(const std::string& scenarioName, const std::string& scenario, const std::string& last,
                   const std::string& baseName, const std::map<std::string, std::string>& readOuts) {
    startGame(scenarioName, scenario);
    startTallowick();
    if (HasFatalFailure()) return;
    waitForAttach();
    if (HasFatalFailure()) return;
    playUntil(scenario, last, baseName, readOuts);
  }
  void waitForAttach() {
    DWORD start = GetTickCount();
    while (!describeWindow(control(ControlId::按钮1)).enabled && GetTickCount() - start < kWaitMs) Sleep(50);
    ASSERT_TRUE(describeWindow(control(ControlId::按钮1)).enabled);
    expectText(ControlId::透明标签5, kBuild100);
  }

  std::string folder;
  std::string gameOptions;    // the simulated game's options, each followed by a space
  std::string noticeAtStart;  // what the read-out shows once recording has started
  std::map<std::string, std::string> readOutAtHold;                // in place of the hold's line alone
  std::map<std::string, std::function<void()>> actionAtHold;      // done at the hold, before going on
  ChildProcess game, tallowick;
  HWND window = nullptr;
};

TEST_F(CaptureEndToEnd, RecordsTheSampleSceneByteForByteThenBlanksAndKeepsARefusedLineWaiting) {
  const std::string scenario = gbkFileBytes(sourceFile("samples/scene.txt"));
  const std::string expected = expectedRecording("scene.ini");
  const std::map<std::string, std::string> readOuts = readOutsOf(expected);
  recordUntil("scene.txt", scenario, "end", "scene", readOuts);
  ASSERT_FALSE(HasFatalFailure());
  stopRecording();
  EXPECT_EQ(gbkFileBytes(folder + "\\scene" + kRecordingSuffix), expected);

  // A new recording takes the line on screen; 按钮2 blanks it again.
  const std::string lastLine = readOuts.at("50020");
  ASSERT_TRUE(setText(control(ControlId::编辑框2), ""));  // so that the line is seen anew
  startRecording("blank");
  expectText(ControlId::编辑框2, lastLine);
  ASSERT_TRUE(clickButton(control(ControlId::按钮2)));
  expectText(ControlId::按钮1, kStartRecording);
  expectText(ControlId::编辑框2, "");
  EXPECT_EQ(gbkFileBytes(folder + "\\blank" + kRecordingSuffix), "[50020]\r\ns=\r\nc=\r\n");

  // A base name no file can have: the line is shown as waiting to be written.
  startRecording("a|b");
  expectText(ControlId::编辑框2, lastLine + "\r\n" + kOpeningParenthesis + "1" + kPendingLines + kRefusedBadPath +
                                     kClosingParenthesis);
  stopRecording();

  // Closing with that line still waiting: a message box names it; 重试 tries
  // again (and asks again), 取消 closes without it.
  const std::string report = "1" + std::string(kUnwrittenLines) + "\r\n" + folder + "\\a|b" + kRecordingSuffix +
                             "\r\n" + kOpeningParenthesis + kRefusedBadPath + kClosingParenthesis + "\r\n\r\n" +
                             kUnwrittenChoice;
  ASSERT_TRUE(closeWindow(window));
  for (int answer : {IDRETRY, IDCANCEL}) {
    HWND box = waitForTopWindow(kInfoTitle, tallowick.processId, kWaitMs);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(readText(findChild(box, 0xFFFF)), report);  // the message box's text
    ASSERT_TRUE(clickButton(findChild(box, answer)));
    DWORD start = GetTickCount();
    while (IsWindow(box) && GetTickCount() - start < kWaitMs) Sleep(10);
  }
  DWORD exitCode = 1;
  ASSERT_TRUE(waitForChildExit(tallowick, kWaitMs, &exitCode));
  EXPECT_EQ(exitCode, 0u);
}

// A large-address-aware game keeps its lines and characters above 2 GiB, at
// game addresses that are negative as 32-bit numbers: the scene is recorded
// the same, from a game of the tool's own width.
TEST_F(CaptureEndToEnd, RecordsTheSampleSceneFromAGameWhoseDataLiesAbove2GiB) {
  gameOptions = "--data-at 0x90000000 ";
  const std::string scenario = gbkFileBytes(sourceFile("samples/scene.txt"));
  const std::string expected = expectedRecording("scene.ini");
  recordUntil("scene.txt", scenario, "end", "high", readOutsOf(expected));
  ASSERT_FALSE(HasFatalFailure());
  stopRecording();
  EXPECT_EQ(gbkFileBytes(folder + "\\high" + kRecordingSuffix), expected);
}

TEST_F(CaptureEndToEnd, NamesAMissingNameTableAndRecordsTheLinesWithoutSpeakers) {
  removeGbkFile(folder + "\\" + kNameTableFile);
  noticeAtStart = std::string(kTableOpenFailed) + kNameTableFile + kTableMissing;
  // The sample scene's recording with every speaker empty.
  std::string expected;
  std::istringstream lines(expectedRecording("scene.ini"));
  for (std::string line; std::getline(lines, line);) {  // each line keeps its "\r"
    expected += (line.rfind("s=", 0) == 0 ? std::string("s=\r") : line) + "\n";
  }

  const std::string scenario = gbkFileBytes(sourceFile("samples/scene.txt"));
  recordUntil("scene.txt", scenario, "end", "nameless", readOutsOf(expected));
  ASSERT_FALSE(HasFatalFailure());
  stopRecording();
  EXPECT_EQ(gbkFileBytes(folder + "\\nameless" + kRecordingSuffix), expected);
}

TEST_F(CaptureEndToEnd, LinesTheFileRefusesWhileAnotherProgramHoldsItAreWrittenOnceItLetsGo) {
  const std::string scenario = gbkFileBytes(sourceFile("samples/scene.txt"));
  const std::string expected = expectedRecording("scene.ini");
  const std::map<std::string, std::string> readOuts = readOutsOf(expected);
  const std::string recording = folder + "\\held" + kRecordingSuffix;
  auto waiting = [](int lines) {
    return "\r\n" + (kOpeningParenthesis + std::to_string(lines)) + kPendingLines + kRefusedInUse +
           kClosingParenthesis;
  };
  // Held from line 50005 on; lines 50006 and 50099 wait, then are written
  // when the holder lets go, and the read-out shows the line alone again.
  ChildProcess holder;
  ChildGuard holderGuard{holder};
  actionAtHold["L50005"] = [&] {
    ASSERT_TRUE(startChild("\"" RECORDING_FILE_HOLDER "\" \"" + recording + "\" \"" + folder + "\\held.ready\" \"" +
                               folder + "\\held.release\"",
                           holder));
    ASSERT_TRUE(waitUntil(kWaitMs, gbkFileExists, folder + "\\held.ready"));
  };
  readOutAtHold["L50006"] = readOuts.at("50006") + waiting(1);
  readOutAtHold["L50099"] = readOuts.at("50099") + waiting(2);
  actionAtHold["L50099"] = [&] {
    std::ofstream(folder + "\\held.release", std::ios::binary).put('\n');
    DWORD exitCode = 1;
    ASSERT_TRUE(waitForChildExit(holder, kWaitMs, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    expectText(ControlId::编辑框2, readOuts.at("50099"));
  };
  recordUntil("scene.txt", scenario, "end", "held", readOuts);
  ASSERT_FALSE(HasFatalFailure());
  stopRecording();
  EXPECT_EQ(gbkFileBytes(recording), expected);
}

TEST_F(CaptureEndToEnd, GoesOnRecordingWhileTheGameExitsAndComesBack) {
  const std::string first =
      "roster 101 1\nscene 1\nconversation 1\nhold start\nsay 50001 1\nhold L50001\nhold gone\nexit\n";
  const std::string comeback = gbkFileBytes(sourceFile("samples/comeback.txt"));
  const std::string expected = expectedRecording("comeback.ini");
  const std::map<std::string, std::string> readOuts = readOutsOf(expected);
  recordUntil("first.txt", first, "gone", "comeback", readOuts);
  ASSERT_FALSE(HasFatalFailure());
  releaseHold("gone");
  DWORD exitCode = 1;
  ASSERT_TRUE(waitForChildExit(game, kWaitMs, &exitCode));
  expectText(ControlId::透明标签5, kGameNotRunning);
  expectText(ControlId::按钮1, kStopRecording);  // still recording

  startGame("comeback.txt", comeback);
  expectText(ControlId::透明标签5, kBuild100);
  playUntil(comeback, "end", "comeback", readOuts);
  ASSERT_FALSE(HasFatalFailure());
  stopRecording();
  EXPECT_EQ(gbkFileBytes(folder + "\\comeback" + kRecordingSuffix), expected);
}

// The slow tests run once, in the 32-bit build under code page 936, not in
// every Wine group.
bool runsHereOnly(std::string& why) {
  if (GetACP() == 936 && sizeof(void*) == 4) return true;
  why = "runs once, in the 32-bit build under code page 936 (here: code page " + std::to_string(GetACP()) + ", " +
        std::to_string(8 * sizeof(void*)) + "-bit)";
  return false;
}

// A scene with a line recorded again by another speaker and the last line
// blanked with 按钮2, for the scanner and the session's end.
const char kAgainScene[] =
    "roster 101 1 102 2\nscene 1\nconversation 1\nhold start\n"
    "say 50001 1\nhold L50001\nsay 50002 2\nhold L50002\n"
    "say 50001 2\nhold L50001b\n"  // the first line again, by the second speaker
    "say 50003 1\nhold L50003\nhold end\n";

class CaptureOnAPlayersPC : public CaptureEndToEnd {
 protected:
  void SetUp() override {
    CaptureEndToEnd::SetUp();
    scene = readOutsOf(expectedRecording("scene.ini"));
    // The sample scene's speakers and texts, in other pairs.
    readOutAtHold["L50001b"] = speakerOf("50002") + kSpeakerSeparator + textOf("50001");
    readOutAtHold["L50003"] = speakerOf("50001") + kSpeakerSeparator + textOf("50003");
  }
  std::string speakerOf(const std::string& line) {
    return scene.at(line).substr(0, scene.at(line).find(kSpeakerSeparator));
  }
  std::string textOf(const std::string& line) {
    return scene.at(line).substr(scene.at(line).find(kSpeakerSeparator) + std::string(kSpeakerSeparator).size());
  }
  std::map<std::string, std::string> scene;
};

// A real-time scanner holds every recording file and copy for 30 ms after it
// is written: the writes it refuses wait a tick, a new copy it holds is kept
// and swapped in on a later tick, and the file ends byte for byte as without
// it.
TEST_F(CaptureOnAPlayersPC, AScannerHoldingEachWrittenFileDelaysLinesByAFewTicksAndChangesNoByte) {
  std::string why;
  if (!runsHereOnly(why)) GTEST_SKIP() << why;
  recordUntil("again.txt", kAgainScene, "end", "plain", scene);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(clickButton(control(ControlId::按钮2)));
  expectText(ControlId::按钮1, kStartRecording);
  const std::string plain = gbkFileBytes(folder + "\\plain" + kRecordingSuffix);
  ASSERT_NE(plain.find("[50003]\r\ns=\r\nc=\r\n"), std::string::npos) << plain;
  endChild(tallowick);

  ChildProcess scanner;
  ChildGuard scannerGuard{scanner};
  const std::string log = folder + "\\scanner.log";
  ASSERT_TRUE(startChild("\"" RECORDING_SCANNER "\" \"" + folder + "\" \"" + folder + "\\scanner.ready\" \"" + folder +
                             "\\scanner.stop\" \"" + log + "\"",
                         scanner));
  ASSERT_TRUE(waitUntil(kWaitMs, gbkFileExists, folder + "\\scanner.ready"));
  recordUntil("again.txt", kAgainScene, "end", "scanned", scene);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(clickButton(control(ControlId::按钮2)));
  const std::string scanned = folder + "\\scanned" + kRecordingSuffix;
  const DWORD start = GetTickCount();
  while (gbkFileBytes(scanned) != plain && GetTickCount() - start < kWaitMs) Sleep(5);
  const DWORD took = GetTickCount() - start;
  EXPECT_EQ(gbkFileBytes(scanned), plain);
  expectText(ControlId::编辑框2, "");  // nothing waits

  std::ofstream(folder + "\\scanner.stop", std::ios::binary).put('\n');
  DWORD exitCode = 1;
  ASSERT_TRUE(waitForChildExit(scanner, kWaitMs, &exitCode));
  EXPECT_EQ(exitCode, 0u);
  // What the scanner held: the recording after each write, and every new
  // copy the writer made (each a whole file: bytes of copies written).
  std::istringstream held(gbkFileBytes(log));
  int files = 0, copies = 0;
  unsigned long long copyBytes = 0;
  for (std::string name, size; held >> name >> size; ++files) {
    if (name[0] == '~') copies += 1, copyBytes += std::stoull(size);
  }
  EXPECT_GT(files, 0) << "the scanner held nothing";
  std::printf("scanner: held %d files, %d of them new copies (%llu bytes); the file was whole %lu ms after 按钮2 "
              "was clicked (its own wait of 200 ms included)\n",
              files, copies, copyBytes, took);
}

// Logoff or shutdown while lines wait: Windows is asked to wait (with the
// reason on its screen) while they wait, not when nothing waits; once the
// holder lets go, the session's end writes them before the process is ended.
TEST_F(CaptureOnAPlayersPC, TheSessionEndWaitsForWaitingLinesThenWritesThemBeforeTheProcessIsEnded) {
  std::string why;
  if (!runsHereOnly(why)) GTEST_SKIP() << why;
  const std::string recording = folder + "\\ending" + kRecordingSuffix;
  auto queryEndSession = [&] {
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, kWaitMs,
                                  &answer),
              0);
    return answer;
  };
  ChildProcess holder;
  ChildGuard holderGuard{holder};
  actionAtHold["L50001"] = [&] {
    EXPECT_EQ(queryEndSession(), static_cast<DWORD_PTR>(TRUE));  // nothing waits
    ASSERT_TRUE(startChild("\"" RECORDING_FILE_HOLDER "\" \"" + recording + "\" \"" + folder + "\\ending.ready\" \"" +
                               folder + "\\ending.release\"",
                           holder));
    ASSERT_TRUE(waitUntil(kWaitMs, gbkFileExists, folder + "\\ending.ready"));
  };
  readOutAtHold["L50002"] = scene.at("50002") + "\r\n" + kOpeningParenthesis + "1" + kPendingLines + kRefusedInUse +
                            kClosingParenthesis;
  recordUntil("ending.txt", kAgainScene, "L50001b", "ending", scene);
  ASSERT_FALSE(HasFatalFailure());
  expectText(ControlId::编辑框2, readOutAtHold["L50001b"] + "\r\n" + kOpeningParenthesis + "2" + kPendingLines +
                                     kRefusedInUse + kClosingParenthesis);
  stopRecording();  // one more try, refused; the ticks go on trying
  EXPECT_EQ(queryEndSession(), static_cast<DWORD_PTR>(FALSE));
  // The reason Windows shows: Wine 8 has no ShutdownBlockReasonQuery.
  using Query = BOOL(WINAPI*)(HWND, LPWSTR, DWORD*);
  auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "ShutdownBlockReasonQuery")));
  if (query == nullptr) {
    std::printf("ShutdownBlockReasonQuery: not in this system's user32 (Wine), the reason is not checked\n");
  } else {
    wchar_t reason[256] = {};
    DWORD length = 256;
    EXPECT_TRUE(query(window, reason, &length));
    EXPECT_EQ(reason[0], L'2') << "two lines wait";
  }

  std::ofstream(folder + "\\ending.release", std::ios::binary).put('\n');
  DWORD exitCode = 1;
  ASSERT_TRUE(waitForChildExit(holder, kWaitMs, &exitCode));
  DWORD_PTR answer = 1;
  ASSERT_NE(SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, kWaitMs, &answer), 0);
  // Windows may end the process right after WM_ENDSESSION.
  ASSERT_TRUE(TerminateProcess(tallowick.process, 1));
  WaitForSingleObject(tallowick.process, kWaitMs);
  EXPECT_EQ(gbkFileBytes(recording),
            "[50001]\r\ns=" + speakerOf("50002") + "\r\nc=" + textOf("50001") + "\r\n[50002]\r\ns=" +
                speakerOf("50002") + "\r\nc=" + textOf("50002") + "\r\n");
}

}  // namespace

namespace {

// What `transcript --follow` prints for an expected recording: each section's
// line in file order, "speaker：text" or the text alone, UTF-8, CR LF.
std::string followedOutputOf(const std::string& recording) {
  std::string out, speaker;
  std::istringstream in(recording);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("s=", 0) == 0) speaker = line.substr(2);
    if (line.rfind("c=", 0) != 0) continue;
    std::string text;
    EXPECT_TRUE(gbkToUtf8(speaker.empty() ? line.substr(2) : speaker + "\xA3\xBA" + line.substr(2), text));
    out += text + "\r\n";
  }
  return out;
}

// The clipboard's text as another program reads it, UTF-8.
std::string clipboardText(const std::string& folder) {
  ChildProcess reader;
  ChildGuard guard{reader};
  const std::string output = folder + "\\clipboard.out";
  if (!startChild("\"" CLIPBOARD_READER "\"", reader, output)) return "(clipboard reader did not start)";
  DWORD exitCode = 1;
  if (!waitForChildExit(reader, kWaitMs, &exitCode) || exitCode != 0) return "(no text on the clipboard)";
  return gbkFileBytes(output);
}

// Tallowick records the sample scene while `transcript --follow` runs beside
// it: every line comes out of the follow in order, the current-line file ends
// with the last one and the clipboard holds its text. Slow, so it runs once:
// in the 32-bit build under code page 936.
TEST_F(CaptureEndToEnd, FollowPrintsEachLineInOrderAsTallowickRecordsIt) {
  if (sizeof(void*) != 4 || GetACP() != 936) GTEST_SKIP() << "runs in the 32-bit build under code page 936";
  const std::string expected = expectedRecording("scene.ini");
  const std::string output = folder + "\\follow.out";
  const std::string current = folder + "\\current.txt";
  ChildProcess follow;
  ChildGuard followGuard{follow};
  ASSERT_TRUE(startChild("\"" + builtProgram("tools/transcript/transcript.exe") + "\" --follow \"" + folder +
                             "\\scene" + kRecordingSuffix + "\" --clipboard --current \"" + current + "\"",
                         follow, output));
  // It says it waits for the file (in the user's language) once it watches the folder.
  auto waitsForTheFile = [](const std::string& path) { return gbkFileBytes(path).find('\n') != std::string::npos; };
  ASSERT_TRUE(waitUntil(kWaitMs, waitsForTheFile, output + ".err"))
      << gbkFileBytes(output + ".err");

  const std::string scenario = gbkFileBytes(sourceFile("samples/scene.txt"));
  recordUntil("scene.txt", scenario, "end", "scene", readOutsOf(expected));
  ASSERT_FALSE(HasFatalFailure());
  stopRecording();
  const std::string lines = followedOutputOf(expected);
  DWORD start = GetTickCount();
  while (gbkFileBytes(output) != lines && GetTickCount() - start < kWaitMs) Sleep(20);
  EXPECT_EQ(gbkFileBytes(output), lines);
  // The current-line file and the clipboard are written after the line is printed.
  const std::string last = lines.substr(lines.rfind('\n', lines.size() - 2) + 1);
  const std::string currentLine = "\xEF\xBB\xBF" + last.substr(0, last.size() - 2);
  start = GetTickCount();
  while (gbkFileBytes(current) != currentLine && GetTickCount() - start < kWaitMs) Sleep(20);
  EXPECT_EQ(gbkFileBytes(current), currentLine);
  const std::string lastText = last.substr(last.find("\xEF\xBC\x9A") + 3);
  EXPECT_EQ(clipboardText(folder), lastText.substr(0, lastText.size() - 2));
  const std::string notices = gbkFileBytes(output + ".err");
  EXPECT_EQ(notices.find('\n'), notices.size() - 1) << "only the waiting notice: " << notices;
}

}  // namespace
