// Inside the random number generator.
#pragma once

namespace pc {

void resetrandom();            // at switch-on: the generator as a fresh PC has it

} // namespace pc
