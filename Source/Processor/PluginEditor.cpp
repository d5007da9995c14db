#include "PluginEditor.h"

#include "Editor/EditorLayout.h"

CrumbotronAudioProcessorEditor::StepConstrainer::StepConstrainer()
{
    const auto smallest = EditorZoom::panelSizeAt (EditorZoom::steps.front());
    const auto largest = EditorZoom::panelSizeAt (EditorZoom::steps.back());
    setSizeLimits (smallest.getWidth(), smallest.getHeight(), largest.getWidth(), largest.getHeight());
    setFixedAspectRatio ((double) EditorLayout::width / (double) EditorLayout::height);
}

void CrumbotronAudioProcessorEditor::StepConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                                  const juce::Rectangle<int>& previousBounds,
                                                                  const juce::Rectangle<int>& limits,
                                                                  bool isStretchingTop, bool isStretchingLeft,
                                                                  bool isStretchingBottom, bool isStretchingRight)
{
    ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                             isStretchingBottom, isStretchingRight);
    const auto step = EditorZoom::panelSizeAt (EditorZoom::stepFitting (bounds.getWidth(), bounds.getHeight(), 1.0f));
    // The edge the player drags moves; the opposite one stays put.
    const auto x = isStretchingLeft ? bounds.getRight() - step.getWidth() : bounds.getX();
    const auto y = isStretchingTop ? bounds.getBottom() - step.getHeight() : bounds.getY();
    bounds = { x, y, step.getWidth(), step.getHeight() };
}

CrumbotronAudioProcessorEditor::CrumbotronAudioProcessorEditor (juce::AudioProcessor& owner, Instrument& instrument,
                                                                const PresetManager* presets)
    : juce::AudioProcessorEditor (owner), zoomedPanel (instrument, presets)
{
    addAndMakeVisible (zoomedPanel);
    if (NoAudioDeviceNotice::isWantedFor (owner))
    {
        noAudioNotice = std::make_unique<NoAudioDeviceNotice>();
        addChildComponent (*noAudioNotice);
    }
    setConstrainer (&constrainer);
    setResizable (true, false);
    zoomedPanel.onSizeChanged = [this] { followZoom(); };
    followZoom();
}

void CrumbotronAudioProcessorEditor::followZoom()
{
    // Telling the host goes through setSize: JUCE's VST3 wrapper hears of the new size and resizes the view.
    if (! settlingOnAStep)
        setSize (zoomedPanel.getWidth(), zoomedPanel.getHeight());
}

void CrumbotronAudioProcessorEditor::resized()
{
    if (getWidth() != zoomedPanel.getWidth() || getHeight() != zoomedPanel.getHeight())
        settleOnAStep();

    zoomedPanel.setTopLeftPosition (0, 0);
    if (noAudioNotice != nullptr)
    {
        noAudioNotice->setTransform (juce::AffineTransform::scale (zoomedPanel.getZoom()));
        noAudioNotice->setBounds (EditorLayout::noAudioNotice);
    }
}

// A size the host chose: the panel takes the nearest step at once, and the
// editor takes that step's size once the host's resize is over, since JUCE's
// VST3 wrapper does not pass on a size changed while it is resizing the editor.
void CrumbotronAudioProcessorEditor::settleOnAStep()
{
    {
        const juce::ScopedValueSetter<bool> settling (settlingOnAStep, true);
        zoomedPanel.showZoom (EditorZoom::stepFitting (getWidth(), getHeight(), 1.0f));
    }
    juce::MessageManager::callAsync ([safeThis = SafePointer<CrumbotronAudioProcessorEditor> (this)] {
        if (safeThis != nullptr)
            safeThis->setSize (safeThis->zoomedPanel.getWidth(), safeThis->zoomedPanel.getHeight());
    });
}
