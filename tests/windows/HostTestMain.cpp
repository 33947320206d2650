// The host tests' main: the module files under test come from the command line, as ctest passes
// them for the build the tests belong to.

#include "PluginModules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

namespace lantern::windows_test
{
namespace
{
ModuleFiles files;
}

const ModuleFiles& moduleFiles()
{
    return files;
}
} // namespace lantern::windows_test

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    auto& files = lantern::windows_test::files;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--vst3") == 0)
            files.vst3 = argv[i + 1];
        else if (std::strcmp (argv[i], "--clap") == 0)
            files.clap = argv[i + 1];
    }

    if (files.vst3.empty() || files.clap.empty())
    {
        std::cerr << "usage: " << argv[0] << " --vst3 MODULE_FILE --clap MODULE_FILE [gtest options]\n";
        return 2;
    }

    return RUN_ALL_TESTS();
}
