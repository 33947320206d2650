#include "plugin/clap/ClapAbi.h"
#include "plugin/clap/ClapPlugin.h"

#include <cstring>

namespace lantern::clap
{
namespace
{
const char* const features[] = { "instrument", "synthesizer", "bass", "phase distortion", nullptr };

const clap_plugin_descriptor_t descriptor {
    CLAP_VERSION_INIT,
    "com.sorrelharbor.lantern",
    "Lantern",
    "Sorrel Harbor",
    "",
    "",
    "",
    "0.6.0",
    "Lantern",
    features,
};

uint32_t CLAP_ABI getPluginCount (const clap_plugin_factory_t*)
{
    return 1;
}

const clap_plugin_descriptor_t* CLAP_ABI getPluginDescriptor (const clap_plugin_factory_t*, uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}

const clap_plugin_t* CLAP_ABI createPlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId)
{
    // Hosts of the 0.x drafts speak an incompatible ABI.
    if (host == nullptr || host->clap_version.major < 1 || pluginId == nullptr
        || std::strcmp (pluginId, descriptor.id) != 0)
        return nullptr;

    // Owned by the host from here on; clap_plugin.destroy deletes it.
    return (new ClapPlugin (host, &descriptor, &createPluginFilter))->getClapPlugin();
}

const clap_plugin_factory_t pluginFactory { getPluginCount, getPluginDescriptor, createPlugin };

bool CLAP_ABI entryInit (const char*)
{
    // JUCE is initialised per instance, on the main thread that creates it; nothing to do here.
    return true;
}

void CLAP_ABI entryDeinit() {}

const void* CLAP_ABI entryGetFactory (const char* factoryId)
{
    if (factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &pluginFactory;

    return nullptr;
}
} // namespace
} // namespace lantern::clap

#if defined(_WIN32)
 #define LANTERN_CLAP_EXPORT __declspec (dllexport)
#else
 #define LANTERN_CLAP_EXPORT __attribute__ ((visibility ("default")))
#endif

extern "C" LANTERN_CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    lantern::clap::entryInit,
    lantern::clap::entryDeinit,
    lantern::clap::entryGetFactory,
};
