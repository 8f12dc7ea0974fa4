// The minute steps of stars and planets along their circles.
#pragma once

// Moves every star and planet one minute along its circle, and gives each
// planet its minute's chance of an army.
void updatesystems();
