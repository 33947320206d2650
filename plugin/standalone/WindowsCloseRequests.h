#pragma once

namespace lantern::standalone
{
// Windows asks a program to close (taskkill, an installer's restart manager) by sending WM_CLOSE to
// each of its top-level windows. JUCE's hidden message window is one of them and would take the
// default, its own destruction: the program then never receives its own quit and runs on with its
// window ignoring every request. Called on the message thread once the message window exists; from
// then on a close sent to that window calls onCloseRequest instead.
void routeCloseRequestsOfTheMessageWindow (void (*onCloseRequest)());
} // namespace lantern::standalone
