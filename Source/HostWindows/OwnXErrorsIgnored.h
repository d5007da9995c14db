#pragma once

// While one lives, an X error on JUCE's own connection to the display is
// dropped, and every other goes to the handler the host had. Xlib's default
// handler ends the whole process, and hosts keep it; a host may destroy its
// window, and so the editor's inside it, before it tells the editor to go,
// and JUCE then asks about and destroys a window that is gone. Each call a
// host makes into an editor that has JUCE touch the display holds one, and
// the host's handler is back as the call returns. Nothing on Windows.
class OwnXErrorsIgnored
{
public:
    OwnXErrorsIgnored();
    ~OwnXErrorsIgnored();

    OwnXErrorsIgnored (const OwnXErrorsIgnored&) = delete;
    OwnXErrorsIgnored& operator= (const OwnXErrorsIgnored&) = delete;
};
