#pragma once

// Programs a host test starts and stops: a virtual display, servers, tools.
// Include it after any JUCE GUI header: X11's macros break those.

#include <juce_core/juce_core.h>

#include <X11/Xlib.h>

#include <csignal>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace HostTest
{
    inline constexpr int startupSeconds = 60;

    // Polls until the condition holds or the time is up; true when it held.
    template <typename Condition>
    inline bool waitFor (Condition&& condition, int seconds = startupSeconds)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            juce::Thread::sleep (100);
        }
        return true;
    }

    // A program started by the test with the test's extra environment, and
    // stopped by it: asked with SIGTERM first, so servers clean up after themselves.
    class Process
    {
    public:
        Process (const juce::StringArray& command, const juce::StringPairArray& environment = {})
        {
            std::vector<std::string> strings, variables;
            for (const auto& part : command)
                strings.push_back (part.toStdString());
            for (char** variable = environ; *variable != nullptr; ++variable)
                if (! environment.containsKey (juce::String (*variable).upToFirstOccurrenceOf ("=", false, false)))
                    variables.emplace_back (*variable);
            for (const auto& key : environment.getAllKeys())
                variables.push_back ((key + "=" + environment[key]).toStdString());

            std::vector<char*> argv, envp;
            for (auto& s : strings)
                argv.push_back (s.data());
            argv.push_back (nullptr);
            for (auto& s : variables)
                envp.push_back (s.data());
            envp.push_back (nullptr);

            if (posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
                pid = -1;
        }

        ~Process() { stop(); }

        bool started() const { return pid > 0; }
        pid_t id() const { return pid; }

        bool isRunning()
        {
            if (pid <= 0)
                return false;
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
                pid = -1;
                return false;
            }
            return true;
        }

        // Exit status once it has ended by itself within the time given, or nothing.
        std::optional<int> waitForExit (int seconds)
        {
            if (waitFor ([this] { return ! isRunning(); }, seconds))
                return exitStatus;
            return std::nullopt;
        }

        void stop()
        {
            if (! isRunning())
                return;
            kill (pid, SIGTERM);
            if (! waitForExit (10))
            {
                kill (pid, SIGKILL);
                waitpid (pid, nullptr, 0);
                pid = -1;
            }
        }

    private:
        pid_t pid = -1;
        int exitStatus = -1;
    };

    // Blocks until the writer has written a line or closed its end.
    inline juce::String readLine (int fd)
    {
        std::string line;
        char c = 0;
        while (read (fd, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    // An X server of the test's own (Xvfb), on a display number it picks
    // itself, with a connection to it.
    struct VirtualDisplay
    {
        juce::String name;
        Display* display = nullptr;
        juce::String failure;

        ~VirtualDisplay() { stop(); }

        bool start()
        {
            int displayPipe[2];
            if (pipe (displayPipe) != 0)
                return fail ("no pipe");
            server = std::make_unique<Process> (juce::StringArray { "Xvfb", "-displayfd", juce::String (displayPipe[1]), "-screen", "0",
                                                                    "1280x1024x24", "-nolisten", "tcp", "-noreset" });
            close (displayPipe[1]);
            if (! server->started())
            {
                close (displayPipe[0]);
                return fail ("Xvfb (Debian: xvfb) is needed");
            }
            name = ":" + readLine (displayPipe[0]);
            close (displayPipe[0]);
            if (name == ":")
                return fail ("Xvfb did not start");
            waitFor ([this] {
                display = XOpenDisplay (name.toRawUTF8());
                return display != nullptr || ! server->isRunning();
            });
            if (display == nullptr)
                return fail ("Xvfb did not start on " + name);
            // A window that has gone is no reason to end the test program.
            XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
            return true;
        }

        void stop()
        {
            if (display != nullptr)
                XCloseDisplay (display);
            display = nullptr;
            server.reset();
        }

    private:
        bool fail (const juce::String& why)
        {
            failure = why;
            return false;
        }

        std::unique_ptr<Process> server;
    };
}
