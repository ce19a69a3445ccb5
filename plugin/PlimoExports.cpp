// The entry points of libplimo.so: the host makes and frees plugin objects through them and records the
// plugin's file in its registry.
#include <exception>
#include <memory>

#include "platform/SocketTransport.h"
#include "plugin/PluginEntry.h"
#include "plugin/host/PluginFiles.h"
#include "plugin/host/VordaPlimo3.h"

// C linkage and default visibility keep these names unmangled and exported, so the host finds them
// by the strings in PluginEntry.h.
#define PLIMO_EXPORT extern "C" __attribute__((visibility("default")))

PLIMO_EXPORT plimo::decal::IPlugin2* PlimoCreatePlugin() {
    try {
        return new plimo::TVordaPlimo3(std::make_shared<platform::SocketTransport>());
    } catch (...) {
        // No exception crosses the C boundary; a failed construction reaches the host as a null
        // plugin.
        return nullptr;
    }
}

PLIMO_EXPORT void PlimoDestroyPlugin(plimo::decal::IPlugin2* plugin) {
    try {
        delete plugin;
    } catch (...) {
    }
}

PLIMO_EXPORT int PlimoRegisterServer(const char* iniFile, const char* pluginFile) {
    try {
        // A null path gives -1 before the registry file is touched, and any throw also maps to -1.
        if (iniFile == nullptr || pluginFile == nullptr) return -1;
        return plimo::RegisterPluginFile(iniFile, plimo::kPluginClassId, pluginFile) ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

PLIMO_EXPORT int PlimoUnregisterServer(const char* iniFile) {
    try {
        if (iniFile == nullptr) return -1;
        return plimo::UnregisterPluginFile(iniFile, plimo::kPluginClassId) ? 0 : -1;
    } catch (...) {
        return -1;
    }
}
