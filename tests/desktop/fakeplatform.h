#pragma once

#include "desktop/textbridge.h"
#include "platform/fake/fakedesktop.h"

// Every desktop capability the text bridge uses, as recording fakes.
struct FakePlatform
{
    FakeWindows windows;
    FakeInput input;
    FakeModifiers modifiers;
    FakeClipboard clipboard;
    FakeAccessibility accessibility;
    FakeScreens screens;
    FakePrimary primary;
    FakeWindowTypes windowTypes; // not the bridge's

    [[nodiscard]] TextBridge::Platform parts()
    {
        return {windows, input, modifiers, clipboard, accessibility, screens, primary};
    }
};
