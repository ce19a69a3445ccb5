/*
 * Returns the version text the build supplies as PLM_VERSION_TEXT.
 */
#include "platform/BuildInfo.h"

namespace platform {
std::string BuildVersionText() { return PLM_VERSION_TEXT; }
} // namespace platform
