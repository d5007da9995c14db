/*
 * Pairs display names with preset bytes compiled into the binary, in one shared list that
 * PresetManager walks to write the files its folder lacks.
 */
#include "FactoryPresets.h"

#include "BinaryData.h"

const std::vector<FactoryPreset>& factoryPresets()
{
    // Built on the first call, then shared by reference. Changing a display name makes the
    // installer write a second file beside one already saved under the old name.
    static const std::vector<FactoryPreset> table {
        { "Bad connection", BinaryData::Bad_connection_xml, BinaryData::Bad_connection_xmlSize },
        { "Dark covid conspiracy bass", BinaryData::Dark_covid_conspiracy_bass_xml, BinaryData::Dark_covid_conspiracy_bass_xmlSize },
        { "Dark sea", BinaryData::Dark_sea_xml, BinaryData::Dark_sea_xmlSize },
        { "Depleated", BinaryData::Depleated_xml, BinaryData::Depleated_xmlSize },
        { "Grandma Death", BinaryData::Grandma_Death_xml, BinaryData::Grandma_Death_xmlSize },
        { "Killer lead", BinaryData::Killer_lead_xml, BinaryData::Killer_lead_xmlSize },
        { "See you behind the drugs", BinaryData::See_you_behind_the_drugs_xml, BinaryData::See_you_behind_the_drugs_xmlSize },
        { "Terror bass", BinaryData::Terror_bass_xml, BinaryData::Terror_bass_xmlSize },
    };
    return table;
}
