#pragma once

#include <array>
#include <cstddef>

// The four spoken recordings compiled into the program, in pad order. The
// engine is handed their bytes by whoever owns it.
struct RecordingBytes
{
    const void* data;
    size_t size;
};

const std::array<RecordingBytes, 4>& embeddedRecordings();

class CrumbotronEngine;

// What every owner of an engine does first: hands it the recordings, one per
// pad. They are decoded once per process, the first time any engine asks,
// and shared by every engine after it: a host that opens many instances
// decodes them once.
void loadEmbeddedRecordings (CrumbotronEngine& engine);
