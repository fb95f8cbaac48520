/*
 * Returns the version text the build defines as MUROKEY_VERSION.
 */
#include "core/Version.h"

namespace murokey {

const char* Version() { return MUROKEY_VERSION; }

}  // namespace murokey
