// Where an LV2 plug-in's instantiation time goes: opening its library (and
// the libraries it needs), its first instance, and a second instance made
// while the first lives, which is what every further track in a session pays.
// Then the first instance's activation, which a host pays before it plays
// (not when it only scans, lists presets or loads a session it will not run).
//
//   lv2_instances path/to/plugin.so      prints: open_ms first_ms second_ms activate_ms
//
// Opens the library itself rather than through lilv, so the three parts can
// be told apart. One process measures each part once; bench.sh runs several.
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    std::vector<std::string> uris;

    LV2_URID map (LV2_URID_Map_Handle, const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) i + 1;

        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    using Clock = std::chrono::steady_clock;

    double millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s path/to/plugin.so\n", argv[0]);
        return 2;
    }

    auto start = Clock::now();
    void* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    const double openMs = millisecondsSince (start);

    if (library == nullptr)
    {
        std::fprintf (stderr, "%s\n", dlerror());
        return 1;
    }

    using DescriptorFunction = const LV2_Descriptor* (*) (uint32_t);
    const auto descriptorFunction = (DescriptorFunction) dlsym (library, "lv2_descriptor");
    const LV2_Descriptor* descriptor = descriptorFunction != nullptr ? descriptorFunction (0) : nullptr;

    if (descriptor == nullptr)
    {
        std::fprintf (stderr, "no lv2_descriptor in %s\n", argv[1]);
        return 1;
    }

    // What a JUCE-built plug-in insists on, and any host gives.
    LV2_URID_Map uridMap { nullptr, map };
    int32_t blockLength = 256;
    LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, map (nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
          map (nullptr, LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
    };
    const LV2_Feature mapFeature { LV2_URID__map, &uridMap };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    start = Clock::now();
    LV2_Handle first = descriptor->instantiate (descriptor, 48000.0, "", features);
    const double firstMs = millisecondsSince (start);

    start = Clock::now();
    LV2_Handle second = descriptor->instantiate (descriptor, 48000.0, "", features);
    const double secondMs = millisecondsSince (start);

    if (first == nullptr || second == nullptr)
    {
        std::fprintf (stderr, "instantiate failed\n");
        return 1;
    }

    start = Clock::now();
    if (descriptor->activate != nullptr)
        descriptor->activate (first);
    const double activateMs = millisecondsSince (start);

    if (descriptor->deactivate != nullptr)
        descriptor->deactivate (first);
    descriptor->cleanup (second);
    descriptor->cleanup (first);
    std::printf ("%.3f %.3f %.3f %.3f\n", openMs, firstMs, secondMs, activateMs);
    return 0;
}
