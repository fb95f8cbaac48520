// Peak memory of opening a vault of 100,000 records (or the count given),
// and of saving it once open. The vault is generated in one process and
// opened in a fresh one, so the peak resident size belongs to the opening
// alone; the peak is then reset (/proc/self/clear_refs) and the save's own
// peak read above the open vault's.
//   bench_vault_memory [RECORDS]
//   bench_vault_memory --generate PATH RECORDS   (password "bench password")
//   bench_vault_memory --open PATH
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "VaultGenerator.h"
#include "core/vault/VaultFile.h"
#include "core/vault/VaultTree.h"

namespace {

const char kPassword[] = "bench password";

// The high-water mark of this process image's resident size. (getrusage's
// ru_maxrss would also count the image before exec.)
double PeakMB() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  double kb = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1) break;
  }
  std::fclose(f);
  return kb / 1024.0;
}

void Generate(const std::string& path, int records) {
  murokey::VaultTree tree;
  murokey::bench::FillVault(tree, records);
  murokey::SaveDB(tree, path, kPassword);
}

int Open(const char* path) {
  const double before = PeakMB();
  murokey::VaultTree tree;
  if (!murokey::OpenVault(path, kPassword, tree)) {
    std::fprintf(stderr, "cannot open %s\n", path);
    return 2;
  }
  const double docMB = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
  const double peak = PeakMB();
  // The save's peak, over the resident size of the open vault.
  double saveAbove = -1;
  if (std::FILE* reset = std::fopen("/proc/self/clear_refs", "w")) {
    const bool ok = std::fputs("5", reset) >= 0;
    if (std::fclose(reset) == 0 && ok) {
      const double open = PeakMB();
      murokey::SaveDB(tree, std::string(path) + ".saved", kPassword);
      saveAbove = PeakMB() - open;
      std::filesystem::remove(std::string(path) + ".saved");
    }
  }
  const double budget = 3 * docMB + 30;
  std::printf(
      "records %d, document %.1f MiB, peak RSS before opening %.1f MiB, with the vault open %.1f "
      "MiB, "
      "budget 3 x document + 30 = %.1f MiB: %s; saving it: peak %.1f MiB above the open vault\n",
      tree.RecordCount(), docMB, before, peak, budget, peak <= budget ? "met" : "NOT MET",
      saveAbove);
  return peak <= budget ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--open") return Open(argv[2]);
  if (argc == 4 && std::string(argv[1]) == "--generate") {
    Generate(argv[2], std::atoi(argv[3]));
    return 0;
  }
  const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::string dir = (std::filesystem::temp_directory_path() / "murokey-memory-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return 2;
  const std::string path = dir + "/bench.vorq";
  Generate(path, records);
  const pid_t child = fork();
  if (child == 0) {
    execl("/proc/self/exe", argv[0], "--open", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::filesystem::remove_all(dir);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
