#pragma once
// Opening web pages in the user's default browser.

#include <functional>
#include <string>

// Asks the desktop to open the address; answers false when it is not a valid address or the
// desktop refused.
bool openURL(const std::string& address);

// While set, openURL hands the address to the handler instead of the desktop (tests); the
// handler's answer is openURL's. An empty function restores the desktop.
void setOpenURLHandler(std::function<bool(const std::string&)> handler);
