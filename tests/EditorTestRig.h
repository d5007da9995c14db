#pragma once

#include "Processor/PluginEditor.h"
#include "Processor/PluginProcessor.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

namespace juce
{
    // Sizes and areas as GoogleTest prints them when a check fails.
    inline void PrintTo (const Rectangle<int>& area, std::ostream* out) { *out << area.toString(); }
}

// A real editor on a real processor, played with mouse events at panel
// coordinates, with one audio block rendered whenever the test asks.
namespace editortest
{
    enum class Press { down, drag, up };

    inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<int> position, juce::Point<int> pressedAt,
                                        Press press)
    {
        const auto modifiers = press == Press::up ? juce::ModifierKeys() : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), modifiers,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, pressedAt.toFloat(), now, 1, press == Press::drag);
    }

    // Sends one mouse event to a component, at a position in its own coordinates.
    inline void send (juce::Component& target, Press press, juce::Point<int> position, juce::Point<int> pressedAt = {})
    {
        const auto event = mouseEvent (target, position, press == Press::down ? position : pressedAt, press);

        switch (press)
        {
            case Press::down: target.mouseDown (event); break;
            case Press::drag: target.mouseDrag (event); break;
            case Press::up:   target.mouseUp (event); break;
        }
    }

    // Counts the gestures the host is told of, in order, and the values it hears.
    struct HostEar : juce::AudioProcessorParameter::Listener
    {
        explicit HostEar (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~HostEar() override { parameter.removeListener (this); }
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool starting) override
        {
            (starting ? begins : ends)++;
            gestures.push_back (starting ? "begin" : "end");
        }

        juce::AudioProcessorParameter& parameter;
        int begins = 0, ends = 0, changes = 0;
        std::vector<std::string> gestures;
    };
    // Whatever of the panel lies at a point, as the mouse finds it.
    inline juce::Component& componentAt (juce::Component& panel, juce::Point<int> at)
    {
        auto* found = panel.getComponentAt (at);
        return found != nullptr ? *found : panel;
    }

    // A press and its release at a point of the panel, on whatever lies there.
    inline void clickAt (juce::Component& panel, juce::Point<int> at)
    {
        auto& target = componentAt (panel, at);
        const auto local = target.getLocalPoint (&panel, at);
        send (target, Press::down, local);
        send (target, Press::up, local, local);
    }

    // A press at a point of the panel dragged straight up by some pixels, and let go.
    inline void dragUpAt (juce::Component& panel, juce::Point<int> at, int pixels)
    {
        auto& target = componentAt (panel, at);
        const auto local = target.getLocalPoint (&panel, at);
        send (target, Press::down, local);
        for (int moved = 5; moved <= pixels; moved += 5)
            send (target, Press::drag, local.translated (0, -moved), local);
        send (target, Press::up, local.translated (0, -pixels), local);
    }

    class EditorRig
    {
    public:
        // With a folder, the preset bar works on that folder instead of the user's.
        explicit EditorRig (const juce::File& presetFolder = {})
        {
            if (presetFolder != juce::File())
                processor.presetManager = std::make_unique<PresetManager> (presetFolder);

            processor.prepareToPlay (44100.0, blockSize);
            openEditor();
        }

        ~EditorRig() { closeEditor(); }

        void openEditor()
        {
            editor.reset (dynamic_cast<CrumbotronAudioProcessorEditor*> (processor.createEditor()));
            ASSERT_NE (editor, nullptr);
        }

        void closeEditor() { editor.reset(); }

        InstrumentPanel& panel() { return editor->getPanel(); }

        // What the audio thread does once per block.
        void renderBlock()
        {
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            processor.processBlock (block, midi);
        }

        void renderBlockWith (const juce::MidiMessage& message)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            midi.addEvent (message, 0);
            processor.processBlock (block, midi);
        }

        juce::Image snapshot() const
        {
            return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        }

        static constexpr int blockSize = 256;

        CrumbotronAudioProcessor processor;
        std::unique_ptr<CrumbotronAudioProcessorEditor> editor;
    };

    // The panel picture as the editor shows it under its controls.
    inline juce::Image panelPicture()
    {
        juce::Image picture (juce::Image::ARGB, 750, 500, true);
        juce::Graphics g (picture);
        const auto background = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);
        g.drawImageAt (background, 0, 0);
        return picture;
    }

    // The largest difference of any colour channel between two images over an area.
    inline int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int largest = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                largest = std::max ({ largest, std::abs ((int) p.getRed() - (int) q.getRed()),
                                      std::abs ((int) p.getGreen() - (int) q.getGreen()),
                                      std::abs ((int) p.getBlue() - (int) q.getBlue()) });
            }
        return largest;
    }

    // Keeps a picture that did not look as expected, to be looked at.
    inline std::string keepForInspection (const juce::Image& image, const juce::String& name)
    {
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("crumbotron-" + name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return ("snapshot kept in " + file.getFullPathName()).toStdString();
    }

    // Every control of the panel that moves a parameter, with the parameter.
    inline std::vector<std::pair<juce::Component*, size_t>> parameterControls (InstrumentPanel& panel)
    {
        std::vector<std::pair<juce::Component*, size_t>> controls;
        for (int i = 0; i < InstrumentPanel::numKnobs; ++i)
            controls.push_back ({ &panel.getKnob (i), EditorLayout::knobs[(size_t) i].parameter });
        for (const auto& place : EditorLayout::sliders)
            controls.push_back ({ &panel.getSlider (place.parameter), place.parameter });
        for (const auto& place : EditorLayout::levers)
            controls.push_back ({ &panel.getSwitch (place.parameter), place.parameter });
        return controls;
    }
}
