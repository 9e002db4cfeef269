#include "transcript/follow.h"

#include <algorithm>
#include <cstdio>

#include "common/tool_console.h"
#include "common/tool_files.h"
#include "transcript/transcript.h"

namespace {

const char kUtf8Mark[] = "\xEF\xBB\xBF";
// Lines end as the other text output's: CR LF on Windows, for Notepad.
#ifdef _WIN32
const char kLineEnd[] = "\r\n";
#else
const char kLineEnd[] = "\n";
#endif

// Where the last section of `text` starts: its header's line. A GBK trail
// byte can be '[' but never follows a line end, so "\n[" is a header.
size_t lastSectionStart(const std::string& text, size_t from) {
  const size_t header = text.rfind("\n[");
  if (header != std::string::npos && header + 1 >= from) return header + 1;
  return from;
}

// A power loss can leave runs of NUL bytes where a write was meant to go: at
// the end of the file, or (when writing went on after it) at a line's start.
// They are no text; any other NUL makes the file no recording.
std::string withoutNulRuns(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\0' && (out.empty() || out.back() == '\n')) continue;
    out += text[at];
  }
  return out;
}

void forget(FollowState& state) {
  const uint64_t bytesRead = state.bytesRead;
  state = FollowState();
  state.bytesRead = bytesRead;
}

// Compares one section as the file now holds it with what it held, and says
// what is new. Returns the entry the section map keeps for it.
FollowState::Section compareSection(FollowState& state, const RecordedLine& recorded, bool complete,
                                    const FollowState::Section* before, int64_t nowMs,
                                    std::vector<FollowedLine>& lines) {
  FollowState::Section now{recorded.speaker, recorded.text, complete};
  const std::string folded = foldedName(recorded.section);
  // A section still being written (its "c" not there yet) waits; one that
  // was whole before and lost its end to an editor keeps what it had.
  if (!complete) return before != nullptr && before->complete ? *before : now;
  const bool changed = before == nullptr || !before->complete || before->speaker != now.speaker ||
                       before->text != now.text;
  if (!changed) return now;
  const bool withdrawn = now.speaker.empty() && now.text.empty();
  if (!withdrawn && before != nullptr && before->complete && before->text == now.text) {
    // Only the speaker changed so far: its "c" may follow at once.
    if (state.held.empty()) state.heldUntil = nowMs + kHeldLineMs;
    state.held.push_back({folded, now.speaker, now.text, false});
    return *before;
  }
  lines.push_back({folded, now.speaker, now.text, withdrawn});
  return now;
}

// The held lines whose moment has passed count as recorded.
void releaseHeld(FollowState& state, int64_t nowMs, std::vector<FollowedLine>& lines) {
  if (state.held.empty() || nowMs < state.heldUntil) return;
  for (const FollowedLine& line : state.held) {
    auto section = state.sections.find(line.section);
    if (section == state.sections.end()) continue;
    section->second.speaker = line.speaker;
    section->second.text = line.text;
    lines.push_back(line);
  }
  state.held.clear();
}

}  // namespace

std::string followedLineText(const FollowedLine& line) {
  return line.speaker.empty() ? line.text : line.speaker + "\xEF\xBC\x9A" + line.text;
}

