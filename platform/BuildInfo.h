#pragma once
// The version number stamped into every deliverable by the build.
#include <string>

namespace platform {
std::string BuildVersionText();
}
