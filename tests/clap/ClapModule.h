#pragma once

#include "ClapTestHost.h"

#include <memory>
#include <string>

namespace lantern::clap_test
{
// The built Lantern.clap, opened once per test run and initialised through its entry.
struct ClapModule
{
    static const ClapModule& get();

    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    std::string error;
};

// One plug-in instance with its host and the plug-in extensions looked up once.
struct PluginInstance
{
    PluginInstance();
    ~PluginInstance();

    bool activate (double sampleRate, std::uint32_t maxFrames);
    void deactivate();

    std::unique_ptr<TestHost> host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_audio_ports_t* audioPorts = nullptr;
    const clap_plugin_note_ports_t* notePorts = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
    const clap_plugin_tail_t* tail = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    bool active = false;
};
} // namespace lantern::clap_test
