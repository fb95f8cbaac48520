// A private CUPS for the printing tests: cupsd with its own configuration,
// spool and logs in a temporary folder, listening on a socket there, with a
// cups-pdf queue. Clients of this process (lpadmin, Qt) reach it through
// CUPS_SERVER, which Start() sets.
//
// cups-pdf itself reads its settings from /etc/cups/cups-pdf.conf, so the PDF
// lands where that file says (normally $HOME/PDF of the job's owner).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TempDir.h"

namespace murokey::test {

class CupsServer {
 public:
  CupsServer();
  ~CupsServer();  // stops cupsd
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  // Starts cupsd and points CUPS_SERVER at it. Throws std::runtime_error with
  // the reason (and the end of cupsd's log) when it does not come up.
  void Start();

  // Adds a cups-pdf queue; makeDefault also sets it as the default printer.
  void AddPdfPrinter(const std::string& name, bool makeDefault);

  // Jobs the server holds, whatever their state ("lpstat -W all -o" lines).
  std::vector<std::string> Jobs();
  // Waits until no job is pending or printing.
  bool WaitForIdle(std::chrono::milliseconds timeout);

  // The spool folder, where the jobs' control files (c00001, ...) stay.
  std::string SpoolDir() const { return dir_ / "spool"; }
  std::string Socket() const { return dir_ / "cups.sock"; }
  // The end of cupsd's error log, for failure messages.
  std::string LogTail() const;

 private:
  TempDir dir_;
  std::unique_ptr<ChildProcess> cupsd_;
};

// Where cups-pdf puts the PDFs of jobs owned by this process's user: the Out
// setting of /etc/cups/cups-pdf.conf with ${HOME} and ${USER} filled in.
std::string CupsPdfOutputDir();

}  // namespace murokey::test
