#pragma once

// What a window on the test's display shows, for comparing with the pictures
// the editor is drawn from. Include it after any JUCE GUI header: X11's
// macros break those.

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

namespace HostTest
{
    // The pixels of an area of the window, or a null image when the window
    // cannot be read there.
    inline juce::Image windowPixels (Display* display, Window window, juce::Rectangle<int> area)
    {
        XImage* pixels = XGetImage (display, window, area.getX(), area.getY(), (unsigned) area.getWidth(),
                                    (unsigned) area.getHeight(), AllPlanes, ZPixmap);
        if (pixels == nullptr)
            return {};

        juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (pixels, x, y);
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                      (juce::uint8) (pixel & 0xff)));
            }
        XDestroyImage (pixels);
        return image;
    }

    // The largest difference of any colour channel between two pictures;
    // pictures of different sizes (or a null one) differ by more than any channel can.
    inline int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        if (a.isNull() || a.getBounds() != b.getBounds())
            return 256;

        int largest = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                largest = std::max ({ largest, std::abs ((int) p.getRed() - (int) q.getRed()),
                                      std::abs ((int) p.getGreen() - (int) q.getGreen()),
                                      std::abs ((int) p.getBlue() - (int) q.getBlue()) });
            }
        return largest;
    }

    // A picture of the sources, as the editor should show it.
    inline juce::Image sourcePicture (const char* name)
    {
        return juce::ImageFileFormat::loadFrom (juce::File (CRUMBOTRON_SOURCE_DIR).getChildFile ("Resources/images").getChildFile (name));
    }
}
