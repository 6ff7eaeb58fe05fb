#pragma once

#include <string>

/// Pins this process (and so the programs it starts) to three cores of those it may use: the
/// given comma-separated ones, else the last three. `shown` receives them as a list.
bool pinToThreeCores(const std::string& given, std::string* shown);
