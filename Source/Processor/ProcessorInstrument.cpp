#include "ProcessorInstrument.h"

#include "PluginProcessor.h"

ProcessorInstrument::ProcessorInstrument (CrumbotronAudioProcessor& owner)
    : processor (owner)
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        parameters[i] = owner.parameters.getParameter (parameterSpecs[i].id);
        jassert (parameters[i] != nullptr);
    }
}

void ProcessorInstrument::playKey (int note, uint8_t velocity)
{
    processor.postMidi (juce::MidiMessage::noteOn (1, note & 0x7f, velocity));
}

void ProcessorInstrument::releaseKey (int note)
{
    processor.postMidi (juce::MidiMessage::noteOff (1, note & 0x7f, (juce::uint8) 0));
}

void ProcessorInstrument::hitPad (int pad)
{
    processor.postPadHit (pad);
}

void ProcessorInstrument::touchReleaseSlider()
{
    processor.engine.touchReleaseSlider();
}

Instrument::Voice ProcessorInstrument::voice() const
{
    return { processor.engine.getCurrentNote(), processor.engine.voiceActive.load (std::memory_order_relaxed) };
}

float ProcessorInstrument::value (size_t parameter) const
{
    const auto* ranged = parameters[parameter];
    return ranged->convertFrom0to1 (ranged->getValue());
}

void ProcessorInstrument::beginGesture (size_t parameter)
{
    parameters[parameter]->beginChangeGesture();
}

void ProcessorInstrument::setValue (size_t parameter, float plainValue)
{
    auto* ranged = parameters[parameter];
    ranged->setValueNotifyingHost (ranged->convertTo0to1 (plainValue));
}

void ProcessorInstrument::endGesture (size_t parameter)
{
    parameters[parameter]->endChangeGesture();
}

bool ProcessorInstrument::answersControllers() const
{
    return processor.answersControllers();
}

int ProcessorInstrument::controllerOf (size_t parameter) const
{
    return processor.controllerOf (parameter);
}

void ProcessorInstrument::learnController (size_t parameter)
{
    processor.learnController (parameter);
}

bool ProcessorInstrument::isLearningController (size_t parameter) const
{
    return processor.parameterLearningController() == parameter;
}

void ProcessorInstrument::forgetController (size_t parameter)
{
    processor.forgetController (parameter);
}

void ProcessorInstrument::restoreDefaultController (size_t parameter)
{
    processor.restoreDefaultController (parameter);
}
