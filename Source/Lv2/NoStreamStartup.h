#pragma once

// Read first by every file of the LV2 plug-in binary (the build passes it with
// -include), before any JUCE or standard header.
//
// Every JUCE header includes <iostream>, and with GCC 12's standard library
// each file that does so runs std::ios_base::Init when the binary is loaded.
// The first in a process builds the eight standard streams and the classic
// locale: about a third of a millisecond, a third of the plug-in's whole
// instantiation, paid in every host that has not used the streams itself
// (lilv's tools and hosts written in C among them). The plug-in writes to no
// stream, so here the streams are declared without that start-up object.
// JUCE's own logging would write to std::cerr: the plug-in gives JUCE a
// logger that writes through stdio instead (Lv2Plugin.cpp).
//
// From GCC 13 the library sets the streams up itself and no file runs
// anything, so this does nothing there, nor with another library. Nor in a
// debug build, whose failed assertions JUCE prints to std::cerr directly.

#include <cstddef>   // the library's configuration macros

#if defined (NDEBUG) && defined (__GLIBCXX__) && defined (_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE < 13 \
    && ! defined (_GLIBCXX_IOSTREAM)
 #define _GLIBCXX_IOSTREAM 1
 #include <istream>
 #include <ostream>

namespace std _GLIBCXX_VISIBILITY (default)
{
_GLIBCXX_BEGIN_NAMESPACE_VERSION
    extern istream cin;
    extern ostream cout;
    extern ostream cerr;
    extern ostream clog;
    extern wistream wcin;
    extern wostream wcout;
    extern wostream wcerr;
    extern wostream wclog;
_GLIBCXX_END_NAMESPACE_VERSION
}
#endif
