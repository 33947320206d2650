#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lantern::windows_test
{
// What a test asks of a loaded plug-in, whichever format it came in: one instance, prepared at
// 48 kHz, that renders a held note and saves and loads its state.
class Instance
{
public:
    virtual ~Instance() = default;

    // Left channel of `frames` samples rendered with `key` held from the first sample.
    virtual std::vector<float> renderNote (int key, std::uint32_t frames) = 0;

    virtual std::vector<char> saveState() = 0;
    virtual bool loadState (const std::vector<char>& state) = 0;

    // Opens the editor as a child of the window `parent` (an HWND), as a host embeds it, with the
    // size the plug-in asked for; false when it did not open. closeEditor takes it away again.
    virtual bool openEditor (void* parent, int& width, int& height) = 0;
    virtual void closeEditor() = 0;
};

// The controller of a VST3 instance, made and connected to its component as a host makes it, with
// the host's component handler set on it; reached with no editor open.
class Vst3Controller
{
public:
    // What the plug-in asked of the host's component handler, from whichever thread it called.
    struct HandlerLog
    {
        std::atomic<int> restarts { 0 }, valueRestarts { 0 };
        // Restarts made inside one of the host's own calls on its thread: the answer a host that
        // set a program or a state there expects.
        std::atomic<int> answersInsideCall { 0 };
        // Any other call made inside one of the host's own calls into the plug-in: a host holding
        // its lock there deadlocks.
        std::atomic<int> insideHostCalls { 0 };
        // Calls made on a thread other than the one the host calls the plug-in from.
        std::atomic<int> offHostThread { 0 };
    };

    virtual ~Vst3Controller() = default;

    // The parameters the controller describes, apart from the program and bypass parameters.
    virtual std::vector<std::uint32_t> parameterIds() = 0;
    // The parameter flagged as the program change, and how many programs it steps through.
    virtual std::uint32_t programParameterId() = 0;
    virtual int programCount() = 0;

    virtual double getNormalized (std::uint32_t id) = 0;
    virtual void setNormalized (std::uint32_t id, double value) = 0;

    virtual const HandlerLog& handlerLog() const = 0;
};

// The controller of a VST3 instance; nullptr for another format or when the controller did not start.
Vst3Controller* vst3Controller (Instance&);

// A plug-in module loaded from its file, as a Windows host loads it. `error` says why create()
// would fail.
class Module
{
public:
    virtual ~Module() = default;
    virtual std::unique_ptr<Instance> create() = 0;
    std::string error;
};

constexpr double sampleRate = 48000.0;
constexpr std::uint32_t blockSize = 512;

// The module files of the build under test, from the command line (--vst3 FILE, --clap FILE), so
// that the tests load the build they belong to wherever it lies.
struct ModuleFiles
{
    std::string vst3, clap;
};

const ModuleFiles& moduleFiles();

std::unique_ptr<Module> loadVst3 (const std::string& moduleFile);
std::unique_ptr<Module> loadClap (const std::string& moduleFile);

// One of the two formats, for tests run once for each.
struct Format
{
    const char* name;
    std::unique_ptr<Module> (*load) (const std::string&);
    std::string ModuleFiles::*file;

    std::unique_ptr<Module> loadModule() const { return load (moduleFiles().*file); }
};

inline const Format vst3Format { "Vst3", loadVst3, &ModuleFiles::vst3 };
inline const Format clapFormat { "Clap", loadClap, &ModuleFiles::clap };

// A module file loaded as a Windows host loads it, and freed again when this goes. Declared first
// in an owner, it outlives the owner's calls into the module.
class ModuleLibrary
{
public:
    // `error` says why a file did not load.
    ModuleLibrary (const std::string& file, std::string& error);
    ~ModuleLibrary();

    bool isLoaded() const noexcept { return handle != nullptr; }

    template <typename Function>
    Function symbol (const char* name) const { return reinterpret_cast<Function> (find (name)); }

    ModuleLibrary (const ModuleLibrary&) = delete;
    ModuleLibrary& operator= (const ModuleLibrary&) = delete;

private:
    void* find (const char* name) const;
    void* handle = nullptr;
};

// A path in the build tree as Windows sees it: a Unix path is read through Wine's Z: drive.
std::wstring windowsPath (const std::string& path);
} // namespace lantern::windows_test
