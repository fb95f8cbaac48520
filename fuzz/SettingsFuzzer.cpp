// Reads a settings file holding arbitrary bytes. Reading either fails with
// std::runtime_error or gives six values that survive a write and a read.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/settings/Settings.h"

namespace {

// One scratch folder for the whole run; a plain array, so it outlives the
// exit handler that clears it.
char scratch[] = "/tmp/murokey-fuzz-settings-XXXXXX";
char inPath[sizeof scratch + 8];
char outPath[sizeof scratch + 8];

void RemoveScratch() {
  std::remove(inPath);
  std::remove(outPath);
  rmdir(scratch);
}

void MakeScratch() {
  if (inPath[0] != '\0') return;
  if (mkdtemp(scratch) == nullptr) std::abort();
  std::snprintf(inPath, sizeof inPath, "%s/in.xml", scratch);
  std::snprintf(outPath, sizeof outPath, "%s/out.xml", scratch);
  std::atexit(RemoveScratch);
}

void Put(const char* path, const void* data, size_t size) {
  // A fresh file each time: rewriting one in place makes ext4 flush it on close.
  std::remove(path);
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

bool Same(const murokey::Settings& a, const murokey::Settings& b) {
  return a.LastFile == b.LastFile && a.QuickLoginEnabled == b.QuickLoginEnabled &&
         a.QuickLoginHotkey == b.QuickLoginHotkey && a.AutoSubmit == b.AutoSubmit &&
         a.DefaultName == b.DefaultName && a.FirstTip == b.FirstTip;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace murokey;
  MakeScratch();
  Put(inPath, data, size);
  Settings read;
  try {
    ReadSettings(inPath, read);
  } catch (const std::runtime_error&) {
    return 0;
  }
  // The bytes WriteSettings writes, without its sync to disk on every input.
  const std::string written = BuildSettingsDocument(read);
  Put(outPath, written.data(), written.size());
  Settings again;
  again.QuickLoginEnabled = !read.QuickLoginEnabled;
  again.AutoSubmit = !read.AutoSubmit;
  again.FirstTip = !read.FirstTip;
  again.QuickLoginHotkey = static_cast<uint16_t>(read.QuickLoginHotkey + 1);
  ReadSettings(outPath, again);
  if (!Same(read, again)) std::abort();
  return 0;
}
