/*
 * Holds the table of built-in presets: each row ties a display name to a document compiled into
 * the binary, its size in bytes and its category. PresetManager walks the rows to write the files
 * its folder lacks, and searches them by name when a preset's own file names no category. The rows
 * only point at the compiled data, so the documents are neither copied nor freed here.
 */
#include "FactoryPresets.h"

#include "BinaryData.h"

const std::vector<FactoryPreset>& factoryPresets()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. A display name is also the file's name and the key categoryOf compares: "Dark
    // sea" is written as "Dark sea.xml" and falls back to "drone". Renaming a row therefore
    // installs a second file beside the old one, which then loses that fallback. Categories are
    // spelled as in PresetCategories::all().
    static const std::vector<FactoryPreset> table {
        { "Bad connection", BinaryData::Bad_connection_xml, BinaryData::Bad_connection_xmlSize, "noise" },
        { "Dark covid conspiracy bass", BinaryData::Dark_covid_conspiracy_bass_xml, BinaryData::Dark_covid_conspiracy_bass_xmlSize, "bass" },
        { "Dark sea", BinaryData::Dark_sea_xml, BinaryData::Dark_sea_xmlSize, "drone" },
        { "Depleated", BinaryData::Depleated_xml, BinaryData::Depleated_xmlSize, "fx" },
        { "Grandma Death", BinaryData::Grandma_Death_xml, BinaryData::Grandma_Death_xmlSize, "voice" },
        { "Killer lead", BinaryData::Killer_lead_xml, BinaryData::Killer_lead_xmlSize, "lead" },
        { "See you behind the drugs", BinaryData::See_you_behind_the_drugs_xml, BinaryData::See_you_behind_the_drugs_xmlSize, "pad" },
        { "Terror bass", BinaryData::Terror_bass_xml, BinaryData::Terror_bass_xmlSize, "bass" },
        { "Overdraft bass", BinaryData::Overdraft_bass_xml, BinaryData::Overdraft_bass_xmlSize, "bass" },
        { "Landlord bass", BinaryData::Landlord_bass_xml, BinaryData::Landlord_bass_xmlSize, "bass" },
        { "Last cigarette lead", BinaryData::Last_cigarette_lead_xml, BinaryData::Last_cigarette_lead_xmlSize, "lead" },
        { "Whining neighbour", BinaryData::Whining_neighbour_xml, BinaryData::Whining_neighbour_xmlSize, "lead" },
        { "Static in the hallway", BinaryData::Static_in_the_hallway_xml, BinaryData::Static_in_the_hallway_xmlSize, "noise" },
        { "Dial tone funeral", BinaryData::Dial_tone_funeral_xml, BinaryData::Dial_tone_funeral_xmlSize, "noise" },
        { "Waiting room", BinaryData::Waiting_room_xml, BinaryData::Waiting_room_xmlSize, "drone" },
        { "Fridge at three", BinaryData::Fridge_at_three_xml, BinaryData::Fridge_at_three_xmlSize, "drone" },
        { "Knocking upstairs", BinaryData::Knocking_upstairs_xml, BinaryData::Knocking_upstairs_xmlSize, "percussive" },
        { "Broken metronome", BinaryData::Broken_metronome_xml, BinaryData::Broken_metronome_xmlSize, "percussive" },
        { "Aunt on the phone", BinaryData::Aunt_on_the_phone_xml, BinaryData::Aunt_on_the_phone_xmlSize, "voice" },
        { "Seance hotline", BinaryData::Seance_hotline_xml, BinaryData::Seance_hotline_xmlSize, "voice" },
        { "Tuesday forever", BinaryData::Tuesday_forever_xml, BinaryData::Tuesday_forever_xmlSize, "pad" },
        { "Lukewarm heaven", BinaryData::Lukewarm_heaven_xml, BinaryData::Lukewarm_heaven_xmlSize, "pad" },
        { "Falling down the stairs", BinaryData::Falling_down_the_stairs_xml, BinaryData::Falling_down_the_stairs_xmlSize, "fx" },
        { "Unpaid siren", BinaryData::Unpaid_siren_xml, BinaryData::Unpaid_siren_xmlSize, "fx" },
    };
    return table;
}
