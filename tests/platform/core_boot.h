// Switching the stand-in PC on for a test, as a program's main does, and
// giving it keys to type.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/recorder/keyscript.h"
#include "platform/machine.h"

// bootpc with "testplayer" and the options given.
inline void boot(std::vector<std::string> args)
{
    args.insert(args.begin(), "testplayer");
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    bootpc(int(args.size()), argv.data(), "testplayer");
}

// The machine types this key script from now on (its ticks count from
// switch-on).
inline void typekeys(const std::string &script)
{
    std::vector<pc::scriptkey> keys;
    pc::scripterror error;
    ASSERT_TRUE(pc::parsekeyscript(script, keys, error)) << error.what;
    pc::usekeyscript(keys);
}
