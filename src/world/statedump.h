// The game state as JSON, written at exit when --dump-state asks for it.
#pragma once

#include <string>

std::string statedump();
