// The LV2 and CLAP editors in a host at its plainest (plain-xlib-host/):
// Xlib with its default error handler, which ends the host on any X error,
// as small hosts and linters keep it, on an X server with no window manager,
// where none of the window manager's atoms exists yet.

#include "HostTestSupport.h"

#include "HostProcesses.h"

#include <X11/Xlib.h>

using namespace HostTest;

// Each editor opens, runs and closes there without one error, also when the
// host destroys its own window (and with it the editor's) before it tells
// the editor to go, as CLAP's gui.destroy and LV2's cleanup allow.
TEST (EditorsInAPlainXlibHost, OpenRunAndCloseWithoutAnXError)
{
    struct Row
    {
        const char* what;
        juce::StringArray editor;
        bool windowFirst;
    };
    const Row rows[] {
        { "LV2", { "lv2", CRUMBOTRON_LV2_EDITOR, CRUMBOTRON_LV2_URI }, false },
        { "LV2, the host's window destroyed first", { "lv2", CRUMBOTRON_LV2_EDITOR, CRUMBOTRON_LV2_URI }, true },
        { "CLAP", { "clap", CRUMBOTRON_CLAP_FILE, CRUMBOTRON_CLAP_ID }, false },
        { "CLAP, the host's window destroyed first", { "clap", CRUMBOTRON_CLAP_FILE, CRUMBOTRON_CLAP_ID }, true },
    };
    for (const auto& row : rows)
    {
        VirtualDisplay bare;
        ASSERT_TRUE (bare.start()) << bare.failure;
        for (const char* atom : { "WM_PROTOCOLS", "WM_STATE", "_NET_WM_STATE" })
            ASSERT_EQ (XInternAtom (bare.display, atom, True), (Atom) None) << atom << ": the server is not bare";

        juce::StringPairArray environment;
        environment.set ("DISPLAY", bare.name);
        auto command = row.editor;
        command.insert (0, CRUMBOTRON_PLAIN_XLIB_HOST);
        if (row.windowFirst)
            command.add ("window-first");
        Process host (command, environment);
        ASSERT_TRUE (host.started()) << row.what;
        EXPECT_EQ (host.waitForExit (60), std::optional<int> (0)) << row.what << ": on an X error Xlib's default handler ends the host with 1";
    }
}
