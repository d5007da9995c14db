#pragma once

#include <juce_graphics/juce_graphics.h>

// A picture at its panel size and, for screens with more than one physical
// pixel per panel pixel, the same picture rendered at twice that size. Its
// size is always the panel size; only the pixels drawn differ.
class ScaledImage
{
public:
    ScaledImage() = default;

    ScaledImage (juce::Image panelSize, juce::Image doubleSize = {})
        : normal (std::move (panelSize)), doubled (std::move (doubleSize))
    {
    }

    // Pictures that are missing or do not decode come out null.
    static ScaledImage fromMemory (const void* data, int size, const void* doubleData = nullptr, int doubleSize = 0)
    {
        return { decoded (data, size), decoded (doubleData, doubleSize) };
    }

    bool isNull() const   { return normal.isNull(); }
    int getWidth() const  { return normal.getWidth(); }
    int getHeight() const { return normal.getHeight(); }

    // The pixels to draw at this many physical pixels per panel pixel.
    const juce::Image& forScale (float pixelsPerPoint) const
    {
        return pixelsPerPoint > 1.0f && doubled.isValid() ? doubled : normal;
    }

    const juce::Image& forContext (const juce::Graphics& g) const
    {
        return forScale (g.getInternalContext().getPhysicalPixelScaleFactor());
    }

    // Draws the whole picture into a destination rectangle in panel pixels.
    void draw (juce::Graphics& g, int x, int y, int width, int height) const
    {
        const auto& pixels = forContext (g);
        g.drawImage (pixels, x, y, width, height, 0, 0, pixels.getWidth(), pixels.getHeight());
    }

private:
    static juce::Image decoded (const void* data, int size)
    {
        return data != nullptr && size > 0 ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
    }

    juce::Image normal, doubled;
};
