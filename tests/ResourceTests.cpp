/*
 * Checks that the resources compiled into BinaryData are the expected ones and that they decode.
 * The first test compares the generated name list, the original file names and lookup by name with
 * a hand-kept list. The other two fetch pictures and recordings by name and run them through
 * JUCE's decoders, comparing dimensions and audio format with tables of known values. The tests
 * share no mutable state, so they can run in any order.
 */
#include "BinaryData.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <iterator>

namespace
{
    // Order matters: entries are compared index by index with the generated list, so a resource
    // added, removed or moved there needs the same change here.
    const char* const expectedNames[] {
        "background_png", "knob_tune_png", "knob_pulsewidth_png", "knob_cutoff_png", "knob_resonance_png",
        "knob_lforate_png", "knob_glitch_png", "knob_release_png", "switch_wave_select_png", "switch_chaos_mode_png",
        "ahdonai_wav", "ehyeh_wav", "shadai_wav", "yawhe_wav", "icon_save_png", "icon_trash_png",
        "Aunt_on_the_phone_xml", "Bad_connection_xml", "Broken_metronome_xml", "Dark_covid_conspiracy_bass_xml",
        "Dark_sea_xml", "Depleated_xml", "Dial_tone_funeral_xml", "Falling_down_the_stairs_xml",
        "Fridge_at_three_xml", "Grandma_Death_xml", "Killer_lead_xml", "Knocking_upstairs_xml", "Landlord_bass_xml",
        "Last_cigarette_lead_xml", "Lukewarm_heaven_xml", "Overdraft_bass_xml", "Seance_hotline_xml",
        "See_you_behind_the_drugs_xml", "Static_in_the_hallway_xml", "Terror_bass_xml", "Tuesday_forever_xml",
        "Unpaid_siren_xml", "Waiting_room_xml", "Whining_neighbour_xml",
        "lamp_lit_png", "background_2x_png", "knob_tune_2x_png", "knob_pulsewidth_2x_png", "knob_cutoff_2x_png",
        "knob_resonance_2x_png", "knob_lforate_2x_png", "knob_glitch_2x_png", "knob_release_2x_png",
        "switch_wave_select_2x_png", "switch_chaos_mode_2x_png", "icon_save_2x_png", "icon_trash_2x_png",
        "lamp_lit_2x_png", "knob_glidetime_png", "switch_glide_png", "switch_legato_png", "switch_lfo_sync_png",
        "knob_glidetime_2x_png", "switch_glide_2x_png", "switch_legato_2x_png", "switch_lfo_sync_2x_png",
    };

    // Splits at the last underscore only, so earlier ones stay in the stem: "knob_tune_2x_png"
    // becomes "knob_tune_2x.png".
    juce::String fileNameOf (const char* resourceName)
    {
        const juce::String name (resourceName);
        return name.upToLastOccurrenceOf ("_", false, false) + "." + name.fromLastOccurrenceOf ("_", false, false);
    }
}

TEST (Resources, NamesFileNamesAndLookupAgree)
{
    // Must be an ASSERT, because the loop below indexes expectedNames up to the generated count
    // and would run past its end if that list were longer.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) std::size (expectedNames));
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const char* name = BinaryData::namedResourceList[i];
        EXPECT_STREQ (name, expectedNames[i]);
        // The file name is checked by two routes, the array at the same index and then the lookup
        // by name, so the parallel arrays cannot drift apart unnoticed.
        EXPECT_EQ (juce::String (BinaryData::originalFilenames[i]), fileNameOf (name));
        EXPECT_EQ (juce::String (BinaryData::getNamedResourceOriginalFilename (name)), fileNameOf (name));

        // Starting at -1 makes the check below fail if the lookup leaves size untouched.
        int size = -1;
        EXPECT_NE (BinaryData::getNamedResource (name, size), nullptr) << name;
        EXPECT_GT (size, 0) << name;
    }

    int size = -1;
    // Compares addresses, not text: the lookup has to return the very array that the symbol names.
    EXPECT_EQ (BinaryData::getNamedResource ("knob_tune_png", size), BinaryData::knob_tune_png);
    EXPECT_EQ (size, BinaryData::knob_tune_pngSize);
    // A PNG signature starts with a non-ASCII byte followed by the letters PNG, so the first of
    // the four characters is dropped.
    EXPECT_EQ (juce::String (BinaryData::knob_tune_png, 4).substring (1), "PNG");
}

TEST (Resources, PicturesDecodeAtTheirSizes)
{
    struct Row { const char* name; int width, height; };
    // Each 2x row is exactly double its base row, for example 51 by 13 becomes 102 by 26.
    const Row rows[] { { "background_png", 750, 500 }, { "knob_tune_png", 24, 24 }, { "knob_glitch_png", 27, 27 },
                       { "knob_release_png", 51, 13 }, { "switch_chaos_mode_png", 13, 26 }, { "icon_save_png", 22, 22 },
                       { "icon_trash_png", 22, 22 }, { "lamp_lit_png", 30, 30 },
                       { "background_2x_png", 1500, 1000 }, { "knob_tune_2x_png", 48, 48 }, { "knob_glitch_2x_png", 54, 54 },
                       { "knob_release_2x_png", 102, 26 }, { "switch_chaos_mode_2x_png", 26, 52 }, { "icon_save_2x_png", 44, 44 },
                       { "icon_trash_2x_png", 44, 44 }, { "lamp_lit_2x_png", 60, 60 },
                       { "knob_glidetime_png", 24, 24 }, { "switch_lfo_sync_png", 13, 26 },
                       { "knob_glidetime_2x_png", 48, 48 }, { "switch_lfo_sync_2x_png", 26, 52 } };
    for (const auto& row : rows)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (row.name, size);
        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        // An undecodable picture ends the whole test here, whereas a wrong dimension is reported
        // and the remaining rows still run.
        ASSERT_TRUE (image.isValid()) << row.name;
        EXPECT_EQ (image.getWidth(), row.width) << row.name;
        EXPECT_EQ (image.getHeight(), row.height) << row.name;
    }
}

TEST (Resources, RecordingsAreMonoEightBitAt22050WithTheirFrameCounts)
{
    struct Row { const char* name; juce::int64 frames; };
    // At one channel and 8 bits a frame is one byte, so 18176 frames are 18176 bytes of sample
    // data, about 0.82 seconds at 22050 Hz.
    const Row rows[] { { "ehyeh_wav", 18176 }, { "yawhe_wav", 24786 }, { "ahdonai_wav", 44614 }, { "shadai_wav", 36852 } };
    juce::WavAudioFormat wav;
    for (const auto& row : rows)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (row.name, size);
        // The stream reads the resource bytes in place, since false means no copy. The reader
        // takes ownership of the stream, and the final true has it deleted if no reader can be
        // created.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
        ASSERT_NE (reader, nullptr) << row.name;
        EXPECT_EQ (reader->lengthInSamples, row.frames) << row.name;
        EXPECT_EQ (reader->numChannels, 1u) << row.name;
        EXPECT_EQ (reader->bitsPerSample, 8u) << row.name;
        EXPECT_EQ (reader->sampleRate, 22050.0) << row.name;

        juce::AudioBuffer<float> samples (1, (int) row.frames);
        reader->read (&samples, 0, (int) row.frames, 0, true, false);
        // The magnitude is the absolute peak on a full scale of 1.0, so at least one sample must
        // exceed a quarter of full scale.
        EXPECT_GT (samples.getMagnitude (0, (int) row.frames), 0.25f) << row.name << " should be a recording, not silence";
    }
}
