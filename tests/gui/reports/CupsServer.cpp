/*
 * Runs a private cupsd for the printing tests. Start() lays out a temporary root with etc, spool,
 * tmp, cache, run and log folders, writes cupsd.conf and cups-files.conf pointing into it,
 * launches cupsd and waits until its socket accepts a connection before setting CUPS_SERVER.
 * AddPdfPrinter, Jobs and WaitForIdle run the CUPS command-line clients, which reach this server
 * only through that variable, so Start() must come first. Errors throw std::runtime_error, mostly
 * with the end of cupsd's error log from LogTail(). CupsPdfOutputDir reads the system cups-pdf
 * settings and does not depend on the server.
 */
#include "CupsServer.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace murokey::test {
namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

void MakeDir(const std::string& path, mode_t mode) {
  // mkdir's mode is reduced by the umask, so chmod follows to set the exact mode, e.g. 01777 on
  // tmp keeps the sticky bit and world write.
  if (::mkdir(path.c_str(), mode) != 0 || ::chmod(path.c_str(), mode) != 0) {
    throw std::runtime_error("cannot make " + path + ": " + std::strerror(errno));
  }
}

// Readiness probe: connect succeeds only once cupsd listens on the socket; the descriptor is
// closed either way.
bool Connects(const std::string& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Empty lines are dropped, so an lpstat that lists no jobs yields an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// A non-zero exit throws with the full command line, the status, the client's stderr and the
// server's log tail.
void Run(const std::vector<std::string>& argv, const CupsServer& server) {
  const ClientResult r = RunClient(argv, 30s);
  if (r.exitStatus != 0) {
    std::string command;
    for (const std::string& a : argv) command += a + " ";
    throw std::runtime_error(command + "failed (status " + std::to_string(r.exitStatus) +
                             "): " + r.err + "\n" + server.LogTail());
  }
}

}  // namespace

CupsServer::CupsServer() = default;

// cupsd_ is set only once Start() reaches the launch, so an unstarted or early-failed server has
// nothing to stop.
CupsServer::~CupsServer() {
  if (cupsd_) cupsd_->Terminate();
}