void followLook(FollowState& state, const std::string& path, int64_t nowMs, std::vector<FollowedLine>& lines) {
  // An append is read from the start of the last section on: the appended
  // keys may belong to it, and its bytes show the file was not rewritten.
  const bool canAppend = state.present && state.problem == RecordingProblem::None;
  const uint64_t from = canAppend ? state.parsedEnd - state.lastSectionBytes.size() : 0;
  std::string bytes;
  FileStamp stamp;
  ToolFileRead read = readToolFileFrom(path, from, bytes, stamp);
  if (read == ToolFileRead::Missing) {
    forget(state);  // gone: what comes back is a new recording
    return;
  }
  if (read != ToolFileRead::Read) return;  // busy or failing for a moment: the next change tries again
  state.bytesRead += bytes.size();
  const bool appended = canAppend && sameFile(stamp, state.stamp) && stamp.size >= state.parsedEnd &&
                        bytes.compare(0, state.lastSectionBytes.size(), state.lastSectionBytes) == 0;
  if (appended && stamp.size == state.stamp.size && stamp.modified == state.stamp.modified) {
    releaseHeld(state, nowMs, lines);
    return;
  }
  uint64_t base = from;
  if (!appended && from != 0) {
    base = 0;
    read = readToolFileFrom(path, 0, bytes, stamp);
    if (read != ToolFileRead::Read) return;
    state.bytesRead += bytes.size();
  }
  if (!appended) state.utf8 = bytes.compare(0, 3, kUtf8Mark) == 0;

  // Whole lines only: the rest of a line being written comes with the next look.
  const size_t lineEnd = bytes.rfind('\n');
  const size_t whole = lineEnd == std::string::npos ? 0 : lineEnd + 1;
  std::string text = withoutNulRuns(bytes.substr(0, whole));
  const size_t markLength = !appended && state.utf8 ? 3 : 0;
  // The carried last section, if any, is the first the parse gives.
  const bool carriesSection = appended && state.lastSectionBytes.compare(0, 1, "[") == 0;
  Recording recording;
  RecordingProblem problem = readRecording(appended && state.utf8 ? kUtf8Mark + text : text, recording);
  if (problem == RecordingProblem::NoSections) problem = RecordingProblem::None;  // nothing recorded yet
  state.present = true;
  state.stamp = stamp;
  state.parsedEnd = base + whole;
  state.lastSectionBytes = text.substr(lastSectionStart(text, markLength));
  state.problem = problem;
  if (problem != RecordingProblem::None) return;

  if (appended) {
    for (size_t i = 0; i < recording.lines.size(); ++i) {
      const RecordedLine& recorded = recording.lines[i];
      const std::string folded = foldedName(recorded.section);
      auto before = state.sections.find(folded);
      // A section already in the file again further down: INI readers never look there.
      if (before != state.sections.end() && !(carriesSection && i == 0)) continue;
      const bool complete = recorded.hasText || i + 1 < recording.lines.size();
      FollowState::Section kept = compareSection(
          state, recorded, complete, before == state.sections.end() ? nullptr : &before->second, nowMs, lines);
      state.sections[folded] = kept;
    }
  } else {
    std::vector<FollowedLine> wasHeld;
    wasHeld.swap(state.held);  // compared afresh; a line still only half changed is held again
    const int64_t heldUntil = state.heldUntil;
    std::unordered_map<std::string, FollowState::Section> sections;
    for (size_t i = 0; i < recording.lines.size(); ++i) {
      const RecordedLine& recorded = recording.lines[i];
      const std::string folded = foldedName(recorded.section);
      auto before = state.sections.find(folded);
      const bool complete = recorded.hasText || i + 1 < recording.lines.size();
      sections[folded] = compareSection(state, recorded, complete,
                                        before == state.sections.end() ? nullptr : &before->second, nowMs, lines);
    }
    if (!wasHeld.empty() && !state.held.empty()) state.heldUntil = heldUntil;
    state.sections.swap(sections);
  }
  releaseHeld(state, nowMs, lines);
}

