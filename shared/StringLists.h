#pragma once
// The four list classes in one include.
#include "shared/PWDualKeyStringList.h"
#include "shared/PWStringList.h"
#include "shared/PWStringListData.h"
#include "shared/ThreadStringList.h"
