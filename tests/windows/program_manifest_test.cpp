// The manifest each program file carries, read back as Windows reads it: the
// RT_MANIFEST resource with id 1. It asks for the user's own rights without
// virtualisation, names Windows 7 to 11, leaves the look of the controls
// (Common Controls 6) and the DPI scaling of the window as they are without a
// manifest, and has Windows draw the scaled text crisply (GDI scaling).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "windows/child_process.h"

namespace {

BOOL CALLBACK countName(HMODULE, LPCSTR, LPSTR, LONG_PTR count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// The text of the program's manifest; empty if it has none. `count` receives
// how many manifests it carries.
std::string manifestOf(const std::string& path, int* count) {
  *count = 0;
  HMODULE program = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (program == nullptr) return std::string();
  EnumResourceNamesA(program, MAKEINTRESOURCEA(24), countName, reinterpret_cast<LONG_PTR>(count));
  std::string text;
  HRSRC resource = FindResourceA(program, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
  if (resource != nullptr) {
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(program, resource)));
    if (bytes != nullptr) text.assign(bytes, SizeofResource(program, resource));
  }
  FreeLibrary(program);
  return text;
}

// The manifest without its comments, which may name what it leaves out.
std::string withoutComments(std::string text) {
  for (size_t start; (start = text.find("<!--")) != std::string::npos;) {
    size_t end = text.find("-->", start);
    text.erase(start, end == std::string::npos ? std::string::npos : end + 3 - start);
  }
  return text;
}

TEST(ProgramManifest, AsInvokerOnWindows7To11WithTheClassicLookGdiScalingAndNoDpiAwareness) {
  const char* programs[] = {"Tallowick.exe", "tools/tabletool/tabletool.exe", "tools/transcript/transcript.exe"};
  const char* supportedOs[] = {
      "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
      "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
      "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
  };
  for (const char* program : programs) {
    int count = 0;
    std::string manifest = withoutComments(manifestOf(builtProgram(program), &count));
    ASSERT_FALSE(manifest.empty()) << program;
    EXPECT_EQ(count, 1) << program;
    EXPECT_EQ(manifest.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u) << program;
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos)
        << program;
    for (const char* id : supportedOs) {
      EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + id + "\"/>"), std::string::npos)
          << program << " " << id;
    }
    // GDI scaling counts only inside windowsSettings of an asm.v3 application
    // element, and in its own namespace.
    const size_t application = manifest.find("<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">");
    const size_t settings = manifest.find("<windowsSettings>", application);
    const size_t gdiScaling = manifest.find(
        "<gdiScaling xmlns=\"http://schemas.microsoft.com/SMI/2017/WindowsSettings\">true</gdiScaling>", settings);
    const size_t settingsEnd = manifest.find("</windowsSettings>", settings);
    ASSERT_NE(application, std::string::npos) << program;
    ASSERT_NE(settings, std::string::npos) << program;
    EXPECT_NE(gdiScaling, std::string::npos) << program;
    EXPECT_LT(gdiScaling, settingsEnd) << program;
    EXPECT_LT(settingsEnd, manifest.find("</application>", settings)) << program;
    for (const char* absent : {"Common-Controls", "dependentAssembly", "dpiAware", "dpiAwareness"}) {
      EXPECT_EQ(manifest.find(absent), std::string::npos) << program << " " << absent;
    }
  }
}

}  // namespace
