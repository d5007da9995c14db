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

void loadEmbeddedRecordings (CrumbotronEngine& engine)
{
    const auto& recordings = embeddedRecordings();
    for (size_t pad = 0; pad < recordings.size(); ++pad)
        if (const auto recording = decodeRecording (recordings[pad].data, recordings[pad].size))
            engine.loadRecording ((int) pad, *recording);
}
