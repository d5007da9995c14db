#pragma once

#include "Engine/PadRecordings.h"

#include <cstddef>
#include <memory>

// The recordings' file format is read here, outside the engine, so the
// engine needs no more of JUCE than its audio buffers and sources.
// Nothing for bytes that are not a WAV the engine can play.
std::shared_ptr<const DecodedRecording> decodeRecording (const void* data, size_t numBytes);
