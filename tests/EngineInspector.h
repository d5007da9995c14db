#pragma once

#include "Engine/CrumbotronEngine.h"

// What the tests read of the engine that nothing else needs: whether the gate
// stands open, the crackle, the slider's touches, a pad's recording playing.
struct EngineInspector
{
    static bool isGateOpen (const CrumbotronEngine& engine) { return engine.gateOpen.load (std::memory_order_relaxed); }
    static float crackleLevel (const CrumbotronEngine& engine) { return engine.voice.crackle; }
    static uint32_t releaseSliderTouches (const CrumbotronEngine& engine) { return engine.releaseSliderTouches.load (std::memory_order_relaxed); }
    static bool isPadPlaying (const CrumbotronEngine& engine, int pad) { return engine.pads.isPlaying (pad); }
    static float pitchJumpSemitones (const CrumbotronEngine& engine) { return engine.chaos.getPitchJumpSemitones(); }
    static constexpr float touchCrackle = CrumbotronEngine::touchCrackle;
};
