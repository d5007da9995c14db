// Writes the LV2 bundle's Turtle files (manifest.ttl, dsp.ttl, editor.ttl,
// presets.ttl) from the parameter table and the factory presets, so the
// bundle describes exactly what the binaries do. Run by the build after the
// binaries are made.
//
//   crumbotron-lv2-turtle BUNDLE_FOLDER PLUGIN_BINARY EDITOR_BINARY
//
// lv2_validate (lv2/BundleTurtleValidates) finds no error and no warning in
// these files; the one line it prints besides its count, "Skipping file
// .../lv2core.doap.ttl", is about a file of the LV2 specification Debian
// installs, not about the bundle.

#include "Lv2/Lv2Protocol.h"
#include "Parameters/ParameterText.h"
#include "Presets/FactoryPresets.h"
#include "State/StateChunk.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace
{
    using Lv2Protocol::uriOf;

    // The project's own addresses; a maintainer without an address or a
    // homepage draws linters' warnings.
    constexpr const char* homepage = CRUMBOTRON_URL;
    constexpr const char* maintainerHomepage = CRUMBOTRON_VENDOR_URL;
    constexpr const char* maintainerMail = "mailto:" CRUMBOTRON_MAIL;

    // LV2 reads a minor version of 0, or any odd one, as a development
    // version; the project's own version must have an even one above 0.
    static_assert (CRUMBOTRON_VERSION_MINOR > 0 && CRUMBOTRON_VERSION_MINOR % 2 == 0,
                   "LV2 hosts and linters take this for an unstable version");

    // Always a decimal, so Turtle reads it as one: a bare "1" is an integer,
    // which hosts may hand a control port as an integer atom.
    std::string number (float value)
    {
        std::ostringstream out;
        out.imbue (std::locale::classic());
        out << value;
        auto text = out.str();
        if (text.find_first_of (".e") == std::string::npos)
            text += ".0";
        return text;
    }

    // The unit of a parameter's plain value, as hosts read it from the port.
    // The tune's two octaves convert to semitones.
    std::string unitOf (const ParameterSpec& spec)
    {
        switch (spec.unit)
        {
            case ParameterSpec::Unit::twoOctaves:
                return "\t\tunits:unit [\n"
                       "\t\t\ta units:Unit ;\n\t\t\trdfs:label \"two octaves\" ;\n"
                       "\t\t\tunits:symbol \"\u00d724 st\" ;\n\t\t\tunits:render \"%f \u00d7 24 semitones\" ;\n"
                       "\t\t\tunits:conversion [ units:factor 24.0 ; units:to units:semitone12TET ]\n"
                       "\t\t] ;\n";
            case ParameterSpec::Unit::coefficient:
                return "\t\tunits:unit units:coef ;\n";
            case ParameterSpec::Unit::semitones:
                return "\t\tunits:unit units:semitone12TET ;\n";
            case ParameterSpec::Unit::none:
                break;
        }
        return {};
    }

    // lilv hands a host the presets in no order of its own, so hosts sort
    // them, some by URI: the URIs sort in the factory order, the programs'.
    // A session may keep the URI of the preset last chosen, so the first nine keep
    // theirs ("preset1" to "preset9"); a number of more digits is led by a
    // letter for its length ("presetA10", "presetB100"), which sorts after them.
    std::string presetUri (size_t index)
    {
        const auto number = std::to_string (index + 1);
        const auto length = number.size() > 1 ? std::string (1, (char) ('A' + number.size() - 2)) : std::string();
        return uriOf (("preset" + length + number).c_str());
    }

    std::string manifest (const std::string& pluginBinary, const std::string& editorBinary)
    {
        std::ostringstream out;
        out << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
               "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
               "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n\n"
            << "<" << Lv2Protocol::pluginUri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << pluginBinary
            << "> ;\n\trdfs:seeAlso <dsp.ttl> .\n\n"
            << "<" << uriOf ("UI") << ">\n\ta ui:X11UI ;\n\tlv2:binary <" << editorBinary
            << "> ;\n\trdfs:seeAlso <editor.ttl> .\n";

        const auto& presets = factoryPresets();
        for (size_t i = 0; i < presets.size(); ++i)
            out << "\n<" << presetUri (i) << ">\n"
                << "\ta pset:Preset ;\n\tlv2:appliesTo <" << Lv2Protocol::pluginUri << "> ;\n"
                << "\trdfs:label \"" << presets[i].displayName << "\" ;\n"
                << "\trdfs:seeAlso <presets.ttl> .\n";
        return out.str();
    }

    // The values a factory preset sets, read as the processor reads it.
    ParameterValues valuesOf (const FactoryPreset& preset)
    {
        const auto document = StateDocument::parse (juce::String::fromUTF8 (preset.data, preset.size));
        const auto values = document != nullptr ? StateDocument::valuesIn (*document, defaultParameterValues()) : std::nullopt;
        if (! values)
            throw std::runtime_error (std::string ("the factory preset \"") + preset.displayName + "\" is not a state document");
        return *values;
    }

    // Each factory preset holds every port value, so any host's preset
    // menu loads it by setting the ports.
    std::string presetList()
    {
        std::ostringstream out;
        out << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
               "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n\n";

        const auto& presets = factoryPresets();
        for (size_t i = 0; i < presets.size(); ++i)
        {
            const auto values = valuesOf (presets[i]);
            out << "<" << presetUri (i) << ">\n"
                << "\ta pset:Preset ;\n\tlv2:appliesTo <" << Lv2Protocol::pluginUri << "> ;\n"
                << "\trdfs:label \"" << presets[i].displayName << "\" ;\n\tlv2:port";
            for (size_t p = 0; p < parameterSpecs.size(); ++p)
                out << (p == 0 ? " [\n" : " , [\n") << "\t\tlv2:symbol \"" << parameterSpecs[p].id
                    << "\" ;\n\t\tpset:value " << number (values[p]) << "\n\t]";
            out << " .\n\n";
        }
        return out.str();
    }

    // The values a port's scale points label: a choice's every name; else
    // the ends and the default (a switch's two positions).
    std::vector<float> labelledValues (const ParameterSpec& spec)
    {
        if (spec.isChoice())
        {
            std::vector<float> every;
            for (size_t i = 0; i < spec.choices.count; ++i)
                every.push_back (spec.minimum + (float) i);
            return every;
        }
        return { spec.minimum, spec.defaultValue, spec.maximum };
    }

    // Hosts that read no unit, Qtractor among them, show a port's value as a
    // bare number, but a scale point's label where the value is on one,
    // labelled with the texts the other formats show.
    std::string scalePoints (const ParameterSpec& spec)
    {
        auto values = labelledValues (spec);
        std::sort (values.begin(), values.end());
        values.erase (std::unique (values.begin(), values.end()), values.end());
        std::string points;
        for (const auto value : values)
            points += std::string (points.empty() ? "\t\tlv2:scalePoint " : " , ") + "[ rdfs:label \""
                    + ParameterText::of (spec, value).toStdString() + "\" ; rdf:value " + number (value) + " ]";
        return points + " ;\n";
    }

    // A port for each parameter, named by its ID; the switches are toggles,
    // the stepped ones integers and the choices a list of their names.
    std::string portProperties (const ParameterSpec& spec)
    {
        if (spec.isSwitch())
            return "\t\tlv2:portProperty lv2:toggled ;\n";
        if (spec.isChoice())
            return "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n";
        if (spec.isStepped())
            return "\t\tlv2:portProperty lv2:integer ;\n";
        return {};
    }

    std::string parameterPort (size_t index)
    {
        const auto& spec = parameterSpecs[index];
        std::ostringstream out;
        out << " , [\n"
            << "\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " << spec.lv2Port << " ;\n"
            << "\t\tlv2:symbol \"" << spec.id << "\" ;\n\t\tlv2:name \"" << spec.name << "\" ;\n"
            << "\t\trdfs:comment \"" << spec.description << "\" ;\n"
            << "\t\tlv2:default " << number (spec.defaultValue) << " ;\n"
            << "\t\tlv2:minimum " << number (spec.minimum) << " ;\n\t\tlv2:maximum " << number (spec.maximum) << " ;\n"
            << unitOf (spec) << scalePoints (spec) << portProperties (spec);
        out << "\t]";
        return out.str();
    }

    std::string parameterPorts()
    {
        std::string ports;
        for (size_t i = 0; i < parameterSpecs.size(); ++i)
            ports += parameterPort (i);
        return ports;
    }

    std::string plugin()
    {
        std::ostringstream out;
        out << "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
               "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
               "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
               "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
               "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix midi:  <http://lv2plug.in/ns/ext/midi#> .\n"
               "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
               "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
               "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
               "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
               "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
               "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
               "@prefix rsz:   <http://lv2plug.in/ns/ext/resize-port#> .\n"
               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
               "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
               "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
               "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
               "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

        const auto output = uriOf ("output_group_1");
        out << "<" << output << ">\n\ta pg:OutputGroup , pg:StereoGroup ;\n\tlv2:name \"Output\" ;\n"
               "\tlv2:symbol \"output_group_1\" .\n\n"
            << "<" << Lv2Protocol::pluginUri << ">\n"
            << "\ta lv2:Plugin , lv2:InstrumentPlugin , doap:Project ;\n"
               "\tdoap:name \"Crumbotron\" ;\n"
               "\tdoap:shortdesc \"A monophonic lo-fi synthesizer\" ;\n"
               "\tdoap:description \"A small monophonic synthesizer with a worn, lo-fi sound: a pulse or noise voice "
               "through a saturating ladder filter, four recorded voices on pads, hiss, hum, glitches and a chaos mode.\" ;\n"
               "\tdoap:license <http://spdx.org/licenses/GPL-3.0-or-later> ;\n"
               "\tdoap:homepage <" << homepage << "> ;\n"
               "\tdoap:maintainer [\n\t\ta foaf:Organization ;\n\t\tfoaf:name \"" CRUMBOTRON_VENDOR "\" ;\n"
               "\t\tfoaf:mbox <" << maintainerMail << "> ;\n\t\tfoaf:homepage <" << maintainerHomepage << ">\n\t] ;\n"
               "\tdoap:release [ a doap:Version ; doap:revision \"" CRUMBOTRON_VERSION "\" ] ;\n"
               "\tlv2:minorVersion " << CRUMBOTRON_VERSION_MINOR << " ;\n\tlv2:microVersion " << CRUMBOTRON_VERSION_MICRO << " ;\n"
            << "\tui:ui <" << uriOf ("UI") << "> ;\n"
            << "\tlv2:requiredFeature urid:map ;\n"
               "\tlv2:optionalFeature lv2:hardRTCapable , opts:options , bufs:boundedBlockLength ;\n"
               "\topts:supportedOption bufs:maxBlockLength ;\n"
               "\tlv2:extensionData state:interface ;\n"
            << "\tpg:mainOutput <" << output << "> ;\n"
            << "\tlv2:port [\n"
               "\t\ta lv2:OutputPort , lv2:AudioPort ;\n\t\tlv2:index " << Lv2Protocol::audioOutLeft << " ;\n\t\tlv2:symbol \"audio_out_1\" ;\n"
               "\t\tlv2:name \"Audio Out 1\" ;\n\t\trdfs:comment \"The instrument's sound, left\" ;\n\t\tpg:group <" << output << "> ;\n\t\tlv2:designation pg:left ;\n"
               "\t] , [\n"
               "\t\ta lv2:OutputPort , lv2:AudioPort ;\n\t\tlv2:index " << Lv2Protocol::audioOutRight << " ;\n\t\tlv2:symbol \"audio_out_2\" ;\n"
               "\t\tlv2:name \"Audio Out 2\" ;\n\t\trdfs:comment \"The instrument's sound, right\" ;\n\t\tpg:group <" << output << "> ;\n\t\tlv2:designation pg:right ;\n"
               "\t] , [\n"
               "\t\ta lv2:InputPort , atom:AtomPort ;\n\t\trsz:minimumSize 8840 ;\n"
               "\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports midi:MidiEvent , patch:Message , time:Position ;\n"
               "\t\tlv2:designation lv2:control ;\n\t\tlv2:index " << Lv2Protocol::eventsIn << " ;\n\t\tlv2:symbol \"in\" ;\n\t\tlv2:name \"In\" ;\n\t\trdfs:comment \"MIDI to play, and the editor's pads and questions\" ;\n"
               "\t] , [\n"
               "\t\ta lv2:OutputPort , atom:AtomPort ;\n\t\trsz:minimumSize 8840 ;\n"
               "\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports patch:Message ;\n"
               "\t\tlv2:designation lv2:control ;\n\t\tlv2:index " << Lv2Protocol::eventsOut << " ;\n\t\tlv2:symbol \"out\" ;\n\t\tlv2:name \"Out\" ;\n\t\trdfs:comment \"The voice, for the editor to show\" ;\n"
               "\t] , [\n"
               "\t\ta lv2:OutputPort , lv2:ControlPort ;\n\t\tlv2:designation lv2:latency ;\n"
               "\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n\t\trdfs:comment \"Always 0: the sound is not delayed\" ;\n\t\tlv2:index " << Lv2Protocol::latency << " ;\n"
               "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n"
               "\t\tunits:unit units:frame ;\n"
               "\t] , [\n"
               "\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:designation lv2:freeWheeling ;\n"
               "\t\tlv2:symbol \"freeWheeling\" ;\n\t\tlv2:name \"Free Wheeling\" ;\n\t\trdfs:comment \"Set by the host while it renders faster than real time\" ;\n"
               "\t\tlv2:default 0.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n\t\tlv2:index " << Lv2Protocol::freeWheeling << " ;\n"
               "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n"
               "\t] , [\n"
               "\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:designation lv2:enabled ;\n"
               "\t\tlv2:symbol \"enabled\" ;\n\t\tlv2:name \"Enabled\" ;\n\t\trdfs:comment \"Off bypasses the instrument: silent, while it still follows the notes\" ;\n"
               "\t\tlv2:default 1.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n\t\tlv2:index " << Lv2Protocol::enabled << " ;\n"
               "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n"
               "\t]" << parameterPorts() << " .\n";
        return out.str();
    }

    // The editor reaches the plug-in only through the host: it hears the
    // control ports and everything the "out" port says, and writes to
    // the control ports and the "in" port.
    std::string editor()
    {
        std::ostringstream out;
        out << "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
               "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
               "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n"
               "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n"
            << "<" << uriOf ("UI") << ">\n"
            << "\tlv2:requiredFeature urid:map , ui:parent , ui:idleInterface ;\n"
               "\tlv2:optionalFeature ui:resize , ui:touch , opts:options ;\n"
               "\topts:supportedOption ui:scaleFactor ;\n"
               "\tlv2:extensionData ui:idleInterface , ui:resize ;\n"
               "\tui:portNotification [\n"
            << "\t\tui:plugin <" << Lv2Protocol::pluginUri << "> ;\n"
            << "\t\tlv2:symbol \"out\" ;\n\t\tui:protocol atom:eventTransfer\n\t]";
        for (const auto& spec : parameterSpecs)
            out << " , [\n\t\tui:plugin <" << Lv2Protocol::pluginUri << "> ;\n"
                << "\t\tlv2:symbol \"" << spec.id << "\" ;\n\t\tui:protocol ui:floatProtocol\n\t]";
        out << " .\n";
        return out.str();
    }

    bool write (const std::string& folder, const char* name, const std::string& text)
    {
        std::ofstream file (folder + "/" + name, std::ios::binary | std::ios::trunc);
        file << text;
        file.close();
        if (! file)
            std::cerr << "crumbotron-lv2-turtle: cannot write " << folder << "/" << name << "\n";
        return static_cast<bool> (file);
    }
}

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: crumbotron-lv2-turtle BUNDLE_FOLDER PLUGIN_BINARY EDITOR_BINARY\n";
        return 2;
    }

    try
    {
        const std::string folder = argv[1];
        const bool written = write (folder, "manifest.ttl", manifest (argv[2], argv[3]))
                          && write (folder, "dsp.ttl", plugin())
                          && write (folder, "editor.ttl", editor())
                          && write (folder, "presets.ttl", presetList());
        return written ? 0 : 1;
    }
    catch (const std::exception& failure)
    {
        std::cerr << "crumbotron-lv2-turtle: " << failure.what() << "\n";
        return 1;
    }
}
