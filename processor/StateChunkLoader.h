#pragma once

#include <cstddef>
#include <cstdint>

namespace lantern
{
// The longest state text a processor takes: the largest state Lantern writes, every text at its
// bound and beyond ASCII and all that travels from a later version, stays below half of it. Even
// at this size the scan and parse take a few hundredths of a second. A chunk holds the text behind
// an 8-byte header and before its terminating zero; a longer one is not Lantern's, and a wrapper
// may refuse it before reading it all.
constexpr std::uint32_t maxStateTextBytes = 16u * 1024u * 1024u;
constexpr std::size_t maxStateChunkBytes = 8 + (std::size_t) maxStateTextBytes + 1;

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
