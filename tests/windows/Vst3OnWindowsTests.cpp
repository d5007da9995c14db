// What a Windows host does beyond the shared VST3 host checks: it shows the
// editor in a window of its own, and it finds an installed bundle by scanning
// the standard VST3 folder.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <windows.h>

namespace
{
    // Loads the bundle the environment variable names, or the path compiled in when it is unset.
    // The result is null unless the scan finds exactly one plug-in, and also when creating it
    // fails; the error text is dropped, so callers must check the pointer.
    std::unique_ptr<juce::AudioPluginInstance> instantiate()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, juce::SystemStats::getEnvironmentVariable ("CRUMBOTRON_VST3_BUNDLE", CRUMBOTRON_VST3_BUNDLE));
        if (found.size() != 1)
            return nullptr;
        juce::String error;
        return format.createInstanceFromDescription (*found[0], 48000.0, 256, error);
    }

    // The screen's pixels in an area, read back as a host's user sees them.
    juce::Image screenArea (juce::Rectangle<int> area)
    {
        juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        HDC screen = GetDC (nullptr);
        HDC memory = CreateCompatibleDC (screen);
        HBITMAP bitmap = CreateCompatibleBitmap (screen, area.getWidth(), area.getHeight());
        auto* previous = SelectObject (memory, bitmap);
        BitBlt (memory, 0, 0, area.getWidth(), area.getHeight(), screen, area.getX(), area.getY(), SRCCOPY);
        // GetDIBits needs the bitmap out of any device context, and a selected bitmap cannot be
        // deleted, so the old one goes back first.
        SelectObject (memory, previous);

        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof (info.bmiHeader);
        info.bmiHeader.biWidth = area.getWidth();
        // A negative height asks for rows from the top down, so y * width + x finds the same pixel
        // here as in the image. At 32 bits a pixel the rows have no padding either.
        info.bmiHeader.biHeight = -area.getHeight();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        std::vector<juce::uint32> pixels ((size_t) (area.getWidth() * area.getHeight()));
        GetDIBits (memory, bitmap, 0, (UINT) area.getHeight(), pixels.data(), &info, DIB_RGB_COLORS);
        DeleteObject (bitmap);
        DeleteDC (memory);
        ReleaseDC (nullptr, screen);

        // Windows leaves the top byte unused in this format, so it is filled to make each colour
        // opaque: 0x00204060 becomes 0xff204060.
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                image.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * area.getWidth() + x)] | 0xff000000u));
        return image;
    }

    // The share of pixels within a few steps of the picture's, on every channel.
    double shareLike (const juce::Image& shown, const juce::Image& picture)
    {
        // The picture sets the area compared, and it must not be empty, as its pixel count is the
        // divisor.
        int alike = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                const auto a = shown.getPixelAt (x, y), b = picture.getPixelAt (x, y);
                // Adds 1 only if all three channels are close: 100 against 108 counts as alike,
                // 100 against 109 does not.
                alike += std::abs (a.getRed() - b.getRed()) <= 8 && std::abs (a.getGreen() - b.getGreen()) <= 8
                         && std::abs (a.getBlue() - b.getBlue()) <= 8;
            }
        return alike / (double) (picture.getWidth() * picture.getHeight());
    }
}

TEST (Vst3Editor, OpensInTheHostsWindowAndShowsTheInstrumentsPicture)
{
    const auto picture = juce::ImageFileFormat::loadFrom (juce::File (CRUMBOTRON_BACKGROUND_PICTURE));
    // Stops the test here, since the size checks and the share below need a real picture.
    ASSERT_TRUE (picture.isValid());

    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), picture.getWidth());
    EXPECT_EQ (editor->getHeight(), picture.getHeight());

    // A bare window at the screen's corner, as a host's plug-in window.
    juce::Component window;
    window.setOpaque (true);
    window.addAndMakeVisible (*editor);
    window.setBounds (editor->getLocalBounds().withPosition (40, 40));
    window.addToDesktop (0);
    window.setVisible (true);

    double share = 0.0;
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    // Painting needs the message loop, so each round runs it for 200 ms before reading the screen.
    // The wait ends once four fifths of the pixels match, or after about 30 seconds.
    while (share < 0.8 && juce::Time::getMillisecondCounter() < deadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        share = shareLike (screenArea (editor->getScreenBounds()), picture);
    }
    EXPECT_GE (share, 0.8) << "of the editor's area shows the instrument's picture";

    // The window does not own the editor, so it lets go of it first; the editor must then be
    // deleted before the instance that made it.
    window.removeFromDesktop();
    window.removeChildComponent (editor.get());
    editor.reset();
}

// Run by the installer's test, once the bundle is installed.
TEST (InstalledVst3, AHostsScanOfTheStandardFolderFindsIt)
{
    juce::VST3PluginFormat format;
    // Searches subfolders too, and only lists candidates without loading them.
    const auto found = format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true, false);
    // Unlike instantiate(), this has no compiled-in path to fall back on, so whoever runs the test
    // must set the variable.
    const auto installed = juce::File (juce::SystemStats::getEnvironmentVariable ("CRUMBOTRON_VST3_BUNDLE", {}));
    // Paths are compared ignoring case, as Windows does.
    EXPECT_TRUE (found.contains (installed.getFullPathName(), true)) << found.joinIntoString ("; ");
}
