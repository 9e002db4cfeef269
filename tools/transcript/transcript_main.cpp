// transcript: Tallowick recordings merged and printed as UTF-8, the whole
// script of the line table, and how much of it the recordings hold; started
// from Explorer, the recordings dropped on it converted into files.
// Run with --help for its usage.
#include "common/tool_files.h"
#include "transcript/transcript_program.h"

int main(int argc, char** argv) {
  return runTranscriptProgram(toolArguments(argc, argv), realTranscriptSystem());
}