void CupsServer::Start() {
  if (::access("/usr/sbin/cupsd", X_OK) != 0) {
    throw std::runtime_error("/usr/sbin/cupsd is missing (package cups)");
  }
  // cupsd runs filters as lp: they must reach the spool through our folder
  // and write temporary files.
  const std::string root = dir_.path();
  // The root is opened to 0755 so filters running as lp can pass through it to the spool and tmp
  // folders.
  if (::chmod(root.c_str(), 0755) != 0) throw std::runtime_error("cannot open " + root);
  MakeDir(dir_ / "etc", 0755);
  MakeDir(dir_ / "spool", 0710);
  MakeDir(dir_ / "tmp", 01777);
  MakeDir(dir_ / "cache", 0770);
  MakeDir(dir_ / "run", 0755);
  MakeDir(dir_ / "log", 0755);
  // cupsd listens only on the socket inside the temporary folder, with browsing and the web
  // interface off and every request allowed without authentication; a failing job is aborted
  // rather than retried.
  WriteFile(dir_ / "etc/cupsd.conf",
            "LogLevel debug\n"
            "Listen " +
                Socket() +
                "\n"
                "Browsing No\n"
                "WebInterface No\n"
                "DefaultAuthType None\n"
                "ErrorPolicy abort-job\n"
                // Job files on disk at once, for the tests that read them.
                "DirtyCleanInterval 0\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                "  </Limit>\n</Policy>\n");
  // All state, logs and the spool go under the temporary folder, while filters and data come from
  // the system install; filters run as lp.
  WriteFile(dir_ / "etc/cups-files.conf", "ServerRoot " + (dir_ / "etc") +
                                              "\n"
                                              "RequestRoot " +
                                              SpoolDir() +
                                              "\n"
                                              "TempDir " +
                                              (dir_ / "tmp") +
                                              "\n"
                                              "CacheDir " +
                                              (dir_ / "cache") +
                                              "\n"
                                              "StateDir " +
                                              (dir_ / "run") +
                                              "\n"
                                              "AccessLog " +
                                              (dir_ / "log/access_log") +
                                              "\n"
                                              "ErrorLog " +
                                              (dir_ / "log/error_log") +
                                              "\n"
                                              "PageLog " +
                                              (dir_ / "log/page_log") +
                                              "\n"
                                              "ServerBin /usr/lib/cups\n"
                                              "DataDir /usr/share/cups\n"
                                              "User lp\nGroup lp\nSystemGroup root\n"
                                              "Sandboxing Relaxed\n");
  // -f keeps cupsd in the foreground as a child this object can terminate; -c and -s name the two
  // files written above.
  cupsd_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/usr/sbin/cupsd", "-f", "-c", dir_ / "etc/cupsd.conf", "-s", dir_ / "etc/cups-files.conf"});
  const std::string socket = Socket();
  // Polls every 20 ms for up to 20 s; CUPS_SERVER is set, overwriting any earlier value, only
  // after the socket answers.
  if (!WaitUntil([&] { return Connects(socket); }, 20s, 20ms)) {
    throw std::runtime_error("cupsd did not start listening on " + socket + ": " +
                             cupsd_->ErrorOutput() + "\n" + LogTail());
  }
  ::setenv("CUPS_SERVER", socket.c_str(), 1);
}

void CupsServer::AddPdfPrinter(const std::string& name, bool makeDefault) {
  // -E enables the queue and lets it accept jobs; the device is cups-pdf with its PPD, and
  // pdftocairo is the default renderer.
  Run({"lpadmin", "-p", name, "-v", "cups-pdf:/", "-E", "-m", "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd",
       "-o", "pdftops-renderer-default=pdftocairo"},
      *this);
  if (makeDefault) Run({"lpadmin", "-d", name}, *this);
}

std::vector<std::string> CupsServer::Jobs() {
  // The exit status is not checked, so a failing lpstat yields whatever lines it printed.
  const ClientResult r = RunClient({"lpstat", "-W", "all", "-o"}, 10s);
  return Lines(r.out);
}

bool CupsServer::WaitForIdle(std::chrono::milliseconds timeout) {
  return WaitUntil(
      [] {
        // Idle means lpstat -o succeeds and lists nothing; an lpstat failure counts as busy, so
        // polling goes on every 100 ms until the timeout.
        const ClientResult r = RunClient({"lpstat", "-o"}, 10s);
        return r.exitStatus == 0 && Lines(r.out).empty();
      },
      timeout, 100ms);
}

std::string CupsServer::LogTail() const {
  std::ifstream in(dir_ / "log/error_log", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), {});
  // Only the last 4000 bytes are kept: a 10000-byte log returns bytes 6000 onward, and a missing
  // log gives just the heading.
  const size_t keep = 4000;
  return "cupsd log (end):\n" + (log.size() > keep ? log.substr(log.size() - keep) : log);
}

std::string CupsPdfOutputDir() {
  // Used when the file or its Out line is missing; when several Out lines appear, the last one
  // wins.
  std::string out = "${HOME}/PDF";
  std::ifstream conf("/etc/cups/cups-pdf.conf");
  for (std::string line; std::getline(conf, line);) {
    // rfind at position 0 is a prefix test; substr(4) drops "Out" and its separator, then blanks
    // and tabs in front and spaces and carriage returns at the end are trimmed.
    if (line.rfind("Out ", 0) == 0 || line.rfind("Out\t", 0) == 0) {
      out = line.substr(4);
      while (!out.empty() && (out.front() == ' ' || out.front() == '\t')) out.erase(0, 1);
      while (!out.empty() && (out.back() == ' ' || out.back() == '\r')) out.pop_back();
    }
  }
  const passwd* pw = ::getpwuid(::geteuid());
  if (!pw) throw std::runtime_error("this process's user has no passwd entry");
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"${HOME}", pw->pw_dir}, {"${USER}", pw->pw_name}}) {
    // Every occurrence is replaced, e.g. "${HOME}/PDF" with home folder /home/u becomes
    // "/home/u/PDF".
    for (size_t at; (at = out.find(key)) != std::string::npos;) out.replace(at, key.size(), value);
  }
  return out;
}

}  // namespace murokey::test
