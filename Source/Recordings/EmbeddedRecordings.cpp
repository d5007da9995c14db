/*
 * Decodes the WAV data built into the program once per process and hands the same shared results
 * to each engine that asks. The byte table, the decoded array and the engine's pads use one index,
 * so the table's order decides which pad gets which recording.
 */
#include "EmbeddedRecordings.h"
#include "RecordingDecoding.h"

#include "Engine/CrumbotronEngine.h"

#include "BinaryData.h"

const std::array<RecordingBytes, 4>& embeddedRecordings()
{
    static const std::array<RecordingBytes, 4> recordings { {
        { BinaryData::ehyeh_wav, (size_t) BinaryData::ehyeh_wavSize },
        { BinaryData::yawhe_wav, (size_t) BinaryData::yawhe_wavSize },
        { BinaryData::ahdonai_wav, (size_t) BinaryData::ahdonai_wavSize },
        { BinaryData::shadai_wav, (size_t) BinaryData::shadai_wavSize },
    } };
    return recordings;
}

namespace
{
    using DecodedRecordings = std::array<std::shared_ptr<const DecodedRecording>, 4>;

    // Made on first use, which C++ guards against two threads making it at once.
    const DecodedRecordings& decodedEmbeddedRecordings()
    {
        static const DecodedRecordings decoded = []
        {
            DecodedRecordings all;
            const auto& recordings = embeddedRecordings();
            // Bytes that do not decode leave a null in their own slot, so the recordings after
            // them keep their pads.
            for (size_t pad = 0; pad < recordings.size(); ++pad)
                all[pad] = decodeRecording (recordings[pad].data, recordings[pad].size);
            return all;
        }();
        return decoded;
    }
}

void loadEmbeddedRecordings (CrumbotronEngine& engine)
{
    const auto& recordings = decodedEmbeddedRecordings();
    for (size_t pad = 0; pad < recordings.size(); ++pad)
        if (recordings[pad] != nullptr)
            engine.loadRecording ((int) pad, recordings[pad]);
}
