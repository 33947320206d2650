#pragma once

namespace lantern
{
// A processor that can say whether it took a state chunk. setStateInformation cannot, but a CLAP
// host is told when a load failed, so the CLAP wrapper asks through this when the processor has it.
class StateChunkLoader
{
public:
    virtual ~StateChunkLoader() = default;

    // Loads a chunk as setStateInformation does; false when it was refused and nothing changed.
    virtual bool loadStateChunk (const void* data, int sizeInBytes) = 0;
};
} // namespace lantern
