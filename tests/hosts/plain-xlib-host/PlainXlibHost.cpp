// An LV2 host at its plainest: Xlib with its default error handler, which
// ends the process on any X error, as small hosts and linters keep it. It
// opens the editor in a window of its own on the display DISPLAY names, runs
// its idle calls for a while, closes it, and exits 0 when all went well.
//
//   crumbotron-plain-xlib-host EDITOR_BINARY PLUGIN_URI

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
    std::vector<std::string> uris;

    LV2_URID map (LV2_URID_Map_Handle, const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) (i + 1);
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    void ignoreWrite (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}

    int fail (const char* why)
    {
        std::fprintf (stderr, "crumbotron-plain-xlib-host: %s\n", why);
        return 2;
    }
}

int main (int argc, char** argv)
{
    if (argc != 3)
        return fail ("usage: crumbotron-plain-xlib-host EDITOR_BINARY PLUGIN_URI");

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return fail ("no display");
    const Window window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);

    void* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    auto* entry = library != nullptr ? (const LV2UI_Descriptor* (*) (uint32_t)) dlsym (library, "lv2ui_descriptor") : nullptr;
    const LV2UI_Descriptor* descriptor = entry != nullptr ? entry (0) : nullptr;
    if (descriptor == nullptr)
        return fail ("no editor in the binary");

    LV2_URID_Map mapFeature { nullptr, map };
    const LV2_Feature mapping { LV2_URID__map, &mapFeature }, parent { LV2_UI__parent, (void*) (uintptr_t) window },
        idle { LV2_UI__idleInterface, nullptr };
    const LV2_Feature* features[] = { &mapping, &parent, &idle, nullptr };
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle editor = descriptor->instantiate (descriptor, argv[2], "", ignoreWrite, nullptr, &widget, features);
    const auto* idleInterface = editor != nullptr ? static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface))
                                                  : nullptr;
    if (idleInterface == nullptr)
        return fail ("the editor did not open");

    for (int i = 0; i < 50; ++i)
    {
        idleInterface->idle (editor);
        XSync (display, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    descriptor->cleanup (editor);
    XSync (display, False);
    XDestroyWindow (display, window);
    XCloseDisplay (display);
    std::puts ("closed without an X error");
    return 0;
}
