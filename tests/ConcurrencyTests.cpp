// The editor and the audio thread at once: everything a user can do on the
// message thread while blocks are rendered on another thread. Run it under
// the ThreadSanitizer build to see races; here it checks what a user would
// notice: no note hangs, no preset is lost or half-written, the sound stays sane.
#include "EngineInspector.h"
#include "EditorTestRig.h"
#include "Presets/FactoryPresets.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace editortest;

namespace
{
    juce::Point<int> whiteKey (int index) { return { 212 + (int) (28.5f * (float) index) + 14, 340 }; }
    juce::Point<int> pad (int pad) { return { 127, 230 + 28 * pad + 10 }; }

    // The audio thread: renders small blocks until told to stop, checking each.
    struct AudioThread
    {
        explicit AudioThread (CrumbotronAudioProcessor& p) : processor (p), thread ([this] { run(); }) {}
        ~AudioThread() { stop(); }

        void stop()
        {
            running = false;
            if (thread.joinable())
                thread.join();
        }

        void run()
        {
            juce::AudioBuffer<float> block (2, 32);
            juce::MidiBuffer midi;
            while (running || blocksRendered < minimumBlocks)
            {
                processor.processBlock (block, midi);
                for (int i = 0; i < block.getNumSamples(); ++i)
                    if (! std::isfinite (block.getSample (0, i)) || std::abs (block.getSample (0, i)) > 3.2f)
                        ++badSamples;
                ++blocksRendered;
            }
        }

        // Several seconds of sound at 44.1 kHz, however quickly the message side finishes.
        static constexpr int minimumBlocks = 44100 * 4 / 32;
        CrumbotronAudioProcessor& processor;
        std::atomic<bool> running { true };
        std::atomic<int> blocksRendered { 0 }, badSamples { 0 };
        std::thread thread;
    };
}

TEST (Concurrency, EditorAndAudioThreadTogetherLeaveNoHungNoteAndNoBrokenPreset)
{
    juce::TemporaryFile scratch;
    const auto folder = scratch.getFile().getChildFile ("Presets");
    EditorRig rig (folder);
    auto& processor = rig.processor;
    auto& editor = rig.panel();
    auto& slider = editor.getSlider (ParameterIndex::release);
    juce::Random random (7);

    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);

    {
        AudioThread audio (processor);
        for (int i = 0; i < 400; ++i)
        {
            const auto key = whiteKey (random.nextInt (15));
            send (editor, Press::down, key);
            send (editor, Press::down, pad (random.nextInt (4)));
            send (editor, Press::up, pad (0), pad (0));

            const juce::Point<int> onSlider { slider.getWidth() / 2, slider.getHeight() / 2 };
            send (slider, Press::down, onSlider);
            send (slider, Press::drag, onSlider + juce::Point<int> (random.nextInt (9) - 4, 0), onSlider);
            send (slider, Press::up, onSlider, onSlider);

            for (auto* parameter : processor.getParameters())
                parameter->setValueNotifyingHost (random.nextFloat());

            if (i % 10 == 0)
                processor.savePreset ("busy " + juce::String (i % 3));
            if (i % 10 == 5)
                processor.loadPreset ("busy " + juce::String (random.nextInt (3)));
            if (i % 25 == 0)
                processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

            send (editor, Press::up, key, key);
        }

        // The events stop with chaos off, the shortest release, and the last key released.
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        processor.parameters.getParameter ("release")->setValueNotifyingHost (0.0f);
        send (editor, Press::down, whiteKey (3));
        send (editor, Press::up, whiteKey (3), whiteKey (3));
        audio.stop();
        EXPECT_EQ (audio.badSamples.load(), 0);
    }

    // Long enough for the shortest release to fall to silence and for any recording to end.
    for (int block = 0; block < 44100 * 3 / EditorRig::blockSize; ++block)
        rig.renderBlock();
    EXPECT_FALSE (EngineInspector::isGateOpen (processor.core.engine));
    EXPECT_FALSE (processor.core.engine.voiceActive.load());

    const auto names = processor.presetManager->getPresetList();
    EXPECT_EQ (names.size(), (int) factoryPresets().size() + 3);
    for (const auto& name : names)
        EXPECT_NE (juce::parseXML (folder.getChildFile (name + ".xml")), nullptr) << name;
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), (int) factoryPresets().size() + 3) << "no temporary file left behind";
    scratch.getFile().deleteRecursively();
}
