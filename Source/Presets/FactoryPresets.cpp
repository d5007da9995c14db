#include "FactoryPresets.h"

#include "BinaryData.h"

const std::vector<FactoryPreset>& factoryPresets()
{
    static const std::vector<FactoryPreset> table {
        { "Bad connection", BinaryData::Bad_connection_xml, BinaryData::Bad_connection_xmlSize, "noise" },
        { "Dark covid conspiracy bass", BinaryData::Dark_covid_conspiracy_bass_xml, BinaryData::Dark_covid_conspiracy_bass_xmlSize, "bass" },
        { "Dark sea", BinaryData::Dark_sea_xml, BinaryData::Dark_sea_xmlSize, "drone" },
        { "Depleated", BinaryData::Depleated_xml, BinaryData::Depleated_xmlSize, "fx" },
        { "Grandma Death", BinaryData::Grandma_Death_xml, BinaryData::Grandma_Death_xmlSize, "voice" },
        { "Killer lead", BinaryData::Killer_lead_xml, BinaryData::Killer_lead_xmlSize, "lead" },
        { "See you behind the drugs", BinaryData::See_you_behind_the_drugs_xml, BinaryData::See_you_behind_the_drugs_xmlSize, "pad" },
        { "Terror bass", BinaryData::Terror_bass_xml, BinaryData::Terror_bass_xmlSize, "bass" },
    };
    return table;
}
