// The program's version, taken from the build's project(VERSION): the one
// that --version of both programs, the About box and the Debian package show.
#pragma once

namespace murokey {

// "3.1": digits and dots only.
const char* Version();

}  // namespace murokey
