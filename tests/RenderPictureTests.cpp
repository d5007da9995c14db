/*
 * Runs the renderer through the shell in a scratch folder and checks the PNG it writes by pixel
 * colour. PictureFixture owns the folder and returns the exit code; traceHeight and brightestRow
 * then read one column of the waveform and of the spectrum. Columns and rows come from
 * RenderPicture::Layout, so the tests follow its geometry.
 */
#include "../tools/render/RenderPicture.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The renderer's picture, read back from the PNG it writes, as a user opens it.
namespace
{
    using Layout = RenderPicture::Layout;

    struct PictureFixture : ::testing::Test
    {
        juce::TemporaryFile scratch;
        // Initialised from scratch, so it must stay declared after it.
        juce::File folder = scratch.getFile();

        PictureFixture() { folder.createDirectory(); }
        ~PictureFixture() override { folder.deleteRecursively(); }

        int render (const juce::String& arguments) const
        {
            const auto command = "cd " + folder.getFullPathName().quoted() + " && "
                                 + juce::String (CRUMBOTRON_RENDER_PATH).quoted() + " " + arguments + " 2> errors.txt";
            // Gives -1 when the shell did not exit normally, which no test takes for success.
            const int status = std::system (command.toRawUTF8());
            return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        }
    };

    int traceHeight (const juce::Image& picture, int x)
    {
        int rows = 0;
        for (int y = Layout::waveTop; y < Layout::waveBottom; ++y)
            rows += picture.getPixelAt (x, y) == RenderPicture::waveColour ? 1 : 0;
        return rows;
    }

    // The first of equally bright rows wins, so an evenly dark column gives spectrumTop.
    int brightestRow (const juce::Image& picture, int x)
    {
        int best = Layout::spectrumTop;
        for (int y = Layout::spectrumTop; y < Layout::spectrumBottom; ++y)
            if (picture.getPixelAt (x, y).getPerceivedBrightness() > picture.getPixelAt (x, best).getPerceivedBrightness())
                best = y;
        return best;
    }
}

// A3 (220 Hz) held from 1 s to 2 s of 3 s: before it the engine is silent.
TEST_F (PictureFixture, ShowsTheNoteWhereAndAtThePitchItSounds)
{
    ASSERT_EQ (render ("out.wav --png out.png --note 57:110:1:1 --seconds 3 --rate 48000 --seed 3"), 0)
        << folder.getChildFile ("errors.txt").loadFileAsString();
    const auto picture = juce::ImageFileFormat::loadFrom (folder.getChildFile ("out.png"));
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), Layout::width);
    EXPECT_EQ (picture.getHeight(), Layout::height);

    const int before = Layout::xForSeconds (0.5, 3.0), during = Layout::xForSeconds (1.5, 3.0);
    EXPECT_EQ (traceHeight (picture, before), 0);
    EXPECT_GT (traceHeight (picture, during), 20);

    // If even the brightest row is below 0.1, the whole column is dark.
    EXPECT_LT (picture.getPixelAt (before, brightestRow (picture, before)).getPerceivedBrightness(), 0.1f);
    EXPECT_NEAR (brightestRow (picture, during), Layout::yForHz (220.0, 48000.0), 3);
}

// The folder "missing" is not there, so the PNG cannot be made, and the WAV must be absent too.
// Comparing the first line with the whole text shows that the error has no second line.
TEST_F (PictureFixture, AnUnwritablePictureLeavesNoOutput)
{
    EXPECT_NE (render ("out.wav --png missing/out.png --note 60"), 0);
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    EXPECT_EQ (folder.getChildFile ("errors.txt").loadFileAsString().trim().upToFirstOccurrenceOf ("\n", false, false),
               folder.getChildFile ("errors.txt").loadFileAsString().trim());
}
