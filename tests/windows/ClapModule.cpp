// Loads the CLAP module file through clap_entry and drives one plug-in through the CLAP ABI, with
// the same small host the Linux CLAP tests use.

#include "PluginModules.h"

#include "clap/ClapTestHost.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace lantern::windows_test
{
namespace
{
using clap_test::EventList;
using clap_test::OutputEvents;
using clap_test::TestHost;

// Owns one plug-in created from a factory, together with the test host handed to it. Construction
// stops at the first failing step and leaves valid() false. The destructor undoes only the steps
// that succeeded.
class ClapInstance final : public Instance
{
public:
    // The steps follow the CLAP lifecycle: create, init, query the state extension, then activate
    // at sampleRate with blocks from 1 to blockSize frames.
    ClapInstance (const clap_plugin_factory_t& factory, const char* id)
    {
        plugin = factory.create_plugin (&factory, host.get(), id);

        // When init fails, plugin stays non-null but inactive, so the destructor destroys it
        // without deactivating.
        if (plugin == nullptr || ! plugin->init (plugin))
            return;

        state = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
        active = plugin->activate (plugin, sampleRate, 1, blockSize);
    }

    ~ClapInstance() override
    {
        if (plugin == nullptr)
            return;

        closeEditor();

        if (active)
            plugin->deactivate (plugin);

        plugin->destroy (plugin);
    }

    // Usable only when activated and offering the state extension, since saveState and loadState
    // call through state.
    bool valid() const { return active && state != nullptr; }

    // Renders one note in blocks of blockSize frames and keeps only the left channel. The last
    // block is rendered whole and then trimmed; for example, 1000 frames with a blockSize of 256
    // renders 1024 frames and keeps 1000.
    std::vector<float> renderNote (int key, std::uint32_t frames) override
    {
        std::vector<float> left (blockSize), right (blockSize), rendered;
        float* channels[] = { left.data(), right.data() };
        clap_audio_buffer_t output {};
        output.data32 = channels;
        output.channel_count = 2;

        host.setAudioThread (std::this_thread::get_id());
        plugin->start_processing (plugin);

        EventList events;
        OutputEvents out;

        for (std::uint32_t done = 0; done < frames; done += blockSize)
        {
            events.clear();

            // The note-on goes only into the first block, at velocity 0.8. Later blocks get an
            // empty event list.
            if (done == 0)
                events.noteOn (0, key, 0.8);

            clap_process_t process {};
            // steady_time is the number of frames processed before this block.
            process.steady_time = done;
            process.frames_count = blockSize;
            process.audio_outputs = &output;
            process.audio_outputs_count = 1;
            process.in_events = events.input();
            process.out_events = out.output();

            // A processing error returns an empty vector.
            if (plugin->process (plugin, &process) == CLAP_PROCESS_ERROR)
                return {};

            rendered.insert (rendered.end(), left.begin(), left.end());
        }

        plugin->stop_processing (plugin);
        rendered.resize (frames);
        return rendered;
    }

    // Appends whatever the plug-in writes to a growing byte vector. The write callback always
    // accepts the whole chunk. A failed save gives an empty vector.
    std::vector<char> saveState() override
    {
        std::vector<char> bytes;
        clap_ostream_t stream {};
        stream.ctx = &bytes;
        stream.write = [] (const clap_ostream_t* s, const void* buffer, std::uint64_t size) -> std::int64_t
        {
            auto& target = *static_cast<std::vector<char>*> (s->ctx);
            target.insert (target.end(), static_cast<const char*> (buffer), static_cast<const char*> (buffer) + size);
            return (std::int64_t) size;
        };

        return state->save (plugin, &stream) ? bytes : std::vector<char>();
    }

    bool loadState (const std::vector<char>& bytes) override
    {
        struct Source
        {
            const std::vector<char>& bytes;
            std::size_t position = 0;
        } source { bytes };

        clap_istream_t stream {};
        stream.ctx = &source;
        stream.read = [] (const clap_istream_t* s, void* buffer, std::uint64_t size) -> std::int64_t
        {
            auto& from = *static_cast<Source*> (s->ctx);
            // Hands out at most the bytes that remain, so 10 bytes read in chunks of 8 return 8,
            // then 2, then 0 at the end of the stream.
            const auto n = std::min<std::uint64_t> (size, from.bytes.size() - from.position);

            if (n > 0)
                std::memcpy (buffer, from.bytes.data() + from.position, n);

            from.position += n;
            return (std::int64_t) n;
        };

        return state->load (plugin, &stream);
    }

    bool openEditor (void* parent, int& width, int& height) override
    {
        // Refuses a second opening while an editor is up.
        if (editorOpen)
            return false;

        gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, CLAP_EXT_GUI));

        if (gui == nullptr || ! gui->is_api_supported (plugin, CLAP_WINDOW_API_WIN32, false)
            || ! gui->create (plugin, CLAP_WINDOW_API_WIN32, false))
            return false;

        // editorOpen is set before the remaining steps, so that closeEditor, called when one of
        // them fails, hides and destroys the GUI that was created.
        editorOpen = true;
        std::uint32_t w = 0, h = 0;
        clap_window_t window {};
        window.api = CLAP_WINDOW_API_WIN32;
        window.win32 = parent;

        if (! gui->set_scale (plugin, 1.0) || ! gui->get_size (plugin, &w, &h) || ! gui->set_parent (plugin, &window)
            || ! gui->show (plugin))
        {
            closeEditor();
            return false;
        }

        width = (int) w;
        height = (int) h;
        return true;
    }

    void closeEditor() override
    {
        if (! editorOpen)
            return;

        gui->hide (plugin);
        gui->destroy (plugin);
        editorOpen = false;
    }

private:
    TestHost host;
    const clap_plugin_gui_t* gui = nullptr;
    bool editorOpen = false;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_state_t* state = nullptr;
    bool active = false;
};

// Loads the module library, initialises its clap_entry and keeps the plug-in factory. Any failure
// is recorded in error.
class ClapModule final : public Module
{
public:
    explicit ClapModule (const std::string& file) : library (file, error)
    {
        if (! library.isLoaded())
            return;

        entry = library.symbol<const clap_plugin_entry_t*> ("clap_entry");

        if (entry == nullptr || ! entry->init (file.c_str()))
        {
            error = "clap_entry missing or its init failed";
            // Clearing entry keeps the destructor from calling deinit after a failed init.
            entry = nullptr;
            return;
        }

        factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));

        // The factory is kept even when the plug-in count is not one, so create still uses
        // descriptor 0.
        if (factory == nullptr || factory->get_plugin_count (factory) != 1)
            error = "no factory with one plug-in";
    }

    ~ClapModule() override
    {
        if (entry != nullptr)
            entry->deinit();
    }

    std::unique_ptr<Instance> create() override
    {
        if (factory == nullptr)
            return {};

        const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
        auto instance = std::make_unique<ClapInstance> (*factory, descriptor->id);
        // An instance that failed to activate, or that lacks the state extension, is destroyed
        // here, and the caller gets null.
        return instance->valid() ? std::move (instance) : nullptr;
    }

private:
    ModuleLibrary library;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
};
} // namespace

std::unique_ptr<Module> loadClap (const std::string& moduleFile)
{
    return std::make_unique<ClapModule> (moduleFile);
}
} // namespace lantern::windows_test
