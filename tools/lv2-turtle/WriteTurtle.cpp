// Writes the LV2 bundle's Turtle files (manifest.ttl, dsp.ttl, editor.ttl)
// from the parameter table and the factory presets, so the bundle describes
// exactly what the binaries do. Run by the build after the binaries are made.
//
//   crumbotron-lv2-turtle BUNDLE_FOLDER PLUGIN_BINARY EDITOR_BINARY
//
// lv2_validate (lv2/BundleTurtleValidates) finds no error and no warning in
// these files; the one line it prints besides its count, "Skipping file
// .../lv2core.doap.ttl", is about a file of the LV2 specification Debian
// installs, not about the bundle.

#include "Lv2/Lv2Protocol.h"
#include "Presets/FactoryPresets.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace
{
    using Lv2Protocol::uriOf;

    std::string number (float value)
    {
        std::ostringstream out;
        out.imbue (std::locale::classic());
        out << value;
        return out.str();
    }

    std::string manifest (const std::string& pluginBinary, const std::string& editorBinary)
    {
        std::ostringstream out;
        out << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
               "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
               "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
               "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n"
            << "<" << Lv2Protocol::pluginUri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << pluginBinary
            << "> ;\n\trdfs:seeAlso <dsp.ttl> .\n\n"
            << "<" << uriOf ("UI") << ">\n\ta ui:X11UI ;\n\tlv2:binary <" << editorBinary
            << "> ;\n\trdfs:seeAlso <editor.ttl> .\n";

        // Presets carry their program number, as they always have: the
        // plug-in loads the copy compiled into it.
        const auto& presets = factoryPresets();
        for (size_t i = 0; i < presets.size(); ++i)
            out << "\n<" << uriOf (("preset" + std::to_string (i + 1)).c_str()) << ">\n"
                << "\ta pset:Preset ;\n\tlv2:appliesTo <" << Lv2Protocol::pluginUri << "> ;\n"
                << "\trdfs:label \"" << presets[i].displayName << "\" ;\n"
                << "\tstate:state [ <" << uriOf ("Program") << "> \"" << i << "\"^^xsd:int ; ] .\n";
        return out.str();
    }

    std::string parameter (const ParameterSpec& spec)
    {
        std::ostringstream out;
        out << "<" << uriOf (spec.id) << ">\n\ta lv2:Parameter ;\n\trdfs:label \"" << spec.name << "\" ;\n"
            << "\trdfs:range atom:Float ;\n\tlv2:default " << number (spec.defaultValue) << " ;\n"
            << "\tlv2:minimum " << number (spec.minimum) << " ;\n\tlv2:maximum " << number (spec.maximum);
        // A switch shows as its two scale points: lv2:toggled and
        // lv2:enumeration are port properties, defined for ports only.
        if (spec.isSwitch())
            out << " ;\n\tlv2:scalePoint [ rdfs:label \"Off\" ; rdf:value 0 ] , [ rdfs:label \"On\" ; rdf:value 1 ]";
        out << " .\n\n";
        return out.str();
    }

    std::string parameterList()
    {
        std::string list;
        for (const auto& spec : parameterSpecs)
            list += std::string (list.empty() ? "\t\t<" : " ,\n\t\t<") + uriOf (spec.id) + ">";
        return list;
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
               "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
               "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n";

        for (const auto& spec : parameterSpecs)
            out << parameter (spec);

        out << "<" << uriOf ("Program") << ">\n\ta rdf:Property ;\n\trdfs:label \"Factory program\" ;\n"
               "\trdfs:comment \"The number of the factory preset a preset loads.\" ;\n\trdfs:range xsd:int .\n\n";

        const auto output = uriOf ("output_group_1");
        out << "<" << output << ">\n\ta pg:OutputGroup , pg:StereoGroup ;\n\tlv2:name \"Output\" ;\n"
               "\tlv2:symbol \"output_group_1\" .\n\n"
            << "<" << Lv2Protocol::pluginUri << ">\n"
            << "\ta lv2:Plugin , lv2:InstrumentPlugin , doap:Project ;\n"
               "\tdoap:name \"Crumbotron\" ;\n"
               "\tdoap:description \"Crumbotron\" ;\n"
               "\tdoap:maintainer [ a foaf:Person ; foaf:name \"TALLOWMERE LABS\" ] ;\n"
               "\tdoap:release [ a doap:Version ; doap:revision \"1.0.0\" ] ;\n"
               "\tlv2:minorVersion 0 ;\n\tlv2:microVersion 0 ;\n"
            << "\tui:ui <" << uriOf ("UI") << "> ;\n"
            << "\tlv2:requiredFeature urid:map ;\n"
               "\tlv2:optionalFeature lv2:hardRTCapable , opts:options , bufs:boundedBlockLength ;\n"
               "\topts:supportedOption bufs:maxBlockLength ;\n"
               "\tlv2:extensionData state:interface ;\n"
            << "\tpg:mainOutput <" << output << "> ;\n"
            << "\tpatch:writable\n" << parameterList() << " ;\n"
            << "\tpatch:readable\n" << parameterList() << " ;\n"
            << "\tlv2:port [\n"
               "\t\ta lv2:OutputPort , lv2:AudioPort ;\n\t\tlv2:index 0 ;\n\t\tlv2:symbol \"audio_out_1\" ;\n"
               "\t\tlv2:name \"Audio Out 1\" ;\n\t\tpg:group <" << output << "> ;\n\t\tlv2:designation pg:left ;\n"
               "\t] , [\n"
               "\t\ta lv2:OutputPort , lv2:AudioPort ;\n\t\tlv2:index 1 ;\n\t\tlv2:symbol \"audio_out_2\" ;\n"
               "\t\tlv2:name \"Audio Out 2\" ;\n\t\tpg:group <" << output << "> ;\n\t\tlv2:designation pg:right ;\n"
               "\t] , [\n"
               "\t\ta lv2:InputPort , atom:AtomPort ;\n\t\trsz:minimumSize 8840 ;\n"
               "\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports midi:MidiEvent , patch:Message , time:Position ;\n"
               "\t\tlv2:designation lv2:control ;\n\t\tlv2:index 2 ;\n\t\tlv2:symbol \"in\" ;\n\t\tlv2:name \"In\" ;\n"
               "\t] , [\n"
               "\t\ta lv2:OutputPort , atom:AtomPort ;\n\t\trsz:minimumSize 8840 ;\n"
               "\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports patch:Message ;\n"
               "\t\tlv2:designation lv2:control ;\n\t\tlv2:index 3 ;\n\t\tlv2:symbol \"out\" ;\n\t\tlv2:name \"Out\" ;\n"
               "\t] , [\n"
               "\t\ta lv2:OutputPort , lv2:ControlPort ;\n\t\tlv2:designation lv2:latency ;\n"
               "\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n\t\tlv2:index 4 ;\n"
               "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n"
               "\t\tunits:unit units:frame ;\n"
               "\t] , [\n"
               "\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:designation lv2:freeWheeling ;\n"
               "\t\tlv2:symbol \"freeWheeling\" ;\n\t\tlv2:name \"Free Wheeling\" ;\n"
               "\t\tlv2:default 0.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n\t\tlv2:index 5 ;\n"
               "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n"
               "\t] , [\n"
               "\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:designation lv2:enabled ;\n"
               "\t\tlv2:symbol \"enabled\" ;\n\t\tlv2:name \"Enabled\" ;\n"
               "\t\tlv2:default 1.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n\t\tlv2:index 6 ;\n"
               "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n"
               "\t] .\n";
        return out.str();
    }

    // The editor reaches the plug-in only through the host: it writes to the
    // "in" port and hears everything the "out" port says.
    std::string editor()
    {
        std::ostringstream out;
        out << "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
               "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n"
               "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n"
            << "<" << uriOf ("UI") << ">\n"
            << "\tlv2:requiredFeature urid:map , ui:parent , ui:idleInterface ;\n"
               "\tlv2:optionalFeature ui:resize , ui:noUserResize ;\n"
               "\tlv2:extensionData ui:idleInterface ;\n"
               "\tui:portNotification [\n"
            << "\t\tui:plugin <" << Lv2Protocol::pluginUri << "> ;\n"
            << "\t\tlv2:symbol \"out\" ;\n\t\tui:protocol atom:eventTransfer\n\t] .\n";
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

    const std::string folder = argv[1];
    const bool written = write (folder, "manifest.ttl", manifest (argv[2], argv[3]))
                      && write (folder, "dsp.ttl", plugin())
                      && write (folder, "editor.ttl", editor());
    return written ? 0 : 1;
}
