// A host at its plainest: Xlib with its default error handler, which ends
// the process on any X error, as small hosts and linters keep it. It opens an
// editor, the LV2's or the CLAP's, in a window of its own on the display
// DISPLAY names, runs its idle calls (LV2) or its timer (CLAP) for a while,
// closes it, and exits 0 when all went well. With "window-first" it
// destroys its window before it tells the editor to go, as some hosts do,
// and runs the editor once more in between.
//
//   crumbotron-plain-xlib-host lv2 EDITOR_BINARY PLUGIN_URI [window-first]
//   crumbotron-plain-xlib-host clap CLAP_FILE PLUGIN_ID [window-first]

#include <clap/entry.h>
#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
    int fail (const char* why)
    {
        std::fprintf (stderr, "crumbotron-plain-xlib-host: %s\n", why);
        return 2;
    }

    // The editor's side of the host: what it opens, what it runs while it is
    // open, and how it is told to go.
    struct Editor
    {
        std::function<void()> runPending;
        std::function<void()> close;
    };

    //==============================================================================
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

    bool openLv2Editor (const char* binary, const char* pluginUri, Window window, Editor& editor)
    {
        void* library = dlopen (binary, RTLD_NOW | RTLD_LOCAL);
        auto* entry = library != nullptr ? (const LV2UI_Descriptor* (*) (uint32_t)) dlsym (library, "lv2ui_descriptor") : nullptr;
        const LV2UI_Descriptor* descriptor = entry != nullptr ? entry (0) : nullptr;
        if (descriptor == nullptr)
            return false;

        static LV2_URID_Map mapFeature { nullptr, map };
        static const LV2_Feature mapping { LV2_URID__map, &mapFeature }, idle { LV2_UI__idleInterface, nullptr };
        static LV2_Feature parent { LV2_UI__parent, nullptr };
        parent.data = (void*) (uintptr_t) window;
        const LV2_Feature* features[] = { &mapping, &parent, &idle, nullptr };
        LV2UI_Widget widget = nullptr;
        LV2UI_Handle handle = descriptor->instantiate (descriptor, pluginUri, "", ignoreWrite, nullptr, &widget, features);
        const auto* idleInterface = handle != nullptr ? static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface))
                                                      : nullptr;
        if (idleInterface == nullptr)
            return false;

        editor.runPending = [=] { idleInterface->idle (handle); };
        editor.close = [=] { descriptor->cleanup (handle); };
        return true;
    }

    //==============================================================================
    // The CLAP host: a timer for the editor, and nothing else it must have.
    struct ClapTimer
    {
        clap_id id = CLAP_INVALID_ID;
        uint32_t periodMs = 0;
    };
    ClapTimer clapTimer;

    const clap_host_timer_support_t timerSupport {
        [] (const clap_host_t*, uint32_t periodMs, clap_id* id)
        {
            clapTimer = { 1, periodMs };
            *id = clapTimer.id;
            return true;
        },
        [] (const clap_host_t*, clap_id id)
        {
            if (id != clapTimer.id)
                return false;
            clapTimer = {};
            return true;
        }
    };

    const clap_host_t clapHost {
        CLAP_VERSION_INIT, nullptr, "crumbotron-plain-xlib-host", "", "", "1",
        [] (const clap_host_t*, const char* id) -> const void* { return std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0 ? &timerSupport : nullptr; },
        [] (const clap_host_t*) {}, [] (const clap_host_t*) {}, [] (const clap_host_t*) {}
    };

    bool openClapEditor (const char* file, const char* pluginId, Window window, Editor& editor)
    {
        void* library = dlopen (file, RTLD_NOW | RTLD_LOCAL);
        const auto* entry = library != nullptr ? static_cast<const clap_plugin_entry_t*> (dlsym (library, "clap_entry")) : nullptr;
        if (entry == nullptr || ! entry->init (file))
            return false;
        const auto* factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
        const clap_plugin_t* plugin = factory != nullptr ? factory->create_plugin (factory, &clapHost, pluginId) : nullptr;
        if (plugin == nullptr || ! plugin->init (plugin))
            return false;
        const auto* gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, CLAP_EXT_GUI));
        const auto* timers = static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));
        if (gui == nullptr || timers == nullptr || ! gui->create (plugin, CLAP_WINDOW_API_X11, false))
            return false;
        clap_window_t parent {};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = window;
        if (! gui->set_parent (plugin, &parent) || ! gui->show (plugin))
            return false;

        editor.runPending = [=]
        {
            if (clapTimer.id != CLAP_INVALID_ID)
                timers->on_timer (plugin, clapTimer.id);
        };
        editor.close = [=]
        {
            gui->destroy (plugin);
            plugin->destroy (plugin);
            entry->deinit();
        };
        return true;
    }
}

int main (int argc, char** argv)
{
    const bool windowFirst = argc == 5 && std::strcmp (argv[4], "window-first") == 0;
    if ((argc != 4 && ! windowFirst) || (std::strcmp (argv[1], "lv2") != 0 && std::strcmp (argv[1], "clap") != 0))
        return fail ("usage: crumbotron-plain-xlib-host lv2|clap BINARY PLUGIN [window-first]");

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return fail ("no display");
    const Window window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);

    Editor editor;
    const bool opened = std::strcmp (argv[1], "lv2") == 0 ? openLv2Editor (argv[2], argv[3], window, editor)
                                                          : openClapEditor (argv[2], argv[3], window, editor);
    if (! opened)
        return fail ("the editor did not open");

    for (int i = 0; i < 50; ++i)
    {
        editor.runPending();
        XSync (display, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    if (windowFirst)
    {
        XDestroyWindow (display, window);
        XSync (display, False);
        editor.runPending();   // the host's idle call or timer may still come first
        editor.close();
    }
    else
    {
        editor.close();
        XSync (display, False);
        XDestroyWindow (display, window);
    }
    XSync (display, False);
    XCloseDisplay (display);
    std::puts ("closed without an X error");
    return 0;
}