namespace {

std::string folderOf(const std::string& path) {
#ifdef _WIN32
  const size_t slash = path.find_last_of("\\/");
#else
  const size_t slash = path.rfind('/');
#endif
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// What the follow has shown, for the current-line file and the warnings it
// gives once.
struct FollowShown {
  std::string current;  // folded section name of the current line
  bool clipboardFailed = false;
  bool currentFailed = false;
  RecordingProblem problem = RecordingProblem::None;
};

// "transcript: <file>: <what>" in the user's language.
std::string notice(const FollowOptions& options, const std::string& path, const char* english,
                   const char* chinese) {
  return options.language == ToolLanguage::Chinese
             ? "transcript：" + pathForDisplay(path) + "：" + chinese + "\n"
             : "transcript: " + pathForDisplay(path) + ": " + english + "\n";
}

bool showLines(const std::vector<FollowedLine>& lines, bool print, const FollowOptions& options,
               const FollowOutputs& outputs, FollowShown& shown) {
  const FollowedLine* latest = nullptr;
  bool blanked = false;
  for (const FollowedLine& line : lines) {
    if (line.withdrawn) {
      // The current line withdrawn: the subtitle goes blank.
      if (line.section == shown.current) {
        blanked = true;
        latest = nullptr;
      }
      continue;
    }
    latest = &line;
    if (!print) continue;
    if (!outputs.print(followedLineText(line) + kLineEnd)) return false;
    if (options.clipboard && !outputs.clipboard(line.text) && !shown.clipboardFailed) {
      shown.clipboardFailed = true;
      outputs.warn(inLanguage(options.language,
                              "transcript: the clipboard stays busy or cannot be used; lines are still printed\n",
                              "transcript：剪贴板一直被占用或无法使用；台词照常输出\n"));
    }
  }
  // Only the newest line matters to a file that shows the current one.
  if (!options.currentPath.empty() && (latest != nullptr || blanked)) {
    const std::string content = latest != nullptr ? "\xEF\xBB\xBF" + followedLineText(*latest) : "\xEF\xBB\xBF";
    if (!outputs.replace(options.currentPath, content) && !shown.currentFailed) {
      shown.currentFailed = true;
      outputs.warn(notice(options, options.currentPath, "cannot be written", "无法写入"));
    }
  }
  if (latest != nullptr) shown.current = latest->section;
  if (blanked && latest == nullptr) shown.current.clear();
  return true;
}

// A file that cannot be followed as it stands is named once, until it changes.
void tellProblem(const FollowState& state, const std::string& path, const FollowOptions& options,
                 const FollowOutputs& outputs, FollowShown& shown) {
  if (state.problem != shown.problem && state.problem != RecordingProblem::None) {
    const std::string what = recordingProblemText(state.problem, options.language);
    outputs.warn(notice(options, path, (what + "; waiting for it to change").c_str(),
                        (what + "；等它改好").c_str()));
  }
  shown.problem = state.problem;
}

}  // namespace

namespace {

// A console gets the wide console API, a file or pipe UTF-8, as the other
// output; each line goes out at once.
bool printToStandardOutput(const std::string& text) { return writeToolText(ToolStream::Out, text); }

void warnOnStandardError(const std::string& text) { writeToolText(ToolStream::Err, text); }

}  // namespace

FollowOutputs standardFollowOutputs() {
  return {printToStandardOutput, putOnClipboard, replaceSmallFile, warnOnStandardError};
}

int runFollow(const std::string& path, const FollowOptions& options, const FollowOutputs& outputs) {
  installFollowStopHandler();
  FolderWatch watch;
  if (!startFolderWatch(folderOf(path), watch)) {
    outputs.warn(notice(options, folderOf(path), "the folder cannot be watched", "无法监视这个文件夹"));
    followStopped();
    return 1;
  }
  FollowState state;
  FollowShown shown;
  std::vector<FollowedLine> lines;
  followLook(state, path, followClockMs(), lines);
  tellProblem(state, path, options, outputs, shown);
  if (!state.present) outputs.warn(notice(options, path, "not there yet; waiting for it", "还不存在，等它出现"));
  // The lines already there are printed only when asked; the last of them is
  // the current line either way.
  int status = showLines(lines, options.fromStart, options, outputs, shown) ? 0 : 1;
  while (status == 0) {
    const int timeout = state.held.empty() ? -1 : static_cast<int>(std::max<int64_t>(0, state.heldUntil - followClockMs()));
    const FolderWake wake = waitForFolderChange(watch, timeout);
    if (wake == FolderWake::Stopped) break;
    if (wake == FolderWake::Failed) {
      outputs.warn(notice(options, folderOf(path), "the folder's change notification failed", "文件夹的变动通知失败了"));
      status = 1;
      break;
    }
    lines.clear();
    followLook(state, path, followClockMs(), lines);
    tellProblem(state, path, options, outputs, shown);
    if (!showLines(lines, true, options, outputs, shown)) status = 1;
  }
  endFolderWatch(watch);
  followStopped();
  return status;
}
