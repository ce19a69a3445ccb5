#pragma once
// The plugin library's exported entry points, in place of class registration.
#include "plugin/host/decal/Plugin.h"

extern "C" {
// A new plugin object; the host deletes it with PlimoDestroyPlugin.
typedef plimo::decal::IPlugin2* (*PlimoCreatePluginFn)();
typedef void (*PlimoDestroyPluginFn)(plimo::decal::IPlugin2*);
// Writes or removes "class id = file" in the host's plugin INI file; 0 on success.
typedef int (*PlimoRegisterFn)(const char* iniFile, const char* pluginFile);
typedef int (*PlimoUnregisterFn)(const char* iniFile);
}

namespace plimo {
constexpr const char* kPluginClassId = "{5E1D3F8A-7B2C-4C19-9A3E-0D6B4F2A8C71}";
constexpr const char* kCreateSymbol = "PlimoCreatePlugin";
constexpr const char* kDestroySymbol = "PlimoDestroyPlugin";
constexpr const char* kRegisterSymbol = "PlimoRegisterServer";
constexpr const char* kUnregisterSymbol = "PlimoUnregisterServer";
} // namespace plimo
