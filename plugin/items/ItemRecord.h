#pragma once
// The item record as grading and the maximum-stats table see it: the shared item record itself, so the
// grade written by the grading texts lands in the record that goes to the companion.
#include "shared/InventoryInfo.h"

namespace plimo {

using ItemRecord = shared::InventoryInfo;

} // namespace plimo
