#pragma once

#include "Engine/PadRecordings.h"

#include <cstddef>
#include <optional>

// The recordings' file format is read here, outside the engine, so the
// engine needs no more of JUCE than its audio buffers and sources.
// Nothing for bytes that are not a WAV the engine can play.
std::optional<DecodedRecording> decodeRecording (const void* data, size_t numBytes);
