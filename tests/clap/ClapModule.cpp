/*
 * Loads the built CLAP module once per process and creates plug-in instances from it for the
 * tests. ClapModule::get opens the library, initialises its entry and looks up the plug-in
 * factory, keeping the first error it meets; a null factory tells callers the module is unusable.
 * PluginInstance creates a test host, then one plug-in through that factory. It initialises the
 * plug-in and fetches its extensions, leaving null any pointer it could not get, so tests assert
 * on the pointers they need.
 */
#include "ClapModule.h"

#include <dlfcn.h>

namespace lantern::clap_test
{
const ClapModule& ClapModule::get()
{
    // A function-local static: the load runs once, on first use, and every later call returns the
    // same result, a failed one included.
    static const ClapModule module = []
    {
        ClapModule m;
        // RTLD_NOW resolves every symbol at load, so an unresolved one fails here with dlerror's
        // text rather than in the middle of a test.
        m.handle = dlopen (LANTERN_CLAP_PATH, RTLD_NOW | RTLD_LOCAL);

        if (m.handle == nullptr)
        {
            m.error = dlerror();
            return m;
        }

        m.entry = static_cast<const clap_plugin_entry_t*> (dlsym (m.handle, "clap_entry"));

        if (m.entry == nullptr || ! m.entry->init (LANTERN_CLAP_PATH))
        {
            m.error = "clap_entry missing or init failed";
            return m;
        }

        m.factory = static_cast<const clap_plugin_factory_t*> (m.entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
        return m;
    }();

    return module;
}

//==============================================================================
PluginInstance::PluginInstance() : host (std::make_unique<TestHost>())
{
    const auto& module = ClapModule::get();

    // With no factory the instance stays empty; tests see the null pointers and stop at their
    // asserts.
    if (module.factory == nullptr)
        return;

    // The host is made before the plug-in because create_plugin takes its clap_host_t.
    plugin = module.factory->create_plugin (module.factory, host->get(), "com.sorrelharbor.lantern");

    if (plugin == nullptr || ! plugin->init (plugin))
        return;

    params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
    audioPorts = static_cast<const clap_plugin_audio_ports_t*> (plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS));
    notePorts = static_cast<const clap_plugin_note_ports_t*> (plugin->get_extension (plugin, CLAP_EXT_NOTE_PORTS));
    latency = static_cast<const clap_plugin_latency_t*> (plugin->get_extension (plugin, CLAP_EXT_LATENCY));
    tail = static_cast<const clap_plugin_tail_t*> (plugin->get_extension (plugin, CLAP_EXT_TAIL));
    gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, CLAP_EXT_GUI));
}

PluginInstance::~PluginInstance()
{
    if (plugin == nullptr)
        return;

    // CLAP destroys only deactivated plug-ins, so an activated instance is deactivated first.
    deactivate();
    plugin->destroy (plugin);
}

bool PluginInstance::activate (double sampleRate, std::uint32_t maxFrames)
{
    // The minimum frame count is passed as 1, so blocks of any length from 1 to maxFrames are
    // allowed.
    active = plugin->activate (plugin, sampleRate, 1, maxFrames);
    return active;
}

void PluginInstance::deactivate()
{
    // Calls the plug-in only while it is active, so the destructor can call this again after an
    // explicit deactivate.
    if (active)
        plugin->deactivate (plugin);

    active = false;
}

} // namespace lantern::clap_test
